// One file of a run through ConversionRun with real files and the real engine: the
// report text of every case, the output names, the overwrite step, the label and the
// result codes.
#include "convert/conversion_run.h"
#include "recording_host.h"
#include "test_images.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace ptgx {
namespace {

using testing::FileSizeOf;
using testing::RecordingHost;
using testing::WriteImage;
using testing::WriteJunk;

// What the engine is asked to do instead of converting, for one call.
struct PlannedOutcome {
    // The outcome handed to the run in place of the engine's.
    ConversionOutcome outcome;
    bool runEngineFirst = false; // convert for real, then report the planned outcome
};

// Records every engine call (into `events` too, where the run's thread waits for the
// call), and answers from `planned` while it holds replies.
class LastOutcome : public EngineCallObserver {
public:
    // Called before each engine call. The lock matters because convertFile runs on worker threads
    // in the deferred-phase case. The "engine" entry goes into host.events so its place between
    // the label's show and hide can be checked.
    void engineCallStarting(const EngineCall& call) override
    {
        const std::lock_guard lock(mutex);
        modes.push_back(call.mode);
        if (events)
            *events << QStringLiteral("engine");
    }
    // Uses one planned reply per call; once the plan is empty it returns nullopt and the real
    // engine converts. With runEngineFirst the real output is written first, so a planned outcome
    // can still be reported with that file's size.
    std::optional<ConversionOutcome> replyInstead(const EngineCall& call) override
    {
        const std::lock_guard lock(mutex);
        if (planned.empty())
            return std::nullopt;
        const PlannedOutcome reply = planned.front();
        planned.pop_front();
        if (reply.runEngineFirst)
            ConvertGraphicsFile(call.inputPath, call.outputPath, call.quality);
        return reply.outcome;
    }
    // Keeps the latest outcome and a count of calls, which the real-failure case compares with the
    // report.
    void afterEngineCall(const QString&, const QString&, const ConversionOutcome& outcome) override
    {
        const std::lock_guard lock(mutex);
        last = outcome;
        ++calls;
    }
    // Guards every member below, since engine calls may come from several threads at once.
    std::mutex mutex;
    QStringList* events = nullptr;
    std::deque<PlannedOutcome> planned;
    ConversionOutcome last;
    int calls = 0;
    // The mode of each engine call in order; the no-replace case expects exactly one entry per
    // run.
    std::vector<int> modes;
};

class ConversionRunTest : public ::testing::Test {
protected:
    // Each case starts from one temporary folder used for both input and output, converting BMP to
    // JPG at quality 80 with overwrite warnings on. A failed ASSERT here ends that case before its
    // body runs.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // The trailing slash lets paths be built as folder + name throughout.
        folder = dir.path() + u'/';
        state.inputFolder = folder;
        state.outputFolder = folder;
        state.inputFormat = FormatOfName(QStringLiteral("BMP"));
        state.outputFormat = FormatOfName(QStringLiteral("JPG"));
        state.quality = 80;
        state.warnOnOverwrite = true;
        run.setEngineCallObserver(&engine);
        engine.events = &host.events;
    }
    // Reads the file's size when called, so for an output it must come after the conversion that
    // wrote it.
    QString size(const QString& name) const { return SizeText(FileSizeOf(folder + name)); }

    QTemporaryDir dir;
    QString folder;
    RecordingHost host;
    LastOutcome engine;
    // Declared after host and engine so both exist when the run is built; state refers to the
    // run's own settings, so SetUp's changes reach the run.
    ConversionRun run {RunSettings {}, host};
    RunSettings& state = run.settings();
};

// The commas come from the English locale fixed in the test main; values under a thousand get no
// separator.
TEST(SizeTextTest, WholeBytesWithTheUsersDigitGrouping)
{
    EXPECT_EQ(SizeText(0), "0 bytes");
    EXPECT_EQ(SizeText(999), "999 bytes");
    EXPECT_EQ(SizeText(1234567), "1,234,567 bytes");
}

TEST_F(ConversionRunTest, ListingReportsTheSizeOfTheInputOrOutputFile)
{
    // A separate output folder shows that the output listing reads sizes from outputFolder rather
    // than inputFolder.
    const QString output = dir.path() + QStringLiteral("/out/");
    QDir().mkpath(output);
    state.outputFolder = output;
    WriteImage(folder + "Photo.BMP", 300, 200);
    WriteImage(output + "Other.PNG");

    // Listing lower-cases the name, adds two spaces and the size, and ends the line; neither call
    // reaches the engine or shows the label.
    EXPECT_EQ(run.ProcessFile(Operation::ListInputFolder, "Photo.BMP", ""), FileResult::Done);
    EXPECT_EQ(run.ProcessFile(Operation::ListOutputFolder, "Other.PNG", ""), FileResult::Done);
    EXPECT_EQ(host.report,
        "photo.bmp  " + size("Photo.BMP") + "\r\n" + "other.png  "
            + SizeText(FileSizeOf(output + "Other.PNG")) + "\r\n");
    EXPECT_TRUE(host.report.contains(QStringLiteral("180,054 bytes"))); // 300 x 200 x 3 + 54
    EXPECT_EQ(engine.calls, 0);
    EXPECT_FALSE(host.events.join(u' ').contains(QStringLiteral("show")));
}

TEST_F(ConversionRunTest, BatchSuccessIsOneLineWithLowerCasedNames)
{
    WriteImage(folder + "Photo.BMP");
    // Host events come in this order: the label shown with the original name and input size, a
    // yield, the engine call, the label hidden, another yield.
    EXPECT_EQ(run.ProcessFile(Operation::BatchConversion, "Photo.BMP", ""), FileResult::Done);
    EXPECT_EQ(host.report, "photo.bmp -> photo.jpg [OK]\r\n");
    EXPECT_TRUE(QFile::exists(folder + "photo.jpg"));
    // The label keeps the name as it stands.
    EXPECT_EQ(host.events,
        QStringList(
            {"show Converting Photo.BMP (" + size("Photo.BMP") + ")", "yield", "engine", "hide", "yield"}));
    EXPECT_FALSE(host.labelVisible);
}

TEST_F(ConversionRunTest, SingleFileSuccessReportsSizesAndQuality)
{
    struct Case {
        QString outputFormat;
        QString suffix;
        QString outputName;
        bool withQuality;
    };
    // A suffix of 75 goes into the name as _q75 for any format, but only a JPG output adds "with
    // quality 75" and updates the shown quality; other outputs leave shownQuality at the 80 set
    // before each case.
    const Case cases[] = {
        {"JPG", "75", "photo_q75.jpg", true},
        {"JPG", "", "photo.jpg", true},
        {"PNG", "75", "photo_q75.png", false}, // the suffix goes in, the quality text does not
        {"BMP", "", "photo.bmp", false},
    };
    WriteImage(folder + "Photo.PNG");
    state.inputFormat = FormatOfName("PNG");
    state.quality = 75;
    // All cases reuse one run; their output names differ, so none meets an existing file.
    for (const Case& c : cases) {
        host.report.clear();
        host.shownQuality = 80;
        state.outputFormat = FormatOfName(c.outputFormat);
        EXPECT_EQ(run.ProcessFile(Operation::SingleFileConversion, "Photo.PNG", c.suffix), FileResult::Done);
        QString expected = "photo.png (" + size("Photo.PNG") + ") converted to\r\n" + c.outputName + " ("
            + size(c.outputName) + ")";
        if (c.withQuality)
            expected += " with quality 75";
        expected += ".\r\n\r\n";
        EXPECT_EQ(host.report, expected) << c.outputName.toStdString();
        EXPECT_EQ(host.shownQuality, c.withQuality ? 75 : 80);
    }
}

TEST_F(ConversionRunTest, OutputNamesTakeTheFormatAfterTheLastPoint)
{
    struct Case {
        QString input;
        QString output;
    };
    // Only the text after the last point is replaced: photo.jpeg becomes photo.png although the
    // input format is JPG, and Holiday.2024.JPG keeps its inner .2024 while being lower-cased.
    const Case cases[] = {{"photo.jpeg", "photo.png"}, {"Holiday.2024.JPG", "holiday.2024.png"}};
    state.inputFormat = FormatOfName("JPG");
    state.outputFormat = FormatOfName("PNG");
    for (const Case& c : cases) {
        WriteImage(folder + c.input);
        host.report.clear();
        EXPECT_EQ(run.ProcessFile(Operation::BatchConversion, c.input, ""), FileResult::Done);
        EXPECT_EQ(host.report, c.input.toLower() + " -> " + c.output + " [OK]\r\n");
        EXPECT_TRUE(QFile::exists(folder + c.output));
    }
}

TEST_F(ConversionRunTest, FailureBlocksNameTheSideTheMessageAndTheHints)
{
    // What the engine says: its message (with the point the report adds) and side code.
    struct EngineReply {
        QString message;
        int side;
    };
    struct Case {
        const char* label;
        Operation operation;
        QString inputFormat;
        QString outputFormat;
        EngineReply planned;
        QString failureLines;
        FileResult result;
    };
    const QString bmpHint = "      BMP file may be compressed.\r\n";
    const QString bitsHint =
        "      Bits per pixel in input image may be too small for saving as JPG file.\r\n";
    // Side code 1 reads as Read, -1 as Write, and 0 leaves the side word empty, hence the two
    // spaces in "***  error". The BMP hint follows an unsupported option only for BMP input, and
    // the bits hint follows invalid bits only for JPG output. Unsupported formats stop the run; in
    // a single-file run a read failure stops it too, but a write failure does not.
    const Case cases[] = {
        {"bmp hint", Operation::BatchConversion, "BMP", "PNG", {"Unsupported file format option.", 1},
            "*** Read error: Unsupported file format option.\r\n" + bmpHint, FileResult::NotDone},
        {"no bmp hint for png", Operation::BatchConversion, "PNG", "JPG",
            {"Unsupported file format option.", 1}, "*** Read error: Unsupported file format option.\r\n",
            FileResult::NotDone},
        {"bits hint", Operation::BatchConversion, "BMP", "JPG",
            {"Invalid bits per pixel for this file format.", -1},
            "*** Write error: Invalid bits per pixel for this file format.\r\n" + bitsHint,
            FileResult::NotDone},
        {"no bits hint for png", Operation::BatchConversion, "BMP", "PNG",
            {"Invalid bits per pixel for this file format.", -1},
            "*** Write error: Invalid bits per pixel for this file format.\r\n", FileResult::NotDone},
        {"no side", Operation::BatchConversion, "BMP", "PNG", {"Something odd happened.", 0},
            "***  error: Something odd happened.\r\n", FileResult::NotDone},
        {"unsupported input stops", Operation::BatchConversion, "BMP", "PNG",
            {"Input file format not supported.", 1}, "*** Read error: Input file format not supported.\r\n",
            FileResult::StopRun},
        {"unsupported output stops", Operation::BatchConversion, "BMP", "PNG",
            {"Output file format not supported.", -1},
            "*** Write error: Output file format not supported.\r\n", FileResult::StopRun},
        {"single-file read failure stops", Operation::SingleFileConversion, "BMP", "PNG", {"Bad header.", 1},
            "*** Read error: Bad header.\r\n", FileResult::StopRun},
        {"single-file write failure goes on", Operation::SingleFileConversion, "BMP", "PNG",
            {"Disk full.", -1}, "*** Write error: Disk full.\r\n", FileResult::NotDone},
    };
    WriteImage(folder + "photo.bmp");
    for (const Case& c : cases) {
        host.report.clear();
        state.inputFormat = FormatOfName(c.inputFormat);
        state.outputFormat = FormatOfName(c.outputFormat);
        // chopped(1) drops the point because OutcomeOfEngine adds one back; a one-entry plan
        // replaces just this file's engine call.
        engine.planned = {PlannedOutcome {OutcomeOfEngine(c.planned.message.chopped(1), c.planned.side)}};
        const bool single = c.operation == Operation::SingleFileConversion;
        EXPECT_EQ(run.ProcessFile(c.operation, "photo.bmp", ""), c.result) << c.label;
        // A single-file report starts with the name and input size, a batch report with the name
        // alone; a blank line closes each block.
        const QString head = single ? "photo.bmp (" + size("photo.bmp") + ")" : "photo.bmp";
        EXPECT_EQ(host.report, head + "\r\n" + c.failureLines + "\r\n") << c.label;
    }
}

TEST_F(ConversionRunTest, ASingleFileSuccessWithTheReadSideSetStillStopsTheRun)
{
    WriteImage(folder + "photo.bmp");
    state.outputFormat = FormatOfName("PNG");
    // A NoError outcome with the Read side, after the real engine has written photo.png: the
    // success text is reported, with no quality part for PNG, yet the result is StopRun.
    engine.planned = {PlannedOutcome {{EngineMessage::NoError, FailedSide::Read, kNoErrorMessage}, true}};
    EXPECT_EQ(run.ProcessFile(Operation::SingleFileConversion, "photo.bmp", ""), FileResult::StopRun);
    EXPECT_TRUE(host.report.endsWith("photo.png (" + size("photo.png") + ").\r\n\r\n"));
}

TEST_F(ConversionRunTest, RealEngineFailuresAreReportedWithTheirMessage)
{
    // Junk content makes the real engine fail on reading; the message is read back from the
    // observer so the expected report does not depend on the engine's wording.
    WriteJunk(folder + "broken.bmp");
    EXPECT_EQ(run.ProcessFile(Operation::BatchConversion, "broken.bmp", ""), FileResult::NotDone);
    ASSERT_EQ(engine.calls, 1);
    const QString readMessage = engine.last.message;
    EXPECT_TRUE(readMessage.endsWith(u'.'));
    EXPECT_NE(readMessage, kNoErrorMessage);
    EXPECT_EQ(host.report, "broken.bmp\r\n*** Read error: " + readMessage + "\r\n\r\n");

    // In a single-file run a read failure stops the run.
    host.report.clear();
    EXPECT_EQ(run.ProcessFile(Operation::SingleFileConversion, "broken.bmp", ""), FileResult::StopRun);
    EXPECT_EQ(host.report,
        "broken.bmp (" + size("broken.bmp") + ")\r\n*** Read error: " + engine.last.message + "\r\n\r\n");

    // An output folder under a regular file cannot be written.
    host.report.clear();
    WriteImage(folder + "photo.bmp");
    // photo.bmp is a regular file, so a folder beneath it cannot exist and the engine fails on the
    // write side.
    state.outputFolder = folder + "photo.bmp/";
    EXPECT_EQ(run.ProcessFile(Operation::BatchConversion, "photo.bmp", ""), FileResult::NotDone);
    EXPECT_EQ(engine.last.side, FailedSide::Write);
    EXPECT_EQ(host.report, "photo.bmp\r\n*** Write error: " + engine.last.message + "\r\n\r\n");
}

TEST_F(ConversionRunTest, AnExistingOutputIsSkippedOrTheRunCancelledThroughTheDialog)
{
    WriteImage(folder + "photo.bmp");
    WriteImage(folder + "photo.jpg", 5, 5);
    const qint64 before = FileSizeOf(folder + "photo.jpg");
    // The first answer skips the file (NotDone), and the second also cancels the run (StopRun with
    // "Operation cancelled."), as the results below show.
    host.scriptedPrompts.targetExistsAnswers = {
        TargetExistsResult {true, false, ""}, TargetExistsResult {true, true, ""}};

    EXPECT_EQ(run.ProcessFile(Operation::BatchConversion, "photo.bmp", ""), FileResult::NotDone);
    EXPECT_EQ(host.report, "photo.bmp -- Existing JPG file not overwritten.\r\n\r\n");
    host.report.clear();
    EXPECT_EQ(run.ProcessFile(Operation::BatchConversion, "photo.bmp", ""), FileResult::StopRun);
    EXPECT_EQ(
        host.report, "photo.bmp -- Existing JPG file not overwritten.\r\n\r\nOperation cancelled.\r\n\r\n");

    // Neither answer lets the engine run, so the existing JPG keeps its size.
    EXPECT_EQ(engine.calls, 0);
    EXPECT_EQ(FileSizeOf(folder + "photo.jpg"), before);
    ASSERT_EQ(host.scriptedPrompts.targetExistsRequests.size(), 2u);
    // The request names the existing output's full path and marks a batch run; the single-file
    // case below checks that the flag is set.
    const TargetExistsRequest& asked = host.scriptedPrompts.targetExistsRequests[0];
    EXPECT_EQ(asked.entryFilepath, folder + "photo.jpg");
    EXPECT_EQ(asked.backColor, 0xFFFFC0u);
    EXPECT_TRUE(asked.sameFileExtensionMandatory);
    EXPECT_FALSE(asked.singleFileOperation);
}

TEST_F(ConversionRunTest, ANameChosenInTheDialogIsWrittenAndReported)
{
    WriteImage(folder + "photo.bmp");
    WriteImage(folder + "photo.jpg", 5, 5);
    // An answer with a new path sends the output there, and the report gives that name
    // lower-cased.
    host.scriptedPrompts.targetExistsAnswers = {TargetExistsResult {false, false, folder + "Renamed.jpg"}};
    EXPECT_EQ(run.ProcessFile(Operation::SingleFileConversion, "photo.bmp", ""), FileResult::Done);
    EXPECT_TRUE(QFile::exists(folder + "Renamed.jpg"));
    EXPECT_TRUE(host.report.contains("converted to\r\nrenamed.jpg ("));
    EXPECT_TRUE(host.scriptedPrompts.targetExistsRequests[0].singleFileOperation);
}

TEST_F(ConversionRunTest, WithAWarningOffAnExistingOutputIsReplaced)
{
    struct Case {
        const char* label;
        bool setting; // the run's warn-on-overwrite
        std::optional<bool> boxNow; // the front end's box as read for the file
        bool singleFile;
        bool dialogBox; // the single-file dialog's box
    };
    const Case cases[] = {
        {"setting off", false, std::nullopt, false, true},
        {"box unticked during the run", true, false, false, true},
        {"single-file dialog box off", true, std::nullopt, true, false},
        {"single-file main box off", true, false, true, true},
    };
    WriteImage(folder + "photo.bmp");
    // Each case first writes a 5 by 5 photo.jpg, so a changed size shows the file was replaced
    // without a question.
    for (const Case& c : cases) {
        WriteImage(folder + "photo.jpg", 5, 5);
        const qint64 before = FileSizeOf(folder + "photo.jpg");
        state.warnOnOverwrite = c.setting;
        host.warnBoxNow = c.boxNow;
        // A run of its own: within one run an output is never replaced by another.
        ConversionRun caseRun(state, host);
        // The single-file dialog's box; the batch cases leave it ticked.
        caseRun.progress().singleFileWarnOnOverwrite = c.dialogBox;
        EXPECT_EQ(
            caseRun.ProcessFile(
                c.singleFile ? Operation::SingleFileConversion : Operation::BatchConversion, "photo.bmp", ""),
            FileResult::Done)
            << c.label;
        EXPECT_NE(FileSizeOf(folder + "photo.jpg"), before) << c.label;
    }
    // Every case replaced the file without asking, so no exists question was ever put.
    EXPECT_TRUE(host.scriptedPrompts.targetExistsRequests.empty());
}

TEST_F(ConversionRunTest, AFileThatVanishedEndsAWalkButFailsOnlyItsSingleFileConversion)
{
    // A missing file during a walk returns Error and leaves a FileNotFound error naming the full
    // path, while the report still gets the name line.
    EXPECT_EQ(run.ProcessFile(Operation::ListInputFolder, "gone.bmp", ""), FileResult::Error);
    ASSERT_TRUE(run.lastError());
    EXPECT_EQ(run.lastError()->code(), ErrorCode::FileNotFound);
    EXPECT_TRUE(run.lastError()->text().contains(folder + "gone.bmp"));
    EXPECT_EQ(run.ProcessFile(Operation::BatchConversion, "gone.bmp", ""), FileResult::Error);
    ASSERT_TRUE(run.lastError());
    EXPECT_TRUE(run.lastError()->text().contains(folder + "gone.bmp"));
    EXPECT_EQ(host.report, "gone.bmp\r\ngone.bmp\r\n"); // the walk's message never ends an open line

    host.report.clear();
    // In a single-file run the same absence is reported as a read failure and stops the run,
    // without calling the engine or leaving the label shown.
    EXPECT_EQ(run.ProcessFile(Operation::SingleFileConversion, "gone.bmp", ""), FileResult::StopRun);
    EXPECT_EQ(host.report, "gone.bmp\r\n*** Read error: File not found.\r\n\r\n");
    EXPECT_EQ(engine.calls, 0);
    EXPECT_FALSE(host.labelVisible);
}

TEST_F(ConversionRunTest, DeferredPhasesOnThreadsWriteTheSequentialReport)
{
    const QStringList names {"a.bmp", "B.bmp", "c.bmp", "d.bmp"};
    for (const QString& name : names)
        WriteImage(folder + name, 20 + int(name.front().unicode()) % 7, 10);
    WriteJunk(folder + "c.bmp");
    WriteImage(folder + "d.jpg", 3, 3);
    // One skip answer for the sequential pass and one for the deferred pass, both for d.bmp.
    host.scriptedPrompts.targetExistsAnswers = {
        TargetExistsResult {true, false, ""}, TargetExistsResult {true, false, ""}};

    for (const QString& name : names)
        run.ProcessFile(Operation::BatchConversion, name, "");
    const QString sequential = host.report;
    // Outputs of the first pass are removed so the deferred pass meets the same folder; d.jpg
    // stays to raise the same question.
    for (const char* name : {"a.jpg", "b.jpg", "c.jpg"})
        QFile::remove(folder + QLatin1String(name));

    host.report.clear();
    std::vector<FileJob> jobs;
    for (const QString& name : names)
        jobs.push_back(
            run.prepareFile(run.requestFor(Operation::BatchConversion, FileName(name.toUtf8()), ""), true));
    EXPECT_TRUE(host.report.isEmpty());
    std::vector<std::thread> workers;
    for (FileJob& job : jobs)
        if (job.callsEngine())
            workers.emplace_back([&] { run.convertFile(job); });
    for (std::thread& worker : workers)
        worker.join();
    std::vector<FileResult> results;
    // finishFile runs on this thread in file order and releases the held text, so the report
    // matches the sequential one.
    for (FileJob& job : jobs)
        results.push_back(run.finishFile(job));

    EXPECT_EQ(host.report, sequential);
    EXPECT_EQ(results,
        (std::vector<FileResult> {
            FileResult::Done, FileResult::Done, FileResult::NotDone, FileResult::NotDone}));
    EXPECT_TRUE(sequential.contains("d.bmp -- Existing JPG file not overwritten."));
}

} // namespace
} // namespace ptgx

namespace ptgx {
namespace {

// A decision not to replace holds up to the engine's last step: a target that was absent
// at the check goes to the engine with the no-replace bit, so a file that appears there
// meanwhile (another run into the same folder) is kept.
TEST_F(ConversionRunTest, TheEngineIsToldNotToReplaceWhereNothingStoodAtTheCheck)
{
    struct Case {
        const char* label;
        bool targetExists;
        bool warn;
        std::optional<TargetExistsResult> answer;
        int mode;
    };
    const QString renamed = folder + "renamed.jpg";
    // Mode 1 is expected where no file stood at the planned target when checked, including a newly
    // chosen name, and 0 where an existing file is to be replaced, with or without a question.
    const Case cases[] = {
        {"absent target", false, true, std::nullopt, 1},
        {"absent target, no warning", false, false, std::nullopt, 1},
        {"existing target, no warning", true, false, std::nullopt, 0},
        {"existing target, overwrite chosen", true, true,
            TargetExistsResult {false, false, folder + "photo.jpg"}, 0},
        {"existing target, new name chosen", true, true, TargetExistsResult {false, false, renamed}, 1},
    };
    WriteImage(folder + "photo.bmp");
    for (const Case& c : cases) {
        // Each case starts without either output, then creates photo.jpg only where the case needs
        // it.
        QFile::remove(folder + "photo.jpg");
        QFile::remove(renamed);
        if (c.targetExists)
            WriteImage(folder + "photo.jpg", 5, 5);
        state.warnOnOverwrite = c.warn;
        // Only cases with an existing target and the warning on are asked, and each uses its
        // single answer.
        if (c.answer)
            host.scriptedPrompts.targetExistsAnswers = {*c.answer};
        engine.modes.clear();
        ConversionRun caseRun(state, host); // within one run an output is never replaced by another
        // The new run needs the observer set on it directly; SetUp wired only the fixture's run.
        caseRun.setEngineCallObserver(&engine);
        EXPECT_EQ(caseRun.ProcessFile(Operation::BatchConversion, "photo.bmp", ""), FileResult::Done)
            << c.label;
        EXPECT_EQ(engine.modes, std::vector<int> {c.mode}) << c.label;
    }
}

} // namespace
} // namespace ptgx
