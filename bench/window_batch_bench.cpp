// Runs "Convert files" in the real main window on a folder, RUNS times, and prints the wall
// time of each run and the window's resident memory before the first and after each run.
// The window is driven through its controls, found by name; boxes are answered quietly.
//
//   window_batch_bench INPUT_DIR OUTPUT_DIR FROM TO [RUNS [WARMUP_DIR]]
//     FROM and TO: format names the window's lists offer (jpg, webp, ...). OUTPUT_DIR is
//     emptied before each run.
//     WARMUP_DIR: converted once (and its report cleared) before "rss before" is taken, so
//     that what the process sets up once (allocator arenas, caches) is not counted per file.
//   PTGX_BENCH_ALLOCATOR=program sets up the allocator as the program does at start.
//   (QT_QPA_PLATFORM=offscreen works without a display; under Xvfb the xcb platform does.)

#include "app/frmMain.h"
#include "app/window_run_host.h"
#include "support/allocator_tuning.h"
#include "support/image_format.h"
#include "text/program_text.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>

#include <cstdio>

namespace {

long ResidentKilobytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

// The format's position in the window's list; 0 ("Select") for a name it does not offer.
int FormatPosition(const QString& name, bool output)
{
    return ptgx::PositionOfFormat(output ? ptgx::FormatList::Output : ptgx::FormatList::Input,
        ptgx::FormatOfName(name));
}

template <typename T> T* Control(QWidget& window, const char* name, int index = 0)
{
    const QList<T*> found = window.findChildren<T*>(QString::fromLatin1(name));
    if (index >= found.size()) {
        std::fprintf(stderr, "no control %s(%d)\n", name, index);
        std::exit(2);
    }
    return found[index];
}

} // namespace

int main(int argc, char* argv[])
{
    if (qEnvironmentVariable("PTGX_BENCH_ALLOCATOR") == QStringLiteral("program"))
        ptgx::KeepConversionBuffersForReuse();
    QApplication app(argc, argv);
    if (argc < 5) {
        std::fprintf(stderr, "usage: window_batch_bench INPUT_DIR OUTPUT_DIR FROM TO [RUNS]\n");
        return 2;
    }
    const QString input = QDir(QString::fromLocal8Bit(argv[1])).absolutePath() + u'/';
    const QString output = QDir(QString::fromLocal8Bit(argv[2])).absolutePath() + u'/';
    const int from = FormatPosition(QString::fromLocal8Bit(argv[3]), false);
    const int to = FormatPosition(QString::fromLocal8Bit(argv[4]), true);
    const int runs = argc > 5 ? std::max(1, std::atoi(argv[5])) : 1;
    const QString warmUp = argc > 6 ? QDir(QString::fromLocal8Bit(argv[6])).absolutePath() + u'/' : QString();
    if (from == 0 || to == 0) {
        std::fprintf(stderr, "unknown format\n");
        return 2;
    }

    ptgx::QuietPrompts prompts;
    ptgx::NoLauncher launcher;
    if (!ptgx::LoadProgramText(prompts, QString::fromLatin1(ptgx::kProgramTextFileName),
            QCoreApplication::applicationDirPath())) {
        std::fprintf(stderr, "cannot load %s beside the program\n", ptgx::kProgramTextFileName);
        return 2;
    }
    frmMain window(prompts, launcher);
    window.startUp();
    Control<QLineEdit>(window, "txbFolderForImages", 0)->setText(input);
    Control<QLineEdit>(window, "txbFolderForImages", 1)->setText(output);
    Control<QComboBox>(window, "cboFileFormat", 0)->setCurrentIndex(from);
    Control<QComboBox>(window, "cboFileFormat", 1)->setCurrentIndex(to);
    Control<QCheckBox>(window, "chkWarnOnOverwrite")->setChecked(false);
    Control<QCheckBox>(window, "chkViewMultipleInBrowser")->setChecked(false);
    QPushButton* convert = Control<QPushButton>(window, "cmdConvertFiles");
    QPushButton* clearReport = Control<QPushButton>(window, "cmdClearFolderForImages", 2);
    QCoreApplication::processEvents();

    if (!warmUp.isEmpty()) {
        auto* inputBox = Control<QLineEdit>(window, "txbFolderForImages", 0);
        inputBox->setText(warmUp);
        QDir(output).removeRecursively();
        QDir().mkpath(output);
        convert->click();
        clearReport->click();
        inputBox->setText(input);
        QCoreApplication::processEvents();
    }

    std::printf("rss before: %ld KB\n", ResidentKilobytes());
    for (int run = 0; run < runs; ++run) {
        QDir outputDir(output);
        outputDir.removeRecursively();
        QDir().mkpath(output);
        clearReport->click();
        QCoreApplication::processEvents();
        QElapsedTimer timer;
        timer.start();
        convert->click();
        const double seconds = timer.nsecsElapsed() / 1e9;
        QCoreApplication::processEvents();
        const long resident = ResidentKilobytes(); // before this program lists the outputs
        const qsizetype written = outputDir.entryList(QDir::Files).size();
        std::printf("run %d: %.3f s, %lld files written, rss after: %ld KB\n", run + 1, seconds,
            static_cast<long long>(written), resident);
        std::fflush(stdout);
    }
    return 0;
}
