// The viewer page written by real runs: its exact bytes, its numbering, its removal
// when it holds no image, and the message when it cannot be written.
#include "convert/conversion_run.h"
#include "recording_host.h"
#include "support/pending_file.h"
#include "test_images.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace ptgx {
namespace {

using testing::FileSizeOf;
using testing::ReadAll;
using testing::RecordingHost;
using testing::WriteImage;
using testing::WriteJunk;

// Fixture giving each viewer-page test a fresh temporary input folder with an out/ subfolder for
// outputs, BMP-to-PNG settings and a recording host that keeps the report, events and prompted
// messages.
class ViewerPageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        folder = dir.path() + u'/';
        output = folder + "out/";
        // The outputs go to out/, while the expected page paths below all sit in the input folder.
        QDir().mkpath(output);
        state.inputFolder = folder;
        state.outputFolder = output;
        state.inputFormat = FormatOfName("BMP");
        state.outputFormat = FormatOfName("PNG");
        state.warnOnOverwrite = false; // outputs of an earlier case are replaced
    }
    // A batch run as the walk drives it: flags reset, files, then the page closed.
    void batch(ConversionRun& run, const QStringList& names)
    {
        run.progress().viewInBrowser = true;
        // Cleared as at the start of each walk, so the flags read by the assertions come only from
        // these files.
        run.progress().viewerStarted = run.progress().viewerHasImages = run.progress().inputImageShown =
            false;
        for (const QString& name : names)
            run.ProcessFile(Operation::BatchConversion, name, "");
        // A run whose page could not be made has viewInBrowser cleared, as
        // APageThatCannotBeMadeIsReportedAndTheRunGoesOn checks, so the close is skipped in that
        // case.
        if (run.progress().viewInBrowser && run.progress().viewerFileOpen)
            run.CloseViewerPage();
    }
    // Size text in the form the run writes it, so expectations follow SizeText rather than a fixed
    // format.
    QString size(const QString& path) const { return SizeText(FileSizeOf(path)); }

    QTemporaryDir dir;
    QString folder;
    QString output;
    RunSettings state;
    RecordingHost host;
};

TEST_F(ViewerPageTest, ATwoFileBatchWritesThisPageByteForByte)
{
    WriteImage(folder + "First.BMP");
    WriteImage(folder + "second.bmp", 12, 9);
    ConversionRun run(state, host);
    batch(run, {"First.BMP", "second.bmp"});

    // The page lands in the input folder as number 01, since no earlier page exists there, and its
    // title is its own full path.
    const QString page = folder + "viewer01.htm";
    const QString expected = "<HTML><HEAD><TITLE>" + page
        + "</TITLE></HEAD>\r\n\r\n"
          "<BODY BGCOLOR=\"#000000\" TEXT=\"#FFFFFF\"><CENTER>\r\n\r\n"
        + folder + "First.BMP, " + size(folder + "First.BMP")
        + "<BR>\r\n"
          "<IMG SRC=\"First.BMP\" BORDER=\"1\"><P>\r\n\r\n"
        + output + "first.png, " + size(output + "first.png")
        + " (from First.BMP)<BR>\r\n"
          "<IMG SRC=\"file://localhost"
        + output + "first.png\" BORDER=\"1\"><P>\r\n\r\n" + folder + "second.bmp, "
        + size(folder + "second.bmp")
        + "<BR>\r\n"
          "<IMG SRC=\"second.bmp\" BORDER=\"1\"><P>\r\n\r\n"
        + output + "second.png, " + size(output + "second.png")
        + " (from second.bmp)<BR>\r\n"
          "<IMG SRC=\"file://localhost"
        + output
        + "second.png\" BORDER=\"1\"><P>\r\n\r\n"
          "</CENTER></BODY></HTML>\r\n\r\n";
    EXPECT_EQ(ReadAll(page), expected);
    EXPECT_EQ(run.progress().viewerFilepath, page);
    EXPECT_TRUE(run.progress().viewerHasImages);
    // Once it is closed, the run no longer holds the page open, and the last line of the report
    // names the page.
    EXPECT_FALSE(run.progress().viewerFileOpen);
    EXPECT_TRUE(host.report.endsWith("Viewer file: " + page + "\r\n"));
}

TEST_F(ViewerPageTest, ANewRunTakesTheNextFreeNumberAndLeavesOlderPages)
{
    WriteImage(folder + "photo.bmp");
    // Each existing page holds its own name as text, so the checks after the run show that neither
    // was rewritten.
    for (const char* old : {"viewer01.htm", "viewer02.htm"}) {
        QFile file(folder + old);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(old);
    }
    ConversionRun run(state, host);
    batch(run, {"photo.bmp"});
    // Numbers 01 and 02 are taken, so the run takes 03.
    EXPECT_EQ(run.progress().viewerFilepath, folder + "viewer03.htm");
    EXPECT_TRUE(ReadAll(folder + "viewer03.htm").contains("photo.png"));
    EXPECT_EQ(ReadAll(folder + "viewer01.htm"), "viewer01.htm");
    EXPECT_EQ(ReadAll(folder + "viewer02.htm"), "viewer02.htm");
}

// Junk inputs fail to convert, so no image is added. The page is deleted on close, but
// viewerFilepath keeps the name it had, and no prompt is shown.
TEST_F(ViewerPageTest, APageWithoutImagesIsDeletedAndNotReported)
{
    WriteJunk(folder + "a.bmp");
    WriteJunk(folder + "b.bmp");
    ConversionRun run(state, host);
    batch(run, {"a.bmp", "b.bmp"});
    EXPECT_EQ(run.progress().viewerFilepath, folder + "viewer01.htm");
    EXPECT_FALSE(QFile::exists(folder + "viewer01.htm"));
    EXPECT_FALSE(run.progress().viewerHasImages);
    EXPECT_FALSE(host.report.contains("Viewer file"));
    EXPECT_TRUE(host.scriptedPrompts.messages.empty());
}

// A run that ends without closing its page (the program leaves in the middle of it):
// the page goes with the run rather than stay with a head and no end.
TEST_F(ViewerPageTest, AnUnfinishedPageGoesWithItsRun)
{
    // Inside the block the page is open but has no file of its name yet. After the run is
    // destroyed no page exists, while the converted output stays.
    WriteImage(folder + "photo.bmp");
    {
        ConversionRun run(state, host);
        run.progress().viewInBrowser = true;
        run.ProcessFile(Operation::BatchConversion, "photo.bmp", "");
        ASSERT_TRUE(run.progress().viewerFileOpen);
        EXPECT_FALSE(QFile::exists(folder + "viewer01.htm"));
    }
    EXPECT_FALSE(QFile::exists(folder + "viewer01.htm"));
    EXPECT_TRUE(QFile::exists(output + "photo.png"));
}

// Lists every entry of a folder, including hidden and system ones, sorted by name, so a hidden
// temporary page file is seen and a leading-dot name comes first.
QStringList EveryEntry(const QString& folder)
{
    return QDir(folder).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// Builds a page opener that creates a PendingFile with the stem viewer in the folder handle it is
// given, of the chosen kind. It is passed as ConversionRun's third argument.
ViewerPage::Opener PendingPages(PendingFile::Kind kind)
{
    return [kind](std::shared_ptr<const FolderHandle> folder) {
        auto file = std::make_unique<PendingFile>();
        file->create(std::move(folder), QStringLiteral("viewer"), kind);
        return file;
    };
}

// The page is written without a name (or, where the file system cannot do that, under a
// hidden temporary one) and is named only at the end: the first free name then, so a
// file that took the name the run started with is kept, and the title follows the name.
TEST_F(ViewerPageTest, ThePageIsNamedOnlyWhenCompleteAndNeverOverAFileThatAppeared)
{
    // Each PendingFile kind, with what stands in the folder while the page is open: nothing for
    // the unnamed kind and a hidden .part file for the named kind.
    const struct {
        const char* label;
        PendingFile::Kind kind;
        QString hiddenStem; // what stands in the folder while the page is written
    } cases[] = {
        {"unnamed", PendingFile::Kind::UnnamedWherePossible, {}},
        {"hidden temporary name", PendingFile::Kind::Named, ".viewer."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Empties the folder from the previous case but keeps out/, so each case starts with no
        // page and no viewer01.htm.
        for (const QString& name : EveryEntry(folder))
            if (name != "out")
                QFile::remove(folder + name);
        WriteImage(folder + "photo.bmp");
        // The host is shared across cases, so the report is cleared to let endsWith check only
        // this run.
        host.report.clear();
        ConversionRun run(state, host, PendingPages(c.kind));
        run.progress().viewInBrowser = true;
        ASSERT_EQ(run.ProcessFile(Operation::BatchConversion, "photo.bmp", ""), FileResult::Done);
        ASSERT_TRUE(run.progress().viewerFileOpen);
        // The name 01 is already chosen here, although no file of that name exists yet.
        EXPECT_EQ(run.progress().viewerFilepath, folder + "viewer01.htm");
        QStringList during = EveryEntry(folder);
        if (!c.hiddenStem.isEmpty()) {
            // Sorted by name, the hidden .part file comes before out and photo.bmp, so it is the
            // first of three entries and is dropped before the comparison.
            ASSERT_EQ(during.size(), 3) << during.join(' ').toStdString();
            EXPECT_TRUE(during[0].startsWith(c.hiddenStem) && during[0].endsWith(".part"));
            during.removeFirst();
        }
        EXPECT_EQ(during, QStringList({"out", "photo.bmp"}));

        // Someone else takes the name the page started with.
        QFile theirs(folder + "viewer01.htm");
        // NewOnly makes this open fail if the run had already put a file of that name in the
        // folder.
        ASSERT_TRUE(theirs.open(QIODevice::WriteOnly | QIODevice::NewOnly));
        theirs.write("theirs");
        theirs.close();

        // Closing names the page with the first number free at that moment, 02. It leaves the
        // other file's bytes alone and rewrites the title to the new path.
        run.CloseViewerPage();
        const QString page = folder + "viewer02.htm";
        EXPECT_EQ(EveryEntry(folder), QStringList({"out", "photo.bmp", "viewer01.htm", "viewer02.htm"}));
        EXPECT_EQ(ReadAll(folder + "viewer01.htm"), "theirs");
        EXPECT_TRUE(ReadAll(page).startsWith("<HTML><HEAD><TITLE>" + page + "</TITLE></HEAD>\r\n"));
        EXPECT_TRUE(ReadAll(page).endsWith("</CENTER></BODY></HTML>\r\n\r\n"));
        EXPECT_EQ(run.progress().viewerFilepath, page);
        EXPECT_TRUE(run.progress().viewerHasImages);
        EXPECT_TRUE(host.report.endsWith("Viewer file: " + page + "\r\n"));
    }
}

// The input folder swapped for a link to another folder while the page is written: the
// page is still named in the folder it was begun in, and nothing lands in the other one.
TEST_F(ViewerPageTest, APageIsNamedInItsOwnFolderWhenThatFolderIsSwappedForALink)
{
    // Each kind gets its own temporary root with in, other and out folders, so the cases do not
    // share state.
    for (const PendingFile::Kind kind : {PendingFile::Kind::UnnamedWherePossible, PendingFile::Kind::Named}) {
        SCOPED_TRACE(kind == PendingFile::Kind::Named ? "hidden temporary name" : "unnamed");
        QTemporaryDir root;
        ASSERT_TRUE(root.isValid());
        const QString in = root.filePath("in") + u'/';
        const QString other = root.filePath("other") + u'/';
        ASSERT_TRUE(QDir().mkpath(in) && QDir().mkpath(other) && QDir().mkpath(root.filePath("out")));
        WriteImage(in + "photo.bmp");
        RunSettings settings = state;
        settings.inputFolder = in;
        settings.outputFolder = root.filePath("out") + u'/';
        ConversionRun run(settings, host, PendingPages(kind));
        run.progress().viewInBrowser = true;
        ASSERT_EQ(run.ProcessFile(Operation::BatchConversion, "photo.bmp", ""), FileResult::Done);
        ASSERT_TRUE(run.progress().viewerFileOpen);

        // With the page still open, in is renamed to moved and a symlink named in that points at
        // other takes its place. The page must follow the folder it was begun in, not the path.
        ASSERT_TRUE(QDir().rename(root.filePath("in"), root.filePath("moved")));
        ASSERT_TRUE(QFile::link(root.filePath("other"), root.filePath("in")));
        run.CloseViewerPage();

        // Nothing lands in other, and moved holds the photo and the finished page under the first
        // free name.
        EXPECT_EQ(EveryEntry(other), QStringList());
        EXPECT_EQ(EveryEntry(root.filePath("moved")), QStringList({"photo.bmp", "viewer01.htm"}));
        EXPECT_TRUE(ReadAll(root.filePath("moved/viewer01.htm")).endsWith("</CENTER></BODY></HTML>\r\n\r\n"));
    }
}

// Every name from viewer01.htm to viewer99.htm taken while the page was written: none is
// replaced; the page is not made, a message says why and nothing is shown.
TEST_F(ViewerPageTest, APageThatFindsNoFreeNameAtTheEndIsDroppedWithAMessage)
{
    // The page is begun while 01 is free. All 99 numbers are then taken, so closing finds none
    // free, and the one message names viewer99.htm, the last one tried.
    WriteImage(folder + "photo.bmp");
    ConversionRun run(state, host);
    run.progress().viewInBrowser = true;
    ASSERT_EQ(run.ProcessFile(Operation::BatchConversion, "photo.bmp", ""), FileResult::Done);
    for (int n = 1; n <= 99; ++n) {
        QFile taken(folder + QStringLiteral("viewer%1.htm").arg(n, 2, 10, QChar(u'0')));
        ASSERT_TRUE(taken.open(QIODevice::WriteOnly | QIODevice::NewOnly));
        taken.write("taken");
    }
    run.CloseViewerPage();
    ASSERT_EQ(host.scriptedPrompts.messages.size(), 1u);
    EXPECT_EQ(host.scriptedPrompts.messages[0].title, "Error creating HTML file");
    EXPECT_TRUE(host.scriptedPrompts.messages[0].text.contains("viewer99.htm"));
    EXPECT_FALSE(run.progress().viewerHasImages);
    EXPECT_FALSE(host.report.contains("Viewer file"));
    EXPECT_EQ(ReadAll(folder + "viewer01.htm"), "taken");
    // The 99 taken files plus out and photo.bmp: no page and no leftover temporary file remain.
    EXPECT_EQ(EveryEntry(folder).size(), 99 + 2);
}

// A run asked for a page that cannot have one says so, and converts all the same.
TEST_F(ViewerPageTest, APageThatFindsNoFreeNameAtTheStartIsReported)
{
    // Every number is taken before the run starts, so the page cannot be begun, yet photo.png is
    // still written.
    for (int n = 1; n <= 99; ++n)
        WriteJunk(folder + QStringLiteral("viewer%1.htm").arg(n, 2, 10, QLatin1Char('0')));
    WriteImage(folder + "photo.bmp");
    ConversionRun run(state, host);
    batch(run, {"photo.bmp"});
    ASSERT_EQ(host.scriptedPrompts.messages.size(), 1u);
    EXPECT_EQ(host.scriptedPrompts.messages[0].title, QStringLiteral("Error creating HTML file"));
    EXPECT_TRUE(host.scriptedPrompts.messages[0].text.contains("viewer99.htm"));
    EXPECT_FALSE(run.progress().viewerHasImages);
    EXPECT_TRUE(QFile::exists(output + "photo.png"));
    EXPECT_FALSE(host.report.contains("Viewer file:"));
}

// A name's control characters and bidirectional overrides are shown escaped, never
// obeyed: in the report, the caption and the page's text; the page links the real name.
TEST_F(ViewerPageTest, NamesAreShownEscapedAndLinkedAsTheyAre)
{
    const QString name = QString::fromUtf8("new\nline\u202Efdp.bmp");
    WriteImage(folder + name);
    ConversionRun run(state, host);
    batch(run, {name});
    const QString shown = QStringLiteral("new\\x0Aline\\u202Efdp");
    // The first report line is the shown input name, an arrow, the shown output name and [OK].
    EXPECT_EQ(host.report.section("\r\n", 0, 0), shown + ".bmp -> " + shown + ".png [OK]");
    EXPECT_TRUE(host.events.contains("show Converting " + shown + ".bmp (" + size(folder + name) + ")"))
        << host.events.join(" | ").toStdString();
    const QString page = ReadAll(run.progress().viewerFilepath);
    // No raw line feed from the name reaches the page.
    EXPECT_FALSE(page.contains(u'\n' + QStringLiteral("line")));
    EXPECT_TRUE(page.contains("(from " + shown + ".bmp)<BR>"));
    EXPECT_TRUE(page.contains("new%0Aline%E2%80%AEfdp.bmp"));
    EXPECT_TRUE(QFile::exists(output + QString::fromUtf8("new\nline\u202Efdp.png")));
}

TEST_F(ViewerPageTest, ASingleFileRunShowsTheInputOnceAndEveryOutput)
{
    WriteImage(folder + "photo.bmp");
    state.outputFolder = folder;
    state.quality = 70;
    ConversionRun run(state, host);
    run.progress().viewInBrowser = true;
    for (const char* format : {"BMP", "PNG", "JPG"}) {
        run.settings().outputFormat = FormatOfName(format);
        ASSERT_EQ(run.ProcessFile(Operation::SingleFileConversion, "photo.bmp",
                      QLatin1String(format) == QLatin1String("BMP") ? "1" : ""),
            FileResult::Done);
    }
    run.CloseViewerPage();
    const QString page = ReadAll(folder + "viewer01.htm");
    EXPECT_EQ(page.count("<IMG SRC=\"photo.bmp\""), 1);
    EXPECT_EQ(page.count("<IMG SRC=\"file://localhost"), 3);
    EXPECT_TRUE(page.contains(folder + "photo_q1.bmp, "));
    EXPECT_TRUE(page.contains(folder + "photo.jpg, "));
    EXPECT_TRUE(page.endsWith("</CENTER></BODY></HTML>\r\n\r\n"));
}

// Each opener returns a QFile on a path that fails. /dev/full opens but fails writes with no
// space, and a path under a plain file fails to open as not a directory. Either way one
// exclamation message carries the system's reason, viewInBrowser is turned off and the report
// holds only the conversion line.
TEST_F(ViewerPageTest, APageThatCannotBeMadeIsReportedAndTheRunGoesOn)
{
    struct Case {
        const char* label;
        QString devicePath; // where the page's bytes really go
        QString reason;
    };
    // A regular file used as if it were a folder, so creating a page inside it fails.
    WriteJunk(folder + "plain-file");
    const Case cases[] = {
        {"disk full", "/dev/full", "No space left on device"},
        {"cannot create", folder + "plain-file/viewer01.htm", "Not a directory"},
    };
    WriteImage(folder + "photo.bmp");
    for (const Case& c : cases) {
        host.report.clear();
        host.scriptedPrompts.messages.clear();
        // The opener ignores the folder handle and does not check whether the open succeeded, so
        // the run meets the failure itself.
        ConversionRun run(state, host, [&c](std::shared_ptr<const FolderHandle>) {
            auto file = std::make_unique<QFile>(c.devicePath);
            file->open(QIODevice::WriteOnly);
            return file;
        });
        batch(run, {"photo.bmp"});
        ASSERT_EQ(host.scriptedPrompts.messages.size(), 1u) << c.label;
        EXPECT_EQ(host.scriptedPrompts.messages[0].title, "Error creating HTML file");
        EXPECT_TRUE(host.scriptedPrompts.messages[0].text.contains(c.reason))
            << host.scriptedPrompts.messages[0].text.toStdString();
        EXPECT_EQ(host.scriptedPrompts.messages[0].icon, MessageIcon::Exclamation);
        EXPECT_FALSE(run.progress().viewInBrowser);
        EXPECT_FALSE(run.progress().viewerFileOpen);
        EXPECT_EQ(host.report, "photo.bmp -> photo.png [OK]\r\n") << c.label;
        EXPECT_FALSE(QFile::exists(folder + "viewer01.htm"));
    }
}

// Takes the first `capacity` bytes, then fails like a full disk.
class FillingDevice : public QBuffer {
public:
    explicit FillingDevice(qint64 capacity) : capacity_(capacity) { }

protected:
    // A write that would take the held bytes past capacity is rejected whole, and one that fits is
    // kept in full, so the device fills the way a disk does.
    qint64 writeData(const char* data, qint64 length) override
    {
        if (size() + length > capacity_) {
            setErrorString(QStringLiteral("No space left on device"));
            // Returning -1 after setting the error string is how a QIODevice reports a failed
            // write.
            return -1;
        }
        return QBuffer::writeData(data, length);
    }

private:
    qint64 capacity_;
};

// The page fails after the run has begun it. Both conversions still report OK, one message is
// shown, and the run stops making a page.
TEST_F(ViewerPageTest, APageThatFillsTheDiskMidRunIsDroppedWithAMessage)
{
    WriteImage(folder + "a.bmp");
    WriteImage(folder + "b.bmp");
    ConversionRun run(state, host, [](std::shared_ptr<const FolderHandle>) {
        auto device = std::make_unique<FillingDevice>(200);
        device->open(QIODevice::WriteOnly);
        return device;
    });
    batch(run, {"a.bmp", "b.bmp"});
    ASSERT_EQ(host.scriptedPrompts.messages.size(), 1u);
    EXPECT_EQ(host.scriptedPrompts.messages[0].title, "Error creating HTML file");
    EXPECT_EQ(host.report, "a.bmp -> a.png [OK]\r\nb.bmp -> b.png [OK]\r\n");
    EXPECT_FALSE(run.progress().viewerHasImages);
    EXPECT_FALSE(run.progress().viewInBrowser);
}

// HtmlText escapes & < > and the double quote, and writes each non-ASCII character as a decimal
// reference by code point (U+00E9 as &#233;, U+1F600 as &#128512;). The URLs percent-encode UTF-8
// bytes; in a file URL & is left as is and then HTML-escaped to &amp;, while the relative URL
// encodes it as %26.
TEST(ViewerPageTextTest, PathsAreEscapedAndAddressesPercentEncoded)
{
    const QString name = QStringLiteral("a<b>&\"c\" #1 50% \u00e9\U0001F600.bmp");
    EXPECT_EQ(HtmlText(name), "a&lt;b&gt;&amp;&quot;c&quot; #1 50% &#233;&#128512;.bmp");
    EXPECT_EQ(RelativeUrlOfName(name.toUtf8()), "a%3Cb%3E%26%22c%22%20%231%2050%25%20%C3%A9%F0%9F%98%80.bmp");
    EXPECT_EQ(FileUrlOfPath("/x y/" + name),
        "file://localhost/x%20y/a%3Cb%3E&amp;%22c%22%20%231%2050%25%20%C3%A9%F0%9F%98%80.bmp");
    // The output block puts the output path, its size and the source name on one line, then an
    // image with the output's file URL.
    EXPECT_EQ(ViewerPage::outputBlockOfBytes("/o/&.png", "1 bytes", "<.bmp"),
        "/o/&amp;.png, 1 bytes (from &lt;.bmp)<BR>\r\n"
        "<IMG SRC=\"file://localhost/o/&amp;.png\" BORDER=\"1\"><P>\r\n\r\n");
}

// The Latin-1 byte 0xE9 is not valid UTF-8: the text shows each one as U+FFFD (&#65533;), while
// the links encode the raw byte as %E9 so the file is still found.
TEST(ViewerPageTextTest, NamesThatAreNoUtf8AreShownVisiblyAndLinkedByteForByte)
{
    const QByteArray name = "b\xe9t\xe9 &.bmp";
    EXPECT_EQ(RelativeUrlOfName(name), "b%E9t%E9%20%26.bmp");
    EXPECT_EQ(FileUrlOfPath(QByteArray("/o/") + name), "file://localhost/o/b%E9t%E9%20&amp;.bmp");
    EXPECT_EQ(ViewerPage::inputBlockOfBytes(QByteArray("/i/") + name, "1 bytes", name),
        "/i/b&#65533;t&#65533; &amp;.bmp, 1 bytes<BR>\r\n"
        "<IMG SRC=\"b%E9t%E9%20%26.bmp\" BORDER=\"1\"><P>\r\n\r\n");
}

// Browsers show WEBP and AVIF but not TIFF or HEIC: those get a framed line where the
// broken image would stand, their path and size listed as ever. A name of no known
// format keeps its image, since its content may be one a browser shows.
TEST(ViewerPageTextTest, FormatsBrowsersCannotShowGetALineInsteadOfAnImage)
{
    // Extensions match regardless of case, heif is also shown as HEIC, and a bare tif with no dot
    // keeps its image.
    struct Case {
        QByteArray name;
        const char* shownAs; // "" when the block shows an image
    };
    const std::vector<Case> cases = {
        {"scan.tif", "TIFF"},
        {"Scan.TIFF", "TIFF"},
        {"photo.HEIC", "HEIC"},
        {"photo.heif", "HEIC"},
        {"a.webp", ""},
        {"a.AVIF", ""},
        {"a.png", ""},
        {"a.xyz", ""},
        {"tif", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        // The framed line replaces only the IMG tag. The path and size line before it stays in
        // both the input and output blocks.
        const QString line = *c.shownAs
            ? QStringLiteral("<TABLE BORDER=\"1\" CELLPADDING=\"8\"><TR><TD>%1 file, not shown by web "
                             "browsers</TD></TR></TABLE><P>\r\n\r\n")
                  .arg(QLatin1String(c.shownAs))
            : QString();
        const QString input = ViewerPage::inputBlockOfBytes("/i/" + c.name, "9 bytes", c.name);
        const QString output = ViewerPage::outputBlockOfBytes("/o/" + c.name, "9 bytes", "in.png");
        EXPECT_EQ(input,
            "/i/" + QString::fromLatin1(c.name) + ", 9 bytes<BR>\r\n"
                + (line.isEmpty()
                        ? "<IMG SRC=\"" + QString::fromLatin1(c.name) + "\" BORDER=\"1\"><P>\r\n\r\n"
                        : line));
        EXPECT_EQ(output,
            "/o/" + QString::fromLatin1(c.name) + ", 9 bytes (from in.png)<BR>\r\n"
                + (line.isEmpty() ? "<IMG SRC=\"file://localhost/o/" + QString::fromLatin1(c.name)
                            + "\" BORDER=\"1\"><P>\r\n\r\n"
                                  : line));
    }
}

} // namespace
} // namespace ptgx
