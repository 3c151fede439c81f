// The desktop launcher starts xdg-open and reports its failure: at once when it cannot be
// started, later when it ends with an error (no browser configured), with the box of
// the routine that launched. xdg-open is a script of the test's, found first on PATH.
#include "scripted_prompts.h"
#include "support/desktop_launcher.h"
#include "support/launcher.h"

#include <QCoreApplication>
#include <QProcess>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using ptgx::testing::ScriptedPrompts;

class DesktopLauncherTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        oldPath = qgetenv("PATH");
        qputenv("PATH", QFile::encodeName(dir.path()) + ':' + oldPath);
    }
    void TearDown() override { qputenv("PATH", oldPath); }
    // An xdg-open that records its argument and ends with `status`.
    void writeOpener(int status)
    {
        QFile script(dir.filePath("xdg-open"));
        ASSERT_TRUE(script.open(QIODevice::WriteOnly | QIODevice::Truncate));
        script.write("#!/bin/sh\nprintf '%s' \"$1\" > \"" + QFile::encodeName(dir.filePath("asked"))
            + "\"\nexit " + QByteArray::number(status) + "\n");
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    // Lets the event loop run until every opener started has ended and been heard of.
    static void settle()
    {
        while (!QCoreApplication::instance()->findChildren<QProcess*>().isEmpty()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }

    QTemporaryDir dir;
    QByteArray oldPath;
    ptgx::DesktopLauncher launcher;
    ScriptedPrompts prompts;
};

TEST_F(DesktopLauncherTest, OpenerEndingWithAnErrorIsReportedByEachRoutine)
{
    const struct {
        const char* name;
        int status;
        bool web;
        QString target;
        QString title; // "" when nothing is shown
    } cases[] = {
        {"browser opened", 0, true, "https://pantoglyph.example.org/", ""},
        {"no browser configured", 3, true, "https://pantoglyph.example.org/", "Cannot launch web browser"},
        {"page opened", 0, false, "/tmp/viewer01.htm", ""},
        {"no program for the page", 4, false, "/tmp/viewer01.htm", "Error"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(dir.filePath("asked"));
        prompts.messages.clear();
        writeOpener(c.status);
        if (c.web)
            ptgx::LaunchWebBrowser(launcher, prompts, c.target);
        else
            ptgx::OpenDocument(launcher, prompts, c.target);
        settle();
        QFile asked(dir.filePath("asked"));
        ASSERT_TRUE(asked.open(QIODevice::ReadOnly));
        EXPECT_EQ(QString::fromUtf8(asked.readAll()), c.target);
        if (c.title.isEmpty()) {
            EXPECT_TRUE(prompts.messages.empty());
        } else {
            ASSERT_EQ(prompts.messages.size(), 1u);
            EXPECT_EQ(prompts.messages[0].title, c.title);
        }
    }
}

TEST_F(DesktopLauncherTest, OpenerThatCannotBeStartedIsReportedAtOnce)
{
    qputenv("PATH", QFile::encodeName(dir.path())); // no xdg-open anywhere
    ptgx::LaunchWebBrowser(launcher, prompts, "https://pantoglyph.example.org/");
    ASSERT_EQ(prompts.messages.size(), 1u);
    EXPECT_EQ(prompts.messages[0].title, "Cannot launch web browser");
}

} // namespace
