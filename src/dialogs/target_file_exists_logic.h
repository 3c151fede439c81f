#pragma once
// The decisions of the "File exists" dialog without its widgets: what a showing
// starts from, and what "Continue" does with the selected choice and a typed name.

#include "support/prompts.h"

#include <QString>

namespace ptgx {

enum class TargetChoice { Overwrite, ChooseFilename, CancelThisFile, CancelAllFiles };

class TargetFileExistsLogic {
public:
    // Starts a showing: the entry path trimmed, its extension taken, and the results
    // set to "skip this file", which stand if the window is closed without Continue.
    void begin(const TargetExistsRequest& request);

    const TargetExistsRequest& request() const { return request_; }
    const QString& entryFilepath() const { return request_.entryFilepath; }
    const QString& extension() const { return extension_; }
    const TargetExistsResult& result() const { return result_; }

    // "Continue" with the selected choice. For ChooseFilename typedText is the box's
    // text; it is trimmed in place, a name that is not a full path taken in the entry
    // path's folder (the box shows the full path), and checked, and
    // the first failed check is shown through prompts. True when the results are
    // final and the window closes; false keeps it open with the results unchanged.
    bool accept(TargetChoice choice, QString& typedText, Prompts& prompts);

private:
    QString resolvedName(const QString& text) const;
    bool typedNameAccepted(const QString& text, Prompts& prompts) const;

    TargetExistsRequest request_;
    QString extension_;
    TargetExistsResult result_;
};

} // namespace ptgx
