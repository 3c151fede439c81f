#pragma once
// The main window: the controls of a run, the report window, the small handlers, the
// focus rule and the two window sizes. A handler that starts a run reads the controls
// into RunSettings and makes a ConversionRun of them; handlers of the larger features
// live in their own files
// (frmMain_batch.cpp, frmMain_folders.cpp, frmMain_list.cpp, frmMain_single.cpp,
// frmMain_state.cpp).

#include "app/window_view.h"
#include "convert/run_settings.h"
#include "help/frmHelp.h"
#include "support/twips.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <array>
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

namespace ptgx {
class ConversionRun;
class EngineCallObserver;
class Launcher;
class Prompts;
class WindowRun;
class WindowRunHost;
class RepaintThrottle;
struct SavedState;
class ReportView;
class LinkLabel;
class ListStepper;
} // namespace ptgx

class frmMain : public QWidget, public ptgx::WindowView {
    Q_OBJECT

public:
    // Heights of the window, in scaled twips, and its fixed client width.
    static constexpr int kClientWidth = 9465;
    static constexpr int intSmallWindowHeight = 4975;
    // The window height counts the frame; the client area is this much lower.
    static constexpr int kFrameHeight = 405;
    static constexpr int kFrameWidth = 120;

    frmMain(ptgx::Prompts& prompts, ptgx::Launcher& launcher, QWidget* parent = nullptr);
    ~frmMain() override;

    // The start-up sequence after the program text is loaded: caption, initial state,
    // plain fonts, layout, show, focus, current folder, start-up completed.
    void startUp();

    // The report window. The text keeps its CR LF line ends; the widget shows lines and
    // is the only place the text is kept. Appended text is shown at the next repaint (at
    // most every 50 ms); reportText() shows it first.
    void appendReport(const QString& text) override;
    void clearReport() override;
    QString reportText();
    bool reportIsEmpty() const override;
    void handleEvents() override;

    // The progress line over the top row during a conversion.
    void setConvertingFile(const QString& caption, bool visible) override;
    // The progress bar in the right third of the progress line; hidden by maximum < 0.
    void setProgress(int value, int maximum) override;
    void holdConvertingFile(const QString& caption, bool visible) override;
    void holdProgress(int value, int maximum) override;
    void showHeldRunDisplay() override;
    void showRunActivity(ptgx::RunActivity activity, ptgx::RunActivity previous) override;
    void showQuality(int quality) override;
    bool warnOnOverwriteChecked() const override;
    ptgx::DialogAnchor dialogAnchor() const override;

    // Moves the focus to the control the user most likely needs next.
    void SetFocusToNextStep();

    // The settings the controls show, read when a run starts.
    ptgx::RunSettings settingsFromControls() const;
    // Shows the folders and formats a run moved to (the check boxes stay as they are).
    void showRunSettings(const ptgx::RunSettings& settings) override;

    // The window as the front end of its runs.
    ptgx::WindowRunHost& runHost() { return *runHost_; }
    ptgx::RunHost& runFrontEnd() override;
    // The run in hand, or nullptr between runs.
    ptgx::ConversionRun* runInHand() const { return runInHand_; }
    // Stop after the file in hand (Stop, closing the window).
    void stopRunInHand() override;
    // Sees every engine call of the runs this window starts (tests).
    void setEngineCallObserver(ptgx::EngineCallObserver* observer) { engineCallObserver_ = observer; }
    ptgx::EngineCallObserver* engineCallObserver() const override { return engineCallObserver_; }
    // The run a WindowRun made, while it lives (nullptr after it).
    void setRunInHand(ptgx::ConversionRun* run) override { runInHand_ = run; }

    ptgx::Prompts& prompts() override { return prompts_; }
    ptgx::Launcher& launcher() override { return launcher_; }
    const ptgx::TwipsScale& scale() const { return scale_; }

    // The window height in scaled twips (the small height or 90% of the screen).
    int windowHeightTwips() const { return windowHeightTwips_; }
    // Lays the window out for chkLargeWindow.
    void layOutWindow();

    // Opens the help window (restores it when minimised).
    void openHelp();
    ptgx::frmHelp* helpWindow() const { return help_; }

    // Handlers.
    void cboFileFormat_Click(int index);
    void cmdClearFolderForImages_Click(int index);
    void cmdCopyToClipboard_Click();
    void cmdQuit_Click();
    void lblCopyrightNotice_DblClick();
    void lblOrrindale_Click();
    void lblOnlineDocumentation_Click();
    void chkLargeWindow_Click();
    void chkOption_Click(); // chkWarnOnOverwrite and chkViewMultipleInBrowser

    // Handlers of the larger features, each in its own file.
    void cmdConvertFiles_Click(); // frmMain_batch.cpp
    void cmdStop_Click(); // frmMain_batch.cpp
    void cmdFolderForImages_Click(int index); // frmMain_folders.cpp
    // keepFocus: the focus went where the user clicked and stays there. False when the
    // check showed a message (the folder is not there).
    bool txbFolderForImages_LostFocus(int index, bool keepFocus = false); // frmMain_folders.cpp
    // Runs the folder-box check on each box typed into (or restored) since its last
    // check, keeping the focus: an Alt+letter or Enter starts an action without leaving
    // the box. False when a check showed a message.
    bool checkFolderBoxesInUse(); // frmMain_folders.cpp
    void cmdList_Click(int index); // frmMain_list.cpp
    void cmdConvertSingleFile_Click(); // frmMain_single.cpp
    void cmdSaveState_Click(int index); // frmMain_state.cpp

    // Files and folders from outside, given at start or dropped (frmMain_drop.cpp).
    // The single-file command for a file, as if it had been picked in the file dialog.
    void convertSingleFile(const QString& filePath);
    // The folder box `index` gets the folder, then the folder-box check runs on it.
    void fillFolderBox(int index, const QString& folder);

    // What a restored state file sets (WindowStateApplier in frmMain_state.cpp). A format
    // position and the large window run the handler a click on them runs; a folder box
    // gets its text only (the check runs when the user leaves the box).
    void showFolderText(int index, const QString& text);
    void selectFormatPosition(int index, int position);
    void showWarnOnOverwrite(bool checked);
    void showViewInBrowser(bool checked);
    void showLargeWindow(bool checked);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override; // frmMain_drop.cpp
    void dragMoveEvent(QDragMoveEvent* event) override; // frmMain_drop.cpp
    void dropEvent(QDropEvent* event) override; // frmMain_drop.cpp

private:
    void createControls();
    // The single-file command, with the file dialog's choice given or asked for.
    void runSingleFileCommand(const QString& chosenFile); // frmMain_single.cpp
    // Opens a run's finished viewer page in the browser ("" for none).
    void showViewerPage(const QString& page); // frmMain_batch.cpp
    void acceptDropsOnTheWindowOnly(); // frmMain_drop.cpp
    // The folder box a folder dropped at pos (window coordinates) fills.
    int folderBoxAt(const QPoint& pos) const; // frmMain_drop.cpp
    void connectHandlers();
    void placeControls();
    void SetInitialState();
    void setWindowHeightTwips(int heightTwips);
    void placeConvertingFile();
    void lockControls(bool locked);
    int screenHeightTwips() const;
    ptgx::SavedState stateOfControls() const; // frmMain_state.cpp
    void saveState(const QString& path); // frmMain_state.cpp

    // The controls (index 0 the input side, 1 the output side). Only this class touches
    // them; the run host and the prompts go through WindowView, tests find them by name.
    QPushButton* cmdConvertSingleFile = nullptr;
    QLabel* lblTopLine = nullptr;
    QPushButton* cmdStop = nullptr;
    std::array<QPushButton*, 2> cmdFolderForImages {};
    std::array<QLineEdit*, 2> txbFolderForImages {};
    std::array<QPushButton*, 3> cmdClearFolderForImages {}; // 2 is "Clear report window"
    std::array<QLabel*, 2> lblFileFormat {};
    std::array<QComboBox*, 2> cboFileFormat {};
    std::array<QPushButton*, 2> cmdList {};
    QLabel* lblQuality = nullptr;
    QLineEdit* txbQuality = nullptr;
    QCheckBox* chkWarnOnOverwrite = nullptr;
    QCheckBox* chkViewMultipleInBrowser = nullptr;
    QCheckBox* chkLargeWindow = nullptr;
    QPushButton* cmdConvertFiles = nullptr;
    ptgx::ReportView* txbReport = nullptr;
    std::array<QPushButton*, 2> cmdSaveState {};
    QPushButton* cmdHelp = nullptr;
    QPushButton* cmdQuit = nullptr;
    QLabel* lblCopyrightNotice = nullptr;
    ptgx::LinkLabel* lblOrrindale = nullptr;
    ptgx::LinkLabel* lblOnlineDocumentation = nullptr;
    QPushButton* cmdCopyToClipboard = nullptr;
    QLabel* lblConvertingFile = nullptr;
    QProgressBar* prgConverting = nullptr;

    ptgx::Prompts& prompts_;
    ptgx::Launcher& launcher_;
    ptgx::TwipsScale scale_;
    int windowHeightTwips_ = intSmallWindowHeight;
    void showRunDisplay();

    struct HeldProgressLine {
        bool changed = false;
        QString caption;
        bool captionVisible = false;
        int value = 0;
        int maximum = -1; // the bar hidden
    };
    QString pendingReport_; // appended, not yet in the widget
    HeldProgressLine heldProgressLine_;
    std::unique_ptr<ptgx::RepaintThrottle> repaint_;
    QPointer<ptgx::frmHelp> help_;
    std::unique_ptr<ptgx::WindowRunHost> runHost_;
    ptgx::ConversionRun* runInHand_ = nullptr;
    QPointer<QWidget> focusBeforeRun_; // where the focus was when the run in hand started
    std::array<ptgx::ListStepper*, 2> formatSteppers_ {}; // a step through a list is no choice yet
    ptgx::EngineCallObserver* engineCallObserver_ = nullptr;
};
