// A batch run over a whole tree: every file of any depth is converted or its failure
// reported and counted, whatever the number of folders and the descriptor limit; a folder
// of the tree swapped for a link redirects no read; no empty output folder is left by a
// file that is refused or by a stop.

#include "batch/process_files.h"
#include "batch_test_support.h"
#include "convert/conversion_run.h"
#include "convert/run_settings.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <string>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ptgx {
namespace {

using testing::RecordingHost;
using testing::TinyBmp;

// Trees built and read through descriptors, one name at a time, so that they may be
// deeper than any path the system accepts.
class Tree {
public:
    explicit Tree(const QString& root) : root_(::open(root.toUtf8().constData(), O_PATH | O_DIRECTORY | O_CLOEXEC))
    { }
    ~Tree() { ::close(root_); }

    // Makes the folders of `relative` ("a/b/c") as needed; its descriptor (O_PATH).
    int folder(const QByteArray& relative) const
    {
        int fd = ::dup(root_);
        for (const QByteArray& name : relative.split('/')) {
            if (name.isEmpty())
                continue;
            ::mkdirat(fd, name.constData(), 0777);
            const int next = ::openat(fd, name.constData(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            ::close(fd);
            if (next < 0)
                throw std::runtime_error("cannot make folder " + relative.toStdString());
            fd = next;
        }
        return fd;
    }
    void write(const QByteArray& relativeFile, const QByteArray& bytes) const
    {
        const qsizetype slash = relativeFile.lastIndexOf('/');
        const int fd = folder(relativeFile.left(std::max<qsizetype>(slash, 0)));
        const int file = ::openat(
            fd, relativeFile.mid(slash + 1).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        ::close(fd);
        if (file < 0 || ::write(file, bytes.constData(), size_t(bytes.size())) != bytes.size())
            throw std::runtime_error("cannot write " + relativeFile.toStdString());
        ::close(file);
    }
    // Every file and folder below `relative` ("" for the root), folders with a closing
    // separator, sorted.
    std::vector<std::string> list(const QByteArray& relative = {}) const
    {
        std::vector<std::string> found;
        const int fd = folder(relative);
        collect(fd, "", found);
        ::close(fd);
        std::sort(found.begin(), found.end());
        return found;
    }
    // Removes everything below the root (QTemporaryDir cannot reach below PATH_MAX).
    void clear() const { removeBelow(root_); }

private:
    static void collect(int fd, const std::string& prefix, std::vector<std::string>& found)
    {
        const int readFd = ::openat(fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        DIR* dir = ::fdopendir(readFd);
        if (!dir)
            return;
        while (const dirent* entry = ::readdir(dir)) {
            const std::string name = entry->d_name;
            if (name == "." || name == "..")
                continue;
            struct stat st { };
            ::fstatat(fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW);
            if (S_ISDIR(st.st_mode)) {
                found.push_back(prefix + name + '/');
                const int sub = ::openat(fd, name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
                collect(sub, prefix + name + '/', found);
                ::close(sub);
            } else {
                found.push_back(prefix + name);
            }
        }
        ::closedir(dir);
    }
    static void removeBelow(int fd)
    {
        const int readFd = ::openat(fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        DIR* dir = ::fdopendir(readFd);
        if (!dir)
            return;
        std::vector<std::string> names;
        while (const dirent* entry = ::readdir(dir))
            if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
                names.push_back(entry->d_name);
        ::closedir(dir);
        for (const std::string& name : names) {
            struct stat st { };
            ::fstatat(fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW);
            if (S_ISDIR(st.st_mode)) {
                const int sub = ::openat(fd, name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
                removeBelow(sub);
                ::close(sub);
                ::unlinkat(fd, name.c_str(), AT_REMOVEDIR);
            } else {
                ::unlinkat(fd, name.c_str(), 0);
            }
        }
    }
    int root_;
};

// Exactly `headroom` more descriptors may be opened for as long as this lives: the soft
// limit is lowered and the free numbers below it are taken.
class DescriptorLimit {
public:
    explicit DescriptorLimit(rlim_t headroom)
    {
        ::getrlimit(RLIMIT_NOFILE, &saved_);
        const rlim_t highest = HighestOpen();
        for (int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC); fd >= 0 && rlim_t(fd) < highest;
             fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC))
            fillers_.push_back(fd);
        rlimit lowered = saved_;
        lowered.rlim_cur = std::min<rlim_t>(saved_.rlim_cur, highest + headroom);
        ::setrlimit(RLIMIT_NOFILE, &lowered);
    }
    ~DescriptorLimit()
    {
        ::setrlimit(RLIMIT_NOFILE, &saved_);
        for (const int fd : fillers_)
            ::close(fd);
    }

private:
    static rlim_t HighestOpen()
    {
        rlim_t highest = 0;
        for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
            highest = std::max<rlim_t>(highest, std::stoul(entry.path().filename().string()) + 1);
        return highest;
    }
    rlimit saved_ {};
    std::vector<int> fillers_;
};

// Records every engine call and runs an action at the first one.
class AtFirstCall : public EngineCallObserver {
public:
    void engineCallStarting(const EngineCall& call) override
    {
        std::call_once(once_, [&] {
            if (action)
                action(call);
        });
    }
    std::function<void(const EngineCall&)> action;

private:
    std::once_flag once_;
};

// Runs an action as the working pass begins, once the tree has been read, and counts
// the yields of the walk's thread (one after each file it prepares).
class HookedHost : public RecordingHost {
public:
    void runActivityChanged(RunActivity activity) override
    {
        RecordingHost::runActivityChanged(activity);
        if (activity == RunActivity::Batch && atWorkStart)
            atWorkStart();
    }
    void yield() override
    {
        RecordingHost::yield();
        const std::lock_guard lock(mutex_);
        ++yieldCount_;
        yielded_.notify_all();
    }
    // Waits on a worker until the walk's thread has yielded `count` times.
    void awaitYields(int count)
    {
        std::unique_lock lock(mutex_);
        yielded_.wait(lock, [&] { return yieldCount_ >= count; });
    }
    std::function<void()> atWorkStart;
    int jobs = 1; // of the walk
    ConversionRun* run = nullptr; // the walk's, once made

private:
    std::mutex mutex_;
    std::condition_variable yielded_;
    int yieldCount_ = 0;
};

struct Fixture {
    QTemporaryDir rootDir;
    QString root = testing::FolderOf(rootDir);
    Tree tree {root};
    QString in = root + "in/";
    QString out = root + "out/";
    ~Fixture() { tree.clear(); }
};

// A name of 19 characters for level `i` of a deep chain.
QByteArray Level(int i)
{
    return QByteArray("level-") + QByteArray::number(i).rightJustified(13, '0');
}

QByteArray Chain(int depth)
{
    QByteArray path;
    for (int i = 1; i <= depth; ++i)
        path += Level(i) + '/';
    return path;
}

struct TreeCase {
    std::string name;
    std::function<void(Fixture&)> build; // files below in/ (and anything else)
    // Before the walk: lower limits, arm the engine observer, set the walk's hooks.
    std::function<void(Fixture&, WalkSelection&, AtFirstCall&, HookedHost&)> arm = {};
    // Descriptors left free for the run (0: the limit as it is); with several workers the
    // files in hand (64 a worker) hold their two folders each on top.
    rlim_t descriptorHeadroom = 0;
    std::int64_t found = 0;
    std::int64_t done = 0; // -1: not fixed (a stop)
    std::vector<std::string> reportHas = {};
    // What out/ holds afterwards; empty: see `check`.
    std::function<std::vector<std::string>(Fixture&)> outputs = {};
    std::function<void(Fixture&)> check = {};
};

void PrintTo(const TreeCase& c, std::ostream* os)
{
    *os << c.name;
}

std::vector<std::string> Files(std::initializer_list<std::string> names)
{
    return names;
}

// Every folder of out/ holds something.
void NoEmptyFolder(Fixture& f)
{
    const std::vector<std::string> all = f.tree.list("out");
    for (const std::string& entry : all) {
        if (entry.back() != '/')
            continue;
        EXPECT_TRUE(std::any_of(all.begin(), all.end(),
            [&](const std::string& other) { return other.size() > entry.size() && other.rfind(entry, 0) == 0; }))
            << "empty output folder " << entry;
    }
}

const std::vector<TreeCase>& TreeCases()
{
    static const std::vector<TreeCase> cases {
        // 18 files at depths 198 to 215, past PATH_MAX from depth 205 on: every one is
        // found, converted and put at the same depth (12 were skipped in silence).
        {.name = "deeper_than_path_max",
            .build =
                [](Fixture& f) {
                    for (int depth = 198; depth <= 215; ++depth)
                        f.tree.write("in/" + Chain(depth) + "f" + QByteArray::number(depth) + ".bmp",
                            TinyBmp(3, 2, depth));
                    f.tree.folder("out");
                },
            .found = 18,
            .done = 18,
            .check =
                [](Fixture& f) {
                    const std::vector<std::string> all = f.tree.list("out");
                    std::vector<std::string> files;
                    for (const std::string& entry : all)
                        if (entry.back() != '/')
                            files.push_back(entry);
                    EXPECT_EQ(files.size(), 18u);
                    for (int depth = 198; depth <= 215; ++depth) {
                        const std::string wanted =
                            Chain(depth).toStdString() + "f" + std::to_string(depth) + ".png";
                        EXPECT_TRUE(std::find(files.begin(), files.end(), wanted) != files.end())
                            << "no f" << depth << ".png at depth " << depth;
                    }
                    NoEmptyFolder(f);
                }},
        // 120 folders of one file each with 32 descriptors to spare: a folder's handle is
        // let go when the walk leaves it (the run failed "Too many open files" after ~30).
        {.name = "many_folders_few_descriptors",
            .build =
                [](Fixture& f) {
                    for (int i = 0; i < 120; ++i)
                        f.tree.write(
                            "in/d" + QByteArray::number(i).rightJustified(3, '0') + "/p.bmp", TinyBmp(3, 2, i));
                    f.tree.folder("out");
                },
            .descriptorHeadroom = 32,
            .found = 120,
            .done = 120,
            .outputs =
                [](Fixture&) {
                    std::vector<std::string> expected;
                    for (int i = 0; i < 120; ++i) {
                        const std::string folder = ("d" + QByteArray::number(i).rightJustified(3, '0') + "/").toStdString();
                        expected.push_back(folder);
                        expected.push_back(folder + "p.png");
                    }
                    return expected;
                }},
        // b/ swapped for a link to a folder outside the tree once the tree has been read:
        // its file is not read from there but refused, reported and counted.
        {.name = "input_folder_swapped_for_a_link",
            .build =
                [](Fixture& f) {
                    f.tree.write("in/a/one.bmp", TinyBmp(3, 2, 1));
                    f.tree.write("in/b/two.bmp", TinyBmp(3, 2, 2));
                    f.tree.write("outside/two.bmp", TinyBmp(5, 5, 9));
                    f.tree.folder("out");
                },
            .arm =
                [](Fixture& f, WalkSelection&, AtFirstCall&, HookedHost& host) {
                    host.atWorkStart = [root = f.root] {
                        ASSERT_EQ(::rename((root + "in/b").toUtf8().constData(),
                                      (root + "in/b.moved").toUtf8().constData()),
                            0);
                        ASSERT_EQ(::symlink("../outside", (root + "in/b").toUtf8().constData()), 0);
                    };
                },
            .found = 2,
            .done = 1,
            .reportHas = {"b/two.bmp\r\n*** Read error: Cannot open the folder b/: Not a directory.\r\n"},
            .outputs = [](Fixture&) { return Files({"a/", "a/one.png"}); }},
        // A folder that cannot be read (here: swapped for a link between the reading of
        // its parent and its opening) is reported and counted; the walk goes on.
        {.name = "unreadable_folder_reported_and_counted",
            .build =
                [](Fixture& f) {
                    f.tree.write("in/a/one.bmp", TinyBmp(3, 2, 1));
                    f.tree.write("in/b/two.bmp", TinyBmp(3, 2, 2));
                    f.tree.write("in/c/three.bmp", TinyBmp(3, 2, 3));
                    f.tree.folder("outside");
                    f.tree.folder("out");
                },
            .arm =
                [](Fixture& f, WalkSelection& selection, AtFirstCall&, HookedHost&) {
                    selection.beforeOpeningFolder = [root = f.root](const QByteArray& relative) {
                        if (relative != "b/")
                            return;
                        ASSERT_EQ(::rename((root + "in/b").toUtf8().constData(),
                                      (root + "b.moved").toUtf8().constData()),
                            0);
                        ASSERT_EQ(::symlink("../outside", (root + "in/b").toUtf8().constData()), 0);
                    };
                },
            .found = 3,
            .done = 2,
            .reportHas = {"b/\r\n*** Read error: Cannot read the folder: Not a directory.\r\n",
                "Number of BMP files converted: 2 (of 3 input)"},
            .outputs = [](Fixture&) { return Files({"a/", "a/one.png", "c/", "c/three.png"}); }},
        // A refused file leaves no folder made for it (out/bad/deeper/ was left empty).
        {.name = "refused_file_leaves_no_folder",
            .build =
                [](Fixture& f) {
                    f.tree.write("in/good.bmp", TinyBmp(3, 2, 1));
                    f.tree.write("in/bad/deeper/broken.bmp", "BM not a bitmap at all");
                    f.tree.folder("out");
                },
            .found = 2,
            .done = 1,
            .reportHas = {"bad/deeper/broken.bmp\r\n*** Read error: "},
            .outputs = [](Fixture&) { return Files({"good.png"}); }},
        // Stopped while files further on are already prepared: no folder is left empty.
        {.name = "stop_leaves_no_empty_folder",
            .build =
                [](Fixture& f) {
                    for (int i = 0; i < 12; ++i)
                        f.tree.write("in/d" + QByteArray::number(i).rightJustified(2, '0') + "/x/p.bmp",
                            TinyBmp(64, 64, i));
                    f.tree.folder("out");
                },
            .arm =
                [](Fixture&, WalkSelection&, AtFirstCall& observer, HookedHost& host) {
                    // Stop once several files further on are prepared (with one job the
                    // walk prepares a file only once the one before it is reported).
                    observer.action = [&host](const EngineCall&) {
                        if (host.jobs > 1)
                            host.awaitYields(8);
                        host.run->requestStop();
                    };
                },
            .found = 12,
            .done = -1,
            .reportHas = {"Operation stopped."},
            .check = NoEmptyFolder},
    };
    return cases;
}

class TreeWalk : public ::testing::TestWithParam<std::tuple<TreeCase, int>> { };

TEST_P(TreeWalk, EveryFileIsConvertedOrReportedAndNothingIsLeftBehind)
{
    const auto& [c, jobs] = GetParam();
    Fixture f;
    ASSERT_TRUE(f.rootDir.isValid());
    c.build(f);
    RunSettings settings;
    settings.inputFolder = f.in;
    settings.outputFolder = f.out;
    settings.inputFormat = FormatOfName(QStringLiteral("BMP"));
    settings.outputFormat = FormatOfName(QStringLiteral("PNG"));
    HookedHost host;
    AtFirstCall observer;
    WalkSelection selection;
    selection.recursive = true;
    WalkResult result;
    {
        std::optional<DescriptorLimit> limit;
        if (c.descriptorHeadroom)
            limit.emplace(c.descriptorHeadroom + (jobs > 1 ? rlim_t(2 * 64 * jobs) : 0));
        host.jobs = jobs;
        if (c.arm)
            c.arm(f, selection, observer, host);
        ConversionRun run(settings, host);
        host.run = &run;
        run.setEngineCallObserver(&observer);
        result = ProcessFiles(run, Operation::BatchConversion, {.askClearReport = false, .jobs = jobs}, selection);
    }
    EXPECT_FALSE(result.endedByError) << host.report.toStdString();
    EXPECT_EQ(result.found, c.found);
    if (c.done >= 0) {
        EXPECT_EQ(result.done, c.done) << host.report.toStdString();
    }
    for (const std::string& text : c.reportHas)
        EXPECT_TRUE(host.report.contains(QString::fromStdString(text)))
            << "wanted " << text << " in\n" << host.report.toStdString();
    if (c.outputs) {
        EXPECT_EQ(f.tree.list("out"), c.outputs(f));
    }
    if (c.check)
        c.check(f);
}

INSTANTIATE_TEST_SUITE_P(Cases, TreeWalk, ::testing::Combine(::testing::ValuesIn(TreeCases()), ::testing::Values(1, 2)),
    [](const auto& row) {
        return std::get<0>(row.param).name + "_jobs_" + std::to_string(std::get<1>(row.param));
    });

} // namespace
} // namespace ptgx
