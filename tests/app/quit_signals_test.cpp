// SIGTERM, SIGHUP and SIGINT sent to the window program: during a run it quits at once
// with the shell's status for the signal and leaves nothing unfinished; outside a run the
// window closes as the user would close it, and the program ends normally.
#include "app/frmMain.h"
#include "app/quit_signals.h"
#include "app/start_arguments.h"
#include "batch_test_support.h"
#include "ptgx_textstore.h"
#include "recording_launcher.h"
#include "scripted_prompts.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace {

using ptgx::testing::ReadBytes;
using ptgx::testing::WriteBytes;
using ptgx::testing::WriteTinyBmp;

QStringList EveryEntry(const QString& folder)
{
    return QDir(folder).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// Answers "overwrite" to every "File exists" question and sends the signal at the second,
// when the viewer page is half written and the next output is about to be converted.
class SignallingPrompts : public ptgx::testing::ScriptedPrompts {
public:
    ptgx::TargetExistsResult askTargetFileExists(const ptgx::TargetExistsRequest& request) override
    {
        targetExistsRequests.push_back(request);
        if (targetExistsRequests.size() == 2)
            std::raise(signal);
        return {false, false, request.entryFilepath};
    }
    int signal = 0;
};

struct SignalCase {
    const char* name;
    int signal;
    int status;
    const char* message;
};

class WindowQuitSignalsDuringARun : public ::testing::TestWithParam<SignalCase> { };

// The folder is shared with the child process that runs the statement: the child runs
// this test again from its start, so it takes the parent's folder from the environment.
QByteArray FolderVariable(const SignalCase& c)
{
    return QByteArray("PTGX_QUIT_SIGNALS_TEST_FOLDER_") + c.name;
}

TEST_P(WindowQuitSignalsDuringARun, QuitsAtOnceLeavingNoPageAndNoPartialOutput)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const SignalCase& c = GetParam();
    QTemporaryDir made;
    ASSERT_TRUE(made.isValid());
    const QByteArray variable = FolderVariable(c);
    if (!qEnvironmentVariableIsSet(variable.constData()))
        qputenv(variable.constData(), QFile::encodeName(made.path()));
    const QString folder = qEnvironmentVariable(variable.constData()) + u'/';
    const QString photo = folder + "photo.bmp";
    if (!QFile::exists(photo)) {
        WriteTinyBmp(photo, 3000, 2000, 7);
        WriteBytes(folder + "photo.png", "old");
        WriteBytes(folder + "photo.jpg", "old");
    }

    EXPECT_EXIT(
        {
            ASSERT_GT(ptgx_lt(PTGX_PROGRAM_TEXT_FILE, 0), 0);
            SignallingPrompts prompts;
            prompts.signal = c.signal;
            ptgx::testing::RecordingLauncher launcher;
            frmMain window(prompts, launcher);
            window.startUp();
            ptgx::QuitSignals quitSignals(
                [&window] { return window.runInHand() != nullptr; }, [] { QApplication::closeAllWindows(); });
            ptgx::ConvertSingleFileChoice choice;
            choice.proceed = true;
            choice.png = choice.jpg = true;
            choice.qualityFrom = choice.qualityTo = 80;
            choice.qualityStep = 10;
            choice.viewInBrowser = true;
            prompts.singleFileAnswers.push_back(choice);
            ptgx::ApplyStartArguments(window, {photo});
            // Reached only when the signal was not taken during the run.
            std::fputs("the run ended without taking the signal\n", stderr);
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(c.status), c.message);

    // The JPG in hand was not put in place, and the viewer page is nowhere. The PNG is
    // encoded while the JPG's question is asked: it was either finished before the
    // signal or is still the old file, never a part of the new one.
    EXPECT_EQ(EveryEntry(folder), QStringList({"photo.bmp", "photo.jpg", "photo.png"}));
    EXPECT_EQ(ReadBytes(folder + "photo.jpg"), "old");
    const QByteArray png = ReadBytes(folder + "photo.png");
    EXPECT_TRUE(
        png == "old" || (png.startsWith("\x89PNG") && png.endsWith(QByteArray("IEND\xAE\x42\x60\x82", 8))))
        << png.left(16).toHex().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Signals, WindowQuitSignalsDuringARun,
    ::testing::Values(
        SignalCase {"SIGTERM", SIGTERM, 143, "pantoglyph: Quitting at once \\(SIGTERM\\); unfinished files removed\\."},
        SignalCase {"SIGHUP", SIGHUP, 129, "pantoglyph: Quitting at once \\(SIGHUP\\); unfinished files removed\\."},
        SignalCase {"SIGINT", SIGINT, 130, "pantoglyph: Quitting at once \\(Ctrl-C\\); unfinished files removed\\."}),
    [](const ::testing::TestParamInfo<SignalCase>& param) { return std::string(param.param.name); });

// The handler's mark in /proc: the signals the process catches or ignores.
quint64 SignalMask(qint64 pid, const char* field)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(static_cast<qsizetype>(std::strlen(field))).trimmed().toULongLong(nullptr, 16);
    return 0;
}

bool Has(quint64 mask, int signal)
{
    return (mask >> (signal - 1)) & 1u;
}

// The program's main thread sleeps in its event loop: the window stands and waits.
bool WaitsForEvents(qint64 pid)
{
    QFile wchan(QStringLiteral("/proc/%1/wchan").arg(pid));
    return wchan.open(QIODevice::ReadOnly) && wchan.readAll().contains("poll");
}

// The real program, idle: each signal closes it as a click on its close box would.
TEST(WindowQuitSignals, OutsideARunTheProgramClosesNormally)
{
    for (const int signal : {SIGTERM, SIGHUP, SIGINT}) {
        SCOPED_TRACE(signal);
        QProcess program;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        program.setProcessEnvironment(environment);
        program.start(PTGX_WINDOW_PATH, {});
        ASSERT_TRUE(program.waitForStarted());
        // Until the window waits for events (polls; no time limit).
        while (program.state() == QProcess::Running && !WaitsForEvents(program.processId()))
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        // SIGPIPE and SIGXFSZ are taken and do nothing: writes fail instead.
        const quint64 caught = SignalMask(program.processId(), "SigCgt:");
        EXPECT_TRUE(Has(caught, signal));
        EXPECT_TRUE(Has(caught, SIGPIPE));
        EXPECT_TRUE(Has(caught, SIGXFSZ));
        ::kill(static_cast<pid_t>(program.processId()), signal);
        program.waitForFinished(-1);
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.exitCode(), 0) << program.readAllStandardError().toStdString();
    }
}

} // namespace
