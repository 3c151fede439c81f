#pragma once
// What the run host and the prompts may do to the main window, and nothing more: the
// report, the converting line and progress, the controls a run locks and the Stop it
// shows, the settings a run moves to, the warning box as it stands, and where dialogs
// anchor. frmMain implements it; its widgets stay its own business.

#include "convert/run_host.h"
#include "convert/run_settings.h"
#include "support/twips.h"

#include <QRect>
#include <QString>

class QWidget;

namespace ptgx {

class ConversionRun;
class EngineCallObserver;
class Launcher;
class Prompts;

// Where the program's dialogs stand and how they are scaled.
struct DialogAnchor {
    QWidget* owner = nullptr; // the window the dialogs belong to
    TwipsScale scale;
    QRect frame; // the window's frame
    QRect geometry; // its client area
    int topLineTop = 0; // top of the line over the folder boxes
    QRect inputFolderBox; // the input folder box
};

class WindowView {
public:
    virtual ~WindowView() = default;

    virtual void appendReport(const QString& text) = 0;
    virtual void clearReport() = 0;
    virtual bool reportIsEmpty() const = 0;
    // Scrolls the report to its end and lets the window handle pending events.
    virtual void handleEvents() = 0;

    virtual void setConvertingFile(const QString& caption, bool visible) = 0;
    virtual void setProgress(int value, int maximum) = 0;
    // The same two during a run: held, and shown with the report at the next repaint
    // (at most every 50 ms), or at once by showHeldRunDisplay (before a box comes up).
    virtual void holdConvertingFile(const QString& caption, bool visible) = 0;
    virtual void holdProgress(int value, int maximum) = 0;
    virtual void showHeldRunDisplay() = 0;
    // Locks what would disturb a walk and shows Stop (Idle: everything back).
    virtual void showRunActivity(RunActivity activity, RunActivity previous) = 0;

    virtual void showRunSettings(const RunSettings& settings) = 0;
    virtual void showQuality(int quality) = 0;
    virtual bool warnOnOverwriteChecked() const = 0;
    virtual void stopRunInHand() = 0;

    virtual Prompts& prompts() = 0;
    virtual Launcher& launcher() = 0;
    virtual DialogAnchor dialogAnchor() const = 0;

    // The front end of the window's runs, what sees their engine calls (tests), and the
    // run that Stop and closing the window reach (null: none).
    virtual RunHost& runFrontEnd() = 0;
    virtual EngineCallObserver* engineCallObserver() const = 0;
    virtual void setRunInHand(ConversionRun* run) = 0;
};

} // namespace ptgx
