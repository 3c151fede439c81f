#include "single/single_file_command.h"

#include "convert/conversion_run.h"
#include "convert/run_host.h"
#include "recording_launcher.h"
#include "scripted_prompts.h"
#include "support/launcher.h"
#include "support/paths.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

namespace ptgx {
namespace {

using testing::RecordingLauncher;

using testing::ScriptedPrompts;

const QString kTestData = QStringLiteral(PTGX_TESTDATA_DIR);
const QString kPhotoJpg = kTestData + QStringLiteral("/jpg/libjpeg-turbo/testimgint.jpg");
const QString kSmallPng = kTestData + QStringLiteral("/png/pngsuite/f00n2c08.png");

class RecordingHost : public RunHost {
public:
    void appendReport(const QString& text) override { report += text; }
    void clearReport() override
    {
        report.clear();
        ++clears;
    }
    bool reportIsEmpty() const override { return report.isEmpty(); }
    void showConvertingFile(const QString&) override { }
    void hideConvertingFile() override { }
    void yield() override
    {
        if (onYield)
            onYield();
    }
    Prompts& prompts() override { return scripted; }
    Launcher& launcher() override { return browser; }
    void runActivityChanged(RunActivity activity) override { activities.push_back(activity); }
    void jpgQualityShown(int quality) override { shownQuality = quality; }

    QString report;
    int shownQuality = -1;
    int clears = 0;
    std::vector<RunActivity> activities;
    std::function<void()> onYield;
    ScriptedPrompts scripted;
    RecordingLauncher browser;
};

QString Size(const QString& path)
{
    return SizeText(QFileInfo(path).size());
}

QByteArray Digest(const QString& path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

class SingleFileCommandTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        folder = dir.path() + u'/';
    }

    QString copyIn(const QString& source, const QString& name)
    {
        const QString target = folder + name;
        EXPECT_TRUE(QFile::copy(source, target));
        return target;
    }

    ConvertSingleFileChoice jpgRange(int from, int to, int step)
    {
        ConvertSingleFileChoice choice;
        choice.proceed = true;
        choice.jpg = true;
        choice.qualityFrom = from;
        choice.qualityTo = to;
        choice.qualityStep = step;
        return choice;
    }

    QTemporaryDir dir;
    QString folder;
    RecordingHost host;
    ConversionRun run {RunSettings {}, host};
    RunSettings& state = run.settings();
    SingleFileCommand command {run};
};

TEST_F(SingleFileCommandTest, PngWithUpperCaseNameToBmpAndJpg)
{
    const QString input = copyIn(kSmallPng, QStringLiteral("Photo.PNG"));
    host.report = QStringLiteral("earlier text\r\n");
    host.scripted.fileAnswers.push_back(input);
    ConvertSingleFileChoice choice = jpgRange(80, 80, 10);
    choice.bmp = true;
    host.scripted.singleFileAnswers.push_back(choice);

    const SingleFileOutcome outcome = command.run();

    ASSERT_EQ(host.scripted.fileDialogTitles, QStringList {"Specify file to be converted"});
    EXPECT_EQ(host.scripted.fileDialogFilters, QStringList {"BMP, GIF, JPG and PNG|*.bmp;*.gif;*.jpg;*.png"});
    ASSERT_EQ(host.scripted.singleFileRequests.size(), 1u);
    EXPECT_EQ(host.scripted.singleFileRequests[0].filepath, input);
    EXPECT_EQ(host.scripted.singleFileRequests[0].minQuality, 10);
    EXPECT_EQ(host.scripted.singleFileRequests[0].maxQuality, 100);

    EXPECT_TRUE(outcome.allDone());
    EXPECT_EQ(outcome.planned, 2);
    const QString bmp = folder + QStringLiteral("photo.bmp");
    const QString jpg = folder + QStringLiteral("photo.jpg");
    ASSERT_TRUE(QFileInfo::exists(bmp));
    ASSERT_TRUE(QFileInfo::exists(jpg));
    EXPECT_EQ(host.report,
        QStringLiteral("photo.png (%1) converted to\r\nphoto.bmp (%2).\r\n\r\n"
                       "photo.png (%1) converted to\r\nphoto.jpg (%3) with quality 80.\r\n\r\n")
            .arg(Size(input), Size(bmp), Size(jpg)));

    EXPECT_EQ(state.inputFolder, folder);
    EXPECT_EQ(state.outputFolder, folder);
    EXPECT_EQ(state.inputFormat, ImageFormat::Png);
    EXPECT_EQ(PositionOfFormat(state.inputFormat), 2);
    EXPECT_EQ(PositionOfFormat(state.outputFormat), 3);
    EXPECT_EQ(host.shownQuality, 80);
    EXPECT_EQ(host.activities, (std::vector<RunActivity> {RunActivity::SingleFile, RunActivity::Idle}));
    EXPECT_TRUE(host.browser.opened.isEmpty());
}

TEST_F(SingleFileCommandTest, JpgSweepWritesOneFilePerQualityAndOnePage)
{
    const QString input = copyIn(kPhotoJpg, QStringLiteral("photo.jpg"));
    const QByteArray before = Digest(input);
    ConvertSingleFileChoice choice = jpgRange(90, 10, -20);
    choice.viewInBrowser = true;

    const SingleFileOutcome outcome = command.convert(input, choice);

    EXPECT_TRUE(outcome.allDone());
    EXPECT_EQ(outcome.planned, 5);
    EXPECT_EQ(Digest(input), before);
    QString expected;
    for (const int quality : {90, 70, 50, 30, 10}) {
        const QString name = QStringLiteral("photo_q%1.jpg").arg(quality);
        ASSERT_TRUE(QFileInfo::exists(folder + name)) << name.toStdString();
        expected += QStringLiteral("photo.jpg (%1) converted to\r\n%2 (%3) with quality %4.\r\n\r\n")
                        .arg(Size(input), name, Size(folder + name))
                        .arg(quality);
    }
    const QString page = folder + QStringLiteral("viewer01.htm");
    expected += QStringLiteral("Viewer file: ") + page + QStringLiteral("\r\n");
    EXPECT_EQ(host.report, expected);
    // Lower qualities give smaller files.
    EXPECT_GT(QFileInfo(folder + "photo_q90.jpg").size(), QFileInfo(folder + "photo_q10.jpg").size());

    QFile html(page);
    ASSERT_TRUE(html.open(QIODevice::ReadOnly));
    const QString text = QString::fromLatin1(html.readAll());
    EXPECT_EQ(text.count(QStringLiteral("<IMG SRC=")), 6); // one input, five outputs
    EXPECT_EQ(text.count(QStringLiteral(" (from photo.jpg)<BR>")), 5);
    EXPECT_EQ(host.browser.opened, QStringList {page});
    EXPECT_EQ(host.shownQuality, 10);
    EXPECT_EQ(state.quality, -10); // one step beyond the last quality, as the loop leaves it
}

TEST_F(SingleFileCommandTest, SingleQualityJpgToJpgAsksAboutTheInputItself)
{
    const QString input = copyIn(kPhotoJpg, QStringLiteral("photo.jpg"));
    const QByteArray before = Digest(input);
    ConvertSingleFileChoice choice = jpgRange(75, 75, 10);
    choice.warnOnOverwrite = true;
    // The dialog's box is ticked in front of the user: the main window's box, unticked,
    // does not let the input itself be re-encoded without a question.
    state.warnOnOverwrite = false;

    const SingleFileOutcome outcome = command.convert(input, choice);

    ASSERT_EQ(host.scripted.targetExistsRequests.size(), 1u);
    EXPECT_EQ(host.scripted.targetExistsRequests[0].entryFilepath, input);
    EXPECT_TRUE(host.scripted.targetExistsRequests[0].singleFileOperation);
    EXPECT_EQ(host.report, QStringLiteral("photo.jpg -- Existing JPG file not overwritten.\r\n\r\n"));
    EXPECT_EQ(Digest(input), before);
    EXPECT_FALSE(outcome.allDone());
}

TEST_F(SingleFileCommandTest, WithBothBoxesUntickedOtherOutputsAreReplacedWithoutAQuestion)
{
    const QString input = copyIn(kSmallPng, QStringLiteral("photo.png"));
    QFile old(folder + QStringLiteral("photo.jpg"));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old");
    old.close();
    ConvertSingleFileChoice choice = jpgRange(75, 75, 10);
    choice.warnOnOverwrite = true; // only the input itself is protected by the dialog alone
    state.warnOnOverwrite = false;

    EXPECT_TRUE(command.convert(input, choice).allDone());
    EXPECT_TRUE(host.scripted.targetExistsRequests.empty());
    EXPECT_GT(QFileInfo(folder + QStringLiteral("photo.jpg")).size(), 3);
}

TEST_F(SingleFileCommandTest, CancelledDialogsLeaveReportAndFoldersAlone)
{
    const QString input = copyIn(kSmallPng, QStringLiteral("photo.png"));
    state.inputFolder = folder;
    state.outputFolder = QStringLiteral("/elsewhere/");
    host.report = QStringLiteral("kept\r\n");

    // The file dialog cancelled, then the convert-single-file dialog cancelled.
    EXPECT_FALSE(command.run().ran);
    host.scripted.fileAnswers.push_back(input);
    EXPECT_FALSE(command.run().ran);

    EXPECT_EQ(host.scripted.fileDialogTitles.size(), 2);
    EXPECT_EQ(host.scripted.singleFileRequests.size(), 1u);
    EXPECT_EQ(host.report, QStringLiteral("kept\r\n"));
    EXPECT_EQ(host.clears, 0);
    EXPECT_EQ(state.inputFolder, folder);
    EXPECT_EQ(state.outputFolder, QStringLiteral("/elsewhere/"));
    EXPECT_TRUE(host.activities.empty());
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList {"photo.png"});
}

TEST_F(SingleFileCommandTest, FileInTheRootFolderThatVanishedIsAReadFailure)
{
    // Nothing is written: the input is not there, so its conversion fails on reading
    // and the read failure of a single-file run skips the later formats.
    const QString missing =
        QStringLiteral("/ptgx-no-such-file-%1.png").arg(QCoreApplication::applicationPid());
    ASSERT_FALSE(QFileInfo::exists(missing));
    ConvertSingleFileChoice choice;
    choice.proceed = true;
    choice.bmp = true;
    choice.jpg = true;
    choice.qualityFrom = choice.qualityTo = 80;
    choice.qualityStep = 10;

    const SingleFileOutcome outcome = command.convert(missing, choice);

    EXPECT_EQ(state.inputFolder, QStringLiteral("/"));
    EXPECT_EQ(state.outputFolder, QStringLiteral("/"));
    EXPECT_EQ(GetFolder(missing), QStringLiteral("/"));
    EXPECT_TRUE(host.report.startsWith(missing.mid(1).toLower() + QStringLiteral("\r\n*** Read error: ")))
        << host.report.toStdString();
    EXPECT_EQ(host.report.count(QStringLiteral("***")), 1); // JPG never tried
    EXPECT_EQ(outcome.done, 0);
    EXPECT_FALSE(outcome.allDone());
    EXPECT_EQ(host.activities.back(), RunActivity::Idle);
}

TEST_F(SingleFileCommandTest, FailedWriteIsReportedAndTheNextFormatStillRuns)
{
    // A .jpeg name: no input format in the list, output names up to the last point.
    const QString input = copyIn(kPhotoJpg, QStringLiteral("photo.jpeg"));
    ASSERT_TRUE(QDir(folder).mkdir(QStringLiteral("photo.bmp"))); // stands where the BMP must go
    ConvertSingleFileChoice choice;
    choice.proceed = true;
    choice.bmp = true;
    choice.png = true;

    const SingleFileOutcome outcome = command.convert(input, choice);

    EXPECT_FALSE(state.inputFormat.has_value());
    EXPECT_TRUE(
        host.report.startsWith(QStringLiteral("photo.jpeg (%1)\r\n*** Write error: ").arg(Size(input))))
        << host.report.toStdString();
    EXPECT_TRUE(QFileInfo(folder + QStringLiteral("photo.bmp")).isDir());
    EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("photo.png")));
    EXPECT_EQ(outcome.done, 1);
    EXPECT_EQ(outcome.planned, 2);
}

TEST_F(SingleFileCommandTest, StopTakesEffectAfterTheConversionInHand)
{
    const QString input = copyIn(kPhotoJpg, QStringLiteral("photo.jpg"));
    ConvertSingleFileChoice choice = jpgRange(90, 10, -20);
    choice.viewInBrowser = true;
    // Stop is clicked while the first quality converts.
    host.onYield = [&] {
        if (host.report.contains(QStringLiteral("converted to")))
            run.requestStop();
    };

    const SingleFileOutcome outcome = command.convert(input, choice);

    EXPECT_TRUE(outcome.stopped);
    EXPECT_EQ(outcome.done, 1);
    EXPECT_TRUE(QFileInfo::exists(folder + "photo_q90.jpg"));
    EXPECT_FALSE(QFileInfo::exists(folder + "photo_q70.jpg"));
    const QString page = folder + QStringLiteral("viewer01.htm");
    EXPECT_TRUE(host.report.endsWith(
        QStringLiteral("Operation stopped.\r\nViewer file: ") + page + QStringLiteral("\r\n")))
        << host.report.toStdString();
    EXPECT_EQ(host.browser.opened, QStringList {page});
}

} // namespace
} // namespace ptgx
