// What a program removes when it has to end at once: only files it still holds open for
// writing under the hidden temporary name of an unfinished output or viewer page.
#include "support/unfinished_files.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace ptgx {
namespace {

TEST(UnfinishedFileName, HiddenTemporaryNamesOnly)
{
    const struct {
        const char* name;
        bool unfinished;
    } cases[] = {
        {".photo.jpg.a1B2c3.part", true},
        {".x.Ab_9-Z.part", true},
        {".viewer.k3J9zQ.part", true}, // a viewer page where files cannot be unnamed
        {"viewer01.htm", false}, // a page under its name is complete
        {"viewer99.htm", false},
        {"photo.jpg", false},
        {"photo.part", false},
        {"..Ab_9-Z.part", false}, // no name before the random part
        {".photo.jpg.a1B2c.part", false}, // five random characters
        {".photo.jpg.a1.2c3.part", false},
        {"viewer1.htm", false},
        {"viewer001.htm", false},
        {"viewerAB.htm", false},
        {"viewer01.html", false},
        {"Viewer01.htm", false},
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsUnfinishedFileName(c.name), c.unfinished) << c.name;
}

TEST(RemoveUnfinishedFiles, RemovesOnlyWhatThisProcessIsWriting)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    struct File {
        const char* name;
        int flags; // how it is held open; 0: closed
        bool removed;
    };
    const File files[] = {
        {".photo.png.Xy12ab.part", O_WRONLY, true}, {".viewer.Pq34cd.part", O_RDWR, true},
        {"viewer03.htm", O_RDWR, false}, // a page gets its name only when complete
        {".other.png.Zz99zz.part", 0, false}, // another process's, or a leftover
        {"viewer01.htm", 0, false}, // a finished page
        {".read.png.Qq11qq.part", O_RDONLY, false}, // only read
        {"photo.png", O_WRONLY, false}, // a file of the user's
    };
    std::vector<int> open;
    for (const File& f : files) {
        const QByteArray path = QFile::encodeName(dir.filePath(f.name));
        const int fd = ::open(path.constData(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0) << f.name;
        ::close(fd);
        if (f.flags != 0 || f.removed) {
            const int held = ::open(path.constData(), f.flags | O_CLOEXEC);
            ASSERT_GE(held, 0) << f.name;
            open.push_back(held);
        }
    }
    // A temporary file held open but renamed since: the name no longer is ours.
    const QByteArray moved = QFile::encodeName(dir.filePath(".moved.png.Mm55mm.part"));
    const int movedFd = ::open(moved.constData(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
    ASSERT_GE(movedFd, 0);
    open.push_back(movedFd);
    ASSERT_TRUE(QFile::rename(dir.filePath(".moved.png.Mm55mm.part"), dir.filePath("kept.png")));

    RemoveUnfinishedFiles();

    for (const File& f : files)
        EXPECT_EQ(QFile::exists(dir.filePath(f.name)), !f.removed) << f.name;
    EXPECT_TRUE(QFile::exists(dir.filePath("kept.png")));
    for (const int fd : open)
        ::close(fd);
}

// Gives the unnamed file held by fd the name `path`, as an output is put in place.
bool LinkUnnamed(int fd, const QByteArray& path)
{
    const QByteArray self = "/proc/self/fd/" + QByteArray::number(fd);
    return ::linkat(AT_FDCWD, self.constData(), AT_FDCWD, path.constData(), AT_SYMLINK_FOLLOW) == 0;
}

// An output replacing its target is unnamed, then linked under a hidden name and renamed
// over the target. Held between the two, the hidden name goes; an unnamed output that
// got its final name stays.
TEST(RemoveUnfinishedFiles, FindsTheHiddenNameOfAnUnnamedOutputOnItsWayToReplaceItsTarget)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray folder = QFile::encodeName(dir.path());
    const int onItsWay = ::open(folder.constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0644);
    if (onItsWay < 0)
        GTEST_SKIP() << "no unnamed files in " << dir.path().toStdString();
    const int placed = ::open(folder.constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0644);
    ASSERT_GE(placed, 0);
    ASSERT_TRUE(LinkUnnamed(onItsWay, folder + "/.photo.png.Ab12cd.part"));
    ASSERT_TRUE(LinkUnnamed(placed, folder + "/done.png"));
    {
        QFile target(dir.filePath("photo.png"));
        ASSERT_TRUE(target.open(QIODevice::WriteOnly));
        target.write("old");
    }

    RemoveUnfinishedFiles();
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name),
        QStringList({"done.png", "photo.png"}));
    ::close(onItsWay);
    ::close(placed);
}

// Workers that keep writing outputs through hidden temporary files (a batch on a file
// system without unnamed files) while the process ends at once: none of their temporary
// files stays, whether finished outputs do or not. A single pass over the descriptors
// used to miss those opened behind it.
TEST(RemoveUnfinishedFilesBeforeExit, LeavesNothingOfWorkersStillCreatingFiles)
{
    for (const int workers : {1, 4}) {
        SCOPED_TRACE(workers);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QByteArray folder = QFile::encodeName(dir.path()) + '/';
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            std::atomic<int> made {0};
            for (int w = 0; w < workers; ++w)
                std::thread([&folder, &made, w] {
                    for (int i = 0;; ++i) {
                        const QByteArray name =
                            "out" + QByteArray::number(w) + "-" + QByteArray::number(i) + ".png";
                        const QByteArray temporary = folder + '.' + name + ".Ab12Cd.part";
                        const int fd =
                            ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
                        if (fd < 0)
                            continue;
                        made.fetch_add(1);
                        // Writing takes a while, as on a slow file system.
                        [[maybe_unused]] const ssize_t written = ::write(fd, "image", 5);
                        std::this_thread::sleep_for(std::chrono::milliseconds(2));
                        ::rename(temporary.constData(), (folder + name).constData());
                        ::close(fd);
                    }
                }).detach();
            while (made.load() < 25 * workers)
                std::this_thread::yield();
            RemoveUnfinishedFilesBeforeExit();
            _exit(0);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(QDir(dir.path()).entryList({"*.part"}, QDir::Files | QDir::Hidden), QStringList {});
    }
}

} // namespace
} // namespace ptgx
