// The state-file format: the exact bytes written, the round trip, the reading rules and
// what a damaged or foreign file restores, and a save that fails part-way.
#include "file_helpers.h"
#include "state/state_file.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>
#include <random>
#include <sys/resource.h>

namespace ptgx {
namespace {

using ptgx::testing::ReadAll;
using ptgx::testing::WriteAll;

// Records every value in the order the restore hands it over.
class RecordingApplier : public StateApplier {
public:
    QStringList calls;
    void applyInputFolder(const QString& text) override { calls << "in=" + text; }
    void applyOutputFolder(const QString& text) override { calls << "out=" + text; }
    void applyInputFormatPosition(int p) override { calls << "from=" + QString::number(p); }
    void applyOutputFormatPosition(int p) override { calls << "to=" + QString::number(p); }
    void applyWarnOnOverwrite(bool c) override { calls << QStringLiteral("warn=%1").arg(c); }
    void applyViewMultipleInBrowser(bool c) override { calls << QStringLiteral("view=%1").arg(c); }
    void applyLargeWindow(bool c) override { calls << QStringLiteral("large=%1").arg(c); }
};

// Checks the encoder byte for byte: each of the seven fields is quoted on its own line ending in
// CR LF. Positions are written with a leading blank (position 1 becomes " 1" in quotes), while
// flags are written bare as 0 or 1.
TEST(StateFileWrite, GivesSevenQuotedLinesWithCrLf)
{
    SavedState example;
    example.inputFolder = R"(C:\in\)";
    example.outputFolder = R"(C:\out\)";
    example.inputFormatPosition = 1; // BMP
    example.outputFormatPosition = 3; // JPG
    example.warnOnOverwrite = true;
    example.viewMultipleInBrowser = false;
    example.largeWindow = false;

    // Empty folders, "Select" in both lists (a blank before the 0), the window large.
    SavedState empty;
    // Only two members are set here. The expected bytes rely on the SavedState defaults giving
    // empty folders, position 0 in both lists and viewMultipleInBrowser off.
    empty.warnOnOverwrite = false;
    empty.largeWindow = true;

    struct Case {
        const char* what;
        SavedState state;
        QByteArray bytes;
    };
    // Both states go through the same encoder, and the `what` label names the case that differs.
    for (const Case& c : {
             Case {"example", example,
                 QByteArray("\"C:\\in\\\"\r\n\"C:\\out\\\"\r\n\" 1\"\r\n\" 3\"\r\n\"1\"\r\n\"0\"\r\n\"0\"\r\n")},
             Case {"empty", empty, QByteArray("\"\"\r\n\"\"\r\n\" 0\"\r\n\" 0\"\r\n\"0\"\r\n\"0\"\r\n\"1\"\r\n")},
         })
        EXPECT_EQ(EncodeStateFile(c.state), c.bytes) << c.what;
}

TEST(StateFileWrite, SavedFileRestoresEveryValue)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("settings.sta");

    SavedState saved;
    // Non-ASCII letters and a comma are stored to prove the quoting keeps them intact. A comma
    // outside quotes separates fields on restore, so an unquoted comma here would split the output
    // folder in two.
    saved.inputFolder = QString::fromUtf8("/home/anna/Bilder äö €/");
    saved.outputFolder = "/srv/out, with comma/";
    saved.inputFormatPosition = 4;
    saved.outputFormatPosition = 2;
    saved.warnOnOverwrite = false;
    saved.viewMultipleInBrowser = true;
    saved.largeWindow = true;
    // An empty string means success, and the failing-save tests below expect a non-empty one.
    ASSERT_EQ(WriteStateFile(path, saved), QString());

    SavedState restored;
    // Every value the restore hands over is written into `restored`, so the fields can be compared
    // member by member with `saved`.
    SavedStateApplier applier(restored);
    const RestoreOutcome outcome = RestoreStateFile(path, applier);
    EXPECT_TRUE(outcome.opened);
    EXPECT_TRUE(outcome.complete());
    EXPECT_EQ(restored.inputFolder, saved.inputFolder);
    EXPECT_EQ(restored.outputFolder, saved.outputFolder);
    EXPECT_EQ(restored.inputFormatPosition, 4);
    EXPECT_EQ(restored.outputFormatPosition, 2);
    EXPECT_FALSE(restored.warnOnOverwrite);
    EXPECT_TRUE(restored.viewMultipleInBrowser);
    EXPECT_TRUE(restored.largeWindow);
    // The file is UTF-8, byte for byte what the encoder gives.
    EXPECT_EQ(ReadAll(path), EncodeStateFile(saved));
}

struct RestoreCase {
    const char* name;
    QByteArray content;
    // The list's length is also the expected `fieldsApplied`, so each list is the prefix of fields
    // the restore got through before it stopped.
    QStringList expected; // the values applied, in order
};

// These are the seven calls the example file yields, in file order.
const QStringList kAllOfExample = {
    R"(in=C:\in\)", R"(out=C:\out\)", "from=1", "to=3", "warn=1", "view=0", "large=0"};

// The restore applies fields in file order and stops at the first one it rejects, so later valid
// lines are never applied. For example, with output position 7 (the last output position is 6), it
// applies in, out and from=4 and then stops. The warn, view and large lines that follow are never
// applied.
std::vector<RestoreCase> RestoreCases()
{
    const QByteArray example =
        "\"C:\\in\\\"\r\n\"C:\\out\\\"\r\n\" 1\"\r\n\" 3\"\r\n\"1\"\r\n\"0\"\r\n\"0\"\r\n";
    // A single field this long is rejected. As the first line it stops the restore before anything
    // is applied. After the first line it keeps only the fields already applied.
    const QByteArray megabyte(1024 * 1024, 'a');
    return {
        {"example file, drive letters kept as text", example, kAllOfExample},
        {"empty folders", "\"\"\r\n\"\"\r\n\" 2\"\r\n\" 1\"\r\n\"0\"\r\n\"1\"\r\n\"1\"\r\n",
            {"in=", "out=", "from=2", "to=1", "warn=0", "view=1", "large=1"}},
        {"only three lines", "\"/a/\"\r\n\"/b/\"\r\n\" 3\"\r\n", {"in=/a/", "out=/b/", "from=3"}},
        {"output position 7 is outside its list",
            "\"/a/\"\r\n\"/b/\"\r\n\" 4\"\r\n\" 7\"\r\n\"0\"\r\n\"1\"\r\n\"1\"\r\n",
            {"in=/a/", "out=/b/", "from=4"}},
        {"input position 9 is outside its list", "\"/a/\"\r\n\"/b/\"\r\n\" 9\"\r\n\" 1\"\r\n",
            {"in=/a/", "out=/b/"}},
        {"the last positions of both lists", "\"/a/\"\r\n\"/b/\"\r\n\" 8\"\r\n\" 6\"\r\n",
            {"in=/a/", "out=/b/", "from=8", "to=6"}},
        {"negative position", "\"/a/\"\r\n\"/b/\"\r\n\"-1\"\r\n\" 1\"\r\n", {"in=/a/", "out=/b/"}},
        {"non-numeric positions give Select",
            "\"/a/\"\r\n\"/b/\"\r\n\"BMP\"\r\n\"\"\r\n\"1\"\r\n\"0\"\r\n\"0\"\r\n",
            {"in=/a/", "out=/b/", "from=0", "to=0", "warn=1", "view=0", "large=0"}},
        {"number at the start of a field", "\"/a/\"\r\n\"/b/\"\r\n\" 2 (PNG)\"\r\n\"+3\"\r\n",
            {"in=/a/", "out=/b/", "from=2", "to=3"}},
        {"empty file", "", {}},
        {"flags other than exactly 1 are off",
            "\"\"\r\n\"\"\r\n\" 0\"\r\n\" 0\"\r\n\" 1\"\r\n\"yes\"\r\n\"11\"\r\n",
            {"in=", "out=", "from=0", "to=0", "warn=0", "view=0", "large=0"}},
        {"unquoted fields, blanks trimmed, LF endings, no final line end", "   /a b/   \n/c/\n1\n3\n1\n1\n1",
            {"in=/a b/", "out=/c/", "from=1", "to=3", "warn=1", "view=1", "large=1"}},
        {"comma separates fields on one line", "\"/a/\",\"/b/\" , 2,3\r\n",
            {"in=/a/", "out=/b/", "from=2", "to=3"}},
        {"a quote left open ends at its line end", "\"/a/\r\n\"/b/\"\r\n", {"in=/a/", "out=/b/"}},
        {"text after a closing quote is skipped", "\"/a/\"junk\r\n\"/b/\"\r\n", {"in=/a/", "out=/b/"}},
        {"Windows-1252 line", "\"C:\\Bilder\xe4\\\"\r\n\"C:\\\x80\\\"\r\n\" 1\"\r\n",
            {QString::fromUtf8("in=C:\\Bilder\xc3\xa4\\"), QString::fromUtf8("out=C:\\\xe2\x82\xac\\"),
                "from=1"}},
        {"a megabyte line stops the restore", "\"" + megabyte + "\"\r\n\"/b/\"\r\n", {}},
        {"a megabyte line after the first", "\"/a/\"\r\n" + megabyte + "\r\n\"/b/\"\r\n", {"in=/a/"}},
        {"a megabyte of blanks", QByteArray(1024 * 1024, ' ') + "\"/a/\"\r\n", {}},
        {"binary bytes", QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\x01\0,\xff\"\xfe\n", 25),
            {QString::fromUtf8("in=\xe2\x80\xb0PNG"), QString("out=\x1a"), "from=0", "to=0", "warn=0"}},
    };
}

// Every case is written to the same file name in turn. Even the empty file must count as opened,
// with zero fields applied.
TEST(StateFileRestore, AppliesFieldsUntilTheFirstError)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const RestoreCase& c : RestoreCases()) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath("case.sta");
        WriteAll(path, c.content);
        RecordingApplier applier;
        // `opened` tells an unreadable path apart from a readable file that yielded few or no
        // fields.
        const RestoreOutcome outcome = RestoreStateFile(path, applier);
        EXPECT_TRUE(outcome.opened);
        EXPECT_EQ(applier.calls, c.expected);
        EXPECT_EQ(outcome.fieldsApplied, c.expected.size());
    }
}

TEST(StateFileRestore, MissingFileOrFolderAppliesNothing)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The second path is the temporary folder itself. Opening a folder as a state file must fail
    // just as a missing file does.
    for (const QString& path : {dir.filePath("absent.sta"), dir.path()}) {
        RecordingApplier applier;
        const RestoreOutcome outcome = RestoreStateFile(path, applier);
        EXPECT_FALSE(outcome.opened) << path.toStdString();
        EXPECT_EQ(outcome.fieldsApplied, 0);
        // The applier must not be called at all when nothing could be opened.
        EXPECT_TRUE(applier.calls.isEmpty());
    }
}

TEST(StateFileRestore, ImageFileRestoresNoMoreThanItsFieldsAllow)
{
    // A real photograph chosen by mistake: whatever it yields, positions stay in their lists.
    QDir images(QStringLiteral(PTGX_TESTDATA_DIR "/jpg"));
    // The test data folder must hold at least one file, and the first name listed is used.
    const QStringList names = images.entryList(QDir::Files);
    ASSERT_FALSE(names.isEmpty());
    SavedState restored;
    // -7 is a value no restored position can take. If it survives, the field was never applied;
    // otherwise the position must lie within the bounds checked below.
    restored.inputFormatPosition = -7;
    restored.outputFormatPosition = -7;
    SavedStateApplier applier(restored);
    const RestoreOutcome outcome = RestoreStateFile(images.filePath(names.first()), applier);
    EXPECT_TRUE(outcome.opened);
    EXPECT_TRUE(restored.inputFormatPosition == -7
        || (restored.inputFormatPosition >= 0 && restored.inputFormatPosition <= 4));
    EXPECT_TRUE(restored.outputFormatPosition == -7
        || (restored.outputFormatPosition >= 0 && restored.outputFormatPosition <= 3));
}

TEST(StateFileRestore, RandomBytesKeepPositionsInTheirLists)
{
    // Damaged files of every shape: quotes, commas, line ends and high bytes mixed at random.
    std::mt19937 random(20070426);
    // Quotes, commas, line feeds and blanks appear more than once, so they are drawn more often
    // than the other characters. The length 25 is given explicitly because the last byte is a NUL,
    // which would otherwise end the array early.
    const QByteArray alphabet("\"\"\",,\r\n\n  01234-+.aZ\x80\xe4\xc3\xff\0", 25);
    for (int round = 0; round < 500; ++round) {
        QByteArray content;
        // Lengths run from 0 to 199, so the empty file is among the inputs.
        const int length = static_cast<int>(random() % 200);
        for (int i = 0; i < length; ++i)
            content.append(alphabet[static_cast<qsizetype>(random() % alphabet.size())]);
        RecordingApplier applier;
        // The restore works from bytes in memory here, with no file, and returns how many fields
        // it applied. That count must equal the calls recorded.
        const int applied = RestoreStateFromBytes(content, applier);
        ASSERT_EQ(applied, applier.calls.size());
        for (const QString& call : applier.calls) {
            if (call.startsWith("from=")) {
                // Reformatting the parsed number and comparing it with the call rejects anything
                // but a plain number. "from=+3" parses as 3 but reformats as "from=3", and text
                // with no number parses as 0 yet cannot equal "from=0".
                const int position = call.mid(5).toInt();
                ASSERT_TRUE(call == QStringLiteral("from=%1").arg(position) && position >= 0
                    && position <= FormatCount(FormatList::Input))
                    << call.toStdString();
            }
            if (call.startsWith("to=")) {
                const int position = call.mid(3).toInt();
                ASSERT_TRUE(call == QStringLiteral("to=%1").arg(position) && position >= 0
                    && position <= FormatCount(FormatList::Output))
                    << call.toStdString();
            }
        }
    }
}

// Lowers the largest file this process may write, so that a write past it fails for
// real (root included); restores the old limit when it goes out of scope.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        // SIGXFSZ is ignored first, so that a write past the limit fails with an error the save
        // can report instead of ending the test process.
        oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &old_);
        rlimit lowered = old_;
        // Only the soft limit is lowered and the hard limit stays. This lets the destructor raise
        // the soft limit back without any privilege.
        lowered.rlim_cur = bytes;
        // The test asserts `active()`, so a limit that could not be set fails the test rather than
        // letting the save pass unhindered.
        active_ = setrlimit(RLIMIT_FSIZE, &lowered) == 0;
    }
    ~FileSizeLimit()
    {
        // The old limit is restored before the old handler, so no write can exceed the lowered
        // limit while SIGXFSZ is no longer ignored.
        setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, oldHandler_);
    }
    bool active() const { return active_; }

private:
    rlimit old_ {};
    void (*oldHandler_)(int) = nullptr;
    bool active_ = false;
};

TEST(StateFileWrite, FailedSaveLeavesTheOldFileAsItWas)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("keep.sta");
    // The old file is written before the limit is lowered, so it exists in full when the save is
    // attempted.
    const QByteArray old = "\"/old/in/\"\r\n\"/old/out/\"\r\n\" 1\"\r\n\" 1\"\r\n\"1\"\r\n\"0\"\r\n\"0\"\r\n";
    WriteAll(path, old);

    SavedState state;
    state.inputFolder = QString(200, u'x'); // far more than the limit below allows
    QString error;
    {
        FileSizeLimit limit(40);
        ASSERT_TRUE(limit.active());
        error = WriteStateFile(path, state);
    }
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(ReadAll(path), old);
    // No temporary file is left beside it.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList {"keep.sta"});
}

TEST(StateFileWrite, SaveIntoMissingFolderReportsAndCreatesNothing)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // A regular file stands where a folder of the path must be.
    WriteAll(dir.filePath("plain"), "x");
    // The path runs through a regular file, so the folder it names can neither exist nor be
    // created.
    const QString error = WriteStateFile(dir.filePath("plain/inner.sta"), SavedState {});
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList {"plain"});
}

TEST(StateFileText, ConfirmOverwriteQuestion)
{
    // The CR LF and the two blanks before the question are part of the expected text.
    EXPECT_EQ(ConfirmOverwriteText("/home/a/x.sta"),
        "The state file /home/a/x.sta\r\nalready exists and will be overwritten.  Is this OK?");
}

TEST(StateFileFormats, StoredPositionsKeepTheirFormatsAndNewOnesRoundTrip)
{
    // Files written before the list grew hold positions 0-4 and 0-3: they name what they
    // always named. The positions after them name the formats added since, both ways.
    struct Case {
        QByteArray positions; // lines 3 and 4 as stored
        // std::nullopt stands for position 0, the Select entry, which names no format.
        std::optional<ImageFormat> input, output;
    };
    const std::vector<Case> cases = {
        {"\" 0\"\r\n\" 0\"\r\n", std::nullopt, std::nullopt},
        {"\" 1\"\r\n\" 3\"\r\n", ImageFormat::Bmp, ImageFormat::Jpg},
        {"\" 2\"\r\n\" 1\"\r\n", ImageFormat::Png, ImageFormat::Bmp},
        {"\" 3\"\r\n\" 2\"\r\n", ImageFormat::Jpg, ImageFormat::Png},
        {"\" 4\"\r\n\" 3\"\r\n", ImageFormat::Gif, ImageFormat::Jpg},
        {"\" 5\"\r\n\" 4\"\r\n", ImageFormat::Webp, ImageFormat::Webp},
        {"\" 6\"\r\n\" 5\"\r\n", ImageFormat::Avif, ImageFormat::Avif},
        {"\" 7\"\r\n\" 6\"\r\n", ImageFormat::Tiff, ImageFormat::Tiff},
        {"\" 8\"\r\n\" 1\"\r\n", ImageFormat::Heic, ImageFormat::Bmp},
    };
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.positions.toStdString());
        // The two position lines are wrapped in a complete seven-line file, so all fields must
        // apply and the restore returns 7.
        const QByteArray stored = "\"/in/\"\r\n\"/out/\"\r\n" + c.positions + "\"1\"\r\n\"0\"\r\n\"0\"\r\n";
        SavedState restored;
        SavedStateApplier applier(restored);
        ASSERT_EQ(RestoreStateFromBytes(stored, applier), 7);
        EXPECT_EQ(FormatAtPosition(FormatList::Input, restored.inputFormatPosition), c.input);
        EXPECT_EQ(FormatAtPosition(FormatList::Output, restored.outputFormatPosition), c.output);

        // Saved from the formats, the file is the one read.
        SavedState saved = restored;
        // The positions are mapped back from the formats alone. Writing the file must then
        // reproduce the stored bytes, so each format returns to its old position: " 8" in the
        // input list gives Heic, which must be written back as " 8".
        saved.inputFormatPosition = PositionOfFormat(FormatList::Input, c.input);
        saved.outputFormatPosition = PositionOfFormat(FormatList::Output, c.output);
        const QString path = dir.filePath("round.sta");
        ASSERT_EQ(WriteStateFile(path, saved), QString());
        EXPECT_EQ(ReadAll(path), stored);
    }
}

} // namespace
} // namespace ptgx
