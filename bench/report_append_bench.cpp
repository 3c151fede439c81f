// Appends 10,000 file blocks to the real report window, yielding to the event loop after
// each as a batch run does, and prints how long the first and the last 1,000 took. An
// append whose cost grows with the report's length shows as a ratio well above 1.
//
//   report_append_bench [BLOCKS]     (QT_QPA_PLATFORM=offscreen works without a display)

#include "app/frmMain.h"
#include "app/window_run_host.h"
#include "text/program_text.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPlainTextEdit>

#include <cstdio>
#include <vector>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    const int blocks = argc > 1 ? std::max(2000, std::atoi(argv[1])) : 10000;
    ptgx::QuietPrompts prompts;
    ptgx::NoLauncher launcher;
    if (!ptgx::LoadProgramText(prompts, QString::fromLatin1(ptgx::kProgramTextFileName),
            QCoreApplication::applicationDirPath())) {
        std::fprintf(stderr, "cannot load %s beside the program\n", ptgx::kProgramTextFileName);
        return 2;
    }
    frmMain window(prompts, launcher);
    window.startUp();
    ptgx::WindowRunHost& host = window.runHost();

    // What a batch run writes per file: mostly a success line, now and then a failure block.
    std::vector<qint64> nanos(static_cast<size_t>(blocks));
    QElapsedTimer timer;
    for (int i = 0; i < blocks; ++i) {
        const QString name = QStringLiteral("holiday_photo_%1").arg(i, 5, 10, QLatin1Char('0'));
        QString block = i % 10 == 9
            ? name
                + QStringLiteral(".bmp\r\n*** Read error: Unsupported file format option.\r\n"
                                 "      BMP file may be compressed.\r\n\r\n")
            : name + QStringLiteral(".bmp -> ") + name + QStringLiteral(".png [OK]\r\n");
        timer.start();
        host.appendReport(block.left(name.size() + 4)); // the name first, as ProcessFile does
        host.appendReport(block.mid(name.size() + 4));
        host.yield();
        nanos[static_cast<size_t>(i)] = timer.nsecsElapsed();
    }
    const auto sum = [&](int from, int to) {
        qint64 total = 0;
        for (int i = from; i < to; ++i)
            total += nanos[static_cast<size_t>(i)];
        return total / 1e6;
    };
    const double first = sum(0, 1000);
    const double last = sum(blocks - 1000, blocks);
    std::printf(
        "blocks %d, report %lld characters\n", blocks, static_cast<long long>(window.reportText().size()));
    std::printf("first 1000: %.1f ms, last 1000: %.1f ms, last/first %.2f (target <= 1.5)\n", first, last,
        last / first);
    return 0;
}
