// A file that gets its name only when complete: nothing of it shows before, naming it
// never replaces a file, and nothing of it stays when it is dropped.
#include "support/pending_file.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cerrno>
#include <sys/stat.h>

namespace ptgx {
namespace {

// Lists every entry of the folder, hidden ones included, sorted by name, so a stray temporary file
// shows up in any comparison.
QStringList EveryEntry(const QString& folder)
{
    return QDir(folder).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// Gives the empty array when the file cannot be opened, which never equals the expected contents.
QByteArray ReadBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Each test runs once per kind of pending file: one created without any name where the file system
// allows it, and one written under a hidden temporary name until it is linked.
const struct KindCase {
    const char* label;
    PendingFile::Kind kind;
    bool hidden; // a hidden temporary name stands in the folder while it is written
} kKinds[] = {
    {"unnamed", PendingFile::Kind::UnnamedWherePossible, false},
    {"hidden temporary name", PendingFile::Kind::Named, true},
};

TEST(PendingFile, IsSeenOnlyOnceNamedAndNeverReplacesAFile)
{
    for (const KindCase& c : kKinds) {
        SCOPED_TRACE(c.label);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString folder = dir.path() + u'/';
        {
            QFile taken(folder + "taken.htm");
            ASSERT_TRUE(taken.open(QIODevice::WriteOnly));
            taken.write("theirs");
        }
        // The mask is in force only while create runs and is restored before any assertion can
        // return; with 027 the final file must have mode 0640, so create takes its mode from the
        // mask in force.
        const mode_t oldMask = ::umask(027);
        PendingFile file;
        const bool created = file.create(folder, QStringLiteral("page"), c.kind);
        ::umask(oldMask);
        ASSERT_TRUE(created) << file.errorString().toStdString();
        ASSERT_EQ(file.write("mine"), 4);

        const QStringList during = EveryEntry(folder);
        if (c.hidden) {
            ASSERT_EQ(during.size(), 2);
            EXPECT_TRUE(during[0].startsWith(".page.") && during[0].endsWith(".part"));
            EXPECT_EQ(file.temporaryPath(), folder + during[0]);
        } else {
            EXPECT_EQ(during, QStringList {"taken.htm"});
            EXPECT_TRUE(file.isUnnamed());
        }

        // Naming over an existing file fails with EEXIST and leaves that file's contents alone; a
        // free name then succeeds with 0.
        EXPECT_EQ(file.linkAs("taken.htm"), EEXIST);
        EXPECT_EQ(ReadBytes(folder + "taken.htm"), "theirs");
        EXPECT_EQ(file.linkAs("mine.htm"), 0);
        file.close();
        // After close only the two final names remain, so no temporary entry is left behind.
        EXPECT_EQ(EveryEntry(folder), QStringList({"mine.htm", "taken.htm"}));
        EXPECT_EQ(ReadBytes(folder + "mine.htm"), "mine");
        // stat follows the final name, and only the permission bits are compared.
        struct stat info { };
        ASSERT_EQ(::stat(QFile::encodeName(folder + "mine.htm").constData(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, 0640u);
    }
}

TEST(PendingFile, ADroppedFileLeavesNothing)
{
    for (const KindCase& c : kKinds) {
        SCOPED_TRACE(c.label);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        {
            PendingFile file;
            ASSERT_TRUE(file.create(dir.path(), QStringLiteral("page"), c.kind));
            file.write("half");
            // Only the hidden kind shows an entry while it is written; leaving the scope without
            // linkAs must remove that entry.
            EXPECT_EQ(EveryEntry(dir.path()).size(), c.hidden ? 1 : 0);
        }
        EXPECT_EQ(EveryEntry(dir.path()), QStringList());
    }
}

// The folder is held from the start: swapped for a link to another folder, it still gets
// the file, and a name that would lead out of it is refused.
TEST(PendingFile, IsNamedInTheFolderItWasMadeInWhenThatFolderIsSwapped)
{
    for (const KindCase& c : kKinds) {
        SCOPED_TRACE(c.label);
        QTemporaryDir root;
        ASSERT_TRUE(root.isValid());
        ASSERT_TRUE(QDir(root.path()).mkdir("made") && QDir(root.path()).mkdir("other"));
        PendingFile file;
        ASSERT_TRUE(file.create(root.filePath("made"), QStringLiteral("page"), c.kind));
        ASSERT_EQ(file.write("mine"), 4);
        // The folder is moved away and a symbolic link to other is put in its place, so any lookup
        // by path would land in other.
        ASSERT_TRUE(QDir().rename(root.filePath("made"), root.filePath("moved")));
        ASSERT_TRUE(QFile::link(root.filePath("other"), root.filePath("made")));

        // A name with .. and the empty name are refused with EINVAL before anything is linked.
        for (const QByteArray& outside : {QByteArray("../escaped.htm"), QByteArray(".."), QByteArray()})
            EXPECT_EQ(file.linkAs(outside), EINVAL) << outside.constData();
        EXPECT_EQ(file.linkAs("mine.htm"), 0);
        file.close();
        EXPECT_EQ(EveryEntry(root.filePath("other")), QStringList());
        EXPECT_EQ(EveryEntry(root.filePath("moved")), QStringList({"mine.htm"}));
        EXPECT_EQ(ReadBytes(root.filePath("moved/mine.htm")), "mine");
        EXPECT_FALSE(QFile::exists(root.filePath("escaped.htm")));
    }
}

TEST(PendingFile, AFolderThatCannotTakeAFileIsAnErrorWithItsReason)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    {
        QFile plain(dir.filePath("plain"));
        ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    }
    for (const KindCase& c : kKinds) {
        SCOPED_TRACE(c.label);
        PendingFile file;
        // A regular file given as the folder makes create fail, leaves nothing open and reports
        // the system's reason text.
        EXPECT_FALSE(file.create(dir.filePath("plain"), QStringLiteral("page"), c.kind));
        EXPECT_FALSE(file.isOpen());
        EXPECT_EQ(file.errorString(), "Not a directory");
    }
}

} // namespace
} // namespace ptgx
