// The choices of the "File exists" dialog and the checks of a typed name, in their order.
#include "dialogs/target_file_exists_logic.h"
#include "scripted_prompts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace ptgx {
namespace {

using testing::ScriptedPrompts;

// No window is involved: begin takes a request, accept applies a choice and the typed text, and
// prompts records every error or question and supplies scripted answers.
class TargetFileExistsLogicTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        folder = dir.path() + u'/';
        entry = folder + QStringLiteral("photo.jpg");
        touch(entry);
        TargetExistsRequest request;
        // The entry is padded with spaces so the first test can check that begin trims it.
        request.entryFilepath = QStringLiteral("  ") + entry + QStringLiteral(" ");
        logic.begin(request);
    }
    static void touch(const QString& path)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    // typed is a copy, so the trimming accept does to it stays inside this helper.
    bool choose(QString typed) { return logic.accept(TargetChoice::ChooseFilename, typed, prompts); }

    QTemporaryDir dir;
    QString folder;
    QString entry;
    TargetFileExistsLogic logic;
    ScriptedPrompts prompts;
};

TEST_F(TargetFileExistsLogicTest, ShowingTrimsTheEntryAndStartsFromSkippingTheFile)
{
    EXPECT_EQ(logic.entryFilepath(), entry);
    // The extension is kept without its dot.
    EXPECT_EQ(logic.extension(), "jpg");
    // Before any accept the result already skips this file.
    EXPECT_TRUE(logic.result().cancelOperationThisFile);
    EXPECT_FALSE(logic.result().cancelOperationAllFiles);
    EXPECT_EQ(logic.result().exitFilepath, "");
}

TEST_F(TargetFileExistsLogicTest, EachOptionGivesItsResults)
{
    struct Case {
        TargetChoice choice;
        bool thisFile;
        bool allFiles;
        bool exitIsEntry;
    };
    // ChooseFilename is tested apart; for these three the typed text plays no part.
    for (const Case& c : {Case {TargetChoice::Overwrite, false, false, true},
             Case {TargetChoice::CancelThisFile, true, false, false},
             Case {TargetChoice::CancelAllFiles, true, true, false}}) {
        QString typed = QStringLiteral("ignored");
        EXPECT_TRUE(logic.accept(c.choice, typed, prompts));
        EXPECT_EQ(logic.result().cancelOperationThisFile, c.thisFile);
        EXPECT_EQ(logic.result().cancelOperationAllFiles, c.allFiles);
        EXPECT_EQ(logic.result().exitFilepath, c.exitIsEntry ? entry : QString());
    }
    EXPECT_TRUE(prompts.messages.empty());
}

TEST_F(TargetFileExistsLogicTest, RefusedNamesShowTheirMessageAndKeepTheWindowOpen)
{
    struct Case {
        QString typed;
        QString text;
        MessageIcon icon;
    };
    const Case cases[] = {
        {folder + "other.png", "New filename must have extension .jpg.", MessageIcon::None},
        {folder + "other", "New filename must have extension .jpg.", MessageIcon::None},
        // The extension is checked before the folder.
        {folder + "missing/other.png", "New filename must have extension .jpg.", MessageIcon::None},
        {folder + "missing/other.jpg", "Subdirectory does not exist.", MessageIcon::Exclamation},
        {"missing/other.jpg", "Subdirectory does not exist.", MessageIcon::Exclamation},
        {folder + ".jpg", "New filename is invalid.", MessageIcon::Exclamation},
    };
    for (const Case& c : cases) {
        // Cleared so that each case's count of one message is its own.
        prompts.messages.clear();
        EXPECT_FALSE(choose(c.typed)) << c.typed.toStdString();
        ASSERT_EQ(prompts.messages.size(), 1u) << c.typed.toStdString();
        EXPECT_EQ(prompts.messages[0].title, "Error");
        EXPECT_EQ(prompts.messages[0].text, c.text);
        EXPECT_EQ(prompts.messages[0].icon, c.icon);
        EXPECT_EQ(prompts.messages[0].buttons, MessageButtons::Ok);
        // A refused name leaves the skip-this-file result from begin in place.
        EXPECT_TRUE(logic.result().cancelOperationThisFile);
        EXPECT_EQ(logic.result().exitFilepath, "");
    }
}

TEST_F(TargetFileExistsLogicTest, AcceptedNamesAreTrimmedAndReturned)
{
    // JPG in capitals is accepted, so the extension compare ignores case; a space inside the name
    // is kept.
    const QString cases[] = {folder + "a.jpg", folder + "b.JPG", folder + "sub dir.jpg"};
    for (const QString& path : cases) {
        QString typed = QStringLiteral("   ") + path + QStringLiteral("  ");
        EXPECT_TRUE(logic.accept(TargetChoice::ChooseFilename, typed, prompts));
        // accept writes the trimmed, full path back into the caller's string.
        EXPECT_EQ(typed, path);
        EXPECT_EQ(logic.result().exitFilepath, path);
        EXPECT_FALSE(logic.result().cancelOperationThisFile);
        EXPECT_FALSE(logic.result().cancelOperationAllFiles);
    }
    EXPECT_TRUE(prompts.messages.empty());
}

// A name that is not a full path is taken in the existing output's folder (it used to
// go to the working folder, "/" for the window, or be refused for want of a folder);
// the box shows the full path.
TEST_F(TargetFileExistsLogicTest, RelativeNamesAreTakenInTheExistingOutputsFolder)
{
    // sub must exist, or sub/c.jpg would be refused by the folder check.
    ASSERT_TRUE(QDir(folder).mkpath("sub"));
    // The temporary folder's parent, where ../e.jpg lands.
    const QString parent = QFileInfo(dir.path()).absolutePath();
    const struct {
        QString typed;
        QString taken;
    } cases[] = {
        {"a.jpg", folder + "a.jpg"}, {"  ./b.jpg ", folder + "b.jpg"}, {"sub/c.jpg", folder + "sub/c.jpg"},
        {"sub/../d.jpg", folder + "d.jpg"}, {"../e.jpg", (parent == "/" ? "" : parent) + "/e.jpg"},
        {"./photo.jpg", entry}, // the existing output itself: overwritten, no question
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        QString typed = c.typed;
        EXPECT_TRUE(logic.accept(TargetChoice::ChooseFilename, typed, prompts));
        EXPECT_EQ(typed, c.taken);
        EXPECT_EQ(logic.result().exitFilepath, c.taken);
    }
    EXPECT_TRUE(prompts.messages.empty());
}

TEST_F(TargetFileExistsLogicTest, TheEntryPathUnchangedMeansOverwriteWithoutAQuestion)
{
    EXPECT_TRUE(choose(entry));
    EXPECT_EQ(logic.result().exitFilepath, entry);
    EXPECT_TRUE(prompts.messages.empty());
}

TEST_F(TargetFileExistsLogicTest, ANameInUseAsksAndOnlyYesTakesIt)
{
    const QString other = folder + QStringLiteral("Photo.jpg"); // differs only in case
    // Created so that the typed name is in use.
    touch(other);

    // The scripted answer is the reply to the next question asked.
    prompts.messageAnswers = {MessageAnswer::No};
    EXPECT_FALSE(choose(other));
    // Answering No refuses the name and leaves the result empty.
    EXPECT_EQ(logic.result().exitFilepath, "");

    prompts.messageAnswers = {MessageAnswer::Yes};
    EXPECT_TRUE(choose(other));
    EXPECT_EQ(logic.result().exitFilepath, other);

    // One question for each attempt, both worded alike.
    ASSERT_EQ(prompts.messages.size(), 2u);
    for (const auto& asked : prompts.messages) {
        EXPECT_EQ(asked.title, "File exists");
        EXPECT_EQ(asked.text, "New filename already in use.  Overwrite file?");
        EXPECT_EQ(asked.icon, MessageIcon::None);
        EXPECT_EQ(asked.buttons, MessageButtons::YesNo);
    }
}

TEST_F(TargetFileExistsLogicTest, WithoutTheExtensionRuleAnotherExtensionPasses)
{
    // A fresh begin replaces the fixture's request; that one left the extension rule on, which
    // refused .png above.
    TargetExistsRequest request;
    request.entryFilepath = entry;
    request.sameFileExtensionMandatory = false;
    logic.begin(request);
    EXPECT_TRUE(choose(folder + "other.png"));
    EXPECT_EQ(logic.result().exitFilepath, folder + "other.png");
}

} // namespace
} // namespace ptgx
