// pantoglyph-cli with state files: batch --state FILE restores first and the options
// override it; save-state writes a state file and protects an existing one.
#include "file_helpers.h"
#include "cli/cli_commands.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdio>
#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace ptgx::cli {
namespace {

using ptgx::testing::ReadAll;
using ptgx::testing::WriteAll;

// A 2 x 1 pixel, 24-bit BMP.
QByteArray TinyBmp()
{
    QByteArray bmp("BM", 2);
    auto u32 = [&](quint32 v) {
        for (int i = 0; i < 4; ++i)
            bmp.append(char((v >> (8 * i)) & 0xFF));
    };
    auto u16 = [&](quint16 v) {
        bmp.append(char(v & 0xFF));
        bmp.append(char(v >> 8));
    };
    u32(54 + 8);
    u32(0);
    u32(54);
    u32(40);
    u32(2);
    u32(1);
    u16(1);
    u16(24);
    u32(0);
    u32(8);
    u32(2835);
    u32(2835);
    u32(0);
    u32(0);
    bmp.append(QByteArray("\x10\x20\x30\xF0\xE0\xD0\0\0", 8));
    return bmp;
}

QByteArray StateBytes(const QStringList& fields)
{
    QByteArray bytes;
    for (const QString& field : fields)
        bytes += '"' + field.toUtf8() + "\"\r\n";
    return bytes;
}

struct ProgramRun {
    int exitCode = -1;
    QString errors;
};

ProgramRun RunProgram(const QStringList& args)
{
    QProcess process;
    process.setProgram(QStringLiteral(PTGX_CLI_PROGRAM));
    process.setArguments(args);
    process.setStandardInputFile(QProcess::nullDevice());
    process.start();
    EXPECT_TRUE(process.waitForFinished(-1));
    return {process.exitCode(), QString::fromUtf8(process.readAllStandardError())};
}

class CliStateTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(QDir(dir.path()).mkpath("in"));
        ASSERT_TRUE(QDir(dir.path()).mkpath("out"));
        in = dir.path() + "/in/";
        out = dir.path() + "/out/";
        WriteAll(in + "a.bmp", TinyBmp());
        stateFile = dir.filePath("batch.sta");
    }
    QTemporaryDir dir;
    QString in, out, stateFile;
};

TEST_F(CliStateTest, BatchRunsFromAStateFile)
{
    WriteAll(stateFile, StateBytes({in, out, " 1", " 2", "1", "0", "1"}));
    const ProgramRun run = RunProgram({"batch", "--state", stateFile});
    EXPECT_EQ(run.exitCode, 0) << run.errors.toStdString();
    EXPECT_TRUE(ReadAll(out + "a.png").startsWith("\x89PNG"));
    EXPECT_FALSE(QFile::exists(in + "viewer01.htm"));
}

TEST_F(CliStateTest, OptionsOverrideTheStateFile)
{
    // Only three lines: folders and input format; the output format comes from the options.
    WriteAll(stateFile, StateBytes({in, dir.path() + "/elsewhere/", " 1"}));
    const ProgramRun run = RunProgram({"batch", "--state", stateFile, "--output", out, "--to", "jpg"});
    EXPECT_EQ(run.exitCode, 0) << run.errors.toStdString();
    EXPECT_TRUE(ReadAll(out + "a.jpg").startsWith("\xFF\xD8"));
    EXPECT_FALSE(QFile::exists(out + "a.png"));
}

TEST_F(CliStateTest, OverwriteAndViewerLinesOfTheStateFile)
{
    struct Case {
        const char* name;
        const char* warnLine;
        const char* viewLine;
        QStringList extra;
        bool converted; // a.png is a new PNG afterwards
        bool viewerPage;
    };
    const std::vector<Case> cases = {
        {"warning on: the default policy skips an existing file", "1", "0", {}, false, false},
        {"warning off: existing file overwritten", "0", "0", {}, true, false},
        {"--overwrite skip beats a state without warning", "0", "0", {"--overwrite", "skip"}, false, false},
        // Without an existing output, so that the file is converted and shown.
        {"viewer on writes the viewer page", "1", "1", {}, true, true},
        {"--no-view beats the state's viewer", "1", "1", {"--no-view"}, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(out + "a.png");
        if (QByteArray(c.viewLine) == "0")
            WriteAll(out + "a.png", "old");
        QFile::remove(in + "viewer01.htm");
        WriteAll(stateFile, StateBytes({in, out, " 1", " 2", c.warnLine, c.viewLine, "0"}));
        const ProgramRun run = RunProgram(QStringList {"batch", "--state", stateFile} + c.extra);
        EXPECT_EQ(ReadAll(out + "a.png").startsWith("\x89PNG"), c.converted) << run.errors.toStdString();
        EXPECT_EQ(QFile::exists(in + "viewer01.htm"), c.viewerPage);
    }
}

TEST_F(CliStateTest, UnreadableStateFileIsAUsageError)
{
    const ProgramRun missing = RunProgram({"batch", "--state", dir.filePath("absent.sta")});
    EXPECT_EQ(missing.exitCode, 2);
    EXPECT_TRUE(missing.errors.contains("absent.sta"));
    const ProgramRun folder = RunProgram({"batch", "--state", in});
    EXPECT_EQ(folder.exitCode, 2);
    EXPECT_FALSE(QFile::exists(out + "a.png"));
}

// A FIFO without a writer, a device or a folder named as the state file: the usual
// message with the reason, at once (opening the FIFO used to wait for a writer for good).
TEST_F(CliStateTest, StateFileThatIsNotARegularFileIsRefusedWithoutWaiting)
{
    const QString fifo = dir.filePath("fifo.sta");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const struct {
        QString path;
        QString reason;
    } cases[] = {
        {fifo, "Not a regular file"},
        {"/dev/null", "Not a regular file"},
        {dir.filePath("in"), "Is a directory"},
    };
    for (const auto& c : cases) {
        const ProgramRun run = RunProgram({"batch", "--state", c.path});
        EXPECT_EQ(run.exitCode, 2) << c.path.toStdString();
        EXPECT_TRUE(run.errors.startsWith(
            "pantoglyph-cli: cannot open the state file " + c.path + ": " + c.reason + "\n"))
            << run.errors.toStdString();
    }
    EXPECT_FALSE(QFile::exists(out + "a.png"));
}

// Saving where a FIFO, a device or a folder stands refuses with the "Save state" message
// and leaves it as it was (a FIFO or device node used to be replaced by a regular file).
TEST_F(CliStateTest, SaveStateNeverReplacesWhatIsNotARegularFile)
{
    const QString fifo = dir.filePath("fifo.sta");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString device = dir.filePath("null.sta");
    // A node like /dev/null of our own; where making device nodes is not allowed, no case.
    const bool haveDevice =
        ::mknod(QFile::encodeName(device).constData(), S_IFCHR | 0666, makedev(1, 3)) == 0;
    const QString folder = dir.filePath("folder.sta");
    ASSERT_TRUE(QDir().mkpath(folder));

    const struct {
        QString path;
        QString reason;
        mode_t type;
    } cases[] = {
        {fifo, "Not a regular file", S_IFIFO},
        {device, "Not a regular file", S_IFCHR},
        {folder, "Is a directory", S_IFDIR},
    };
    for (const auto& c : cases) {
        if (c.type == S_IFCHR && !haveDevice)
            continue;
        const ProgramRun run = RunProgram({"save-state", c.path, "--from", "png", "--replace"});
        EXPECT_EQ(run.exitCode, 1) << c.path.toStdString();
        EXPECT_EQ(run.errors,
            "pantoglyph-cli: Save state: Error when attempting to save the state: " + c.reason + "\n");
        struct stat after { };
        ASSERT_EQ(::lstat(QFile::encodeName(c.path).constData(), &after), 0);
        EXPECT_EQ(after.st_mode & S_IFMT, c.type) << c.path.toStdString();
    }
    // Nothing left beside them either.
    EXPECT_EQ(QDir(dir.path())
                  .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)
                  .size(),
        haveDevice ? 5 : 4); // in, out and the cases
}

TEST_F(CliStateTest, SaveStateWritesWhatTheWindowWould)
{
    const ProgramRun run = RunProgram({"save-state", stateFile, "--input", in, "--output",
        dir.path() + "/out", "--from", "bmp", "--to", "JPG", "--overwrite", "yes", "--view"});
    EXPECT_EQ(run.exitCode, 0) << run.errors.toStdString();
    EXPECT_EQ(ReadAll(stateFile), StateBytes({in, out, " 1", " 3", "0", "1", "0"}));

    const ProgramRun defaults = RunProgram({"save-state", stateFile, "--replace"});
    EXPECT_EQ(defaults.exitCode, 0) << defaults.errors.toStdString();
    EXPECT_EQ(ReadAll(stateFile), StateBytes({"", "", " 0", " 0", "1", "0", "0"}));

    // The saved file drives a batch run.
    ASSERT_EQ(RunProgram({"save-state", stateFile, "--replace", "--input", in, "--output", out, "--from",
                             "BMP", "--to", "PNG"})
                  .exitCode,
        0);
    EXPECT_EQ(RunProgram({"batch", "--state", stateFile}).exitCode, 0);
    EXPECT_TRUE(ReadAll(out + "a.png").startsWith("\x89PNG"));
}

// Folders from a state file get the check typed folders get: completed into full paths
// ending in a separator ("out" used to give "outa.png" beside the folder), and a folder
// that is not there is a usage error before anything is converted.
TEST_F(CliStateTest, FoldersFromAStateFileAreCheckedAsTypedOnes)
{
    const struct {
        const char* name;
        QString input;
        QString output;
        int exitCode;
    } cases[] = {
        {"no closing separators", dir.path() + "/in", dir.path() + "/out", 0},
        {"dot steps", dir.path() + "/in/./", dir.path() + "/in/../out", 0},
        {"relative to the working folder", "in", "out", 0},
        {"output folder not there", in, dir.path() + "/outother", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(out + "a.png");
        WriteAll(stateFile, StateBytes({c.input, c.output, " 1", " 2", "1", "0", "0"}));
        QProcess process;
        process.setProgram(QStringLiteral(PTGX_CLI_PROGRAM));
        process.setArguments({"batch", "--state", stateFile});
        process.setWorkingDirectory(dir.path());
        process.setStandardInputFile(QProcess::nullDevice());
        process.start();
        ASSERT_TRUE(process.waitForFinished(-1));
        EXPECT_EQ(process.exitCode(), c.exitCode) << process.readAllStandardError().toStdString();
        EXPECT_EQ(ReadAll(out + "a.png").startsWith("\x89PNG"), c.exitCode == 0);
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList {"batch.sta"});
    }
}

// A folder name the state format cannot hold (a double quote ends the field, a line
// break the line) is refused with the "Save state" message; no file is written that
// would read back as another folder.
TEST_F(CliStateTest, SaveStateRefusesAFolderNameItCannotHold)
{
    for (const QString& name : {QString("ph\"old"), QString("two\nlines")}) {
        SCOPED_TRACE(name.toStdString());
        ASSERT_TRUE(QDir(dir.path()).mkpath(name));
        const ProgramRun run = RunProgram({"save-state", stateFile, "--input", dir.path() + "/" + name});
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_TRUE(run.errors.startsWith(
            "pantoglyph-cli: Save state: Error when attempting to save the state: a state file cannot hold the folder name "))
            << run.errors.toStdString();
        EXPECT_FALSE(QFile::exists(stateFile));
    }
}

TEST_F(CliStateTest, SaveStateRefusesWhatAStateFileCannotHold)
{
    for (const QStringList& extra :
        {QStringList {"--quality", "80"}, QStringList {"--jobs", "2"}, QStringList {"--from", "XCF"},
            QStringList {"--to", "GIF"}, QStringList {"--overwrite", "always"}, QStringList {}}) {
        SCOPED_TRACE(extra.join(' ').toStdString());
        const QStringList args =
            extra.isEmpty() ? QStringList {"save-state"} : QStringList {"save-state", stateFile} + extra;
        EXPECT_EQ(RunProgram(args).exitCode, 2);
        EXPECT_FALSE(QFile::exists(stateFile));
    }
}

TEST_F(CliStateTest, ExistingStateFileIsLeftAloneWithoutReplace)
{
    WriteAll(stateFile, "precious");
    const ProgramRun run = RunProgram({"save-state", stateFile, "--from", "png"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(ReadAll(stateFile), "precious");
    EXPECT_TRUE(run.errors.contains("--replace"));
}

// The question on a terminal, answered from a scripted standard input.
int SaveStateAnswering(const QStringList& args, const char* answers, QByteArray& errors)
{
    std::FILE* in = std::tmpfile();
    std::FILE* err = std::tmpfile();
    std::fputs(answers, in);
    std::rewind(in);
    CliIo io;
    io.in = in;
    io.err = err;
    io.out = err;
    io.interactive = true;
    const int exitCode = RunSaveStateCommand(args, io);
    std::rewind(err);
    char chunk[256];
    size_t n = 0;
    while ((n = std::fread(chunk, 1, sizeof chunk, err)) > 0)
        errors.append(chunk, static_cast<qsizetype>(n));
    std::fclose(in);
    std::fclose(err);
    return exitCode;
}

TEST_F(CliStateTest, OverwriteQuestionOnATerminal)
{
    WriteAll(stateFile, "precious");
    QByteArray errors;
    EXPECT_EQ(SaveStateAnswering({stateFile, "--from", "png"}, "n\n", errors), 1);
    EXPECT_EQ(ReadAll(stateFile), "precious");
    EXPECT_TRUE(errors.contains("Confirm overwrite of file: The state file " + stateFile.toUtf8()
        + " already exists and will be overwritten.  Is this OK?"))
        << errors.toStdString();

    errors.clear();
    EXPECT_EQ(SaveStateAnswering({stateFile, "--from", "png"}, "y\n", errors), 0);
    EXPECT_EQ(ReadAll(stateFile), StateBytes({"", "", " 2", " 0", "1", "0", "0"}));
}

} // namespace
} // namespace ptgx::cli
