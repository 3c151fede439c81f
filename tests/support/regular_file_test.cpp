// A state file is read and replaced only where a regular file stands: a FIFO, a device or
// a folder is an error with its reason, and opening never waits for a writer.
#include "support/regular_file.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

class RegularFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        regular = dir.filePath("settings.sta");
        fifo = dir.filePath("fifo.sta");
        folder = dir.filePath("folder.sta");
        link = dir.filePath("link.sta");
        QFile file(regular);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("\"a\"\r\n");
        file.close();
        ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        ASSERT_TRUE(QDir().mkdir(folder));
        ASSERT_TRUE(QFile::link(regular, link));
    }

    QTemporaryDir dir;
    QString regular, fifo, folder, link;
};

struct Case {
    QString path;
    QString error; // "" for a file that is fine
};

TEST_F(RegularFileTest, OpensOnlyRegularFilesAndNeverWaits)
{
    const Case cases[] = {
        {regular, ""},
        {link, ""},
        {fifo, "Not a regular file"}, // no writer: a blocking open would wait for good
        {"/dev/null", "Not a regular file"},
        {folder, "Is a directory"},
        {dir.filePath("missing.sta"), "No such file or directory"},
    };
    for (const Case& c : cases) {
        const ptgx::OpenedRegularFile opened = ptgx::OpenRegularFileForReading(c.path);
        EXPECT_EQ(opened.error, c.error) << c.path.toStdString();
        EXPECT_EQ(opened.fd >= 0, c.error.isEmpty()) << c.path.toStdString();
        if (opened.fd >= 0) {
            char first = 0;
            EXPECT_EQ(::read(opened.fd, &first, 1), 1);
            EXPECT_EQ(first, '"');
            ::close(opened.fd);
        }
    }
}

TEST_F(RegularFileTest, OnlyANewOrRegularFileMayBeReplaced)
{
    const Case cases[] = {
        {regular, ""},
        {link, ""},
        {dir.filePath("new.sta"), ""},
        {fifo, "Not a regular file"},
        {"/dev/null", "Not a regular file"},
        {folder, "Is a directory"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ptgx::WhyNotWritableAsRegularFile(c.path), c.error) << c.path.toStdString();
}

} // namespace
