// pantoglyph-cli ended from outside, through the real program: SIGTERM, SIGHUP and a
// second Ctrl-C end it at once and leave nothing unfinished behind; a closed output and
// the file-size limit are write errors with a message, not a silent death; and on a
// terminal a long run shows a progress line on standard error that leaves no trace.

#include "batch_test_support.h"
#include "cli_folder_fixture.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>

namespace ptgx {
namespace {

using testing::ReadBytes;
using testing::WriteBytes;
using testing::WriteTinyBmp;

QStringList EveryEntry(const QString& folder)
{
    return QDir(folder).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

class CliSignalsTest : public testing::CliFolderFixture {
protected:
    void start(QProcess& process, const QStringList& args)
    {
        process.setWorkingDirectory(root);
        process.start(PTGX_CLI_PATH, args);
        ASSERT_TRUE(process.waitForStarted());
    }
};

void ReadErrorsUntil(QProcess& process, QString& err, const QString& text)
{
    process.setReadChannel(QProcess::StandardError);
    while (!err.contains(text) && process.waitForReadyRead(-1))
        err += QString::fromUtf8(process.readAllStandardError());
}

// A writable file of the process inside the folder: an output being written, whether
// under a temporary name or unnamed.
bool WritesInto(qint64 pid, const QString& folder)
{
    const QString fds = QStringLiteral("/proc/%1/fd").arg(pid);
    for (const QString& fd : QDir(fds).entryList(QDir::Files | QDir::System)) {
        const QString target = QFile::symLinkTarget(fds + u'/' + fd);
        if (target.startsWith(folder))
            return true;
    }
    return false;
}

// The batch waits at the "File exists" choices of its third file, with the viewer page
// open in the input folder (two files shown in it, no tail yet).
TEST_F(CliSignalsTest, EndingAtOnceRemovesTheUnfinishedViewerPage)
{
    const struct {
        const char* name;
        std::vector<int> sent;
        int status;
        QString message;
    } cases[] = {
        {"SIGTERM", {SIGTERM}, 143, "\npantoglyph-cli: Quitting at once (SIGTERM); unfinished files removed.\n"},
        {"SIGHUP", {SIGHUP}, 129, "\npantoglyph-cli: Quitting at once (SIGHUP); unfinished files removed.\n"},
        {"second Ctrl-C", {SIGINT, SIGINT}, 130, "\npantoglyph-cli: Quitting at once (Ctrl-C); unfinished files removed.\n"},
    };
    writeBmps(5);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(out).removeRecursively();
        QDir().mkpath(out);
        WriteBytes(out + "p3.png", "old");
        QProcess process;
        start(process,
            {"batch", "--input", "in", "--output", "out", "--from", "bmp", "--to", "png", "--overwrite",
                "ask", "--jobs", "1", "--view"});
        QString err;
        ReadErrorsUntil(process, err, "Choice [3]: ");
        // The page is being written, and has no name yet.
        ASSERT_TRUE(WritesInto(process.processId(), QDir(in).canonicalPath() + u'/'));
        EXPECT_EQ(EveryEntry(in), QStringList({"p1.bmp", "p2.bmp", "p3.bmp", "p4.bmp", "p5.bmp"}));
        for (const int signal : c.sent) {
            ::kill(static_cast<pid_t>(process.processId()), signal);
            if (signal == SIGINT && c.sent.size() > 1)
                ReadErrorsUntil(process, err, "press Ctrl-C again"); // signals sent together may merge
        }
        process.waitForFinished(-1);
        err += QString::fromUtf8(process.readAllStandardError());
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(process.exitCode(), c.status);
        EXPECT_TRUE(err.endsWith(c.message)) << err.toStdString();
        EXPECT_EQ(EveryEntry(in), QStringList({"p1.bmp", "p2.bmp", "p3.bmp", "p4.bmp", "p5.bmp"}));
        EXPECT_EQ(EveryEntry(out), QStringList({"p1.png", "p2.png", "p3.png"}));
        EXPECT_EQ(ReadBytes(out + "p3.png"), "old");
    }
}

// kill -9 while the batch waits at the third file's question with its viewer page half
// written: no code runs on the way out, yet no page is left under any name, and no other
// file either.
TEST_F(CliSignalsTest, KilledWithSigkillLeavesNoPageAndNoOtherFile)
{
    writeBmps(5);
    const QStringList inputs {"p1.bmp", "p2.bmp", "p3.bmp", "p4.bmp", "p5.bmp"};
    WriteBytes(out + "p3.png", "old");
    QProcess process;
    start(process,
        {"batch", "--input", "in", "--output", "out", "--from", "bmp", "--to", "png", "--overwrite", "ask",
            "--jobs", "1", "--view"});
    QString err;
    ReadErrorsUntil(process, err, "Choice [3]: ");
    ASSERT_TRUE(WritesInto(process.processId(), QDir(in).canonicalPath() + u'/'));
    EXPECT_EQ(EveryEntry(in), inputs);
    ::kill(static_cast<pid_t>(process.processId()), SIGKILL);
    process.waitForFinished(-1);
    EXPECT_EQ(process.exitStatus(), QProcess::CrashExit);
    EXPECT_EQ(EveryEntry(in), inputs);
    EXPECT_EQ(EveryEntry(out), QStringList({"p1.png", "p2.png", "p3.png"}));
    EXPECT_EQ(ReadBytes(out + "p3.png"), "old");
}

// SIGTERM while an output is half written: the folder holds complete outputs only.
TEST_F(CliSignalsTest, TerminatedDuringAConversionLeavesNoPartialOutput)
{
    for (int i = 1; i <= 3; ++i)
        WriteTinyBmp(in + QStringLiteral("big%1.bmp").arg(i), 3000, 2000, i);
    QProcess process;
    start(process,
        {"batch", "--input", "in", "--output", "out", "--from", "bmp", "--to", "png", "--jobs", "1"});
    const QString outFolder = QDir(out).canonicalPath() + u'/';
    while (process.state() == QProcess::Running && !WritesInto(process.processId(), outFolder))
        std::this_thread::sleep_for(std::chrono::milliseconds(1)); // polls; no time limit
    ::kill(static_cast<pid_t>(process.processId()), SIGTERM);
    process.waitForFinished(-1);
    EXPECT_EQ(process.exitCode(), 143);
    for (const QString& name : EveryEntry(out)) {
        EXPECT_TRUE(name == "big1.png" || name == "big2.png") << name.toStdString();
        EXPECT_TRUE(ReadBytes(out + name).endsWith(QByteArray("IEND\xAE\x42\x60\x82", 8)))
            << name.toStdString();
    }
}

// Standard output is a pipe nobody reads any more (as after `| head -1`).
TEST_F(CliSignalsTest, ClosedOutputStopsTheRunWithAMessageAndTheSummary)
{
    writeBmps(4);
    int pipeEnds[2];
    ASSERT_EQ(::pipe2(pipeEnds, O_CLOEXEC), 0);
    ::close(pipeEnds[0]);
    const int writeEnd = pipeEnds[1];
    QProcess process;
    process.setChildProcessModifier([writeEnd] { ::dup2(writeEnd, STDOUT_FILENO); });
    start(process,
        {"batch", "--input", "in", "--output", "out", "--from", "bmp", "--to", "png", "--jobs", "1"});
    process.waitForFinished(-1);
    ::close(writeEnd);
    const QString err = QString::fromUtf8(process.readAllStandardError());
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 1);
    EXPECT_TRUE(err.startsWith("pantoglyph-cli: cannot write the report to standard output: Broken pipe. "
                               "Stopping after the files in hand; the rest of the report follows here.\n"))
        << err.toStdString();
    EXPECT_TRUE(err.contains("Operation stopped.\n\nNumber of BMP files converted: 1 (of 4 input)\n"))
        << err.toStdString();
    EXPECT_TRUE(err.endsWith(
        "pantoglyph-cli: Not all files converted.  Operation stopped.\n"))
        << err.toStdString();
    EXPECT_EQ(EveryEntry(out), QStringList({"p1.png"}));
}

// Under a file-size limit smaller than the outputs every conversion fails with a write
// error in the report; the run goes to its end and nothing is left in the folder.
TEST_F(CliSignalsTest, FileSizeLimitIsAWriteErrorOfEachFile)
{
    writeBmps(2);
    QProcess process;
    process.setChildProcessModifier([] {
        const rlimit limit {32, 32}; // not even a PNG's signature and header
        ::setrlimit(RLIMIT_FSIZE, &limit);
    });
    start(process,
        {"batch", "--input", "in", "--output", "out", "--from", "bmp", "--to", "png", "--jobs", "1"});
    process.waitForFinished(-1);
    const QString report = QString::fromUtf8(process.readAllStandardOutput());
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 1);
    EXPECT_EQ(report.count("*** "), 2) << report.toStdString();
    EXPECT_EQ(report.count("File too large"), 2) << report.toStdString();
    EXPECT_TRUE(report.endsWith("Number of BMP files converted: 0 (of 2 input)\n")) << report.toStdString();
    EXPECT_EQ(EveryEntry(out), QStringList());
}

// What a terminal shows at the end after the bytes it was sent: carriage returns go back
// to the start of the line, new lines start the next one, text overwrites.
QStringList Screen(const QByteArray& bytes)
{
    QStringList lines {QString()};
    int column = 0;
    for (const QChar c : QString::fromUtf8(bytes)) {
        if (c == u'\r') {
            column = 0;
        } else if (c == u'\n') {
            lines.append(QString());
            column = 0;
        } else {
            QString& line = lines.last();
            if (column < line.size())
                line[column] = c;
            else
                line += c;
            ++column;
        }
    }
    for (QString& line : lines)
        while (line.endsWith(u' '))
            line.chop(1);
    while (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

struct TerminalRun {
    int exitCode = -1;
    QString report; // standard output
    QByteArray terminal; // what standard error sent to the terminal
};

// Where standard output goes while standard error is a terminal.
enum class ReportTo { File, Pipe, SameTerminal };

// Runs the program with standard error on a pseudo-terminal and standard output as given
// (the report is read back from the file or the pipe); `input` is standard input.
TerminalRun RunOnATerminal(const QString& folder, const QStringList& args, ReportTo reportTo = ReportTo::File,
    const QByteArray& input = QByteArray())
{
    TerminalRun result;
    int master = -1, slave = -1;
    winsize size {};
    size.ws_col = 200;
    size.ws_row = 24;
    if (::openpty(&master, &slave, nullptr, nullptr, &size) != 0)
        return result;
    ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
    auto drain = [&] {
        char chunk[4096];
        ssize_t n = 0;
        while ((n = ::read(master, chunk, sizeof chunk)) > 0)
            result.terminal.append(chunk, n);
    };
    QProcess process;
    process.setWorkingDirectory(folder);
    const QString reportFile = folder + QStringLiteral("report.txt");
    QFile::remove(reportFile);
    if (reportTo == ReportTo::File)
        process.setStandardOutputFile(reportFile);
    process.setChildProcessModifier([slave, reportTo] {
        ::dup2(slave, STDERR_FILENO);
        if (reportTo == ReportTo::SameTerminal)
            ::dup2(slave, STDOUT_FILENO);
    });
    process.start(PTGX_CLI_PATH, args);
    ::close(slave);
    process.write(input);
    process.closeWriteChannel();
    // The terminal is read while the program runs, so that it never waits for room.
    while (process.state() != QProcess::NotRunning && !process.waitForFinished(20))
        drain();
    drain();
    ::close(master);
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    if (reportTo == ReportTo::File) {
        QFile file(reportFile);
        if (file.open(QIODevice::ReadOnly))
            result.report = QString::fromUtf8(file.readAll());
    } else {
        result.report = QString::fromUtf8(process.readAllStandardOutput());
    }
    return result;
}

// The line shows the counts and the file in hand with its control characters escaped,
// sends no escape sequence of its own, and is gone at the end; the report (here in a
// file) is untouched.
TEST_F(CliSignalsTest, ProgressLineOnATerminalLeavesNoTrace)
{
    const QString hostile = QString::fromUtf8("\x1b]0;owned\x07.bmp");
    const QString stem = hostile.chopped(4);
    WriteTinyBmp(in + hostile, 4000, 3000, 1);
    const struct {
        const char* name;
        QStringList args;
        QString report;
        QStringList screen; // what stays on the terminal
    } cases[] = {
        {"batch", {"batch", "--input", "in", "--output", "out", "--from", "bmp", "--to", "png"},
            // The name is shown with its control characters escaped, never obeyed.
            "\\x1B]0;owned\\x07.bmp -> \\x1B]0;owned\\x07.png [OK]\n\nNumber of BMP files converted: 1 (of 1 "
            "input)\n",
            {"pantoglyph-cli: All files converted. Number of BMP files converted: 1 (of 1 input)."}},
        {"single", {"single", "in/" + hostile, "--to", "png"}, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(out + stem + ".png");
        QFile::remove(in + stem + ".png");
        const TerminalRun run = RunOnATerminal(root, c.args);
        EXPECT_EQ(run.exitCode, 0);
        if (!c.report.isEmpty()) {
            EXPECT_EQ(run.report, c.report);
        }
        EXPECT_FALSE(run.report.contains(u'\r')) << run.report.toStdString();
        EXPECT_TRUE(run.terminal.contains("[0/1] Converting \\x1B]0;owned\\x07.bmp ("))
            << run.terminal.toStdString();
        EXPECT_FALSE(run.terminal.contains('\x1b')) << run.terminal.toStdString();
        EXPECT_EQ(Screen(run.terminal), c.screen) << run.terminal.toStdString();
    }
}

// Where the report goes decides whether the line is drawn: into a pipe (tee, less) whose
// reader may show it on the same terminal at any moment, never; on that terminal itself,
// with the report's lines written above it, so that the screen at the end holds the
// report and the messages whole, and no stale count.
TEST_F(CliSignalsTest, TheProgressLineNeverMixesWithTheReportOnTheTerminal)
{
    for (int i = 1; i <= 3; ++i)
        WriteTinyBmp(in + QStringLiteral("p%1.bmp").arg(i), 2000, 1500, i);
    const QStringList args {"batch", "--input", "in", "--output", "out", "--from", "bmp", "--to", "png",
        "--jobs", "2"};
    const QString report = "p1.bmp -> p1.png [OK]\np2.bmp -> p2.png [OK]\np3.bmp -> p3.png [OK]\n\n"
                           "Number of BMP files converted: 3 (of 3 input)\n";
    const QString closing = "pantoglyph-cli: All files converted. Number of BMP files converted: 3 (of 3 input).";

    QDir(out).removeRecursively();
    QDir().mkpath(out);
    const TerminalRun piped = RunOnATerminal(root, args, ReportTo::Pipe);
    EXPECT_EQ(piped.exitCode, 0);
    EXPECT_EQ(piped.report, report);
    EXPECT_EQ(QString::fromUtf8(piped.terminal), closing + "\r\n") << "no progress line beside a pipe";

    QDir(out).removeRecursively();
    QDir().mkpath(out);
    const TerminalRun shared = RunOnATerminal(root, args, ReportTo::SameTerminal);
    EXPECT_EQ(shared.exitCode, 0);
    EXPECT_TRUE(shared.terminal.contains("] Converting p")) << shared.terminal.toStdString();
    QStringList screen = report.split(u'\n');
    screen.removeLast();
    screen << closing;
    EXPECT_EQ(Screen(shared.terminal), screen) << shared.terminal.toStdString();
}

// A "File exists" question on the terminal never runs into the report line of its file:
// the line is written whole once the answer is known.
TEST_F(CliSignalsTest, TheFileExistsQuestionStartsOnALineOfItsOwn)
{
    writeBmps(1);
    WriteBytes(out + "p1.png", "old");
    for (const ReportTo reportTo : {ReportTo::SameTerminal, ReportTo::Pipe}) {
        SCOPED_TRACE(reportTo == ReportTo::Pipe ? "report into a pipe" : "report on the terminal");
        const TerminalRun run = RunOnATerminal(root,
            {"batch", "--input", "in", "--output", "out", "--from", "bmp", "--to", "png", "--overwrite", "ask"},
            reportTo, "3\n");
        EXPECT_EQ(run.exitCode, 0); // skipped: the output there is kept, so every file has one
        const QStringList screen = Screen(run.terminal);
        ASSERT_FALSE(screen.isEmpty());
        EXPECT_EQ(screen.front(), "File exists: " + out + "p1.png") << run.terminal.toStdString();
        const QString line = "p1.bmp -- Existing PNG file not overwritten.";
        if (reportTo == ReportTo::Pipe)
            EXPECT_TRUE(run.report.startsWith(line + u'\n')) << run.report.toStdString();
        else
            EXPECT_TRUE(screen.contains(line)) << run.terminal.toStdString();
        EXPECT_EQ(ReadBytes(out + "p1.png"), "old");
    }
}

} // namespace
} // namespace ptgx
