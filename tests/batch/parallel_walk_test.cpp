// A batch run on several workers reads and writes exactly as the same run on one: the
// report, the outputs byte for byte, the viewer page, the questions asked, the closing
// message and the counts. Each row is a folder (and what the user and the engine answer);
// it runs with one worker as the reference, then with two and four. The front ends each
// keep one test that they hand their jobs to this walk.
#include "batch/process_files.h"
#include "batch_test_support.h"
#include "convert/conversion_run.h"

#include <QDir>
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <tuple>

namespace ptgx {
namespace {

using testing::ReadBytes;
using testing::RecordingHost;
using testing::WriteBytes;
using testing::WriteTinyBmp;

// Answers for p2 as the engine does for an input it cannot read at all, which ends the
// run; with several workers only once p3 and p4 have been converted meanwhile.
class EndsTheRunAtP2 : public EngineCallObserver {
public:
    explicit EndsTheRunAtP2(int jobs) : holdForLater_(jobs > 1) { }
    std::optional<ConversionOutcome> replyInstead(const EngineCall& call) override
    {
        if (!call.inputPath.endsWith("/p2.bmp"))
            return std::nullopt;
        std::unique_lock lock(mutex_);
        // Bounded only so that a broken scheduler fails instead of hanging.
        if (holdForLater_)
            laterConverted_.wait_for(lock, std::chrono::seconds(60), [&] { return later_ == 2; });
        return OutcomeOfEngine(QStringLiteral("Input file format not supported"), 1);
    }
    void afterEngineCall(const QString& inputPath, const QString&, const ConversionOutcome&) override
    {
        if (inputPath.endsWith("/p3.bmp") || inputPath.endsWith("/p4.bmp")) {
            const std::lock_guard lock(mutex_);
            ++later_;
            laterConverted_.notify_all();
        }
    }

private:
    const bool holdForLater_;
    std::mutex mutex_;
    std::condition_variable laterConverted_;
    int later_ = 0;
};

struct Folders {
    QString in, out;
};

struct Row {
    std::string name;
    std::function<void(const Folders&, RunSettings&)> build;
    // The answers to the file-exists questions, in order.
    std::function<std::deque<TargetExistsResult>(const Folders&)> answers = {};
    std::function<std::unique_ptr<EngineCallObserver>(int jobs)> engine = {};
    // Whatever the jobs: in the report, and the outputs.
    QStringList reportHas = {};
    QStringList outputs = {};
};

void PrintTo(const Row& row, std::ostream* os)
{
    *os << row.name;
}

std::vector<Row> Rows()
{
    return {
        {.name = "files_of_every_kind",
            .build =
                [](const Folders& f, RunSettings& settings) {
                    for (int i = 0; i < 9; ++i)
                        WriteTinyBmp(
                            f.in + QString(i % 3 ? "f%1.bmp" : "F%1.BMP").arg(i), 40 + 9 * i, 30 + i, i);
                    WriteBytes(f.in + "broken.bmp", "BM this is not a bitmap");
                    WriteBytes(f.in + "notes.txt", "x");
                    settings.outputFormat = ImageFormat::Jpg;
                    settings.quality = 70;
                },
            .reportHas = {"broken.bmp\r\n*** Read error: ", "f0.bmp -> f0.jpg [OK]",
                "Number of BMP files converted: 9 (of 10 input)"},
            .outputs = {"f0.jpg", "f1.jpg", "f2.jpg", "f3.jpg", "f4.jpg", "f5.jpg", "f6.jpg", "f7.jpg",
                "f8.jpg"}},
        {.name = "questions_a_page_and_existing_outputs",
            .build =
                [](const Folders& f, RunSettings& settings) {
                    for (int i = 0; i < 12; ++i)
                        WriteTinyBmp(f.in + QStringLiteral("f%1.bmp").arg(i, 2, 10, QLatin1Char('0')),
                            30 + 7 * i, 20 + i, i);
                    WriteBytes(f.in + "f05b.bmp", "BM this is not a bitmap");
                    WriteBytes(f.out + "f03.jpg", "old three");
                    WriteBytes(f.out + "f08.jpg", "old eight");
                    settings.outputFormat = ImageFormat::Jpg;
                    settings.viewInBrowser = true;
                },
            // Overwrite f03.jpg, keep f08.jpg.
            .answers =
                [](const Folders& f) {
                    return std::deque<TargetExistsResult> {
                        {false, false, f.out + "f03.jpg"}, {true, false, {}}};
                },
            .reportHas = {"f05b.bmp\r\n*** Read error: ", "f03.bmp -> f03.jpg [OK]",
                "f08.bmp -- Existing JPG file not overwritten.", "Viewer file: "}},
        {.name = "a_file_whose_result_ends_the_run",
            .build =
                [](const Folders& f, RunSettings&) {
                    for (int i = 1; i <= 5; ++i)
                        WriteTinyBmp(f.in + QStringLiteral("p%1.bmp").arg(i), 3, 2, i);
                },
            .engine = [](int jobs) { return std::make_unique<EndsTheRunAtP2>(jobs); },
            // Nothing after p2 is reported or left converted (the files in hand used to be).
            .reportHas =
                {"p1.bmp -> p1.png [OK]\r\np2.bmp\r\n*** Read error: Input file format not supported.\r\n"
                 "\r\n\r\nNumber of BMP files converted: 1 (of 5 input)\r\n"},
            .outputs = {"p1.png"}},
    };
}

// What a run leaves and shows.
struct Seen {
    QString report;
    QStringList outputs; // names
    QList<QByteArray> outputBytes;
    QByteArray page;
    QStringList questions; // the paths asked about
    QStringList messages; // title | text
    std::int64_t found = 0, done = 0;
    bool stopped = false, endedByError = false;

    friend bool operator==(const Seen&, const Seen&) = default;
};

Seen RunBatchOf(const Row& row, int jobs)
{
    QTemporaryDir inDir, outDir;
    const Folders f {testing::FolderOf(inDir), testing::FolderOf(outDir)};
    RunSettings settings;
    settings.inputFolder = f.in;
    settings.outputFolder = f.out;
    settings.inputFormat = ImageFormat::Bmp;
    settings.outputFormat = ImageFormat::Png;
    row.build(f, settings);
    RecordingHost host;
    if (row.answers)
        host.scripted.targetExistsAnswers = row.answers(f);
    std::unique_ptr<EngineCallObserver> engine = row.engine ? row.engine(jobs) : nullptr;
    ConversionRun run(settings, host);
    run.setEngineCallObserver(engine.get());
    const BatchOutcome outcome = RunBatch(run, {.askClearReport = false, .jobs = jobs});

    Seen seen;
    // The page names itself and the folders, which differ from run to run.
    seen.report = host.report.replace(f.in, "<in>/").replace(f.out, "<out>/");
    seen.outputs = QDir(f.out).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    for (const QString& name : seen.outputs)
        seen.outputBytes.push_back(ReadBytes(f.out + name));
    if (!outcome.viewerPage.isEmpty())
        seen.page =
            ReadBytes(outcome.viewerPage).replace(f.in.toUtf8(), "<in>/").replace(f.out.toUtf8(), "<out>/");
    for (const TargetExistsRequest& question : host.scripted.targetExistsRequests)
        seen.questions << QString(question.entryFilepath).replace(f.out, "<out>/");
    for (const auto& message : host.scripted.messages)
        seen.messages << message.title + " | " + message.text;
    seen.found = outcome.walk.found;
    seen.done = outcome.walk.done;
    seen.stopped = outcome.walk.stopped;
    seen.endedByError = outcome.walk.endedByError;
    return seen;
}

class ParallelWalk : public ::testing::TestWithParam<std::tuple<Row, int>> { };

TEST_P(ParallelWalk, ReadsAndWritesAsOneWorkerDoes)
{
    const auto& [row, jobs] = GetParam();
    const Seen one = RunBatchOf(row, 1);
    for (const QString& text : row.reportHas)
        EXPECT_TRUE(one.report.contains(text)) << "wanted " << text.toStdString() << " in\n"
                                               << one.report.toStdString();
    if (!row.outputs.isEmpty()) {
        EXPECT_EQ(one.outputs, row.outputs);
    }
    const Seen several = RunBatchOf(row, jobs);
    EXPECT_EQ(several.report.toStdString(), one.report.toStdString());
    EXPECT_EQ(several.outputs, one.outputs);
    EXPECT_TRUE(several.outputBytes == one.outputBytes);
    EXPECT_EQ(several.page.toStdString(), one.page.toStdString());
    EXPECT_EQ(several.questions, one.questions);
    EXPECT_EQ(several.messages, one.messages);
    EXPECT_EQ(several.found, one.found);
    EXPECT_EQ(several.done, one.done);
    EXPECT_EQ(several.stopped, one.stopped);
    EXPECT_EQ(several.endedByError, one.endedByError);
}

INSTANTIATE_TEST_SUITE_P(Rows, ParallelWalk,
    ::testing::Combine(::testing::ValuesIn(Rows()), ::testing::Values(2, 4)), [](const auto& row) {
        return std::get<0>(row.param).name + "_jobs_" + std::to_string(std::get<1>(row.param));
    });

} // namespace
} // namespace ptgx
