// Reading a folder, counting its graphics files, and the summary shown after choosing it.

#include "batch/folder_listing.h"
#include "batch/folder_summary.h"
#include "batch/walk_texts.h"
#include "batch_test_support.h"

#include <QDir>
#include <gtest/gtest.h>

namespace ptgx {
namespace {

using testing::ScriptedPrompts;
using testing::WriteBytes;

// Only files are listed: the directory "d.jpg" and the dangling link "broken.png" are left out,
// while "link.png" to a real file stays. Sorting folds to lower case, so "_x" (0x5F) precedes "a"
// (0x61); ties break bytewise, so "A.BMP" precedes "a.bmp".
TEST(FolderListing, FilesOnlySortedIgnoringCaseThenBytewise)
{
    QTemporaryDir dir;
    const QString f = testing::FolderOf(dir);
    for (const char* name : {"b.png", "a.bmp", "C.gif", "A.BMP", "_x", "readme"})
        WriteBytes(f + name, "x");
    ASSERT_TRUE(QDir(f).mkdir(QStringLiteral("d.jpg")));
    ASSERT_TRUE(QFile::link(f + "b.png", f + "link.png"));
    ASSERT_TRUE(QFile::link(f + "gone", f + "broken.png"));

    const FolderListing listing = ReadFolderListing(f);
    ASSERT_TRUE(listing.ok()) << listing.error.toStdString();
    EXPECT_EQ(
        listing.names, (QList<QByteArray> {"_x", "A.BMP", "a.bmp", "b.png", "C.gif", "link.png", "readme"}));
}

// A missing path and a plain file given as a folder both fail, with the path in the error and no
// names.
TEST(FolderListing, MissingFolderIsAnError)
{
    QTemporaryDir dir;
    WriteBytes(dir.path() + "/file", "x");
    for (const QString& folder : {dir.path() + "/missing/", dir.path() + "/file/"}) {
        const FolderListing listing = ReadFolderListing(folder);
        EXPECT_FALSE(listing.ok());
        EXPECT_TRUE(listing.error.contains(folder)) << listing.error.toStdString();
        EXPECT_TRUE(listing.names.isEmpty());
    }
}

// The pattern ignores case, so "A.JPG" and "b.jpg" count while "c.jpeg" and the folder "d.jpg" do
// not, giving 2. An unreadable folder gives -1, and the bool decides whether an "Error" box with
// the information icon is shown.
TEST(CountFilesInFolder, CountsMatchingFilesAndReportsErrors)
{
    QTemporaryDir dir;
    const QString f = testing::FolderOf(dir);
    for (const char* name : {"A.JPG", "b.jpg", "c.jpeg", "e.txt"})
        WriteBytes(f + name, "x");
    ASSERT_TRUE(QDir(f).mkdir(QStringLiteral("d.jpg")));
    ScriptedPrompts prompts;
    EXPECT_EQ(CountFilesInFolder(f, QStringLiteral("*.jpg"), true, prompts), 2);
    EXPECT_TRUE(prompts.messages.empty());

    EXPECT_EQ(CountFilesInFolder(f + "missing/", QStringLiteral("*.jpg"), false, prompts), -1);
    EXPECT_TRUE(prompts.messages.empty());
    EXPECT_EQ(CountFilesInFolder(f + "missing/", QStringLiteral("*.jpg"), true, prompts), -1);
    ASSERT_EQ(prompts.messages.size(), 1u);
    EXPECT_EQ(prompts.messages[0].title, QStringLiteral("Error"));
    EXPECT_EQ(prompts.messages[0].icon, MessageIcon::Information);

    // One box for a failed folder, not one per format, and no counts.
    EXPECT_FALSE(CountGraphicsFiles(f + "missing/", prompts).has_value());
    EXPECT_EQ(prompts.messages.size(), 2u);
    // Counts run BMP, PNG, JPG, GIF, so the two JPG files sit third.
    EXPECT_EQ(*CountGraphicsFiles(f, prompts), (GraphicsFileCounts {0, 0, 2, 0}));
}

// A count of 0 says "no", 1 is singular and anything else plural. A summary uses title text 5 for
// an empty folder and 6 otherwise. Only an empty input folder adds the hint to check the choice;
// one file reads "one X file", and several are listed format by format with commas and a closing
// "and".
TEST(FolderSummary, TextsForNoneOneAndMany)
{
    EXPECT_EQ(NumberOfFilesText(0, "GIF"), QStringLiteral("no GIF files"));
    EXPECT_EQ(NumberOfFilesText(1, "BMP"), QStringLiteral("1 BMP file"));
    EXPECT_EQ(NumberOfFilesText(12, "JPG"), QStringLiteral("12 JPG files"));

    struct Case {
        int index;
        GraphicsFileCounts counts;
        int title;
        QString text;
    };
    const std::vector<Case> cases = {
        {0, {0, 0, 0, 0}, 5,
            "The input images folder presently contains no graphics files (BMP, PNG, JPG, GIF).\n"
            "Please check that you selected the intended folder."},
        {1, {0, 0, 0, 0}, 5,
            "The output images folder presently contains no graphics files (BMP, PNG, JPG, GIF)."},
        {1, {0, 0, 1, 0}, 6, "The output images folder presently contains one JPG file."},
        {0, {0, 0, 0, 1}, 6, "The input images folder presently contains one GIF file."},
        {0, {3, 0, 9, 0}, 6,
            "The input images folder presently contains 12 graphics files (BMP, PNG, JPG, GIF):\n"
            "3 BMP files, no PNG files, 9 JPG files and no GIF files."},
        {1, {1, 1, 0, 0}, 6,
            "The output images folder presently contains 2 graphics files (BMP, PNG, JPG, GIF):\n"
            "1 BMP file, 1 PNG file, no JPG files and no GIF files."},
    };
    for (const Case& c : cases) {
        const FolderSummary summary = MakeFolderSummary(c.index, c.counts);
        EXPECT_EQ(summary.titleTextNumber, c.title);
        EXPECT_EQ(summary.text, c.text);
    }
}

// Formats beyond the first four are named only when the folder holds files of them, so
// a folder without them reads as before.
TEST(FolderSummary, NamesTheLaterFormatsTheFolderHolds)
{
    // Counts run BMP, PNG, JPG, GIF, WEBP, AVIF, TIFF, HEIC. The first four are always named,
    // later ones only when non-zero, and a lone file of a later format reads like any other.
    struct Case {
        int index;
        GraphicsFileCounts counts;
        QString text;
    };
    const std::vector<Case> cases = {
        {0, {0, 0, 0, 0, 0, 0, 1, 0}, "The input images folder presently contains one TIFF file."},
        {1, {0, 0, 0, 0, 0, 0, 0, 1}, "The output images folder presently contains one HEIC file."},
        {0, {2, 0, 0, 0, 0, 0, 3, 4},
            "The input images folder presently contains 9 graphics files (BMP, PNG, JPG, GIF, TIFF, HEIC):\n"
            "2 BMP files, no PNG files, no JPG files, no GIF files, 3 TIFF files and 4 HEIC files."},
        {1, {0, 0, 1, 0, 1, 1, 0, 0},
            "The output images folder presently contains 3 graphics files (BMP, PNG, JPG, GIF, WEBP, AVIF):\n"
            "no BMP files, no PNG files, 1 JPG file, no GIF files, 1 WEBP file and 1 AVIF file."},
    };
    for (const Case& c : cases) {
        const FolderSummary summary = MakeFolderSummary(c.index, c.counts);
        EXPECT_EQ(summary.titleTextNumber, 6);
        EXPECT_EQ(summary.text, c.text);
    }

    QTemporaryDir dir;
    const QString f = testing::FolderOf(dir);
    // TIFF is counted from ".tif" and ".TIFF", HEIC from ".heif" and ".HEIC"; ".jpeg" and
    // ".tiff.bak" count as nothing, giving {0, 0, 0, 0, 1, 1, 2, 2}.
    for (const char* name :
        {"a.tif", "b.TIFF", "c.heif", "D.HEIC", "e.webp", "f.avif", "g.jpeg", "h.tiff.bak"})
        WriteBytes(f + name, "x");
    ScriptedPrompts prompts;
    EXPECT_EQ(*CountGraphicsFiles(f, prompts), (GraphicsFileCounts {0, 0, 0, 0, 1, 1, 2, 2}));
}

// Counts above 65535 stay exact: 40000 JPG plus 30000 BMP give 70000 in both the counts and the
// text.
TEST(FolderSummary, CountsBeyondSixteenBits)
{
    QList<QByteArray> names;
    for (int i = 0; i < 40000; ++i)
        names.push_back("photo" + QByteArray::number(i) + ".JPG");
    for (int i = 0; i < 30000; ++i)
        names.push_back("scan" + QByteArray::number(i) + ".bmp");
    // This overload counts a given list of names, with no folder read and no prompts.
    const GraphicsFileCounts counts = CountGraphicsFiles(names);
    EXPECT_EQ(counts, (GraphicsFileCounts {30000, 0, 40000, 0}));
    EXPECT_EQ(MakeFolderSummary(0, counts).text,
        QStringLiteral("The input images folder presently contains 70000 graphics files "
                       "(BMP, PNG, JPG, GIF):\n30000 BMP files, no PNG files, 40000 JPG "
                       "files and no GIF files."));
    // A conversion line names the input format and shows the fourth number as converted of the
    // fifth as input.
    EXPECT_EQ(WalkSummaryLine(Operation::BatchConversion, "JPG", "PNG", 39999, 40000),
        QStringLiteral("Number of JPG files converted: 39999 (of 40000 input)"));
}

// A listing uses its own folder's format name: the first name for the input folder, the second for
// the output folder, with "*" giving "no files". A conversion uses the input name. Listing lines
// give one total; conversion lines give converted of input, 0 included.
TEST(WalkTexts, NoFilesAndSummaryLines)
{
    EXPECT_EQ(NoFilesText(Operation::ListInputFolder, "*", "BMP"),
        QStringLiteral("There are no files in the input folder."));
    EXPECT_EQ(NoFilesText(Operation::BatchConversion, "BMP", "PNG"),
        QStringLiteral("There are no BMP files in the input folder."));
    EXPECT_EQ(NoFilesText(Operation::ListOutputFolder, "BMP", "*"),
        QStringLiteral("There are no files in the output folder."));
    EXPECT_EQ(NoFilesText(Operation::ListOutputFolder, "*", "JPG"),
        QStringLiteral("There are no JPG files in the output folder."));
    EXPECT_EQ(WalkSummaryLine(Operation::ListInputFolder, "*", "*", 7, 7),
        QStringLiteral("Number of files in the input folder: 7"));
    EXPECT_EQ(WalkSummaryLine(Operation::ListOutputFolder, "*", "BMP", 3, 3),
        QStringLiteral("Number of BMP files in the output folder: 3"));
    EXPECT_EQ(WalkSummaryLine(Operation::BatchConversion, "BMP", "PNG", 5, 7),
        QStringLiteral("Number of BMP files converted: 5 (of 7 input)"));
    EXPECT_EQ(WalkSummaryLine(Operation::BatchConversion, "BMP", "PNG", 0, 1),
        QStringLiteral("Number of BMP files converted: 0 (of 1 input)"));
}

} // namespace
} // namespace ptgx
