// "Save state" and "Restore state" in the main window, driven through the button handler
// with scripted dialogs on the offscreen platform.
#include "file_helpers.h"
#include "app/frmMain.h"
#include "main_window_controls.h"
#include "scripted_prompts.h"
#include "support/launcher.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

using ptgx::testing::ReadAll;
using ptgx::testing::WriteAll;

using ptgx::MessageAnswer;
using ptgx::MessageButtons;
using ptgx::MessageIcon;

class NoLauncher : public ptgx::Launcher {
public:
    bool open(const QString&) override { return true; }
};

class StateWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        window.startUp();
        path = dir.filePath("settings.sta");
    }

    void fillControls()
    {
        ui.txbFolderForImages[0]->setText("/photos/in/");
        ui.txbFolderForImages[1]->setText("/photos/out/");
        ui.cboFileFormat[0]->setCurrentIndex(1); // BMP
        ui.cboFileFormat[1]->setCurrentIndex(3); // JPG
        ui.chkWarnOnOverwrite->setChecked(true);
        ui.chkViewMultipleInBrowser->setChecked(false);
    }

    void save()
    {
        prompts.fileAnswers.push_back(path);
        window.cmdSaveState_Click(0);
    }
    void restore(const QString& file)
    {
        prompts.fileAnswers.push_back(file);
        window.cmdSaveState_Click(1);
    }
    bool qualityShown() const
    {
        return ui.txbQuality->isVisibleTo(&window) && ui.lblQuality->isVisibleTo(&window);
    }

    QTemporaryDir dir;
    ptgx::testing::ScriptedPrompts prompts;
    NoLauncher launcher;
    frmMain window {prompts, launcher};
    const ptgx::testing::MainWindowControls ui {window};
    QString path;
};

const QByteArray kExampleOnLinux =
    "\"/photos/in/\"\r\n\"/photos/out/\"\r\n\" 1\"\r\n\" 3\"\r\n\"1\"\r\n\"0\"\r\n\"0\"\r\n";

TEST_F(StateWindowTest, SaveWritesTheControlsThroughTheSaveDialog)
{
    fillControls();
    save();
    EXPECT_EQ(ReadAll(path), kExampleOnLinux);
    EXPECT_EQ(prompts.fileDialogTitles, QStringList {"Specify filename for saved state"});
    EXPECT_EQ(prompts.fileDialogFilters, QStringList {"State files (*.sta)|*.sta"});
    EXPECT_TRUE(prompts.messages.empty());
}

TEST_F(StateWindowTest, NameIsUsedAsGiven)
{
    // No extension is added, and a path without a drive letter keeps its case.
    for (const char* name : {"plainname", "Mixed Case.STA"}) {
        path = dir.filePath(name);
        save();
        EXPECT_EQ(
            QDir(dir.path()).entryList(QDir::Files).filter(name, Qt::CaseInsensitive), QStringList {name});
    }
}

TEST_F(StateWindowTest, OverwriteQuestionOnlyYesReplaces)
{
    fillControls();
    struct Case {
        MessageAnswer answer;
        bool replaced;
    };
    for (const Case c : {Case {MessageAnswer::No, false}, Case {MessageAnswer::Cancel, false},
             Case {MessageAnswer::Yes, true}}) {
        SCOPED_TRACE(static_cast<int>(c.answer));
        WriteAll(path, "old content");
        prompts.messages.clear();
        prompts.messageAnswers.push_back(c.answer);
        save();
        ASSERT_EQ(prompts.messages.size(), 1u);
        const ptgx::testing::RecordedMessage& question = prompts.messages.front();
        EXPECT_EQ(question.title, "Confirm overwrite of file");
        EXPECT_EQ(question.text,
            "The state file " + path + "\r\nalready exists and will be overwritten.  Is this OK?");
        EXPECT_EQ(question.icon, MessageIcon::None);
        EXPECT_EQ(question.buttons, MessageButtons::YesNoCancel);
        EXPECT_EQ(ReadAll(path), c.replaced ? kExampleOnLinux : QByteArray("old content"));
    }
}

TEST_F(StateWindowTest, CancelledDialogDoesNothing)
{
    fillControls();
    window.cmdSaveState_Click(0); // no planned answer: the dialog is cancelled
    window.cmdSaveState_Click(1);
    EXPECT_EQ(prompts.fileDialogTitles,
        (QStringList {"Specify filename for saved state", "Specify filename for state to restore"}));
    EXPECT_TRUE(prompts.messages.empty());
    EXPECT_EQ(ui.txbFolderForImages[0]->text(), "/photos/in/");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList {});
}

TEST_F(StateWindowTest, FailedSaveIsReported)
{
    WriteAll(dir.filePath("plain"), "x"); // a file standing where a folder must be
    path = dir.filePath("plain/settings.sta");
    save();
    ASSERT_EQ(prompts.messages.size(), 1u);
    EXPECT_EQ(prompts.messages[0].title, "Save state");
    EXPECT_TRUE(prompts.messages[0].text.startsWith("Error when attempting to save the state: "));
    EXPECT_GT(prompts.messages[0].text.size(), QString("Error when attempting to save the state: ").size());
    EXPECT_EQ(prompts.messages[0].icon, MessageIcon::Exclamation);
    EXPECT_EQ(ReadAll(dir.filePath("plain")), "x");
}

// A FIFO named as the state file: saving over it (after Yes) refuses with the "Save
// state" box and leaves the FIFO; restoring from it changes nothing, silently, at once
// (opening it used to wait for a writer for good).
TEST_F(StateWindowTest, AFifoIsNeitherReplacedNorWaitedOn)
{
    fillControls();
    ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    prompts.messageAnswers.push_back(MessageAnswer::Yes);
    save();
    ASSERT_EQ(prompts.messages.size(), 2u);
    EXPECT_EQ(prompts.messages[1].title, "Save state");
    EXPECT_EQ(prompts.messages[1].text, "Error when attempting to save the state: Not a regular file");
    struct stat after { };
    ASSERT_EQ(::lstat(QFile::encodeName(path).constData(), &after), 0);
    EXPECT_TRUE(S_ISFIFO(after.st_mode));

    prompts.messages.clear();
    restore(path);
    EXPECT_TRUE(prompts.messages.empty());
    EXPECT_EQ(ui.txbFolderForImages[0]->text(), "/photos/in/");
    EXPECT_EQ(ui.cboFileFormat[1]->currentIndex(), 3);
}

TEST_F(StateWindowTest, RestoreRunsTheListAndLargeWindowHandlers)
{
    const int smallHeight = window.windowHeightTwips();
    ASSERT_EQ(smallHeight, frmMain::intSmallWindowHeight);
    ASSERT_FALSE(qualityShown());

    WriteAll(path, "\"/a/\"\r\n\"/b/\"\r\n\" 4\"\r\n\" 3\"\r\n\"0\"\r\n\"1\"\r\n\"1\"\r\n");
    restore(path);
    EXPECT_EQ(prompts.fileDialogTitles, QStringList {"Specify filename for state to restore"});
    EXPECT_EQ(ui.txbFolderForImages[0]->text(), "/a/");
    EXPECT_EQ(ui.txbFolderForImages[1]->text(), "/b/");
    EXPECT_EQ(ui.cboFileFormat[0]->currentText(), "GIF");
    EXPECT_EQ(ui.cboFileFormat[1]->currentText(), "JPG");
    EXPECT_TRUE(qualityShown());
    EXPECT_FALSE(ui.chkWarnOnOverwrite->isChecked());
    EXPECT_TRUE(ui.chkViewMultipleInBrowser->isChecked());
    EXPECT_TRUE(ui.chkLargeWindow->isChecked());
    EXPECT_GT(window.windowHeightTwips(), smallHeight);
    // The folders do not exist: restoring checks nothing and says nothing.
    EXPECT_TRUE(prompts.messages.empty());
    // A run started now reads what the controls show.
    EXPECT_EQ(window.settingsFromControls().inputFolder, "/a/");
    EXPECT_EQ(window.settingsFromControls().outputFormat, ptgx::ImageFormat::Jpg);

    WriteAll(path, "\"/a/\"\r\n\"/b/\"\r\n\" 4\"\r\n\" 2\"\r\n\"1\"\r\n\"0\"\r\n\"0\"\r\n");
    restore(path);
    EXPECT_FALSE(qualityShown());
    EXPECT_FALSE(ui.chkLargeWindow->isChecked());
    EXPECT_EQ(window.windowHeightTwips(), smallHeight);
}

// The positions after the first formats name the formats added later, in the window too:
// a state with WEBP output shows the quality box, one with TIFF output does not, and a
// save writes the positions back.
TEST_F(StateWindowTest, LaterFormatsRestoreAndSaveByTheirPositions)
{
    struct Case {
        QByteArray positions;
        const char* input;
        const char* output;
        bool quality;
    };
    for (const Case& c : {Case {"\" 5\"\r\n\" 4\"\r\n", "WEBP", "WEBP", true},
             Case {"\" 8\"\r\n\" 6\"\r\n", "HEIC", "TIFF", false},
             Case {"\" 7\"\r\n\" 5\"\r\n", "TIFF", "AVIF", true}}) {
        SCOPED_TRACE(c.output);
        const QByteArray content = "\"/a/\"\r\n\"/b/\"\r\n" + c.positions + "\"1\"\r\n\"0\"\r\n\"0\"\r\n";
        WriteAll(path, content);
        restore(path);
        EXPECT_EQ(ui.cboFileFormat[0]->currentText(), c.input);
        EXPECT_EQ(ui.cboFileFormat[1]->currentText(), c.output);
        EXPECT_EQ(qualityShown(), c.quality);
        QFile::remove(path);
        save();
        EXPECT_EQ(ReadAll(path), content);
    }
}

// A restored folder is completed as a typed one is, silently: "out" used to stay "out"
// and a run wrote "outa.jpg" beside the folder.
TEST_F(StateWindowTest, RestoredFoldersAreCompletedToFullPaths)
{
    const struct {
        const char* field;
        QString shown;
    } cases[] = {
        {"/photos/out", "/photos/out/"},
        {"/photos/./in/../out", "/photos/out/"},
        {"photos", QDir::currentPath() == "/" ? "/photos/" : QDir::currentPath() + "/photos/"},
        {"~/pics", QDir::homePath() + "/pics/"},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field);
        WriteAll(path, "\"" + QByteArray(c.field) + "\"\r\n\"" + QByteArray(c.field) + "\"\r\n");
        restore(path);
        EXPECT_EQ(ui.txbFolderForImages[0]->text(), c.shown);
        EXPECT_EQ(ui.txbFolderForImages[1]->text(), c.shown);
    }
    EXPECT_TRUE(prompts.messages.empty());
}

// A folder text the state format cannot hold is refused with the "Save state" message,
// and nothing is written.
TEST_F(StateWindowTest, FolderTheFormatCannotHoldIsRefused)
{
    fillControls();
    ui.txbFolderForImages[1]->setText("/photos/\"old/");
    save();
    ASSERT_EQ(prompts.messages.size(), 1u);
    EXPECT_EQ(prompts.messages[0].title, "Save state");
    EXPECT_EQ(prompts.messages[0].text,
        "Error when attempting to save the state: a state file cannot hold the folder name /photos/\"old/");
    EXPECT_EQ(prompts.messages[0].icon, MessageIcon::Exclamation);
    EXPECT_FALSE(QFile::exists(path));
}

TEST_F(StateWindowTest, SavedLargeWindowRestoresLargeWindow)
{
    fillControls();
    ui.chkLargeWindow->setChecked(true);
    const int largeHeight = window.windowHeightTwips();
    save();
    ui.chkLargeWindow->setChecked(false);
    ui.cboFileFormat[1]->setCurrentIndex(0);
    ASSERT_FALSE(qualityShown());
    restore(path);
    EXPECT_TRUE(ui.chkLargeWindow->isChecked());
    EXPECT_EQ(window.windowHeightTwips(), largeHeight);
    EXPECT_TRUE(qualityShown());
}

TEST_F(StateWindowTest, PartialRestoreKeepsWhatCameBefore)
{
    fillControls();
    ui.chkViewMultipleInBrowser->setChecked(true);
    // Line 4 names a position the output list does not have: the input format is set,
    // then the restore stops.
    WriteAll(path, "\"/x/\"\r\n\"/y/\"\r\n\" 2\"\r\n\" 7\"\r\n\"0\"\r\n\"0\"\r\n\"1\"\r\n");
    restore(path);
    EXPECT_EQ(ui.txbFolderForImages[0]->text(), "/x/");
    EXPECT_EQ(ui.txbFolderForImages[1]->text(), "/y/");
    EXPECT_EQ(ui.cboFileFormat[0]->currentText(), "PNG");
    EXPECT_EQ(ui.cboFileFormat[1]->currentText(), "JPG");
    EXPECT_TRUE(qualityShown());
    EXPECT_TRUE(ui.chkWarnOnOverwrite->isChecked());
    EXPECT_TRUE(ui.chkViewMultipleInBrowser->isChecked());
    EXPECT_FALSE(ui.chkLargeWindow->isChecked());
    EXPECT_TRUE(prompts.messages.empty());
}

} // namespace
