/*
 * Table-driven checks of the path and text helpers: splitting paths into folder, name and
 * extension, drive-letter case rules, existence tests, numbered free names, digit filtering and
 * list lookup. The pure string helpers run through ExpectEach, while the file-system cases build
 * their own entries in a QTemporaryDir, which is deleted with its contents when each test ends.
 */
#include "support/paths.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

struct PathCase {
    QString path;
    QString expected;
};

// Runs the routine over every case and names the failing input, so each single-argument helper
// needs only its table.
void ExpectEach(QString (*routine)(const QString&), std::initializer_list<PathCase> cases)
{
    for (const PathCase& c : cases)
        EXPECT_EQ(routine(c.path), c.expected) << "for \"" << c.path.toStdString() << '"';
}

TEST(GetFolder, UpToLastSeparatorCaseNormalised)
{
    // The folder keeps its final separator, and only drive-letter paths are case-normalised:
    // c:/A/B/x.png gives C:/a/b/, while /home/Ann keeps its case.
    ExpectEach(ptgx::GetFolder,
        {
            {"photo.jpg", ""},
            {"", ""},
            {"/home/Ann/Photos/a.JPG", "/home/Ann/Photos/"},
            {"/home/Ann/Photos/", "/home/Ann/Photos/"},
            {"/a.jpg", "/"},
            {"c:/A/B/x.png", "C:/a/b/"},
            {"d:/Photos/a.JPG", "D:/photos/"},
        });
}

TEST(GetFileName, AfterLastSeparatorLowerCased)
{
    // A name without any separator gives the empty string, not the name itself.
    ExpectEach(ptgx::GetFileName,
        {
            {"/home/Pics/Cat.PNG", "cat.png"},
            {"C:/Pics/Cat.PNG", "cat.png"},
            {"/home/Pics/", ""},
            {"photo.jpg", ""},
            {"", ""},
        });
}

TEST(GetExtension, OfTheFileNamePartLowerCased)
{
    // Only the part after the last separator counts, so the dot in my.pics is ignored; a trailing
    // dot gives nothing and .hidden gives hidden.
    ExpectEach(ptgx::GetExtension,
        {
            {"/home/my.pics/readme", ""},
            {"a.tar.GZ", "gz"},
            {"/x/photo.", ""},
            {"/x/Photo.JPEG", "jpeg"},
            {".hidden", "hidden"},
            {"", ""},
        });
}

TEST(NormalizePathCase, OnlyDriveLetterPathsChange)
{
    // Only a letter followed by a colon triggers the change, which upper-cases the letter and
    // lower-cases the rest; ab:Cd and 1:Ab fail that test.
    ExpectEach(ptgx::NormalizePathCase,
        {
            {"c:/Photos/A.JPG", "C:/photos/a.jpg"},
            {"C:", "C:"},
            {"/home/Ann/A.JPG", "/home/Ann/A.JPG"},
            {"//Server/Share/A", "//Server/Share/A"},
            {"ab:Cd", "ab:Cd"},
            {"1:Ab", "1:Ab"},
            {"", ""},
        });
}

TEST(LastSeparator, PlatformSeparatorOnly)
{
    EXPECT_EQ(ptgx::LastSeparator("/a/b"), 2);
    EXPECT_EQ(ptgx::LastSeparator("name"), -1);
#ifndef _WIN32
    EXPECT_EQ(ptgx::LastSeparator("a\\b"), -1) << "a backslash is part of a Linux file name";
#endif
}

TEST(FileAndFolderExists, TellFilesFromFolders)
{
    QTemporaryDir dir;
    QFile(dir.filePath("f.bmp")).open(QIODevice::WriteOnly);
    QDir(dir.path()).mkdir("sub");
    struct Case {
        QString path;
        bool file;
        bool folder;
    };
    // A trailing slash still names the folder, while a path that runs through a file, such as
    // f.bmp/x, is neither file nor folder.
    for (const Case& c : {Case {dir.filePath("f.bmp"), true, false}, Case {dir.filePath("sub"), false, true},
             Case {dir.filePath("sub/"), false, true}, Case {dir.filePath("none"), false, false},
             Case {dir.filePath("f.bmp/x"), false, false}, Case {"", false, false}}) {
        EXPECT_EQ(ptgx::FileExists(c.path), c.file) << c.path.toStdString();
        EXPECT_EQ(ptgx::FolderExists(c.path), c.folder) << c.path.toStdString();
    }
}

TEST(MakeNumberedFileName, FirstFreeNumberFrom01To99)
{
    QTemporaryDir dir;
    EXPECT_EQ(ptgx::MakeNumberedFileName(dir.path(), "viewer", "htm"), dir.path() + "/viewer01.htm");
    QFile(dir.filePath("viewer01.htm")).open(QIODevice::WriteOnly);
    QDir(dir.path()).mkdir("viewer02.htm"); // a folder takes the name as well
    // A folder with a trailing separator and an extension with its dot still give one separator
    // and one dot; 03 comes out because 01 is a file and 02 a folder.
    EXPECT_EQ(ptgx::MakeNumberedFileName(dir.path() + "/", "viewer", ".htm"), dir.path() + "/viewer03.htm");
    for (int n = 3; n <= 98; ++n)
        QFile(dir.filePath(QString("viewer%1.htm").arg(n, 2, 10, QChar('0')))).open(QIODevice::WriteOnly);
    EXPECT_EQ(ptgx::MakeNumberedFileName(dir.path(), "viewer", "htm"), dir.path() + "/viewer99.htm");
    QFile(dir.filePath("viewer99.htm")).open(QIODevice::WriteOnly);
    EXPECT_EQ(ptgx::MakeNumberedFileName(dir.path(), "viewer", "htm"), "") << "all 99 taken";
    EXPECT_FALSE(QFile::exists(dir.filePath("viewer100.htm")));

    EXPECT_EQ(ptgx::MakeNumberedFileName(dir.filePath("missing"), "viewer", "htm"), "");
    EXPECT_EQ(ptgx::MakeNumberedFileName(dir.filePath("viewer01.htm"), "viewer", "htm"), "")
        << "a file is no folder";
    EXPECT_EQ(ptgx::MakeNumberedFileName("", "viewer", "htm"), "") << "no folder is not the root";
}

TEST(KeepDigits, KeepsDigitsAndOneLeadingPlus)
{
    struct Case {
        QString text, expected;
    };
    // Only ASCII digits stay, and a plus stays once and only before the first digit: ++75 gives
    // +75, 7+5 gives 75 and +-+9 gives +9.
    for (const Case& c : {Case {" 8 0 ", "80"}, Case {"8.5", "85"}, Case {"+75", "+75"}, Case {"++75", "+75"},
             Case {"7+5", "75"}, Case {"-20", "20"}, Case {"abc", ""}, Case {"", ""}, Case {"+-+9", "+9"},
             Case {"1,000", "1000"}, Case {"\u0661\u0662", ""}}) {
        QString text = c.text;
        ptgx::KeepDigits(text);
        EXPECT_EQ(text, c.expected) << c.text.toStdString();
    }
    QString huge = QString(1 << 20, u'x') + "9" + QString(1 << 20, u'+');
    ptgx::KeepDigits(huge);
    EXPECT_EQ(huge, "9");
}

TEST(FindInList, ExactMatchAmongTheFirstCount)
{
    const QStringList formats {"BMP", "PNG", "JPG", "GIF"};
    // The search is exact and case-sensitive, covers only the first count entries, and returns the
    // first matching index or -1.
    EXPECT_EQ(ptgx::FindInList(formats, 3, "JPG"), 2);
    EXPECT_EQ(ptgx::FindInList(formats, 3, "GIF"), -1);
    EXPECT_EQ(ptgx::FindInList(formats, 4, "GIF"), 3);
    EXPECT_EQ(ptgx::FindInList(formats, 0, "BMP"), -1);
    EXPECT_EQ(ptgx::FindInList(formats, 4, "jpg"), -1);
    EXPECT_EQ(ptgx::FindInList(formats, 99, "GIF"), 3) << "a count past the end stops at the end";
    EXPECT_EQ(ptgx::FindInList({"A", "B", "A"}, 3, "A"), 0);
}

TEST(FindFirstFixedDrive, IsTheRootFolder)
{
#ifndef _WIN32
    EXPECT_EQ(ptgx::FindFirstFixedDrive(), "/");
#endif
}

} // namespace
