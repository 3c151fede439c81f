#pragma once
// State files (.sta): the batch settings of the main window in seven quoted lines,
//
//   "input folder"  "output folder"  " 1"  " 3"  "1"  "0"  "0"
//
// one to a line, each line ending in CR LF: the two folder texts, the positions in the
// input list (0 "Select", 1..4 BMP, PNG, JPG, GIF) and the output list (0 "Select",
// 1..3 BMP, PNG, JPG) with a leading blank, then "1"/"0" for the overwrite warning, the
// viewer page and the large window. Files written by older versions hold Windows-1252
// text; we write UTF-8 and read either.
//
// QtCore only, so that the window and the command line share one reader and one writer.

#include "support/image_format.h"

#include <QByteArray>
#include <QString>

namespace ptgx {

// The seven values of a state file.
struct SavedState {
    QString inputFolder;
    QString outputFolder;
    int inputFormatPosition = 0;
    int outputFormatPosition = 0;
    bool warnOnOverwrite = true;
    bool viewMultipleInBrowser = false;
    bool largeWindow = false;
};

// Highest list positions a state file may name.
inline const int kLastInputFormatPosition = FormatCount(FormatList::Input);
inline const int kLastOutputFormatPosition = FormatCount(FormatList::Output);

// A field longer than this (in bytes) ends the restore: no folder text is that long, and
// a damaged file must not make us read or hold megabytes.
inline constexpr qsizetype kMaxStateFieldBytes = 32767;

// The file's exact content: seven quoted fields, each line ending in CR LF, UTF-8.
QByteArray EncodeStateFile(const SavedState& state);

// Why the state cannot be written so that it reads back the same, or "" when it can:
// a folder name holding a double quote or a line break, or too long for a field, would
// come back as another folder.
QString WhyStateCannotBeHeld(const SavedState& state);

// Writes the state file at path, unless WhyStateCannotBeHeld says why not (then nothing
// is written). The content goes to a new file beside the target and replaces the target
// only once it is complete, so a failed save leaves an existing file as it was; a
// directory, FIFO, device or other file that is not a regular file is never replaced.
// Returns "" on success, otherwise the error's description.
QString WriteStateFile(const QString& path, const SavedState& state);

// Receives each value of a restore as soon as it has been read, in file order. A window
// sets its controls (and runs their handlers) here; the command line fills its run state.
class StateApplier {
public:
    virtual ~StateApplier() = default;
    virtual void applyInputFolder(const QString& text) = 0;
    virtual void applyOutputFolder(const QString& text) = 0;
    virtual void applyInputFormatPosition(int position) = 0; // 0..kLastInputFormatPosition
    virtual void applyOutputFormatPosition(int position) = 0; // 0..kLastOutputFormatPosition
    virtual void applyWarnOnOverwrite(bool checked) = 0;
    virtual void applyViewMultipleInBrowser(bool checked) = 0;
    virtual void applyLargeWindow(bool checked) = 0;
};

// How far a restore got.
struct RestoreOutcome {
    bool opened = false; // the file could be opened for reading
    QString openError; // why it could not
    int fieldsApplied = 0; // 0..7; below 7 the reading stopped at an error
    bool complete() const { return fieldsApplied == 7; }
};

// Reads the state file at path and hands each field to the applier at once. Only a
// regular file is read, and opening it never waits (a FIFO is an error, not a hang).
// Reading stops silently at the first error (the file cannot be opened, it ends before the
// seventh field, a field is too long, a list position is outside its list); what was
// applied before stays applied.
//
// A field: leading blanks are skipped; a field that begins with a double quote runs to
// the next double quote (the quotes are dropped, anything after it up to the next comma
// or line end is skipped); any other field runs to the next comma or line end, trailing
// blanks dropped. A field that is not valid UTF-8 is read as Windows-1252. A list
// position is the number at the start of its field (0 when there is none).
RestoreOutcome RestoreStateFile(const QString& path, StateApplier& applier);

// The same, for a state already in memory (at most the bytes given are looked at).
int RestoreStateFromBytes(const QByteArray& content, StateApplier& applier);

// An applier that fills a SavedState; handy for the command line and for tests.
class SavedStateApplier : public StateApplier {
public:
    explicit SavedStateApplier(SavedState& target) : target_(target) { }
    void applyInputFolder(const QString& text) override { target_.inputFolder = text; }
    void applyOutputFolder(const QString& text) override { target_.outputFolder = text; }
    void applyInputFormatPosition(int position) override { target_.inputFormatPosition = position; }
    void applyOutputFormatPosition(int position) override { target_.outputFormatPosition = position; }
    void applyWarnOnOverwrite(bool checked) override { target_.warnOnOverwrite = checked; }
    void applyViewMultipleInBrowser(bool checked) override { target_.viewMultipleInBrowser = checked; }
    void applyLargeWindow(bool checked) override { target_.largeWindow = checked; }

private:
    SavedState& target_;
};

// Texts of the window's save and restore steps, shared with the command line.
inline constexpr const char* kSaveStateTitle = "Save state";
inline constexpr const char* kSaveStateErrorPrefix = "Error when attempting to save the state: ";
inline constexpr const char* kConfirmOverwriteTitle = "Confirm overwrite of file";
// "The state file " + path + CR LF + "already exists and will be overwritten.  Is this OK?"
QString ConfirmOverwriteText(const QString& path);

} // namespace ptgx
