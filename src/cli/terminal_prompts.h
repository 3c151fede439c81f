#pragma once
// Prompts for the command line: every message box is one line on standard error, the
// "File exists" choices are asked on standard error and answered on standard input (also
// through a pipe; end of input skips the file), other questions only on a terminal.

#include "cli/cli_io.h"
#include "support/prompts.h"

#include <functional>
#include <optional>
#include <string>

namespace ptgx::cli {

enum class OverwritePolicy { Ask, Yes, Skip };

// "ask", "yes" or "skip" in any case; nothing for any other text.
std::optional<OverwritePolicy> ParseOverwritePolicy(const QString& text);

class TerminalPrompts : public Prompts {
public:
    TerminalPrompts(const CliIo& io, OverwritePolicy policy) : io_(io), policy_(policy) { }

    // Told true before anything is written to standard error, and false once the line
    // written is ended (a message) or answered (a question): the progress line steps
    // aside meanwhile.
    void setTerminalInUse(std::function<void(bool)> inUse) { inUse_ = std::move(inUse); }

    MessageAnswer message(
        const QString& title, const QString& text, MessageIcon icon, MessageButtons buttons) override;
    QString openFile(const QString& title, const QString& filter) override;
    QString saveFile(const QString& title, const QString& filter) override;
    QString browseForFolder(const QString& prompt) override;
    TargetExistsResult askTargetFileExists(const TargetExistsRequest& request) override;
    ConvertSingleFileChoice askConvertSingleFile(const ConvertSingleFileRequest& request) override;

    // The one line a message box becomes: "Title: text", or the text alone without a
    // title; line breaks inside the text become a blank.
    static QString MessageLine(const QString& title, const QString& text);

private:
    std::optional<QString> readLine();
    void write(const QString& text);
    // Text from outside, made safe for a terminal when standard error is one.
    QString shown(const QString& text) const;

    CliIo io_;
    OverwritePolicy policy_;
    bool answeringDialog_ = false;
    std::function<void(bool)> inUse_;
};

} // namespace ptgx::cli
