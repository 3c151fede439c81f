// pantoglyph-cli end to end: a real folder converted by the real program, the report on
// standard output, messages on standard error, the exit statuses, answers through a pipe,
// Ctrl-C, and several conversions really running at once with --jobs.

#include "batch_test_support.h"
#include "cli_folder_fixture.h"
#include "read_stream.h"
#include "cli/cli_commands.h"
#include "convert/convert_graphics_file.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <csignal>
#include <mutex>

namespace ptgx {
namespace {

using testing::ReadBytes;
using testing::WriteBytes;
using testing::WriteTinyBmp;

// The outcome of one run: the exit code is -1 when the program did not start or did not end
// normally, so a crash is never read as a status, and both streams are decoded as UTF-8.
struct CliResult {
    int exitCode = -1;
    QString out;
    QString err;
};

// Runs the program in workingFolder (the test's own folder when empty), feeds it input, and waits
// with no time limit; if it cannot start, the default result with exit code -1 and empty texts
// comes back. The program parameter lets a test run a copy of the binary from elsewhere.
CliResult RunCli(const QStringList& args, const QString& workingFolder = QString(),
    const QByteArray& input = QByteArray(), const QString& program = PTGX_CLI_PATH)
{
    QProcess process;
    if (!workingFolder.isEmpty())
        process.setWorkingDirectory(workingFolder);
    process.start(program, args);
    if (!process.waitForStarted())
        return {};
    // Closing standard input after the scripted answers matters: a prompt that asks once more then
    // reads end of input and takes its default, instead of waiting forever under
    // waitForFinished(-1).
    process.write(input);
    process.closeWriteChannel();
    process.waitForFinished(-1);
    CliResult result;
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.out = QString::fromUtf8(process.readAllStandardOutput());
    result.err = QString::fromUtf8(process.readAllStandardError());
    return result;
}

class CliTest : public testing::CliFolderFixture {
protected:
    // Relative folder names, so these arguments only work with root as the working folder;
    // batch({"--to", "png"}) gives {"batch", "--input", "in", "--output", "out", "--to", "png"}.
    QStringList batch(const QStringList& more) const
    {
        return QStringList {"batch", "--input", "in", "--output", "out"} + more;
    }
};

// --quality is read only for an output format that takes one, as the window reads its
// quality box: any text beside a lossless output is left alone.
TEST_F(CliTest, AQualityIsReadOnlyForAnOutputThatTakesOne)
{
    writeBmps(1);
    // Texts that fail the quality check for a lossy output ("5" is below the range, "8x0" has a
    // letter inside); here each must pass untouched because PNG takes no quality.
    for (const char* quality : {"5", "8x0", "abc", ""}) {
        SCOPED_TRACE(quality);
        // Removed before each run so a PNG from the run before cannot satisfy the check, and so
        // the skip of an existing output without a terminal does not keep it.
        QFile::remove(out + "p1.png");
        const CliResult r = RunCli(batch({"--from", "bmp", "--to", "png", "--quality", quality}), root);
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        EXPECT_TRUE(ReadBytes(out + "p1.png").startsWith("\x89PNG"));
    }
}

// An input re-encoded into its own folder (JPG to JPG) with --overwrite yes would replace
// itself unasked: it is reported not converted and stays as it was.
TEST_F(CliTest, AnInputIsNeverReplacedByItsOwnOutput)
{
    const QByteArray photo = ReadBytes(QStringLiteral(PTGX_TESTDATA_DIR "/jpg/libjpeg-turbo/testimgint.jpg"));
    WriteBytes(in + "x.jpg", photo);
    // Input and output folder are both "in" and the formats are the same, so the output path x.jpg
    // is the input path itself.
    const CliResult r = RunCli(
        {"batch", "--input", "in", "--output", "in", "--from", "jpg", "--to", "jpg", "--quality", "50",
            "--overwrite", "yes"},
        root);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out,
        "x.jpg -- Not converted: the output would replace the input file itself (x.jpg).\n\n"
        "\nNumber of JPG files converted: 0 (of 1 input)\n");
    // Comparing the bytes, not just existence, shows the input was not rewritten even with
    // --overwrite yes.
    EXPECT_EQ(ReadBytes(in + "x.jpg"), photo);
}

TEST_F(CliTest, ConvertsARealFolderFromRelativePaths)
{
    // The text file is not of the input format: the report counts 3 inputs, not 4, and names the
    // format in capitals although --to is given as "Png".
    writeBmps(3);
    WriteBytes(in + "notes.txt", "x");
    const CliResult r = RunCli(batch({"--from", "bmp", "--to", "Png", "--jobs", "1"}), root);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out,
        "p1.bmp -> p1.png [OK]\np2.bmp -> p2.png [OK]\np3.bmp -> p3.png [OK]\n"
        "\nNumber of BMP files converted: 3 (of 3 input)\n");
    EXPECT_EQ(r.err, "pantoglyph-cli: All files converted. Number of BMP files converted: 3 (of 3 input).\n");
    for (int i = 1; i <= 3; ++i)
        EXPECT_TRUE(ReadBytes(out + QStringLiteral("p%1.png").arg(i)).startsWith("\x89PNG"));
}

// Every format added after the first four, read from a folder of its files under each of
// its extensions and written to each new output format (and JPG) by the engine: the
// output names replace the text after the last point, the files are of their format.
TEST_F(CliTest, ConvertsFoldersOfEveryNewFormatToEveryNewOutput)
{
    const QString data = QStringLiteral(PTGX_TESTDATA_DIR "/");
    struct Input {
        const char* format;
        std::vector<std::pair<const char*, const char*>> files; // fixture, name in the folder
    };
    // Each input format comes with two files whose folder names mix the case of their extensions;
    // "HEIF" is the --from value for both a .heic and a .heif file.
    const std::vector<Input> inputs = {
        {"webp",
            {{"webp/libwebp-test-data/small_13x1.webp", "Small.WEBP"},
                {"webp/libwebp-test-data/alpha_filter_1.webp", "alpha.webp"}}},
        {"avif", {{"avif/libavif/white_1x1.avif", "white.avif"}, {"avif/mp4parse/valid.avif", "Valid.AVIF"}}},
        {"tif",
            {{"tiff/exiv2/mini9.tif", "mini.tif"},
                {"tiff/image-tiff/images/seq/seq-1c-8b-packbits-20f3db0c.tiff", "Scan.TIFF"}}},
        {"HEIF",
            {{"heic/libheif/corpus/colors-with-alpha.heic", "colors.heic"},
                {"heic/pillow_heif/heif/RGB_8__29x100.heif", "photo.heif"}}},
    };
    // How each output file is recognised: magic bytes at an offset, e.g. "WEBP" at 8 after the
    // RIFF header, "ftypavif" at 4 after the box size. TIFF leaves them empty and is checked by
    // its byte-order start below.
    struct Output {
        const char* format;
        const char* extension;
        QByteArray magic; // at the offset below
        int offset;
    };
    const std::vector<Output> outputs = {
        {"WEBP", "webp", "WEBP", 8},
        {"avif", "avif", "ftypavif", 4},
        {"TIFF", "tif", "", 0},
        {"jpg", "jpg", "\xff\xd8\xff", 0},
    };
    for (const Input& input : inputs) {
        // A fresh input folder for each format so files of the format before are not listed with
        // these.
        QDir(in).removeRecursively();
        QDir().mkpath(in);
        QStringList names;
        for (const auto& [fixture, name] : input.files) {
            ASSERT_TRUE(QFile::copy(data + fixture, in + name)) << fixture;
            names << QString::fromLatin1(name);
        }
        // The expected report is built in this case-insensitive name order, which the program's
        // report must match line by line.
        std::sort(names.begin(), names.end(),
            [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
        for (const Output& output : outputs) {
            SCOPED_TRACE(std::string(input.format) + " to " + output.format);
            // Only TIF to TIFF is skipped; webp to WEBP and avif to avif are run and must convert,
            // the same format being allowed for a lossy output.
            const bool sameLossless =
                QString(input.format).toUpper() == "TIF" && QString(output.format) == "TIFF";
            if (sameLossless)
                continue; // refused as the same format (see MessagesAndExitStatuses)
            // A fresh output folder so the count at the end sees only this run's files and no
            // existing output is met.
            QDir(out).removeRecursively();
            QDir().mkpath(out);
            // --quality 60 goes to every output, TIFF included, and the run must still end with
            // status 0.
            const CliResult r = RunCli(
                batch({"--from", input.format, "--to", output.format, "--quality", "60", "--jobs", "1"}),
                root);
            EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
            QString expected;
            for (const QString& name : names) {
                const QString lower = name.toLower();
                // The reported input name is lower case and the output name replaces the text
                // after the last point: "Scan.TIFF" becomes "scan.tiff -> scan.tif", "Small.WEBP"
                // to JPG becomes "small.jpg".
                const QString outputName = lower.left(lower.lastIndexOf(u'.') + 1) + output.extension;
                expected += lower + " -> " + outputName + " [OK]\n";
                const QByteArray bytes = ReadBytes(out + outputName);
                if (QByteArray(output.format) == "TIFF")
                    EXPECT_TRUE(bytes.startsWith("II*") || bytes.startsWith("MM\0*"))
                        << outputName.toStdString();
                else
                    EXPECT_EQ(bytes.mid(output.offset, output.magic.size()), output.magic)
                        << outputName.toStdString();
            }
            // startsWith because the summary lines follow the per-file lines.
            EXPECT_TRUE(r.out.startsWith(expected)) << r.out.toStdString();
            // Exactly one output per input: nothing extra is left in the output folder.
            EXPECT_EQ(QDir(out).entryList(QDir::Files).size(), names.size());
        }
    }
}

// Status 2 marks a usage or input error before any work, 1 a run with nothing done (no files, or
// not all converted), 0 success; p1.png holds "existing" throughout and must survive every case.
TEST_F(CliTest, MessagesAndExitStatuses)
{
    writeBmps(1);
    WriteBytes(out + "p1.png", "existing");
    struct Case {
        const char* name;
        QStringList args;
        int exitCode;
        // Cases whose message is followed by the usage text set startsWith, since only the start
        // is fixed here.
        QString err; // exact, or the start of it when startsWith is set
        bool startsWith = false;
        // Standard output must match exactly; the default empty string means nothing may be
        // printed there.
        QString out = QString();
    };
    // The start of the batch usage, which ends several option errors and opens the --help answer.
    const QString usage = "usage: pantoglyph-cli batch";
    const std::vector<Case> cases = {
        {"no options: the first check", {"batch"}, 2,
            "pantoglyph-cli: Need more input: Please specify the folder for the input images.\n"},
        {"missing output folder option", {"batch", "--input", "in"}, 2,
            "pantoglyph-cli: Need more input: Please specify the folder for the output images.\n"},
        {"missing input format", {"batch", "--input", "in", "--output", "out", "--to", "png"}, 2,
            "pantoglyph-cli: Need more input: Please specify the file format for the input images.\n"},
        {"input folder not found", QStringList {"batch", "--input", "nowhere", "--output", "out"}, 2,
            "pantoglyph-cli: Error: Input images folder not found!\n"},
        {"quality out of range", batch({"--from", "bmp", "--to", "jpg", "--quality", "x5"}), 2,
            "pantoglyph-cli: Input error: For conversion to JPG the quality must be in the range 10 through "
            "100.\n"},
        {"quality with a letter inside", batch({"--from", "bmp", "--to", "jpg", "--quality", "8x0"}), 2,
            "pantoglyph-cli: Input error: For conversion to JPG the quality must be in the range 10 through "
            "100.\n"},
        {"quality with a sign inside", batch({"--from", "bmp", "--to", "jpg", "--quality", "9+1"}), 2,
            "pantoglyph-cli: Input error: For conversion to JPG the quality must be in the range 10 through "
            "100.\n"},
        {"quality with blanks", batch({"--from", "bmp", "--to", "jpg", "--quality", "1 0 0"}), 2,
            "pantoglyph-cli: Input error: For conversion to JPG the quality must be in the range 10 through "
            "100.\n"},
        {"quality as an exponent", batch({"--from", "bmp", "--to", "jpg", "--quality", "1e2"}), 2,
            "pantoglyph-cli: Input error: For conversion to JPG the quality must be in the range 10 through "
            "100.\n"},
        {"quality above the range", batch({"--from", "bmp", "--to", "jpg", "--quality", "101"}), 2,
            "pantoglyph-cli: Input error: For conversion to JPG the quality must be in the range 10 through "
            "100.\n"},
        {"same formats", batch({"--from", "png", "--to", "PNG"}), 2,
            "pantoglyph-cli: Input error: The output file format must be different from the input file "
            "format.\n"},
        {"GIF is never written", batch({"--from", "bmp", "--to", "GIF"}), 2,
            "pantoglyph-cli: --to must be BMP, PNG, JPG, WEBP, AVIF or TIFF (GIF is read, never written)\n"
                + usage,
            true},
        {"unknown input format", batch({"--from", "XCF", "--to", "png"}), 2,
            "pantoglyph-cli: --from must be BMP, PNG, JPG, GIF, WEBP, AVIF, TIFF or HEIC\n" + usage, true},
        {"a near miss is named", batch({"--from", "bmp", "--to", "wepb"}), 2,
            "pantoglyph-cli: --to must be BMP, PNG, JPG, WEBP, AVIF or TIFF (did you mean WEBP?)\n" + usage,
            true},
        {"HEIC is never written", batch({"--from", "bmp", "--to", "heif"}), 2,
            "pantoglyph-cli: --to must be BMP, PNG, JPG, WEBP, AVIF or TIFF (HEIC is read, never written)\n"
                + usage,
            true},
        {"quality out of range for WEBP", batch({"--from", "bmp", "--to", "webp", "--quality", "5"}), 2,
            "pantoglyph-cli: Input error: For conversion to WEBP the quality must be in the range 10 through "
            "100.\n"},
        {"same lossless new format", batch({"--from", "tif", "--to", "TIFF"}), 2,
            "pantoglyph-cli: Input error: The output file format must be different from the input file "
            "format.\n"},
        {"bad jobs", batch({"--from", "bmp", "--to", "png", "--jobs", "0"}), 2, "pantoglyph-cli: --jobs",
            true},
        {"unknown option", batch({"--colour"}), 2, "pantoglyph-cli: unknown option --colour\n", true},
        {"unknown command", {"convert"}, 2, "pantoglyph-cli: unknown command convert\n", true},
        {"no files", batch({"--from", "gif", "--to", "png"}), 1,
            "pantoglyph-cli: No files: There are no GIF files in the input folder.\n"},
        // Every output there, converted or kept: a complete set.
        {"existing output kept without a terminal", batch({"--from", "bmp", "--to", "png"}), 0,
            "pantoglyph-cli: Not all files converted. Number of BMP files converted: 0 (of 1 input).\n",
            false,
            "p1.bmp -- Existing PNG file not overwritten.\n\n\nNumber of BMP files converted: 0 (of 1 "
            "input)\nNumber of existing outputs kept: 1\n"},
        {"version", {"--version"}, 0, "", false, "Pantoglyph 5.97\n"},
        {"list with one format", {"list", "in", "--format", "bmp"}, 0, "", false,
            "p1.bmp  694 bytes\n\nNumber of BMP files in the input folder: 1\n"},
        {"list an empty folder", {"list", "out", "--format", "jpg"}, 1,
            "pantoglyph-cli: No files: There are no JPG files in the input folder.\n"},
        {"list a missing folder", {"list", "nowhere"}, 2,
            "pantoglyph-cli: Error: Input images folder not found!\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // RunCli passes no input, so the "existing output kept" case has no terminal: the existing
        // file is kept, and status is 0 because every file then has its output.
        const CliResult r = RunCli(c.args, root);
        EXPECT_EQ(r.exitCode, c.exitCode);
        if (c.startsWith)
            EXPECT_TRUE(r.err.startsWith(c.err)) << r.err.toStdString();
        else
            EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.out, c.out);
    }
    // Checked once after all cases: none of them, the success and listing ones included, touched
    // the existing output.
    EXPECT_EQ(ReadBytes(out + "p1.png"), "existing");

    // Run without a working folder: --help needs no input or output folders.
    const CliResult help = RunCli({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_TRUE(help.out.startsWith(usage));
    EXPECT_TRUE(help.out.contains("pantoglyph-cli list DIR [--format FMT]"));
    // The format table must be exactly these three lines, in this order.
    EXPECT_TRUE(help.out.contains("  read     BMP, PNG, JPG, GIF, WEBP, AVIF, TIFF, HEIC\n"
                                  "  written  BMP, PNG, JPG, WEBP, AVIF, TIFF\n"
                                  "  quality  JPG, WEBP, AVIF\n"))
        << help.out.toStdString();
}

TEST_F(CliTest, HelpVersionAndSuggestionsFollowTheCommandLineConventions)
{
    struct Case {
        const char* name;
        QStringList args;
        int exitCode;
        QString outStart;
        QString errStart;
    };
    const Case cases[] = {
        {"command --help", {"batch", "--help"}, 0, "usage: pantoglyph-cli batch --input DIR", ""},
        {"command -h", {"list", "-h"}, 0, "usage: pantoglyph-cli list DIR [--format", ""},
        {"--help after other options", {"single", "x.png", "--to", "bmp", "--help"}, 0,
            "usage: pantoglyph-cli single FILE --to", ""},
        {"command --version", {"save-state", "--version"}, 0, "Pantoglyph 5.97\n", ""},
        {"-V", {"-V"}, 0, "Pantoglyph 5.97\n", ""},
        {"a mistyped command", {"bacth"}, 2, "",
            "pantoglyph-cli: unknown command bacth (did you mean batch?)\nusage:"},
        {"a mistyped option", {"batch", "--qualty", "80"}, 2, "",
            "pantoglyph-cli: unknown option --qualty (did you mean --quality?)\n"},
        {"a transposed option", {"list", "in", "--fromat", "bmp"}, 2, "",
            "pantoglyph-cli: unknown option --fromat (did you mean --format?)\n"},
        {"nothing close", {"batch", "--colour"}, 2, "", "pantoglyph-cli: unknown option --colour\nusage:"},
        {"--help after -- is a name", {"list", "--", "--help"}, 2, "",
            "pantoglyph-cli: Error: Input images folder not found!\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CliResult r = RunCli(c.args, root);
        EXPECT_EQ(r.exitCode, c.exitCode);
        // A null string starts with no empty one: compare empties as empties.
        if (c.outStart.isEmpty()) {
            EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
        } else {
            EXPECT_TRUE(r.out.startsWith(c.outStart)) << r.out.toStdString();
        }
        if (c.errStart.isEmpty()) {
            EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();
        } else {
            EXPECT_TRUE(r.err.startsWith(c.errStart)) << r.err.toStdString();
        }
        // The text "pantoglyph-cli " twice tells a single command's usage from the full help,
        // which names every command.
        if (c.exitCode == 0 && c.outStart.startsWith("usage: ")) {
            EXPECT_EQ(r.out.count("pantoglyph-cli "), 2) << "that command's usage only";
        }
        if (c.exitCode == 0) {
            EXPECT_TRUE(r.out.endsWith(u'\n')) << "the answer ends its last line";
        }
    }
}

// "in" is passed whole here, not relative to root. The subfolder is not listed, names are lower
// case, sizes get thousands separators (1234 gives "1,234"), and an empty standard error shows no
// question was asked.
TEST_F(CliTest, ListWithoutFormatListsEveryFileWithoutAsking)
{
    WriteBytes(in + "B.png", QByteArray(1234, 'x'));
    WriteBytes(in + "readme", "");
    QDir().mkpath(in + "sub");
    const CliResult r = RunCli({"list", in});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, "b.png  1,234 bytes\nreadme  0 bytes\n\nNumber of files in the input folder: 2\n");
    EXPECT_EQ(r.err, "");
}

TEST_F(CliTest, AnswersTheFileExistsChoicesThroughAPipe)
{
    writeBmps(3);
    for (int i = 1; i <= 3; ++i)
        WriteBytes(out + QStringLiteral("p%1.png").arg(i), "old");
    // Overwrite the first, a new name for the second, then end of input skips the third.
    const QByteArray answers = "1\n2\n" + (out + "renamed.png").toUtf8() + "\n";
    const CliResult r = RunCli(batch({"--from", "bmp", "--to", "png", "--overwrite", "ask"}), root, answers);
    EXPECT_EQ(r.exitCode, 0); // the third kept: every file has its output
    EXPECT_EQ(r.out,
        "p1.bmp -> p1.png [OK]\np2.bmp -> renamed.png [OK]\n"
        "p3.bmp -- Existing PNG file not overwritten.\n\n"
        "\nNumber of BMP files converted: 2 (of 3 input)\nNumber of existing outputs kept: 1\n");
    // The prompt goes to standard error, leaving the report on standard output to be compared
    // exactly.
    EXPECT_TRUE(r.err.contains("File exists: " + out
        + "p1.png\n  1) Overwrite this file\n"
          "  2) Choose a different filename\n"
          "  3) Cancel the operation on this file\n"
          "  4) Cancel the operation on all files\nChoice [3]: "));
    EXPECT_TRUE(ReadBytes(out + "p1.png").startsWith("\x89PNG"));
    EXPECT_EQ(ReadBytes(out + "p2.png"), "old");
    EXPECT_TRUE(ReadBytes(out + "renamed.png").startsWith("\x89PNG"));
    EXPECT_EQ(ReadBytes(out + "p3.png"), "old");

    // With --overwrite yes the kept p3.png is replaced with no prompt, as no input is given.
    const CliResult yes = RunCli(batch({"--from", "bmp", "--to", "png", "--overwrite", "yes"}), root);
    EXPECT_EQ(yes.exitCode, 0);
    EXPECT_TRUE(ReadBytes(out + "p3.png").startsWith("\x89PNG"));
}

// "Choose a different filename" at the prompt: Enter alone goes back to the choices (it
// used to take the existing file and replace it without a question), a bare name is
// taken in the output folder (it used to be "Subdirectory does not exist."), and a name
// in use is asked about as in the window.
TEST_F(CliTest, ANewNameAtThePromptNeverReplacesByDefault)
{
    writeBmps(3);
    for (int i = 1; i <= 3; ++i)
        WriteBytes(out + QStringLiteral("p%1.png").arg(i), "old");
    // Five prompts in all: p1 twice (Enter goes back to the choices), p2 twice ("n" declines
    // p3.png, then "3" skips), and p3 once at end of input, which the count of 5 below checks.
    const QByteArray answers = "2\n\n2\nrenamed.png\n" // p1: Enter, then a bare name
                               "2\np3.png\nn\n3\n"; // p2: a name in use, not taken; skipped
    const CliResult r =
        RunCli(batch({"--from", "bmp", "--to", "png", "--overwrite", "ask", "--jobs", "1"}), root, answers);
    EXPECT_EQ(r.out,
        "p1.bmp -> renamed.png [OK]\n"
        "p2.bmp -- Existing PNG file not overwritten.\n\n"
        "p3.bmp -- Existing PNG file not overwritten.\n\n"
        "\nNumber of BMP files converted: 1 (of 3 input)\nNumber of existing outputs kept: 2\n");
    // A bare name is completed in the output folder the prompt names, so renamed.png lands in out.
    EXPECT_TRUE(r.err.contains("New filename (in " + out + "): ")) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("New filename already in use.  Overwrite file? [y/n] "));
    EXPECT_EQ(r.err.count("Choice [3]: "), 5) << r.err.toStdString();
    for (int i = 1; i <= 3; ++i)
        EXPECT_EQ(ReadBytes(out + QStringLiteral("p%1.png").arg(i)), "old");
    EXPECT_TRUE(ReadBytes(out + "renamed.png").startsWith("\x89PNG"));
}

TEST_F(CliTest, ViewWritesThePageAndNamesIt)
{
    // The viewer page goes into the input folder, not the output one, and its path closes standard
    // output.
    writeBmps(2);
    const CliResult r = RunCli(batch({"--from", "bmp", "--to", "png", "--view"}), root);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_TRUE(r.out.endsWith("Viewer file: " + in + "viewer01.htm\n")) << r.out.toStdString();
    EXPECT_TRUE(ReadBytes(in + "viewer01.htm").endsWith("</CENTER></BODY></HTML>\r\n\r\n"));
}

TEST_F(CliTest, MissingProgramTextFileEndsWithItsMessage)
{
    // The copy runs from root, where ptgx_text.dat is not; it must fail with status 2, name that
    // file, and print nothing on standard output.
    const QString copy = root + "pantoglyph-cli";
    ASSERT_TRUE(QFile::copy(PTGX_CLI_PATH, copy));
    QFile(copy).setPermissions(QFile::ExeOwner | QFile::ReadOwner);
    const CliResult r = RunCli({"list", in}, root, {}, copy);
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_TRUE(r.err.contains("ptgx_text.dat")) << r.err.toStdString();
    EXPECT_EQ(r.out, "");
}

// Starts a batch that waits at the "File exists" choices of its third file.
class WaitingBatch {
public:
    // With p3.png already there and one job, p1 and p2 are converted and the program then asks
    // about p3. Standard error is read until the choices appear; the loop also ends if the stream
    // closes first. Standard input stays open, so the program waits at that prompt.
    WaitingBatch(const QString& root, const QString& out)
    {
        WriteBytes(out + "p3.png", "old");
        process.setWorkingDirectory(root);
        // waitForReadyRead then wakes for standard error, where the prompts are written.
        process.setReadChannel(QProcess::StandardError);
        process.start(PTGX_CLI_PATH,
            {"batch", "--input", "in", "--output", "out", "--from", "bmp", "--to", "png", "--overwrite",
                "ask", "--jobs", "1"});
        while (!err.contains("Choice [3]: ") && process.waitForReadyRead(-1))
            err += QString::fromUtf8(process.readAllStandardError());
    }
    // SIGINT sent straight to the child, as Ctrl-C would, but only to this process.
    void interrupt() { ::kill(static_cast<pid_t>(process.processId()), SIGINT); }
    // Waits until the program says it saw the first Ctrl-C (signals sent together may merge).
    void waitForStopNotice()
    {
        while (!err.contains("press Ctrl-C again") && process.waitForReadyRead(-1))
            err += QString::fromUtf8(process.readAllStandardError());
    }

    // Public so a test can write answers, close input and wait on it.
    QProcess process;
    QString err;
};

// Phase one: one Ctrl-C at the p3 prompt, then "3" skips p3, and p4 and p5 are never started,
// giving status 1 and "Operation stopped." Phase two: a second Ctrl-C ends the run at once with
// status 130 (128 plus the SIGINT number), a normal exit of the program's own.
TEST_F(CliTest, FirstCtrlCStopsAfterTheFileInHandSecondEndsAtOnce)
{
    writeBmps(5);
    {
        WaitingBatch run(root, out);
        ASSERT_TRUE(run.err.contains("File exists: " + out + "p3.png"));
        run.interrupt();
        run.waitForStopNotice();
        EXPECT_TRUE(run.err.contains(
            "\npantoglyph-cli: Stopping after the files in hand; press Ctrl-C again to quit at once.\n"))
            << run.err.toStdString();
        run.process.write("3\n");
        run.process.closeWriteChannel();
        run.process.waitForFinished(-1);
        EXPECT_EQ(run.process.exitCode(), 1);
        EXPECT_EQ(QString::fromUtf8(run.process.readAllStandardOutput()),
            "p1.bmp -> p1.png [OK]\np2.bmp -> p2.png [OK]\n"
            "p3.bmp -- Existing PNG file not overwritten.\n\n"
            "Operation stopped.\n\nNumber of BMP files converted: 2 (of 5 input)\nNumber of existing outputs kept: 1\n");
        // Collects what was written after the stop notice, so the closing message can be checked
        // at the end.
        run.err += QString::fromUtf8(run.process.readAllStandardError());
        EXPECT_TRUE(run.err.endsWith(
            "pantoglyph-cli: Not all files converted.  Operation stopped.\n"));
        EXPECT_FALSE(QFile::exists(out + "p4.png"));
    }
    // Emptied so that p1 and p2 are converted again and the second run also stops at the p3
    // prompt.
    QDir(out).removeRecursively();
    QDir().mkpath(out);
    {
        WaitingBatch run(root, out);
        run.interrupt();
        run.waitForStopNotice();
        run.interrupt();
        run.process.waitForFinished(-1);
        EXPECT_EQ(run.process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(run.process.exitCode(), 130);
    }
}

// Holds every engine call until a second one has begun, or gives up after a long wait.
class OverlapProbe : public EngineCallObserver {
public:
    // The first call waits up to 60 seconds for a second to begin; the second sets overlapped and
    // wakes it. Calls made one at a time would leave overlapped false after that wait, so the test
    // fails slowly rather than hanging; once it is true, later calls no longer wait.
    void beforeEngineCall(const QString&, const QString&) override
    {
        std::unique_lock lock(mutex_);
        ++active_;
        if (active_ >= 2) {
            overlapped = true;
            changed_.notify_all();
            return;
        }
        changed_.wait_for(lock, std::chrono::seconds(60), [&] { return overlapped; });
    }
    // Lowers the count under the same mutex, so a later call sees only calls still running.
    void afterEngineCall(const QString&, const QString&, const ConversionOutcome&) override
    {
        std::lock_guard lock(mutex_);
        --active_;
    }
    // Read only after RunBatchCommand returns, when no call is in flight.
    bool overlapped = false;

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    int active_ = 0;
};

// --jobs reaches the walk; that such a walk reads and writes as one on a single worker is
// the walk's own table (tests/batch/parallel_walk_test.cpp).
TEST_F(CliTest, TwoJobsRunTwoEngineCallsAtOnce)
{
    writeBmps(4);
    // Temporary files take the program's three streams; the input stream holds nothing.
    std::FILE* outFile = std::tmpfile();
    std::FILE* errFile = std::tmpfile();
    std::FILE* inFile = std::tmpfile();
    const cli::CliIo io {outFile, errFile, inFile, false};
    OverlapProbe probe;
    // Runs the command in this process, not as a child, so the observer sees each engine call with
    // its input and output paths.
    const int status = cli::RunBatchCommand(
        {"--input", in, "--output", out, "--from", "BMP", "--to", "PNG", "--jobs", "2"}, io, &probe);
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(probe.overlapped);
    std::fclose(outFile);
    std::fclose(errFile);
    std::fclose(inFile);
}

// Makes the output of every engine call before the call writes it, as another process
// converting the same file would.
class TargetAppears : public EngineCallObserver {
public:
    // Writes the output before the engine does, so a conversion under skip finds its target
    // already there and must keep it.
    void beforeEngineCall(const QString&, const QString& outputPath) override
    {
        WriteBytes(outputPath, "made by another process");
    }
};

TEST_F(CliTest, ATargetThatAppearsDuringItsConversionIsKeptUnderSkip)
{
    writeBmps(2);
    // Both report formats must show the same outcome: two kept, none converted, status 0.
    for (const char* report : {"text", "jsonl"}) {
        QDir(out).removeRecursively();
        QDir().mkpath(out);
        std::FILE* outFile = std::tmpfile();
        std::FILE* errFile = std::tmpfile();
        std::FILE* inFile = std::tmpfile();
        const cli::CliIo io {outFile, errFile, inFile, false};
        TargetAppears appears;
        const int status = cli::RunBatchCommand({"--input", in, "--output", out, "--from", "BMP", "--to", "PNG",
                                                    "--jobs", "1", "--overwrite", "skip", "--report", report},
            io, &appears);
        const QByteArray written = testing::ReadStream(outFile);
        EXPECT_EQ(status, 0) << report << written.constData();
        if (QByteArray(report) == "text") {
            EXPECT_EQ(written,
                "p1.bmp -- Existing PNG file not overwritten.\n\np2.bmp -- Existing PNG file not overwritten.\n\n"
                "\nNumber of BMP files converted: 0 (of 2 input)\nNumber of existing outputs kept: 2\n");
        } else {
            // Each of the two files gives a record with result "kept" and the skip message,
            // counted rather than compared exactly.
            EXPECT_EQ(written.count("\"result\":\"kept\",\"side\":null,\"message\":\"Existing PNG file not overwritten.\""), 2)
                << written.constData();
            EXPECT_TRUE(written.contains("\"converted\":0,\"kept\":2,\"input\":2,")) << written.constData();
            EXPECT_TRUE(written.contains("\"complete\":true")) << written.constData();
        }
        // The other process's bytes remain, so the conversion did not overwrite the target that
        // appeared.
        EXPECT_EQ(ReadBytes(out + "p1.png"), "made by another process");
        std::fclose(outFile);
        std::fclose(errFile);
        std::fclose(inFile);
    }
}

} // namespace
} // namespace ptgx
