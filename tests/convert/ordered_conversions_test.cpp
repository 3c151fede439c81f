// The ordered scheduler on its own, with files of a planned source instead of the engine:
// whatever the number of workers and the order in which conversions end, files are
// reported in their order, as one worker reports them; Stop ends the run after the files
// begun; a file that ends the run ends it there, and what was converted after it is taken
// back; a file that waits for the earlier ones is prepared only once they are finished.
// Each row runs with one, two and four workers.
#include "convert/conversion_run.h"
#include "convert/ordered_conversions.h"
#include "recording_host.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace ptgx {
namespace {

using testing::RecordingHost;

struct Row {
    std::string name;
    int files = 6;
    // What finishing a file means for the run; Continue when not given.
    std::map<int, AfterFinish> after = {};
    // Files prepared only once every earlier file is finished.
    std::set<int> waitForEarlier = {};
    // Files whose result is given at preparing (a skip, a listing): no conversion.
    std::set<int> settled = {};
    // With several workers, a file's conversion ends only once another's has ended.
    std::map<int, int> heldUntilConverted = {};
    // Stop is pressed as this file's conversion begins.
    int stopAtBegin = -1;
    // The files reported with one worker; with more, the same, or for Stop a longer run
    // of files begun before it was seen (at most one more per further worker).
    std::vector<int> reported = {};
    OrderedEnding ending = OrderedEnding::Completed;
};

void PrintTo(const Row& row, std::ostream* os)
{
    *os << row.name;
}

QString Name(int file)
{
    return QStringLiteral("f%1").arg(file);
}

// The planned files. prepare, finish and takeBack run on the calling thread; convert on
// the workers.
class PlannedFiles : public OrderedSource {
public:
    PlannedFiles(const Row& row, int workers, ConversionRun& run)
        : row_(row), workers_(workers), run_(run) { }

    NextFile next(const FilesInHand& hand) override
    {
        if (next_ >= row_.files)
            return NextFile::None;
        if (row_.waitForEarlier.contains(next_) && !hand.empty())
            return NextFile::AfterEarlier;
        return NextFile::Now;
    }

    FileJob prepare(bool reportHeld) override
    {
        const int file = next_++;
        if (row_.waitForEarlier.contains(file))
            preparedAfterEarlierFinished[file] = finished == file;
        FileJob job;
        job.request.fileName = Name(file).toLatin1();
        job.target.inputPath = "in/" + job.request.fileName;
        job.target.outputPath = "out/" + job.request.fileName;
        job.inputSize = 1000 + file;
        const QString text = Name(file);
        if (reportHeld)
            job.heldReport = text;
        else
            run_.host().appendReport(text);
        if (row_.settled.contains(file))
            job.result = FileResult::NotDone;
        else
            job.stage = JobStage::ToConvert;
        return job;
    }

    void convert(FileJob& job) override
    {
        const int file = job.request.fileName.mid(1).toInt();
        {
            std::unique_lock lock(mutex_);
            begun.insert(file);
            if (file == row_.stopAtBegin)
                run_.requestStop();
            if (const auto held = row_.heldUntilConverted.find(file);
                workers_ > 1 && held != row_.heldUntilConverted.end())
                // Bounded only so that a broken scheduler fails instead of hanging.
                convertedChanged_.wait_for(
                    lock, std::chrono::seconds(60), [&] { return converted_.contains(held->second); });
        }
        job.outcome = ConversionOutcome::success();
        job.stage = JobStage::Converted;
        const std::lock_guard lock(mutex_);
        converted_.insert(file);
        convertedChanged_.notify_all();
    }

    AfterFinish finish(FileJob& job) override
    {
        const int file = job.request.fileName.mid(1).toInt();
        EXPECT_FALSE(job.heldReport) << "reported before its name was released";
        run_.host().appendReport(QStringLiteral(" done\r\n"));
        reported.push_back(file);
        finished = file + 1;
        const auto after = row_.after.find(file);
        return after == row_.after.end() ? AfterFinish::Continue : after->second;
    }

    void takeBack(FileJob& job) override { takenBack.insert(job.request.fileName.mid(1).toInt()); }

    std::vector<int> reported;
    std::set<int> takenBack;
    std::set<int> begun; // guarded by mutex_ while the workers run
    std::map<int, bool> preparedAfterEarlierFinished;
    int finished = 0; // files finished, all of them before this one

private:
    const Row& row_;
    const int workers_;
    ConversionRun& run_;
    int next_ = 0;
    std::mutex mutex_;
    std::condition_variable convertedChanged_;
    std::set<int> converted_;
};

std::vector<Row> Rows()
{
    return {
        {.name = "every_file_in_its_order",
            .files = 8,
            .heldUntilConverted = {{0, 5}},
            .reported = {0, 1, 2, 3, 4, 5, 6, 7}},
        {.name = "files_without_a_conversion_keep_their_place",
            .settled = {1, 3, 4},
            .heldUntilConverted = {{0, 2}},
            .reported = {0, 1, 2, 3, 4, 5}},
        {.name = "a_file_waiting_for_the_earlier_ones",
            .waitForEarlier = {3},
            .heldUntilConverted = {{0, 2}},
            .reported = {0, 1, 2, 3, 4, 5}},
        {.name = "a_file_ending_the_run_ends_it_there",
            .after = {{2, AfterFinish::EndNow}},
            .heldUntilConverted = {{2, 4}},
            .reported = {0, 1, 2},
            .ending = OrderedEnding::EndedByFile},
        {.name = "a_settled_file_ending_the_run",
            .after = {{1, AfterFinish::EndNow}},
            .settled = {1},
            .heldUntilConverted = {{0, 3}},
            .reported = {0, 1},
            .ending = OrderedEnding::EndedByFile},
        {.name = "stop_after_the_files_begun",
            .stopAtBegin = 2,
            .reported = {0, 1, 2},
            .ending = OrderedEnding::Stopped},
        {.name = "stop_as_the_first_begins_still_converts_it",
            .stopAtBegin = 0,
            .reported = {0},
            .ending = OrderedEnding::Stopped},
    };
}

class OrderedConversionsTable : public ::testing::TestWithParam<std::tuple<Row, int>> { };

TEST_P(OrderedConversionsTable, ReportsAsOneWorkerDoes)
{
    const auto& [row, workers] = GetParam();
    RecordingHost host;
    ConversionRun run(RunSettings {}, host);
    PlannedFiles files(row, workers, run);
    LookAhead lookAhead;
    if (workers > 1) {
        lookAhead.files = static_cast<size_t>(workers) * 4;
        lookAhead.reportBatch = lookAhead.files / 2;
    }
    OrderedEnding ending = OrderedEnding::Completed;
    {
        OrderedConversions conversions(run, workers, lookAhead);
        ending = conversions.run(files);
    }
    EXPECT_EQ(ending, row.ending);

    // Reported in order, as one worker reports them; with Stop, a longer run only by files
    // that had begun.
    std::vector<int> expected = row.reported;
    if (row.stopAtBegin >= 0)
        while (expected.size() < files.reported.size() && expected.size() < row.reported.size() + workers - 1)
            expected.push_back(static_cast<int>(expected.size()));
    EXPECT_EQ(files.reported, expected);
    QString report;
    for (const int file : files.reported)
        report += Name(file) + QStringLiteral(" done\r\n");
    EXPECT_EQ(host.report, report);

    // Nothing begun goes without a word, unless the run ended at an earlier file: then it
    // is taken back.
    const int last = files.reported.empty() ? -1 : files.reported.back();
    for (const int file : files.begun) {
        if (file <= last)
            continue;
        EXPECT_EQ(row.ending, OrderedEnding::EndedByFile)
            << Name(file).toStdString() << " begun, not reported";
        EXPECT_TRUE(files.takenBack.contains(file))
            << Name(file).toStdString() << " converted, not taken back";
    }
    for (const int file : files.takenBack)
        EXPECT_GT(file, last);
    for (const auto& [file, afterEarlier] : files.preparedAfterEarlierFinished)
        EXPECT_TRUE(afterEarlier) << Name(file).toStdString()
                                  << " prepared before the earlier files finished";

    // The caption names what is converted and is gone at the end.
    EXPECT_FALSE(host.labelVisible);
    if (workers == 1) {
        // One worker: every converted file's caption comes before its conversion and the
        // front end's events are handled between them.
        QStringList captions;
        for (const int file : files.reported)
            if (!row.settled.contains(file))
                captions << QStringLiteral("show Converting %1 (%2)").arg(Name(file), SizeText(1000 + file));
        QStringList shown;
        for (const QString& event : host.events)
            if (event.startsWith(QStringLiteral("show ")))
                shown << event;
        EXPECT_EQ(shown, captions);
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, OrderedConversionsTable,
    ::testing::Combine(::testing::ValuesIn(Rows()), ::testing::Values(1, 2, 4)), [](const auto& row) {
        return std::get<0>(row.param).name + "_workers_" + std::to_string(std::get<1>(row.param));
    });

} // namespace
} // namespace ptgx
