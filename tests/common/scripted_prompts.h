#pragma once
// A Prompts that records every request and answers from a plan, for tests.
// Answers are taken in order; a request with no planned answer gets the default
// (Ok / the first button's "No" / cancel / skip) and is recorded all the same.

#include "support/prompts.h"

#include <QStringList>
#include <deque>
#include <functional>
#include <vector>

namespace ptgx::testing {

struct RecordedMessage {
    QString title;
    QString text;
    MessageIcon icon;
    MessageButtons buttons;
};

class ScriptedPrompts : public Prompts {
public:
    MessageAnswer message(
        const QString& title, const QString& text, MessageIcon icon, MessageButtons buttons) override;
    QString openFile(const QString& title, const QString& filter) override;
    QString openFileInFolder(const QString& title, const QString& filter, const QString& folder) override;
    QString saveFile(const QString& title, const QString& filter) override;
    QString browseForFolder(const QString& prompt) override;
    TargetExistsResult askTargetFileExists(const TargetExistsRequest& request) override;
    ConvertSingleFileChoice askConvertSingleFile(const ConvertSingleFileRequest& request) override;

    // Plans.
    std::deque<MessageAnswer> messageAnswers;
    std::deque<QString> fileAnswers; // for openFile and saveFile
    std::deque<QString> folderAnswers;
    std::deque<TargetExistsResult> targetExistsAnswers;
    std::function<void()> onTargetExists; // called as each "File exists" question comes
    std::deque<ConvertSingleFileChoice> singleFileAnswers;

    // Records.
    std::vector<RecordedMessage> messages;
    QStringList fileDialogTitles;
    QStringList fileDialogFilters;
    QStringList fileDialogFolders; // where each open dialog starts ("" for anywhere)
    QStringList folderPrompts;
    std::vector<TargetExistsRequest> targetExistsRequests;
    std::vector<ConvertSingleFileRequest> singleFileRequests;
};

} // namespace ptgx::testing
