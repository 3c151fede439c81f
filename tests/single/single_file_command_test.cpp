/*
 * Runs SingleFileCommand end to end on real image files copied into a temporary folder. Each test
 * builds a ConversionRun over a RecordingHost, whose ScriptedPrompts answer the file, single-file
 * and existing-target dialogs. The test then calls run(), which asks for the file and the choice,
 * or convert() with a ready choice. After that it checks the files written, the exact report text,
 * the settings left in the run and what the host was shown. Engine-call observers attached to the
 * run count decodings, record thread allowances or hold one output until another starts. Together
 * they show that a sweep decodes its input once and encodes its outputs concurrently. Stop
 * requests are injected through the host's yield hook.
 */
#include "single/single_file_command.h"

#include "convert/conversion_run.h"
#include "convert/run_host.h"
#include "file_helpers.h"
#include "hold_until.h"
#include "scripted_prompts.h"
#include "support/paths.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <gtest/gtest.h>
#include <mutex>

namespace ptgx {
namespace {

using testing::HoldUntil;

using testing::ReadAll;
using testing::ScriptedPrompts;

// Folder of sample images, taken from a build-time definition.
const QString kTestData = QStringLiteral(PTGX_TESTDATA_DIR);
const QString kPhotoJpg = kTestData + QStringLiteral("/jpg/libjpeg-turbo/testimgint.jpg");
const QString kSmallPng = kTestData + QStringLiteral("/png/pngsuite/f00n2c08.png");
const QString kTurnedJpg = kTestData + QStringLiteral("/jpg/pillow/hopper_orientation_6.jpg");
const QString kGif = kTestData + QStringLiteral("/gif/giflib/porsche.gif");
// A truncated JPEG; converting it fails on the read side.
const QString kTruncatedJpg = kTestData + QStringLiteral("/jpg/pillow/truncated_jpeg.jpg");

// Counts the decodings of the input: a whole conversion decodes it, an output encoded
// from the input decoded once does not.
class DecodeCounter : public EngineCallObserver {
public:
    // Engine calls can arrive from several worker threads, so both counters are guarded. A call
    // that decodes counts as one decoding.
    void engineCallStarting(const EngineCall& call) override
    {
        std::lock_guard lock(mutex_);
        ++calls;
        if (call.decodes)
            ++decodings;
    }
    // A decoding done outside an engine call also counts. The sweep test expects exactly one
    // decoding in all, with one call per output.
    void decodeStarting(const QString&) override
    {
        std::lock_guard lock(mutex_);
        ++decodings;
    }
    // Read by the tests without the lock, only after convert has returned.
    int calls = 0;
    int decodings = 0;

private:
    std::mutex mutex_;
};

// Plays the window's part for a run: it keeps the report as one string, counts clears, and records
// activities and the quality and settings shown. Its dialogs are answered by the scripted prompts.
class RecordingHost : public RunHost {
public:
    // The report is plain concatenation, so tests compare it whole, with its \r\n line ends.
    void appendReport(const QString& text) override { report += text; }
    void clearReport() override
    {
        report.clear();
        // Counted so the cancelled-dialog test can show the report was never cleared.
        ++clears;
    }
    bool reportIsEmpty() const override { return report.isEmpty(); }
    void showConvertingFile(const QString&) override { }
    void hideConvertingFile() override { }
    // Called by the run while it waits. Tests set onYield to request a stop at a chosen moment.
    void yield() override
    {
        if (onYield)
            onYield();
    }
    Prompts& prompts() override { return scripted; }
    void runActivityChanged(RunActivity activity) override { activities.push_back(activity); }
    void qualityShown(int quality) override { shownQuality = quality; }
    void runSettingsChanged(const RunSettings& settings) override { shownSettings = settings; }

    QString report;
    // -1 until the run shows a quality.
    int shownQuality = -1;
    RunSettings shownSettings;
    int clears = 0;
    std::vector<RunActivity> activities;
    std::function<void()> onYield;
    ScriptedPrompts scripted;
};

// File size in the same text form the report uses.
QString Size(const QString& path)
{
    return SizeText(QFileInfo(path).size());
}

// SHA-256 of the whole file, used to prove an input unchanged or two outputs byte-identical.
QByteArray Digest(const QString& path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

// Gives each test a fresh temporary folder. The folder path ends with '/', so file names can
// simply be appended.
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

    // Choice with proceed and JPG set and the given range. All other formats stay unticked.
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
    // Members are initialized in declaration order: host must exist before run, state refers into
    // run's settings, and command wraps run.
    ConversionRun run {RunSettings {}, host};
    RunSettings& state = run.settings();
    SingleFileCommand command {run};
};

// Goes through both dialogs. The upper-case input name yields lower-case output names and report
// names, and the earlier report text is gone afterwards.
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
    EXPECT_EQ(host.scripted.fileDialogFilters,
        QStringList {
            "AVIF, BMP, GIF, HEIC, JPG, PNG, TIFF and WEBP|*.avif;*.bmp;*.gif;*.heic;*.heif;*.jpg;*.png;"
            "*.tif;*.tiff;*.webp"});
    // The single-file dialog is offered the quality bounds 10 and 100.
    ASSERT_EQ(host.scripted.singleFileRequests.size(), 1u);
    EXPECT_EQ(host.scripted.singleFileRequests[0].filepath, input);
    EXPECT_EQ(host.scripted.singleFileRequests[0].minQuality, 10);
    EXPECT_EQ(host.scripted.singleFileRequests[0].maxQuality, 100);

    EXPECT_TRUE(outcome.allDone());
    // Two outputs: the BMP and the single JPG quality.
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
    // PNG sits at position 2 of the input format list.
    EXPECT_EQ(PositionOfFormat(FormatList::Input, state.inputFormat), 2);
    // The window is left showing the last output's format.
    EXPECT_EQ(PositionOfFormat(FormatList::Input, host.shownSettings.inputFormat), 2);
    EXPECT_EQ(PositionOfFormat(FormatList::Output, host.shownSettings.outputFormat), 3);
    EXPECT_EQ(host.shownQuality, 80);
    // The activity goes to SingleFile while converting and back to Idle at the end.
    EXPECT_EQ(host.activities, (std::vector<RunActivity> {RunActivity::SingleFile, RunActivity::Idle}));
    // No viewer page, since viewInBrowser was not ticked.
    EXPECT_TRUE(outcome.viewerPage.isEmpty());
}

// A range of five qualities writes a name_qN.jpg file for each, leaves the input bytes unchanged,
// and ends the report with the viewer page's path.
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
    // The viewer page is written as viewer01.htm in the output folder.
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
    EXPECT_EQ(outcome.viewerPage, page);
    EXPECT_EQ(host.shownQuality, 10);
    EXPECT_EQ(outcome.qualityAfter, -10); // one step beyond the last quality, as the loop leaves it
}

// A sweep of WEBP and AVIF qualities names and reports its outputs as a JPG sweep does; a
// TIFF input, which no browser shows, is listed on the viewer page without an image.
TEST_F(SingleFileCommandTest, WebpAndAvifSweepsFromATiffInput)
{
    const QString input = copyIn(kTestData + "/tiff/exiv2/mini9.tif", QStringLiteral("Scan.TIFF"));
    ConvertSingleFileChoice choice = jpgRange(90, 50, -20);
    choice.jpg = false;
    choice.webp = true;
    choice.avif = true;
    choice.png = true;
    choice.viewInBrowser = true;

    const SingleFileOutcome outcome = command.convert(input, choice);

    EXPECT_TRUE(outcome.allDone());
    // Seven outputs: one PNG plus three qualities each of WEBP and AVIF.
    EXPECT_EQ(outcome.planned, 7);
    EXPECT_EQ(state.inputFormat, ImageFormat::Tiff);
    const QString png = folder + QStringLiteral("scan.png");
    QString expected =
        QStringLiteral("scan.tiff (%1) converted to\r\nscan.png (%2).\r\n\r\n").arg(Size(input), Size(png));
    // The report lists the PNG first, then every WEBP quality, then every AVIF quality.
    for (const char* extension : {"webp", "avif"})
        for (const int quality : {90, 70, 50}) {
            const QString name = QStringLiteral("scan_q%1.%2").arg(quality).arg(QLatin1String(extension));
            ASSERT_TRUE(QFileInfo::exists(folder + name)) << name.toStdString();
            expected += QStringLiteral("scan.tiff (%1) converted to\r\n%2 (%3) with quality %4.\r\n\r\n")
                            .arg(Size(input), name, Size(folder + name))
                            .arg(quality);
        }
    const QString page = folder + QStringLiteral("viewer01.htm");
    expected += QStringLiteral("Viewer file: ") + page + QStringLiteral("\r\n");
    EXPECT_EQ(host.report, expected);
    EXPECT_EQ(host.shownQuality, 50);
    // 50 is the last quality, and one step of -20 beyond it gives 30.
    EXPECT_EQ(outcome.qualityAfter, 30);

    QFile html(page);
    ASSERT_TRUE(html.open(QIODevice::ReadOnly));
    const QString text = QString::fromLatin1(html.readAll());
    EXPECT_EQ(text.count(QStringLiteral("<IMG SRC=")), 7) << "the outputs only";
    EXPECT_FALSE(text.contains(QStringLiteral("<IMG SRC=\"Scan.TIFF\"")));
    // The TIFF input is named by its full path and size, then the table follows, with no image
    // tag.
    EXPECT_TRUE(text.contains(folder + QStringLiteral("Scan.TIFF, ") + Size(input)
        + QStringLiteral("<BR>\r\n"
                         "<TABLE")))
        << text.toStdString();
    EXPECT_EQ(text.count(QStringLiteral("TIFF file, not shown by web browsers")), 1);
}

// The .heif extension maps to Heic, at position 8 of the input list. The report lists JPG before
// TIFF, and the window ends on the TIFF output format at position 6.
TEST_F(SingleFileCommandTest, HeifInputConvertsToJpgAndTiffByItsExtension)
{
    const QString input =
        copyIn(kTestData + "/heic/pillow_heif/heif/RGB_8__29x100.heif", QStringLiteral("photo.heif"));
    ConvertSingleFileChoice choice = jpgRange(80, 80, 10);
    choice.tiff = true;

    const SingleFileOutcome outcome = command.convert(input, choice);

    EXPECT_TRUE(outcome.allDone());
    EXPECT_EQ(state.inputFormat, ImageFormat::Heic);
    EXPECT_EQ(PositionOfFormat(FormatList::Input, state.inputFormat), 8);
    const QString jpg = folder + QStringLiteral("photo.jpg");
    const QString tif = folder + QStringLiteral("photo.tif");
    EXPECT_EQ(host.report,
        QStringLiteral("photo.heif (%1) converted to\r\nphoto.jpg (%2) with quality 80.\r\n\r\n"
                       "photo.heif (%1) converted to\r\nphoto.tif (%3).\r\n\r\n")
            .arg(Size(input), Size(jpg), Size(tif)));
    EXPECT_EQ(PositionOfFormat(FormatList::Output, host.shownSettings.outputFormat), 6);
}

// A single JPG quality from a JPG input targets the input's own name. The dialog's ticked box
// forces the question even though the window's box is unticked.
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

    // The question names the input and is marked as a single-file operation. With no answer
    // queued, the input is not overwritten.
    ASSERT_EQ(host.scripted.targetExistsRequests.size(), 1u);
    EXPECT_EQ(host.scripted.targetExistsRequests[0].entryFilepath, input);
    EXPECT_TRUE(host.scripted.targetExistsRequests[0].singleFileOperation);
    EXPECT_EQ(host.report, QStringLiteral("photo.jpg -- Existing JPG file not overwritten.\r\n\r\n"));
    EXPECT_EQ(Digest(input), before);
    EXPECT_FALSE(outcome.allDone());
}

// An existing output that is not the input itself is replaced silently here.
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
    // The old file held 3 bytes, so a larger size shows it was replaced.
    EXPECT_GT(QFileInfo(folder + QStringLiteral("photo.jpg")).size(), 3);
}

// The first run has no file answer, so the file dialog is cancelled. The second has a file but no
// choice answer, so the single-file dialog is cancelled.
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
    // Neither cancelled run clears the report, moves the folders, changes activity or writes a
    // file.
    EXPECT_EQ(host.clears, 0);
    EXPECT_EQ(state.inputFolder, folder);
    EXPECT_EQ(state.outputFolder, QStringLiteral("/elsewhere/"));
    EXPECT_TRUE(host.activities.empty());
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList {"photo.png"});
}

// Checks that a file directly under the root gives "/" as both input and output folder.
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
    // The report names the input without its leading slash and in lower case, followed by the read
    // error.
    EXPECT_TRUE(host.report.startsWith(missing.mid(1).toLower() + QStringLiteral("\r\n*** Read error: ")))
        << host.report.toStdString();
    EXPECT_EQ(host.report.count(QStringLiteral("***")), 1); // JPG never tried
    EXPECT_EQ(outcome.done, 0);
    EXPECT_FALSE(outcome.allDone());
    EXPECT_EQ(host.activities.back(), RunActivity::Idle);
}

// A directory named photo.bmp blocks the BMP write. The failure is reported, and the PNG is still
// written, so one of two outputs is done.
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
    // With one job, only the q90 output is in hand when the stop arrives.
    command.setJobs(1); // one output in hand at a time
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
    // Even after a stop, the viewer page is written and its path ends the report.
    EXPECT_TRUE(host.report.endsWith(
        QStringLiteral("Operation stopped.\r\nViewer file: ") + page + QStringLiteral("\r\n")))
        << host.report.toStdString();
    EXPECT_EQ(outcome.viewerPage, page);
}

// Compares every output of a sweep, byte for byte, with a separate ConvertGraphicsFile call at the
// same quality. It also checks the report against those files' sizes and that only one decoding
// happened. A BMP or PNG output is skipped when the input already has that format.
TEST_F(SingleFileCommandTest, SweepDecodesOnceAndWritesWhatEachConversionWritesAlone)
{
    // BMP and PNG inputs of our own making, the JPG photo, one turned by its EXIF
    // orientation, a GIF; every allowed format and a sweep of qualities on both sides of 90.
    const QString made = folder + QStringLiteral("made/");
    ASSERT_TRUE(QDir().mkpath(made));
    // Makes a BMP input from the small PNG.
    ASSERT_TRUE(ConvertGraphicsFile(kSmallPng, made + QStringLiteral("photo.bmp"), 80).succeeded());
    struct Case {
        QString source;
        QString name;
    };
    const std::vector<Case> cases = {
        {made + QStringLiteral("photo.bmp"), QStringLiteral("photo.bmp")},
        {kSmallPng, QStringLiteral("photo.png")},
        {kPhotoJpg, QStringLiteral("photo.jpg")},
        {kTurnedJpg, QStringLiteral("turned.jpg")},
        {kGif, QStringLiteral("photo.gif")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        QTemporaryDir caseDir;
        const QString caseFolder = caseDir.path() + u'/';
        const QString input = caseFolder + c.name;
        ASSERT_TRUE(QFile::copy(c.source, input));
        const QString alone = caseFolder + QStringLiteral("alone/");
        ASSERT_TRUE(QDir().mkpath(alone));

        // 100 to 70 with step -10 gives qualities 100, 90, 80 and 70.
        ConvertSingleFileChoice choice = jpgRange(100, 70, -10);
        choice.bmp = !c.name.endsWith(QLatin1String(".bmp"));
        choice.png = !c.name.endsWith(QLatin1String(".png"));
        RecordingHost sweepHost;
        ConversionRun sweepRun(RunSettings {}, sweepHost);
        DecodeCounter counter;
        sweepRun.setEngineCallObserver(&counter);
        SingleFileCommand sweep(sweepRun);
        sweep.setJobs(2);

        const SingleFileOutcome outcome = sweep.convert(input, choice);

        EXPECT_TRUE(outcome.allDone());
        EXPECT_EQ(counter.decodings, 1);
        // One engine call per planned output, but the input is decoded only once.
        EXPECT_EQ(counter.calls, outcome.planned);
        const QString stem = c.name.left(c.name.lastIndexOf(u'.'));
        QStringList outputs;
        if (choice.bmp)
            outputs << stem + QStringLiteral(".bmp");
        if (choice.png)
            outputs << stem + QStringLiteral(".png");
        for (const int quality : {100, 90, 80, 70})
            outputs << stem + QStringLiteral("_q%1.jpg").arg(quality);
        QString expected;
        for (const QString& output : outputs) {
            // Reads the quality from a JPG name: "photo_q90.jpg" yields "90.jpg" after the last
            // 'q', then "90" before the point. Other formats use the run's default quality.
            const int quality = output.endsWith(QLatin1String(".jpg"))
                ? output.section(u'q', -1).section(u'.', 0, 0).toInt()
                : sweepRun.settings().quality;
            ASSERT_TRUE(ConvertGraphicsFile(input, alone + output, quality).succeeded())
                << output.toStdString();
            EXPECT_EQ(Digest(caseFolder + output), Digest(alone + output)) << output.toStdString();
            expected += QStringLiteral("%1 (%2) converted to\r\n%3 (%4)")
                            .arg(c.name, Size(input), output, Size(alone + output));
            if (output.endsWith(QLatin1String(".jpg")))
                expected += QStringLiteral(" with quality %1").arg(quality);
            expected += QStringLiteral(".\r\n\r\n");
        }
        EXPECT_EQ(sweepHost.report, expected);
    }
}

TEST_F(SingleFileCommandTest, OutputsOfASweepAreEncodedAtOnce)
{
    // The first output is held until another begins: the next one (two outputs encode at
    // once), or the last one (a slow first output does not hold back the other worker).
    struct Case {
        QString stem;
        int to, step;
        QString awaited;
        int outputs;
    };
    // The first case makes 90, 70, 50 and awaits the second output. The second makes nine outputs
    // from 90 down to 10 and awaits the last.
    const Case cases[] = {
        {QStringLiteral("photo"), 50, -20, QStringLiteral("_q70.jpg"), 3},
        {QStringLiteral("slow"), 10, -10, QStringLiteral("_q10.jpg"), 9},
    };
    command.setJobs(2);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stem.toStdString());
        const QString input = copyIn(kPhotoJpg, c.stem + QStringLiteral(".jpg"));
        // Holds the q90 output until the awaited output starts, matching on output path.
        // awaitedBeganWhileHeld then shows the two ran at once.
        HoldUntil probe(
            c.stem + QStringLiteral("_q90.jpg"), c.stem + c.awaited, HoldUntil::Match::OutputPath);
        run.setEngineCallObserver(&probe);
        host.report.clear();

        EXPECT_TRUE(command.convert(input, jpgRange(90, c.to, c.step)).allDone());

        EXPECT_TRUE(probe.awaitedBeganWhileHeld);
        EXPECT_EQ(host.report.count(QStringLiteral("converted to")), c.outputs);
        // Detached before the probe, which is local to the loop pass, is destroyed.
        run.setEngineCallObserver(nullptr);
    }
}

// Threads the engine was allowed, per output name.
class ThreadRecorder : public EngineCallObserver {
public:
    void engineCallStarting(const EngineCall& call) override
    {
        std::lock_guard lock(mutex_);
        // Keyed by output file name. A later call for the same name overwrites the earlier entry.
        threads[QFileInfo(call.outputPath).fileName()] = call.engineThreads;
    }
    std::map<QString, int> threads;

private:
    std::mutex mutex_;
};

// With three jobs, a lone PNG output may use all three engine threads. Three outputs (the BMP plus
// JPG qualities 80 and 70) get one thread each.
TEST_F(SingleFileCommandTest, ASingleOutputHasEveryJobsThreads)
{
    const QString input = copyIn(kPhotoJpg, QStringLiteral("photo.jpg"));
    ThreadRecorder recorder;
    run.setEngineCallObserver(&recorder);
    command.setJobs(3);
    ConvertSingleFileChoice png;
    png.proceed = true;
    png.png = true;
    EXPECT_TRUE(command.convert(input, png).allDone());
    EXPECT_EQ(recorder.threads, (std::map<QString, int> {{QStringLiteral("photo.png"), 3}}));

    // Several outputs share the jobs: one thread each.
    recorder.threads.clear();
    ConvertSingleFileChoice both = jpgRange(80, 70, -10);
    both.bmp = true;
    both.warnOnOverwrite = false;
    EXPECT_TRUE(command.convert(input, both).allDone());
    EXPECT_EQ(recorder.threads.size(), 3u);
    for (const auto& [name, threads] : recorder.threads)
        EXPECT_EQ(threads, 1) << name.toStdString();
    run.setEngineCallObserver(nullptr);
}

TEST_F(SingleFileCommandTest, FailedReadIsReportedOncePerOutputAsBefore)
{
    const QString input = copyIn(kTruncatedJpg, QStringLiteral("photo.jpg"));
    // A direct conversion of the truncated input gives the exact read error text the report must
    // repeat.
    const ConversionOutcome alone = ConvertGraphicsFile(input, folder + QStringLiteral("alone.bmp"), 80);
    ASSERT_EQ(alone.side, FailedSide::Read);
    const QString block =
        QStringLiteral("photo.jpg (%1)\r\n*** Read error: %2\r\n\r\n").arg(Size(input), alone.message);
    command.setJobs(2);

    // Every quality of a sweep is tried and reported; a failed BMP skips the rest.
    ConvertSingleFileChoice choice = jpgRange(90, 50, -20);
    // Each of the three sweep qualities fails on read and reports its own block.
    EXPECT_EQ(command.convert(input, choice).done, 0);
    EXPECT_EQ(host.report, block + block + block);
    choice.bmp = true;
    command.convert(input, choice);
    // The report holds a single block, so the BMP's read failure skipped the JPG qualities. Only
    // the input is left in the folder.
    EXPECT_EQ(host.report, block);
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList {"photo.jpg"});
}

TEST_F(SingleFileCommandTest, StopDuringASweepEndsAfterTheOutputsInHand)
{
    const QString input = copyIn(kPhotoJpg, QStringLiteral("photo.jpg"));
    // 10 to 100 with step 5 gives 19 qualities: 10, 15, and so on up to 100.
    ConvertSingleFileChoice choice = jpgRange(10, 100, 5); // 19 outputs
    choice.viewInBrowser = true;
    command.setJobs(2);
    host.onYield = [&] {
        if (host.report.contains(QStringLiteral("converted to")))
            run.requestStop();
    };

    const SingleFileOutcome outcome = command.convert(input, choice);

    EXPECT_TRUE(outcome.stopped);
    // The stop lands after at least one output and before the last.
    EXPECT_GE(outcome.done, 1);
    EXPECT_LT(outcome.done, outcome.planned);
    // Every output written is reported, in order, and nothing else is written.
    const QStringList written =
        QDir(folder).entryList({QStringLiteral("photo_q*.jpg")}, QDir::Files, QDir::Name);
    EXPECT_EQ(written.size(), outcome.done);
    EXPECT_EQ(host.report.count(QStringLiteral("converted to")), outcome.done);
    for (int i = 0; i < outcome.done; ++i) {
        // The outputs done are the first ones in sweep order: output i has quality 10 + 5 * i.
        const QString name = QStringLiteral("photo_q%1.jpg").arg(10 + 5 * i);
        EXPECT_TRUE(QFileInfo::exists(folder + name)) << name.toStdString();
        EXPECT_TRUE(host.report.contains(u'\n' + name + QStringLiteral(" ("))) << name.toStdString();
    }
    const QString page = folder + QStringLiteral("viewer01.htm");
    EXPECT_TRUE(host.report.endsWith(
        QStringLiteral("Operation stopped.\r\nViewer file: ") + page + QStringLiteral("\r\n")))
        << host.report.toStdString();
    QFile html(page);
    ASSERT_TRUE(html.open(QIODevice::ReadOnly));
    // The page shows one image per output done, plus the JPG input.
    EXPECT_EQ(QString::fromLatin1(html.readAll()).count(QStringLiteral("<IMG SRC=")), outcome.done + 1);
}

// A sweep on several workers reads as one converting an output after the other: the
// question about an existing output comes after the report of every output before it and
// after its own name, and a name chosen there that is another output of this run is
// refused rather than replaced.
TEST_F(SingleFileCommandTest, ASweepsQuestionsAndChosenNamesReadAsOneOutputAfterTheOther)
{
    // Runs the same scenario with one and four workers. The folder is emptied first, so the second
    // pass starts from the same files.
    for (const int jobs : {1, 4}) {
        SCOPED_TRACE(jobs);
        for (const QString& name : QDir(folder).entryList(QDir::Files))
            QFile::remove(folder + name);
        const QString input = copyIn(kPhotoJpg, QStringLiteral("photo.jpg"));
        // A pre-existing photo_q50.jpg triggers the only question of the sweep.
        QFile old(folder + QStringLiteral("photo_q50.jpg"));
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old");
        old.close();
        RecordingHost h;
        // The report as it stood when the question came.
        QString reportAtQuestion;
        h.scripted.onTargetExists = [&] { reportAtQuestion = h.report; };
        // The answer picks photo_q90.jpg, another output of this same run, as the new name.
        h.scripted.targetExistsAnswers.push_back({false, false, folder + QStringLiteral("photo_q90.jpg")});
        ConversionRun sweepRun(RunSettings {}, h);
        SingleFileCommand sweep(sweepRun);
        sweep.setJobs(jobs);

        const SingleFileOutcome outcome = sweep.convert(input, jpgRange(90, 10, -20));

        ASSERT_EQ(h.scripted.targetExistsRequests.size(), 1u);
        const QString head = QStringLiteral("photo.jpg (%1)").arg(Size(input));
        // When the question came, the report ended with the q70 output's block followed by the
        // input name that opens q50's block.
        EXPECT_TRUE(reportAtQuestion.endsWith("with quality 70.\r\n\r\nphoto.jpg"))
            << reportAtQuestion.toStdString();
        EXPECT_TRUE(h.report.contains("photo.jpg -- Not converted: the output would replace an output of "
                                      "this run (photo_q90.jpg).\r\n\r\n"
            + head))
            << h.report.toStdString();
        // Four outputs: 90, 70, 30 and 10. q50 is refused, and the old 3-byte file is kept.
        EXPECT_EQ(outcome.done, 4);
        EXPECT_EQ(ReadAll(folder + "photo_q50.jpg"), QByteArray("old"));
        EXPECT_GT(QFileInfo(folder + "photo_q90.jpg").size(), 3);
        EXPECT_EQ(h.report.count("converted to"), 4);
    }
}

} // namespace
} // namespace ptgx
