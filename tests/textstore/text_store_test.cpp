/*
 * Tests the text store at two levels: TextStore::parse on file contents held in memory, and the
 * exported calls. ptgx_lt loads a file and returns a text count or a negative code, and ptgx_gt
 * copies one text into a caller's buffer. The parse cases cover syntax, line-numbered error codes
 * and size limits. The call tests cover files that must not be read, buffer bounds, and
 * ptgx_new_file_creatable, which must answer without creating anything.
 */
#include "ptgx_textstore.h"
#include "text_store.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <string>
#include <unistd.h>

namespace {

// Repeats the line, each time with a newline, count times; used to move a fault to a chosen line.
std::string Lines(int count, const std::string& line)
{
    std::string s;
    for (int i = 0; i < count; ++i)
        s += line + "\n";
    return s;
}

struct ParseCase {
    const char* what;
    std::string content;
    std::int32_t expected;
};

class ParseTest : public ::testing::TestWithParam<ParseCase> { };

TEST_P(ParseTest, GivesResultCode)
{
    ptgx::TextStore store;
    EXPECT_EQ(store.parse(GetParam().content), GetParam().expected) << GetParam().what;
    // Any result of zero or below, including a file of comments only, must leave the store empty.
    if (GetParam().expected <= 0) {
        EXPECT_EQ(store.size(), 0u);
    }
}

// One byte over the per-text limit and exactly the limit, so both sides of the boundary are
// tested.
const std::string kLongText(PTGX_TEXT_MAX_BYTES + 1, 'x');
const std::string kLongestText(PTGX_TEXT_MAX_BYTES, 'x');

INSTANTIATE_TEST_SUITE_P(Files, ParseTest,
    ::testing::Values(ParseCase {"two texts", "1 Pantoglyph\n3 Choose a folder\n", 2},
        ParseCase {"comments, blank lines, CR LF, tab", "# c\r\n\r\n  # c\r\n1\tName\r\n", 1},
        ParseCase {"no final line end", "1 a", 1},
        ParseCase {"negative and extreme numbers", "-32768 a\n32767 b\n+5 c\n", 3},
        ParseCase {"empty file", "", -6}, ParseCase {"comments only", "# nothing\n\n", 0},
        ParseCase {"duplicate at line 12", Lines(10, "# c") + "1 a\n" + "1 b\n", -1512},
        ParseCase {"too long at line 3", "1 a\n# c\n2 " + kLongText + "\n", -1003},
        ParseCase {"longest text fits", "2 " + kLongestText + "\n", 1},
        ParseCase {"missing text at line 7", Lines(6, "# c") + "9   \n", -507},
        ParseCase {"missing text, bare number", "1 a\n2\n", -502},
        ParseCase {"line without number", "1 a\nhello\n", -4},
        ParseCase {"number glued to text", "12abc\n", -4},
        ParseCase {"number outside 16 bits", "40000 a\n", -4},
        ParseCase {"zero byte", std::string("1 a\0b\n", 6), -4},
        ParseCase {"invalid UTF-8", "1 \xff\xfe\n", -4}, ParseCase {"overlong UTF-8", "1 \xc0\xaf\n", -4},
        ParseCase {"UTF-8 byte-order mark before a text",
            "\xEF\xBB\xBF"
            "1 Pantoglyph\r\n2 b\r\n",
            2},
        ParseCase {"byte-order mark before a comment", "\xEF\xBB\xBF# c\n1 a\n", 1},
        ParseCase {"byte-order mark only", "\xEF\xBB\xBF", -6},
        ParseCase {"byte-order mark inside the file",
            "1 a\n\xEF\xBB\xBF"
            "2 b\n",
            -4},
        ParseCase {"valid UTF-8", "1 caf\xc3\xa9 \xe2\x82\xac\n", 1},
        ParseCase {"500 lines", Lines(499, "# c") + "1 a\n", 1},
        ParseCase {"501 lines", Lines(500, "# c") + "1 a\n", -3},
        ParseCase {"larger than the limit", std::string(PTGX_TEXT_MAX_FILE_BYTES + 1, '#'), -3}));

class CallsTest : public ::testing::Test {
protected:
    QString write(const QByteArray& content)
    {
        const QString path = dir.filePath("ptgx_text.dat");
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
        return path;
    }
    // Loads by path given as UTF-8; the result is the text count or a negative code.
    std::int32_t load(const QString& path) { return ptgx_lt(path.toUtf8().constData(), 0); }

    QTemporaryDir dir;
};

TEST_F(CallsTest, LoadReportsFileFailures)
{
    EXPECT_EQ(load(dir.filePath("missing.dat")), -1);
    // A null or empty path counts as a file that cannot be opened, giving -1.
    EXPECT_EQ(ptgx_lt(nullptr, 0), -1);
    EXPECT_EQ(ptgx_lt("", 0), -1);
    EXPECT_EQ(load(dir.path()), -7) << "a folder opens but cannot be read";
    EXPECT_EQ(load(write("")), -6);
}

// Only a regular file is read: a FIFO (whose opening would wait for a writer for ever)
// or a device is an error reading the file, at once.
TEST_F(CallsTest, AFifoOrDeviceIsAReadErrorWithoutWaiting)
{
    const QString fifo = dir.filePath("ptgx_text.dat");
    ASSERT_EQ(mkfifo(fifo.toUtf8().constData(), 0600), 0);
    EXPECT_EQ(load(fifo), -7);
    EXPECT_EQ(ptgx_lt("/dev/null", 0), -7);
    EXPECT_EQ(ptgx_lt("/dev/zero", 0), -7);
}

TEST_F(CallsTest, EnormousFileIsTooMuchWithoutReadingItWhole)
{
    const QString path = dir.filePath("big.dat");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_TRUE(file.resize(qint64(1) << 32)); // a sparse 4 GiB file
    file.close();
    // The file is sparse and takes almost no space; getting -3 shows the size is refused before
    // the contents are read.
    EXPECT_EQ(load(path), -3);
}

TEST_F(CallsTest, LookupCopiesTextAndReportsItsLength)
{
    ASSERT_EQ(load(write("1 Pantoglyph\n2 caf\xc3\xa9\n")), 2);
    char buffer[1024];
    // The result is the byte length without the terminating zero, and café takes 5 bytes in UTF-8.
    // A number past 16 bits is not folded back onto text 1.
    EXPECT_EQ(ptgx_gt(1, 0, buffer, sizeof buffer, 0), 10);
    EXPECT_STREQ(buffer, "Pantoglyph");
    EXPECT_EQ(ptgx_gt(2, 0, buffer, sizeof buffer, 1), 5);
    EXPECT_STREQ(buffer, "caf\xc3\xa9");
    EXPECT_EQ(ptgx_gt(9, 0, buffer, sizeof buffer, 1), 0) << "no text 9";
    EXPECT_EQ(ptgx_gt(1 + 65536, 0, buffer, sizeof buffer, 1), 0) << "no aliasing past 16 bits";
}

TEST_F(CallsTest, FileSavedWithAByteOrderMarkLoadsWithoutTheMark)
{
    ASSERT_EQ(load(write("\xEF\xBB\xBF"
                         "1 Pantoglyph\r\n")),
        1);
    char buffer[64];
    EXPECT_EQ(ptgx_gt(1, 0, buffer, sizeof buffer, 0), 10);
    EXPECT_STREQ(buffer, "Pantoglyph");
}

TEST_F(CallsTest, LookupNeverWritesPastCapacity)
{
    ASSERT_EQ(load(write("1 Pantoglyph\n2 caf\xc3\xa9\n")), 2);
    char buffer[16];
    struct Case {
        int number;
        int capacity;
        int expected;
        const char* text;
    };
    // Capacity counts the terminating zero, so at most capacity minus one bytes are copied. A
    // multi-byte character that does not fit whole is left out, so capacity 5 gives caf and not
    // half an é. Bytes at or beyond capacity must still read #.
    for (const Case& c : {Case {1, 5, 4, "Pant"}, Case {1, 11, 10, "Pantoglyph"}, Case {1, 1, 0, ""},
             Case {2, 5, 3, "caf"} /* the two-byte é does not fit in one byte */,
             Case {2, 6, 5, "caf\xc3\xa9"}}) {
        std::memset(buffer, '#', sizeof buffer);
        EXPECT_EQ(ptgx_gt(c.number, 0, buffer, c.capacity, 1), c.expected) << c.capacity;
        EXPECT_STREQ(buffer, c.text);
        for (std::size_t i = std::size_t(c.capacity); i < sizeof buffer; ++i)
            ASSERT_EQ(buffer[i], '#') << "byte " << i << " written, capacity " << c.capacity;
    }
    // A zero capacity or a null buffer copies nothing and returns 0.
    EXPECT_EQ(ptgx_gt(1, 0, buffer, 0, 1), 0);
    EXPECT_EQ(ptgx_gt(1, 0, nullptr, 100, 1), 0);
}

TEST_F(CallsTest, FailedLoadLeavesNoTexts)
{
    ASSERT_EQ(load(write("1 a\n")), 1);
    ASSERT_EQ(load(write("1 a\n1 b\n")), -1502);
    char buffer[8];
    EXPECT_EQ(ptgx_gt(1, 0, buffer, sizeof buffer, 1), 0);
}

TEST_F(CallsTest, NewFileCreatableOnlyForAFreeNameInAWritableFolder)
{
    QDir(dir.path()).mkdir("sub");
    QFile(dir.filePath("taken.htm")).open(QIODevice::WriteOnly);
    QFile(dir.filePath("plain")).open(QIODevice::WriteOnly);
    ASSERT_EQ(::symlink("nowhere", dir.filePath("dangling").toUtf8().constData()), 0);
    const QStringList before = QDir(dir.path()).entryList(QDir::AllEntries | QDir::System | QDir::Hidden);

    struct Case {
        QString path;
        int expected;
    };
    const QString longName(300, u'n');
    // Only a free name inside an existing folder gives 1. An existing file or folder, a dangling
    // link, a missing parent or one that is not a folder, a trailing slash, a 300-character name
    // and an empty path all give 0.
    for (const Case& c : {Case {dir.filePath("free.htm"), 1}, Case {dir.filePath("sub/free.htm"), 1},
             Case {dir.filePath("taken.htm"), 0}, Case {dir.filePath("sub"), 0},
             Case {dir.filePath("dangling"), 0}, Case {dir.filePath("missing/free.htm"), 0},
             Case {dir.filePath("plain/free.htm"), 0}, Case {dir.filePath("sub/"), 0},
             Case {dir.filePath(longName), 0}, Case {QString(), 0}}) {
        EXPECT_EQ(ptgx_new_file_creatable(c.path.toUtf8().constData()), c.expected) << c.path.toStdString();
    }
    EXPECT_EQ(ptgx_new_file_creatable(nullptr), 0);
    // The check must leave the folder exactly as it was, with nothing created.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::System | QDir::Hidden), before);
}

} // namespace
