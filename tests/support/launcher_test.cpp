/*
 * Tests the routines that pass a web address or document path to a launcher and report a failure
 * through a prompt interface, along with the plain message routine and the main window caption.
 * The RecordingLauncher is built to succeed or fail and keeps every target it is given.
 * ScriptedPrompts collects each message box shown, so a test can check both what was passed on and
 * the exact box. A successful launch must show no box; each failed launch shows one box.
 */
#include "recording_launcher.h"
#include "scripted_prompts.h"
#include "support/launcher.h"
#include "support/window_routines.h"

#include <gtest/gtest.h>

namespace {

using ptgx::testing::RecordingLauncher;
using ptgx::testing::ScriptedPrompts;

TEST(Launching, SuccessShowsNothing)
{
    RecordingLauncher launcher(true);
    ScriptedPrompts prompts;
    ptgx::LaunchWebBrowser(launcher, prompts, "https://pantoglyph.example.org/");
    ptgx::OpenDocument(launcher, prompts, "/home/ann/viewer01.htm");
    EXPECT_EQ(launcher.opened, QStringList({"https://pantoglyph.example.org/", "/home/ann/viewer01.htm"}));
    EXPECT_TRUE(prompts.messages.empty());
}

TEST(Launching, EachFailureHasItsOwnBox)
{
    struct Case {
        bool web;
        QString target;
        QString title;
        QString text;
    };
    for (const Case& c : {
             Case {true, "https://pantoglyph.example.org/", "Cannot launch web browser",
                 "Error launching web browser. Please make sure that your web browser is correctly "
                 "installed and configured"},
             Case {true, "", "Cannot launch web browser",
                 "Error launching web browser. Please make sure that your web browser is correctly "
                 "installed and configured"},
             Case {false, "/home/ann/viewer01.xyz", "Error",
                 "Error opening file /home/ann/viewer01.xyz.\r\nPerhaps the file extension is incorrect."},
         }) {
        // This launcher reports failure for every target, so each routine's error box is always
        // shown.
        RecordingLauncher launcher(false);
        ScriptedPrompts prompts;
        if (c.web)
            ptgx::LaunchWebBrowser(launcher, prompts, c.target);
        else
            ptgx::OpenDocument(launcher, prompts, c.target);
        // The target is passed on even when it is an empty address, and its failure is reported
        // like any other.
        EXPECT_EQ(launcher.opened, QStringList {c.target}) << "passed on unchanged";
        ASSERT_EQ(prompts.messages.size(), 1u);
        EXPECT_EQ(prompts.messages[0].title, c.title);
        EXPECT_EQ(prompts.messages[0].text, c.text);
        // Both routines use an exclamation icon and a single OK button, although their titles and
        // texts differ.
        EXPECT_EQ(prompts.messages[0].icon, ptgx::MessageIcon::Exclamation);
        EXPECT_EQ(prompts.messages[0].buttons, ptgx::MessageButtons::Ok);
    }
}

TEST(WindowRoutines, PlainMessageAndCaption)
{
    ScriptedPrompts prompts;
    ptgx::ShowPlainMessage(prompts, "70426");
    ASSERT_EQ(prompts.messages.size(), 1u);
    EXPECT_EQ(prompts.messages[0].title, "");
    EXPECT_EQ(prompts.messages[0].text, "70426");
    EXPECT_EQ(prompts.messages[0].icon, ptgx::MessageIcon::None);
    // The caption is the given name, a blank and a fixed suffix, and an empty name still keeps the
    // leading blank.
    EXPECT_EQ(ptgx::MainWindowCaption("Pantoglyph"), "Pantoglyph 5.97");
    EXPECT_EQ(ptgx::MainWindowCaption(""), " 5.97");
}

} // namespace
