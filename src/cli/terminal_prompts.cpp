#include "cli/terminal_prompts.h"

#include "cli/interrupt.h"
#include "cli/terminal_text.h"
#include "dialogs/target_file_exists_logic.h"
#include "support/paths.h"

#include <QRegularExpression>

namespace ptgx::cli {

std::optional<OverwritePolicy> ParseOverwritePolicy(const QString& text)
{
    const QString name = text.toLower();
    if (name == QLatin1String("ask"))
        return OverwritePolicy::Ask;
    if (name == QLatin1String("yes"))
        return OverwritePolicy::Yes;
    if (name == QLatin1String("skip"))
        return OverwritePolicy::Skip;
    return std::nullopt;
}

QString TerminalPrompts::MessageLine(const QString& title, const QString& text)
{
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
    QString flat = text;
    flat.replace(lineBreak, QStringLiteral(" "));
    QString line = QStringLiteral("pantoglyph-cli: ");
    // A text that opens with its title ("Not all files converted.  Operation stopped.")
    // says it once.
    if (title.isEmpty() || flat.startsWith(title))
        return line + flat;
    // A title that is a sentence ("All files converted.") is followed by the text as a
    // second sentence; a title that names the situation ("Error") introduces it.
    static const QRegularExpression sentenceEnd(QStringLiteral("[.!?]$"));
    if (!title.contains(sentenceEnd))
        return line + title + QStringLiteral(": ") + flat;
    line += title + u' ' + flat.trimmed();
    if (!line.contains(sentenceEnd) && !line.endsWith(u':'))
        line += u'.';
    return line;
}

QString TerminalPrompts::shown(const QString& text) const
{
    return io_.errIsTerminal ? TerminalSafeText(text) : text;
}

void TerminalPrompts::write(const QString& text)
{
    if (inUse_)
        inUse_(true);
    // A question's line stays open until its answer is read.
    const bool lineOpen = !text.endsWith(u'\n');
    if (lineOpen)
        SetQuestionWaiting(true);
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), io_.err);
    std::fflush(io_.err);
    if (!lineOpen && inUse_)
        inUse_(false);
}

std::optional<QString> TerminalPrompts::readLine()
{
    std::string line;
    char chunk[512];
    while (std::fgets(chunk, sizeof chunk, io_.in)) {
        line += chunk;
        if (!line.empty() && line.back() == '\n')
            break;
    }
    const bool answered = !line.empty(); // else the input ended
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.pop_back();
    const QString answer = QString::fromUtf8(line.data(), static_cast<qsizetype>(line.size()));
    // An answer from a pipe is not echoed by the terminal: it is shown there, which
    // also ends the question's line.
    if (!io_.interactive && io_.errIsTerminal) {
        const QByteArray shownAnswer = (TerminalSafeText(answer) + QLatin1Char('\n')).toUtf8();
        std::fwrite(shownAnswer.constData(), 1, static_cast<size_t>(shownAnswer.size()), io_.err);
        std::fflush(io_.err);
    }
    SetQuestionWaiting(false);
    if (inUse_)
        inUse_(false);
    if (!answered)
        return std::nullopt;
    return answer;
}

MessageAnswer TerminalPrompts::message(
    const QString& title, const QString& text, MessageIcon, MessageButtons buttons)
{
    if (buttons == MessageButtons::Ok) {
        write(shown(MessageLine(title, text)) + QLatin1Char('\n'));
        return MessageAnswer::Ok;
    }
    // A question: answered on a terminal, or inside the "File exists" choices, which read
    // standard input also through a pipe; otherwise the cautious answer is No.
    if (!io_.interactive && !answeringDialog_) {
        write(shown(MessageLine(title, text)) + QLatin1Char('\n'));
        return MessageAnswer::No;
    }
    for (;;) {
        write(shown(MessageLine(title, text)) + QStringLiteral(" [y/n] "));
        const std::optional<QString> answer = readLine();
        if (!answer)
            return MessageAnswer::No;
        const QString a = answer->trimmed().toLower();
        if (a == QLatin1String("y") || a == QLatin1String("yes"))
            return MessageAnswer::Yes;
        if (a == QLatin1String("n") || a == QLatin1String("no"))
            return MessageAnswer::No;
    }
}

QString TerminalPrompts::openFile(const QString&, const QString&)
{
    return {};
}
QString TerminalPrompts::saveFile(const QString&, const QString&)
{
    return {};
}
QString TerminalPrompts::browseForFolder(const QString&)
{
    return {};
}

ConvertSingleFileChoice TerminalPrompts::askConvertSingleFile(const ConvertSingleFileRequest&)
{
    return {};
}

TargetExistsResult TerminalPrompts::askTargetFileExists(const TargetExistsRequest& request)
{
    TargetExistsResult skip; // cancel this file
    if (policy_ == OverwritePolicy::Skip)
        return skip;
    if (policy_ == OverwritePolicy::Yes)
        return {false, false, request.entryFilepath.trimmed()};

    TargetFileExistsLogic logic;
    logic.begin(request);
    answeringDialog_ = true;
    struct Done {
        bool& flag;
        ~Done() { flag = false; }
    } done {answeringDialog_};
    for (;;) {
        QString menu = QStringLiteral("File exists: %1\n"
                                      "  1) Overwrite this file\n"
                                      "  2) Choose a different filename\n"
                                      "  3) Cancel the operation on this file\n")
                           .arg(shown(logic.entryFilepath()));
        if (!request.singleFileOperation)
            menu += QStringLiteral("  4) Cancel the operation on all files\n");
        menu += QStringLiteral("Choice [3]: ");
        write(menu);
        const std::optional<QString> line = readLine();
        if (!line)
            return logic.result(); // end of input: skip this file
        const QString choice = line->trimmed();
        QString typed;
        bool accepted = false;
        if (choice.isEmpty() || choice == QLatin1String("3")) {
            accepted = logic.accept(TargetChoice::CancelThisFile, typed, *this);
        } else if (choice == QLatin1String("1")) {
            accepted = logic.accept(TargetChoice::Overwrite, typed, *this);
        } else if (choice == QLatin1String("4") && !request.singleFileOperation) {
            accepted = logic.accept(TargetChoice::CancelAllFiles, typed, *this);
        } else if (choice == QLatin1String("2")) {
            // No name proposed: Enter alone goes back to the choices, never to the
            // existing file. A name that is not a full path is taken in its folder.
            write(QStringLiteral("New filename (in %1): ").arg(shown(GetFolder(logic.entryFilepath()))));
            const std::optional<QString> typedLine = readLine();
            if (!typedLine)
                return logic.result();
            typed = *typedLine;
            if (!typed.trimmed().isEmpty())
                accepted = logic.accept(TargetChoice::ChooseFilename, typed, *this);
        }
        if (accepted)
            return logic.result();
    }
}

} // namespace ptgx::cli
