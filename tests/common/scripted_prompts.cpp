/*
 * Answers each Prompts call from the matching queue of planned answers and records the request in
 * public lists, so a case fills the queues, drives code that asks questions, then checks what was
 * asked. Each queue is used front first through takeOr, and an empty queue gives the call's
 * default.
 */
#include "scripted_prompts.h"

namespace ptgx::testing {

namespace {
// Pops and returns the front entry, or returns fallback when nothing is planned, leaving the queue
// unchanged.
template <typename T> T takeOr(std::deque<T>& plan, T fallback)
{
    if (plan.empty())
        return fallback;
    T value = std::move(plan.front());
    plan.pop_front();
    return value;
}
} // namespace

MessageAnswer ScriptedPrompts::message(
    const QString& title, const QString& text, MessageIcon icon, MessageButtons buttons)
{
    messages.push_back({title, text, icon, buttons});
    const MessageAnswer fallback = buttons == MessageButtons::Ok ? MessageAnswer::Ok : MessageAnswer::No;
    return takeOr(messageAnswers, fallback);
}

QString ScriptedPrompts::openFile(const QString& title, const QString& filter)
{
    fileDialogTitles << title;
    fileDialogFilters << filter;
    return takeOr(fileAnswers, QString());
}

// The folder is recorded only here, so fileDialogFolders gets one entry per openFileInFolder call
// and its indices need not match fileDialogTitles.
QString ScriptedPrompts::openFileInFolder(const QString& title, const QString& filter, const QString& folder)
{
    fileDialogFolders << folder;
    return openFile(title, filter);
}

// Shares fileAnswers with openFile, so a plan for both lists the answers in the order the dialogs
// are opened.
QString ScriptedPrompts::saveFile(const QString& title, const QString& filter)
{
    fileDialogTitles << title;
    fileDialogFilters << filter;
    return takeOr(fileAnswers, QString());
}

QString ScriptedPrompts::browseForFolder(const QString& prompt)
{
    folderPrompts << prompt;
    return takeOr(folderAnswers, QString());
}

TargetExistsResult ScriptedPrompts::askTargetFileExists(const TargetExistsRequest& request)
{
    targetExistsRequests.push_back(request);
    if (onTargetExists)
        onTargetExists();
    return takeOr(targetExistsAnswers, TargetExistsResult {});
}

ConvertSingleFileChoice ScriptedPrompts::askConvertSingleFile(const ConvertSingleFileRequest& request)
{
    singleFileRequests.push_back(request);
    return takeOr(singleFileAnswers, ConvertSingleFileChoice {});
}

} // namespace ptgx::testing
