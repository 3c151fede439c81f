// The folder walk: batch runs with Stop, cancel and errors, listings, and several engine
// calls at once giving the same report and files as one after the other.

#include "batch/process_files.h"
#include "batch_test_support.h"
#include "convert/conversion_run.h"
#include "convert/run_settings.h"
#include "batch/folder_listing.h"
#include "batch/folder_summary.h"
#include "support/file_name.h"

#include "hold_until.h"

#include <QDir>
#include <QFile>
#include <QtEndian>
#include <gtest/gtest.h>

#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>

namespace ptgx {
namespace {

using ptgx::testing::HoldUntil;
using testing::ReadBytes;
using testing::RecordingHost;
using testing::StartObserver;
using testing::WriteBytes;
using testing::WriteTinyBmp;

// Line ending of every report line, the summary line included, so expected reports are built by
// joining strings that end with it.
const QString kCrLf = QStringLiteral("\r\n");

// Each test gets fresh temporary input and output folders and BMP-to-PNG settings in state; tests
// change fields of state before constructing each ConversionRun from it.
class WalkTest : public ::testing::Test {
protected:
    // The folder strings are used as prefixes, with file names appended directly, as in in +
    // "p1.bmp".
    void SetUp() override
    {
        in = testing::FolderOf(inDir);
        out = testing::FolderOf(outDir);
        state.inputFolder = in;
        state.outputFolder = out;
        state.inputFormat = FormatOfName(QStringLiteral("BMP"));
        state.outputFormat = FormatOfName(QStringLiteral("PNG"));
        state.quality = 80;
    }
    // Writes p1.bmp to p5.bmp, each with a different last argument; calling it again rewrites all
    // five inputs.
    void writeFiveBmps()
    {
        for (int i = 1; i <= 5; ++i)
            WriteTinyBmp(in + QStringLiteral("p%1.bmp").arg(i), 3, 2, i);
    }
    // Report line for one successful conversion; for example, Ok("p1") gives "p1.bmp -> p1.png
    // [OK]" followed by CR LF.
    static QString Ok(const QString& name) { return name + ".bmp -> " + name + ".png [OK]\r\n"; }

    // Tests that loop make a fresh RecordingHost per pass, so messages and report text from one
    // pass never reach the next; host serves tests that make a single run.
    QTemporaryDir inDir, outDir;
    QString in, out;
    RunSettings state;
    RecordingHost host;
};

// Stop pressed as a file's conversion begins ends the run after the files being converted:
// with one worker after that file, with more after at most one file per worker. Whatever
// the number of workers, the report, the files, the summary and the closing message are
// those of a sequential run stopped after the last file converted.
TEST_F(WalkTest, StopEndsTheRunAfterTheFilesBeingConvertedAsASequentialRunWould)
{
    // Summary line for a run over the five inputs in which done files were converted; it is used
    // both in the report and as the closing message text.
    const auto summary = [](int done) {
        return QStringLiteral("Number of BMP files converted: %1 (of 5 input)").arg(done);
    };
    // Three worker counts times three stop points make nine runs, each checked against what a
    // sequential run stopped at the same file would give.
    for (const int jobs : {1, 2, 4}) {
        for (const int stopAt : {1, 3, 5}) {
            SCOPED_TRACE("Stop as p" + std::to_string(stopAt) + " begins, jobs " + std::to_string(jobs));
            // Empties the output folder, so the outputs counted below are only this pass's.
            QDir(out).removeRecursively();
            QDir().mkpath(out);
            writeFiveBmps();
            RecordingHost h;
            ConversionRun run(state, h);
            // The last file whose engine call had begun when Stop was pressed; a worker
            // may have taken one more file each without having reached its engine call.
            std::mutex mutex;
            // lastBegun is the highest file number whose engine call has started; lastBegunAtStop
            // keeps its value at the moment Stop is requested, which bounds how many files may
            // still finish.
            int lastBegun = 0;
            int lastBegunAtStop = 0;
            StartObserver engine;
            engine.onStart = [&](const EngineCall& call) {
                // With several workers, onStart can run on several threads at once, so both
                // counters are read and written under the mutex.
                const std::lock_guard lock(mutex);
                // Takes the digit before ".bmp": for ".../p3.bmp", size() - 5 points at '3',
                // giving 3; this relies on the single-digit names p1 to p5.
                const int index = call.inputPath.at(call.inputPath.size() - 5).digitValue();
                lastBegun = std::max(lastBegun, index);
                // Stop is requested from inside the engine call, at the moment the chosen file's
                // conversion begins.
                if (index == stopAt) {
                    run.requestStop();
                    lastBegunAtStop = lastBegun;
                }
            };
            run.setEngineCallObserver(&engine);
            const WalkResult result =
                ProcessFiles(run, Operation::BatchConversion, {.askClearReport = true, .jobs = jobs});

            // Counts the unbroken run of outputs p1.png, p2.png and so on from the start; the loop
            // after it checks that no later output exists, so the outputs are exactly a leading
            // run of the files.
            int converted = 0;
            while (converted < 5 && QFile::exists(out + QStringLiteral("p%1.png").arg(converted + 1)))
                ++converted;
            for (int i = converted + 1; i <= 5; ++i)
                EXPECT_FALSE(QFile::exists(out + QStringLiteral("p%1.png").arg(i))) << i;
            // The file at which Stop was pressed was already in its engine call, so it and every
            // earlier file must be converted.
            EXPECT_GE(converted, stopAt);
            // Upper bound: every file begun by the time of Stop may finish, plus at most jobs - 1
            // files other workers had taken; for example, with jobs 4 and Stop as p1 begins with
            // lastBegunAtStop 1, at most 4 outputs.
            EXPECT_LE(converted, std::min(5, lastBegunAtStop + jobs - 1));
            QString report;
            for (int i = 1; i <= converted; ++i)
                report += Ok(QStringLiteral("p%1").arg(i));
            // Compared as std::string so gtest prints a readable difference of the whole report.
            EXPECT_EQ(h.report.toStdString(),
                (report + "Operation stopped.\r\n\r\n" + summary(converted) + kCrLf).toStdString());
            ASSERT_EQ(h.scripted.messages.size(), 1u);
            // A Stop at p5 leaves nothing unconverted, so the run closes with the success title
            // and the summary, not with the stopped message.
            const bool all = converted == 5;
            EXPECT_EQ(
                h.scripted.messages[0].title, all ? "All files converted." : "Not all files converted.");
            EXPECT_EQ(h.scripted.messages[0].text,
                all ? summary(5) : QStringLiteral("Not all files converted.  Operation stopped."));
            EXPECT_EQ(result.allDone(), all);
            // The front end is switched to the batch activity once and back to idle once, whether
            // or not Stop was pressed.
            EXPECT_EQ(h.activities, (std::vector<RunActivity> {RunActivity::Batch, RunActivity::Idle}));
        }
    }
}

// An existing p2.png and one scripted answer to the target-exists question make the run end at p2;
// the report format differs from a stopped run's, with an extra blank line before the summary.
TEST_F(WalkTest, CancelOnAllFilesEndsTheRunAtItsFile)
{
    const QString summary1 = QStringLiteral("Number of BMP files converted: 1 (of 5 input)");
    for (const int jobs : {1, 2}) {
        SCOPED_TRACE(jobs);
        QDir(out).removeRecursively();
        QDir().mkpath(out);
        writeFiveBmps();
        RecordingHost h;
        // The old content is checked at the end, to show the cancelled file's existing output was
        // not touched.
        WriteBytes(out + QStringLiteral("p2.png"), "old");
        h.scripted.targetExistsAnswers.push_back({true, true, QString()});
        ConversionRun run(state, h);
        const WalkResult result =
            ProcessFiles(run, Operation::BatchConversion, {.askClearReport = true, .jobs = jobs});
        // The cancelled file gets its own report line, then "Operation cancelled."; only p1 is
        // counted as converted.
        EXPECT_EQ(h.report,
            Ok("p1") + "p2.bmp -- Existing PNG file not overwritten.\r\n\r\nOperation cancelled.\r\n\r\n\r\n"
                + summary1 + kCrLf);
        ASSERT_EQ(h.scripted.messages.size(), 1u);
        EXPECT_EQ(h.scripted.messages[0].title, QStringLiteral("Not all files converted."));
        EXPECT_EQ(h.scripted.messages[0].text, summary1);
        EXPECT_FALSE(result.allDone());
        EXPECT_EQ(ReadBytes(out + "p2.png"), QByteArray("old"));
        // Even with two workers no later file produces an output once the run is cancelled at p2.
        for (int i = 3; i <= 5; ++i)
            EXPECT_FALSE(QFile::exists(out + QStringLiteral("p%1.png").arg(i))) << i;
    }
}

// Input names in upper case give lower-case outputs and lower-case names in the report, while the
// progress caption shows the name as found on disk with its size.
TEST_F(WalkTest, UpperAndLowerCaseNamesConvertToLowerCaseOutputs)
{
    WriteTinyBmp(in + "A.BMP", 3, 2, 1);
    WriteTinyBmp(in + "b.bmp", 3, 2, 2);
    ConversionRun run(state, host);
    const WalkResult result = ProcessFiles(run, Operation::BatchConversion);
    EXPECT_TRUE(result.allDone());
    EXPECT_EQ(host.report, Ok("a") + Ok("b") + "\r\nNumber of BMP files converted: 2 (of 2 input)\r\n");
    EXPECT_TRUE(QFile::exists(out + "a.png"));
    EXPECT_TRUE(QFile::exists(out + "b.png"));
    EXPECT_EQ(host.scripted.messages.at(0).title, QStringLiteral("All files converted."));
    EXPECT_EQ(host.captions.at(0), QStringLiteral("Converting A.BMP (78 bytes)"));
}

// A.BMP and a.bmp both give a.png: the second never replaces the first one's output,
// whatever the overwrite setting, and is counted as not converted.
TEST_F(WalkTest, ASecondFileWantingTheSameOutputNeverReplacesTheFirst)
{
    WriteTinyBmp(in + "A.BMP", 3, 2, 1);
    WriteTinyBmp(in + "a.bmp", 3, 2, 2);
    // reference.bmp is written with the same last argument as A.BMP, so its PNG gives the bytes
    // A.BMP's output must have.
    WriteTinyBmp(in + "reference.bmp", 3, 2, 1);
    // Every combination of overwrite warning on or off with one or four workers must give the same
    // report and kept file.
    for (const bool warn : {true, false}) {
        for (const int jobs : {1, 4}) {
            SCOPED_TRACE("warn " + std::to_string(warn) + ", jobs " + std::to_string(jobs));
            QDir(out).removeRecursively();
            QDir().mkpath(out);
            RecordingHost h;
            state.warnOnOverwrite = warn;
            ConversionRun run(state, h);
            const WalkResult result =
                ProcessFiles(run, Operation::BatchConversion, {.askClearReport = false, .jobs = jobs});
            // The clash is with an output of this same run, so it is refused without asking the
            // overwrite question, whatever warnOnOverwrite says.
            EXPECT_TRUE(h.scripted.targetExistsRequests.empty());
            EXPECT_EQ(h.report,
                Ok("a")
                    + "a.bmp -- Not converted: the output would replace an output of this run "
                      "(a.png).\r\n\r\n"
                    + Ok("reference") + "\r\nNumber of BMP files converted: 2 (of 3 input)\r\n");
            // The refused input is not counted, so two of the three inputs are converted.
            EXPECT_EQ(result.done, 2);
            // The first file's output is the one kept.
            EXPECT_EQ(ReadBytes(out + "a.png"), ReadBytes(out + "reference.png"));
        }
    }
}

TEST_F(WalkTest, NoMatchingFileShowsNoFilesAndWritesNothing)
{
    // The only input is a PNG, so no file matches the BMP input format.
    WriteBytes(in + "photo.png", "x");
    host.report = QStringLiteral("earlier\r\n");
    // viewInBrowser is asked for, to show that it is turned off when there is nothing to walk.
    state.viewInBrowser = true;
    ConversionRun run(state, host);
    const WalkResult result = ProcessFiles(run, Operation::BatchConversion);
    // walked is false: the run found nothing to walk, which differs from a walk that ran and
    // failed.
    EXPECT_FALSE(result.walked);
    EXPECT_FALSE(result.allDone());
    ASSERT_EQ(host.scripted.messages.size(), 1u);
    EXPECT_EQ(host.scripted.messages[0].title, QStringLiteral("No files"));
    EXPECT_EQ(host.scripted.messages[0].text, QStringLiteral("There are no BMP files in the input folder."));
    EXPECT_EQ(host.scripted.messages[0].icon, MessageIcon::Exclamation);
    // The earlier report text stays as it was: no clear-report question, no separator and no
    // summary is written.
    EXPECT_EQ(host.report, QStringLiteral("earlier\r\n"));
    EXPECT_FALSE(run.progress().viewInBrowser);
    // No activity is reported, since the run never enters its batch state.
    EXPECT_TRUE(host.activities.empty());
}

// A listing with an earlier report first asks whether to clear it: Yes replaces the old text; No
// keeps it and appends a blank line and a row of dashes before the new listing.
TEST_F(WalkTest, ClearReportQuestion)
{
    WriteTinyBmp(in + "p.bmp");
    for (const MessageAnswer answer : {MessageAnswer::Yes, MessageAnswer::No}) {
        RecordingHost h;
        h.report = QStringLiteral("earlier\r\n");
        h.scripted.messageAnswers.push_back(answer);
        ConversionRun run(state, h);
        ProcessFiles(run, Operation::ListInputFolder);
        // At least one message must exist, since the question is always the first message.
        ASSERT_GE(h.scripted.messages.size(), 1u);
        EXPECT_EQ(h.scripted.messages[0].title, QString());
        EXPECT_EQ(h.scripted.messages[0].text, QStringLiteral("Clear report window first?"));
        EXPECT_EQ(h.scripted.messages[0].buttons, MessageButtons::YesNo);
        const QString listed =
            QStringLiteral("p.bmp  78 bytes\r\n\r\nNumber of BMP files in the input folder: 1\r\n");
        EXPECT_EQ(h.report,
            answer == MessageAnswer::Yes ? listed : "earlier\r\n\r\n--------------------\r\n" + listed);
    }
}

TEST_F(WalkTest, ListingsAllFilesOneFormatAndTheOutputFolder)
{
    // Inputs cover an upper-case name with a size above a thousand, an upper-case extension, a
    // file with no extension, and a directory whose name ends in .png.
    WriteBytes(in + "B.png", QByteArray(1234, 'x'));
    WriteBytes(in + "a.BMP", "xy");
    WriteBytes(in + "readme", "");
    ASSERT_TRUE(QDir(in).mkdir("sub.png"));
    WriteBytes(out + "c.bmp", "abc");

    struct Case {
        Operation operation;
        QString inputFormat, outputFormat;
        QString report;
    };
    // The "*" listing includes the file with no extension but not the directory; names are
    // lower-cased and sizes of a thousand or more get a comma separator, as in "1,234 bytes".
    const std::vector<Case> cases = {
        {Operation::ListInputFolder, "*", "*",
            "a.bmp  2 bytes\r\nb.png  1,234 bytes\r\nreadme  0 bytes\r\n\r\nNumber of files in the input "
            "folder: 3\r\n"},
        {Operation::ListInputFolder, "PNG", "*",
            "b.png  1,234 bytes\r\n\r\nNumber of PNG files in the input folder: 1\r\n"},
        {Operation::ListOutputFolder, "PNG", "BMP",
            "c.bmp  3 bytes\r\n\r\nNumber of BMP files in the output folder: 1\r\n"},
    };
    for (const Case& c : cases) {
        RecordingHost h;
        state.inputFormat = FormatOfName(c.inputFormat);
        state.outputFormat = FormatOfName(c.outputFormat);
        ConversionRun run(state, h);
        const WalkResult result = ProcessFiles(run, c.operation);
        // A listing counts as all done, shows no message box, and passes through the listing
        // activity to idle.
        EXPECT_TRUE(result.allDone());
        EXPECT_EQ(h.report, c.report);
        EXPECT_TRUE(h.scripted.messages.empty());
        EXPECT_EQ(h.activities, (std::vector<RunActivity> {RunActivity::Listing, RunActivity::Idle}));
    }

    // An empty input folder listed with "*" gives a message without a format name and leaves the
    // report empty.
    QTemporaryDir empty;
    RecordingHost h;
    state.inputFolder = testing::FolderOf(empty);
    state.inputFormat = FormatOfName(QStringLiteral("*"));
    ConversionRun run(state, h);
    ProcessFiles(run, Operation::ListInputFolder);
    ASSERT_EQ(h.scripted.messages.size(), 1u);
    EXPECT_EQ(h.scripted.messages[0].text, QStringLiteral("There are no files in the input folder."));
    EXPECT_TRUE(h.report.isEmpty());
}

// A format of several extensions is listed and counted by all of them, in any case.
TEST_F(WalkTest, ListingsKnowEveryExtensionOfAFormat)
{
    // Only a final extension counts, so d.tiff.bak and h.hei match no format; k.jpeg is left out
    // of the JPG listing expected below.
    for (const char* name : {"a.tif", "B.TIFF", "c.TiF", "d.tiff.bak", "e.heic", "F.HEIF", "g.heif", "h.hei",
             "i.webp", "j.AVIF", "k.jpeg", "l.jpg"})
        WriteBytes(in + name, "xy");

    struct Case {
        const char* format;
        QString report;
    };
    const std::vector<Case> cases = {
        {"TIFF",
            "a.tif  2 bytes\r\nb.tiff  2 bytes\r\nc.tif  2 bytes\r\n\r\nNumber of TIFF files in the input "
            "folder: 3\r\n"},
        {"HEIC",
            "e.heic  2 bytes\r\nf.heif  2 bytes\r\ng.heif  2 bytes\r\n\r\nNumber of HEIC files in the input "
            "folder: 3\r\n"},
        {"WEBP", "i.webp  2 bytes\r\n\r\nNumber of WEBP files in the input folder: 1\r\n"},
        {"AVIF", "j.avif  2 bytes\r\n\r\nNumber of AVIF files in the input folder: 1\r\n"},
        {"JPG", "l.jpg  2 bytes\r\n\r\nNumber of JPG files in the input folder: 1\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        RecordingHost h;
        state.inputFormat = FormatOfName(c.format);
        ConversionRun run(state, h);
        const WalkResult result = ProcessFiles(run, Operation::ListInputFolder);
        EXPECT_TRUE(result.allDone());
        EXPECT_EQ(h.report, c.report);
    }
    // The same files counted in one pass over the folder listing, compared with the expected
    // counts for each format.
    EXPECT_EQ(CountGraphicsFiles(ReadFolderListing(in).names), (GraphicsFileCounts {0, 0, 1, 0, 1, 1, 3, 3}));
}

// other.png is not a BMP, so it is left out of the total; progress starts at 0 of 5 before any
// file and ends at 5 of 5.
TEST_F(WalkTest, ProgressCountsFilesHandledOfFilesFound)
{
    writeFiveBmps();
    WriteBytes(in + "other.png", "x");
    ConversionRun run(state, host);
    ProcessFiles(run, Operation::BatchConversion);
    EXPECT_EQ(host.progressSteps,
        (std::vector<std::pair<int, int>> {{0, 5}, {1, 5}, {2, 5}, {3, 5}, {4, 5}, {5, 5}}));
}

// A front end that reads the run's counts whenever it is told of progress.
class CountReadingHost : public RecordingHost {
public:
    // Records the run's handled and done counts at every progress report, so the test sees how
    // they grow from file to file.
    void progress(int done, int total) override
    {
        RecordingHost::progress(done, total);
        // run is set only after the ConversionRun is built from this host, so progress reports
        // made before then record nothing.
        if (run)
            counts.emplace_back(run->progress().handled, run->progress().done);
    }
    const ConversionRun* run = nullptr;
    std::vector<std::pair<std::int64_t, std::int64_t>> counts; // handled, done
};

TEST_F(WalkTest, TheRunsCountsGrowAsFilesFinish)
{
    writeFiveBmps();
    // Rewrites p3.bmp with bytes that are not a valid bitmap, so p3 is handled but not converted,
    // and done stays one below handled from then on.
    WriteBytes(in + "p3.bmp", "BM this is not a bitmap"); // handled, not done
    for (const int jobs : {1, 2}) {
        SCOPED_TRACE(jobs);
        QDir(out).removeRecursively();
        QDir().mkpath(out);
        CountReadingHost h;
        ConversionRun run(state, h);
        h.run = &run;
        ProcessFiles(run, Operation::BatchConversion, {.askClearReport = false, .jobs = jobs});
        // With two workers the counts still grow one file at a time in this order: {3, 2} is p3's
        // failure and {5, 4} the end.
        EXPECT_EQ(h.counts,
            (std::vector<std::pair<std::int64_t, std::int64_t>> {
                {0, 0}, {1, 1}, {2, 2}, {3, 2}, {4, 3}, {5, 4}}));
    }
}

TEST_F(WalkTest, AnErrorEndsTheWalkAndRestoresTheControls)
{
    for (const int jobs : {1, 2}) {
        SCOPED_TRACE(jobs);
        QDir(out).removeRecursively();
        QDir().mkpath(out);
        writeFiveBmps();
        // The third file vanishes once the folder has been read.
        class VanishingHost : public RecordingHost {
        public:
            // The first progress report, 0 done, comes after the folder has been read, so p3.bmp
            // is removed after it was listed but before it is converted.
            void progress(int done, int total) override
            {
                RecordingHost::progress(done, total);
                if (done == 0)
                    QFile::remove(vanishing);
            }
            QString vanishing;
        } h;
        h.vanishing = in + "p3.bmp";
        ConversionRun run(state, h);
        const WalkResult result =
            ProcessFiles(run, Operation::BatchConversion, {.askClearReport = false, .jobs = jobs});
        // endedByError marks a walk that stopped on an error, not on Stop or cancel.
        EXPECT_TRUE(result.endedByError);
        EXPECT_FALSE(result.allDone());
        // The file's name stands in the report on a line of its own; no summary, no
        // closing message.
        EXPECT_EQ(h.report, Ok("p1") + Ok("p2") + "p3.bmp\r\n");
        ASSERT_EQ(h.scripted.messages.size(), 1u);
        EXPECT_EQ(h.scripted.messages[0].title, QStringLiteral("Error"));
        EXPECT_EQ(h.scripted.messages[0].icon, MessageIcon::Information);
        // The error text names the full path of the file that failed.
        EXPECT_TRUE(h.scripted.messages[0].text.contains(in + "p3.bmp"));
        EXPECT_EQ(h.activities, (std::vector<RunActivity> {RunActivity::Batch, RunActivity::Idle}));
        writeFiveBmps();
    }

    RecordingHost h;
    // An input folder that does not exist ends the run by error at once, with an error message and
    // nothing written to the report.
    state.inputFolder = in + "missing/";
    ConversionRun run(state, h);
    EXPECT_TRUE(ProcessFiles(run, Operation::BatchConversion).endedByError);
    ASSERT_EQ(h.scripted.messages.size(), 1u);
    EXPECT_EQ(h.scripted.messages[0].title, QStringLiteral("Error"));
    EXPECT_TRUE(h.report.isEmpty());
}

TEST_F(WalkTest, AStoppedRunStillFinishesAndClosesItsViewerPage)
{
    writeFiveBmps();
    state.viewInBrowser = true;
    ConversionRun run(state, host);
    // The caption is shown as a file's conversion starts; stopping at p2's caption still lets p2
    // finish, so the viewer page holds two files.
    host.onConverting = [&](const QString& caption) {
        if (caption.startsWith("Converting p2.bmp"))
            run.requestStop();
    };
    // RunBatch wraps the walk and also returns where the viewer page was written.
    const BatchOutcome outcome = RunBatch(run);
    EXPECT_TRUE(outcome.walk.stopped);
    // The viewer page is written in the input folder, as viewer01.htm.
    EXPECT_EQ(outcome.viewerPage, in + "viewer01.htm");
    // The page's file is closed even though the run was stopped.
    EXPECT_FALSE(run.progress().viewerFileOpen);
    const QByteArray page = ReadBytes(outcome.viewerPage);
    // The page is finished with its closing tags, not left cut off at the stop.
    EXPECT_TRUE(page.endsWith("</CENTER></BODY></HTML>\r\n\r\n"));
    EXPECT_EQ(page.count("<IMG SRC="), 4); // two files, an input and an output image each
    EXPECT_TRUE(host.report.endsWith("Viewer file: " + in + "viewer01.htm\r\n"));
}

// Swaps the output folder for a link to another folder at the third engine call.
class SwapsTheOutputFolder : public EngineCallObserver {
public:
    // root is the folder holding out and elsewhere; names are appended to it directly.
    SwapsTheOutputFolder(QString root) : root_(std::move(root)) { }
    void beforeEngineCall(const QString& inputPath, const QString&) override
    {
        // Only the engine call for p3 triggers the swap; call_once makes the swap happen at most
        // once.
        if (inputPath.endsWith("/p3.bmp"))
            std::call_once(once_, [this] {
                // Renames out to held and puts a link named out, pointing at elsewhere, in its
                // place; swapped is true only if both steps succeed.
                swapped =
                    QDir(root_).rename("out", "held") && QFile::link(root_ + "elsewhere", root_ + "out");
            });
    }
    bool swapped = false;

private:
    QString root_;
    std::once_flag once_;
};

// The output folder is held from the run's start: swapped for a link to another folder
// during the run, it still receives every output (they used to follow the link from
// then on, reported "All files converted").
TEST_F(WalkTest, AnOutputFolderSwappedForALinkKeepsReceivingTheOutputs)
{
    writeFiveBmps();
    for (const int jobs : {1, 2}) {
        SCOPED_TRACE(jobs);
        // A new root for each pass, so the renamed folder and the link from one pass cannot clash
        // with the next.
        QTemporaryDir rootDir;
        const QString root = testing::FolderOf(rootDir);
        ASSERT_TRUE(QDir(root).mkpath("out") && QDir(root).mkpath("elsewhere"));
        state.outputFolder = root + "out/";
        RecordingHost h;
        SwapsTheOutputFolder swapper(root);
        ConversionRun run(state, h);
        run.setEngineCallObserver(&swapper);
        ProcessFiles(run, Operation::BatchConversion, {.askClearReport = false, .jobs = jobs});
        // A failed swap would let the checks below pass without testing anything, so the test
        // stops here if the swap did not happen.
        ASSERT_TRUE(swapper.swapped);
        // All five outputs, including those written after the swap at p3, land in the original
        // folder, now named held.
        EXPECT_EQ(QDir(root + "held").entryList(QDir::Files, QDir::Name),
            (QStringList {"p1.png", "p2.png", "p3.png", "p4.png", "p5.png"}));
        // Hidden files are listed too, so not even a leftover partial file went through the link.
        EXPECT_EQ(QDir(root + "elsewhere").entryList(QDir::Files | QDir::Hidden), QStringList {});
        EXPECT_EQ(h.report.toStdString(),
            (Ok("p1") + Ok("p2") + Ok("p3") + Ok("p4") + Ok("p5")
                + "\r\nNumber of BMP files converted: 5 (of 5 input)\r\n")
                .toStdString());
    }
}

TEST_F(WalkTest, AFreedThreadTakesTheNextFileWhileAnEarlierOneStillConverts)
{
    writeFiveBmps();
    // The probe is set up for p1 and p3; the test expects p3's engine call to begin while p1's is
    // held, which needs the second worker to move on past p2.
    HoldUntil probe(QStringLiteral("/p1.bmp"), QStringLiteral("/p3.bmp"));
    ConversionRun run(state, host);
    run.setEngineCallObserver(&probe);
    ProcessFiles(run, Operation::BatchConversion, {.askClearReport = false, .jobs = 2});
    EXPECT_TRUE(probe.awaitedBeganWhileHeld);
    // The report keeps file order even though p3 started before p1 had finished.
    EXPECT_EQ(host.report,
        Ok("p1") + Ok("p2") + Ok("p3") + Ok("p4") + Ok("p5")
            + "\r\nNumber of BMP files converted: 5 (of 5 input)\r\n");
}

} // namespace
} // namespace ptgx

namespace ptgx {
namespace {

// Reads a PNG's width from its header (bytes 16..19), at a path given as bytes.
int PngWidthAt(const QByteArray& path)
{
    // The path is passed as bytes, so names that are not valid UTF-8 reach the file system
    // unchanged.
    std::ifstream file(path.toStdString(), std::ios::binary);
    char header[24] = {};
    // A missing file or one shorter than 24 bytes gives -1.
    if (!file.read(header, sizeof header))
        return -1;
    // A PNG header is an 8-byte signature, a 4-byte chunk length and the 4-byte IHDR type, then
    // the width as a big-endian 32-bit value; for example, bytes 00 00 00 05 give 5.
    return (static_cast<unsigned char>(header[16]) << 24) | (static_cast<unsigned char>(header[17]) << 16)
        | (static_cast<unsigned char>(header[18]) << 8) | static_cast<unsigned char>(header[19]);
}

// Names as other systems write them: bytes that are no UTF-8, the name Qt's lossy decoding
// makes of them (a different file), and characters that are ordinary on Linux.
TEST_F(WalkTest, EveryNameIsCountedListedAndConvertedByteForByte)
{
    // A name whose bytes are not valid UTF-8.
    const QByteArray latin1 = "b\xe9t\xe9.bmp";
    // Decoding the name and encoding it again gives different bytes, so this is a second, separate
    // file; the assertion checks that premise.
    const QByteArray decodedTwin = QFile::encodeName(QFile::decodeName(latin1));
    ASSERT_NE(decodedTwin, latin1);
    // Seven names, including ones with ? * [ ] that must be taken literally, not as wildcards.
    const QList<QByteArray> names {"a.bmp", latin1, decodedTwin, "Why?.bmp", "star*.bmp", "[x].bmp", "c.bmp"};
    const QByteArray inBytes = QFile::encodeName(in);
    const QByteArray outBytes = QFile::encodeName(out);
    // Widths 2 to 8 in order tell the files apart; for example, the name at index 1 gets width 3,
    // and its output must have width 3.
    for (qsizetype i = 0; i < names.size(); ++i)
        testing::WriteTinyBmpAt(inBytes + names[i], 2 + int(i), 2, int(i)); // width tells them apart

    // Counted.
    EXPECT_EQ(CountGraphicsFiles(ReadFolderListing(in).names), (GraphicsFileCounts {7, 0, 0, 0}));

    // Listed, each with its own size.
    {
        RecordingHost h;
        RunSettings listing = state;
        // No input format lists every file in the folder, and all seven must be found.
        listing.inputFormat = std::nullopt;
        ConversionRun run(listing, h);
        const WalkResult result = ProcessFiles(run, Operation::ListInputFolder);
        EXPECT_TRUE(result.allDone());
        EXPECT_EQ(result.found, 7);
        // The listing shows the lossy decoded form of the name and lower-cases ASCII letters, as
        // in why?.bmp.
        EXPECT_TRUE(h.report.contains(QStringLiteral("b\uFFFDt\uFFFD.bmp  ")));
        EXPECT_TRUE(h.report.contains(QStringLiteral("why?.bmp  ")));
        EXPECT_TRUE(h.report.contains(QStringLiteral("c.bmp  ")));
    }

    for (const int jobs : {1, 2}) {
        SCOPED_TRACE("jobs " + std::to_string(jobs));
        // Qt cannot remove a name it cannot decode; the file system's own calls can.
        std::filesystem::remove_all(outBytes.toStdString());
        std::filesystem::create_directory(outBytes.toStdString());
        RecordingHost h;
        ConversionRun run(state, h);
        const WalkResult result =
            ProcessFiles(run, Operation::BatchConversion, {.askClearReport = false, .jobs = jobs});
        EXPECT_TRUE(result.allDone()) << h.report.toStdString();
        EXPECT_EQ(result.done, 7);
        EXPECT_TRUE(
            h.scripted.messages.size() == 1 && h.scripted.messages[0].title == "All files converted.");
        // Each output keeps its input's bytes, lower-cased where they are ASCII letters.
        const QList<QByteArray> outputs {"a.png", "b\xe9t\xe9.png", "b\xef\xbf\xbdt\xef\xbf\xbd.png", "why?.png",
            "star*.png", "[x].png", "c.png"};
        for (qsizetype i = 0; i < outputs.size(); ++i)
            EXPECT_EQ(PngWidthAt(outBytes + outputs[i]), 2 + int(i)) << outputs[i].toStdString();
        // The report shows the undecodable bytes visibly.
        EXPECT_TRUE(h.report.contains(QStringLiteral("b\uFFFDt\uFFFD.bmp -> b\uFFFDt\uFFFD.png [OK]")));
        EXPECT_TRUE(h.report.contains(QStringLiteral("star*.bmp -> star*.png [OK]")));
    }
    // Cleared through byte paths here, before the QTemporaryDir members are destroyed.
    std::filesystem::remove_all(inBytes.toStdString());
    std::filesystem::remove_all(outBytes.toStdString());
}

// Matching ignores ASCII case; only a leading * is a wildcard, and it may match nothing, as ".jpg"
// against "*.jpg" shows; every other character, ? included, must match itself, and a mask without
// * must equal the whole name.
TEST(NameMask, EveryCharacterButTheLeadingStarIsLiteral)
{
    struct Case {
        const char* name;
        const char* mask;
        bool matches;
    };
    const Case cases[] = {
        {"Why?.jpg", "*.jpg", true},
        {"star*.JPG", "*.jpg", true},
        {"[x].jpg", "*.JPG", true},
        {"a.jpeg", "*.jpg", false},
        {"ajpg", "*.jpg", false},
        {".jpg", "*.jpg", true},
        {"a.b.jpg", "*.jpg", true},
        {"a.jpg.png", "*.jpg", false},
        {"noext", "*", true},
        {"x.jpg", "x.jpg", true},
        {"yx.jpg", "x.jpg", false},
        {"a.jpg", "*.j?g", false},
        {"b\xe9t\xe9.jpg", "*.jpg", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MatchesNameMask(c.name, c.mask), c.matches) << c.name << " " << c.mask;
}

// The width of a JPG, read by converting it to BMP with the engine.
int JpgWidth(const QString& jpg, const QString& scratch)
{
    // Converts the JPG to a BMP at scratch with the engine; -1 when the conversion fails.
    if (!ConvertGraphicsFile(jpg, scratch, 0).succeeded())
        return -1;
    const QByteArray bmp = ReadBytes(scratch);
    QFile::remove(scratch);
    // A BMP stores its width as a little-endian 32-bit value at byte 18; a file shorter than 22
    // bytes gives -1.
    return bmp.size() < 22 ? -1 : qFromLittleEndian<qint32>(bmp.constData() + 18);
}

// Fig.JPG and fig.jpg in one folder, JPG to JPG into that folder: Fig.JPG's output would be
// fig.jpg, the other input. Whatever the overwrite setting, fig.jpg keeps its own picture.
TEST_F(WalkTest, AnOutputNeverReplacesAnotherInputOfTheRun)
{
    for (const bool warn : {false, true}) {
        SCOPED_TRACE(warn ? "warning on" : "warning off");
        // The input folder is rebuilt each pass: two JPGs made from BMPs 5 and 9 pixels wide, then
        // the BMPs are removed so only the JPGs remain.
        QDir(in).removeRecursively();
        QDir().mkpath(in);
        WriteTinyBmp(in + "a.bmp", 5, 3, 1);
        WriteTinyBmp(in + "b.bmp", 9, 4, 2);
        ASSERT_TRUE(ConvertGraphicsFile(in + "a.bmp", in + "Fig.JPG", 90).succeeded());
        ASSERT_TRUE(ConvertGraphicsFile(in + "b.bmp", in + "fig.jpg", 90).succeeded());
        QFile::remove(in + "a.bmp");
        QFile::remove(in + "b.bmp");

        RunSettings settings = state;
        // The output folder is the input folder and both formats are JPG, so Fig.JPG's output name
        // is fig.jpg, the other input, and fig.jpg's output is fig.jpg itself.
        settings.outputFolder = in;
        settings.inputFormat = ImageFormat::Jpg;
        settings.outputFormat = ImageFormat::Jpg;
        settings.warnOnOverwrite = warn;
        RecordingHost h;
        // The single scripted answer, with fig.jpg's path, for the question about fig.jpg over
        // itself.
        h.scripted.targetExistsAnswers.push_back({false, false, in + "fig.jpg"}); // fig.jpg over itself
        ConversionRun run(settings, h);
        const WalkResult result = ProcessFiles(run, Operation::BatchConversion, {.askClearReport = false});

        // The report lower-cases names, so the first line is Fig.JPG's refusal; fig.jpg is then
        // converted over itself.
        EXPECT_TRUE(h.report.startsWith(
            "fig.jpg -- Not converted: the output would replace another input file (fig.jpg).\r\n\r\n"
            "fig.jpg -> fig.jpg [OK]\r\n"))
            << h.report.toStdString();
        // Both inputs are found but only fig.jpg is converted, so the run is not all done.
        EXPECT_EQ(result.found, 2);
        EXPECT_EQ(result.done, 1);
        EXPECT_FALSE(result.allDone());
        // out + "check.bmp" is only scratch space; the widths show fig.jpg still holds the 9-wide
        // picture and Fig.JPG the 5-wide one.
        EXPECT_EQ(JpgWidth(in + "fig.jpg", out + "check.bmp"), 9);
        EXPECT_EQ(JpgWidth(in + "Fig.JPG", out + "check.bmp"), 5);
        // Asked at most about fig.jpg over itself, never about Fig.JPG's output.
        EXPECT_EQ(h.scripted.targetExistsRequests.size(), warn ? 1u : 0u);
    }
}

} // namespace
} // namespace ptgx
