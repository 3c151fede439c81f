// Paths given as bytes (program arguments, the working folder) keep every byte through
// text, and what they keep is shown, never garbled.

#include "support/file_name.h"
#include "support/paths.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

TEST(PathText, GivesBackEveryByteOfAnyPath)
{
    const QByteArray cases[] = {
        "",
        "/tmp/plain/photo.bmp",
        "caf\xC3\xA9/\xE2\x82\xAC.png", // UTF-8: é and €
        "in\xFF",
        "lone\xC3",
        "\xC3(",
        "overlong\xC0\xAF",
        "surrogate\xED\xA0\x80",
        "beyond\xF4\x90\x80\x80",
        "\xF0\x90\x82\x80 four bytes", // U+10080, whose low half is U+DC80
        "\x80\x81\xFE\xFF",
    };
    for (const QByteArray& bytes : cases) {
        SCOPED_TRACE(bytes.toHex().toStdString());
        EXPECT_EQ(ptgx::PathBytes(ptgx::PathText(bytes)), bytes);
    }
    EXPECT_EQ(ptgx::PathText("caf\xC3\xA9"), QString::fromUtf8("caf\xC3\xA9"));
    EXPECT_EQ(ptgx::PathBytes(QString::fromUtf8("caf\xC3\xA9")), QByteArray("caf\xC3\xA9"));
}

TEST(PathText, ShowsKeptBytesAsEscapesAndLeavesRealCharactersAlone)
{
    EXPECT_EQ(ptgx::ShownText(ptgx::PathText("in\xFF/a\xC3")), QStringLiteral("in\\xFF/a\\xC3"));
    const QString fourBytes = ptgx::PathText("\xF0\x90\x82\x80");
    EXPECT_EQ(fourBytes, QString::fromUtf8("\xF0\x90\x82\x80"));
    EXPECT_EQ(ptgx::ShownText(fourBytes), fourBytes);
}

// The folder checks and the working folder see the folder whose name is no UTF-8.
TEST(PathText, FolderChecksFindAFolderWhoseNameIsNoUtf8)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray folder = ptgx::PathBytes(dir.path()) + "/in\xFF";
    ASSERT_EQ(::mkdir(folder.constData(), 0755), 0);
    const QString text = ptgx::PathText(folder);
    EXPECT_TRUE(ptgx::FolderExists(text));
    EXPECT_FALSE(ptgx::FileExists(text));
    EXPECT_FALSE(ptgx::FolderExists(ptgx::PathText(ptgx::PathBytes(dir.path()) + "/in\xFE")));

    char before[4096];
    ASSERT_NE(::getcwd(before, sizeof before), nullptr);
    ASSERT_EQ(::chdir(folder.constData()), 0);
    const QString current = ptgx::CurrentFolderPath();
    ASSERT_EQ(::chdir(before), 0);
    EXPECT_EQ(ptgx::PathBytes(current), folder);
}

} // namespace
