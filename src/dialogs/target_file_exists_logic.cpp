#include "dialogs/target_file_exists_logic.h"

#include "support/paths.h"

#include <QDir>

namespace ptgx {

void TargetFileExistsLogic::begin(const TargetExistsRequest& request)
{
    request_ = request;
    request_.entryFilepath = request.entryFilepath.trimmed();
    extension_ = GetExtension(request_.entryFilepath);
    result_ = {true, false, QString()};
}

bool TargetFileExistsLogic::accept(TargetChoice choice, QString& typedText, Prompts& prompts)
{
    switch (choice) {
    case TargetChoice::CancelThisFile: result_ = {true, false, QString()}; return true;
    case TargetChoice::CancelAllFiles: result_ = {true, true, QString()}; return true;
    case TargetChoice::Overwrite: result_ = {false, false, request_.entryFilepath}; return true;
    case TargetChoice::ChooseFilename:
        typedText = resolvedName(typedText.trimmed());
        if (!typedNameAccepted(typedText, prompts))
            return false;
        result_ = {false, false, typedText};
        return true;
    }
    return false;
}

// A name that is not a full path is taken in the existing output's folder, where the
// user sees the file: "newname.jpg" or "./newname.jpg" beside it, "../newname.jpg"
// above it. Taken as it stood it went to the program's working folder, which is "/"
// for the window.
QString TargetFileExistsLogic::resolvedName(const QString& text) const
{
    if (text.isEmpty() || text.startsWith(QLatin1Char('/')))
        return text;
    return QDir::cleanPath(GetFolder(request_.entryFilepath) + text);
}

bool TargetFileExistsLogic::typedNameAccepted(const QString& text, Prompts& prompts) const
{
    const QString errorTitle = QStringLiteral("Error");
    if (request_.sameFileExtensionMandatory && GetExtension(text) != extension_) {
        prompts.message(errorTitle, QStringLiteral("New filename must have extension .") + extension_ + u'.');
        return false;
    }
    const QString folder = GetFolder(text);
    if (!FolderExists(folder)) {
        prompts.message(errorTitle, QStringLiteral("Subdirectory does not exist."), MessageIcon::Exclamation);
        return false;
    }
    // At least one character before the point and the extension.
    if (text.size() - folder.size() - extension_.size() < 2) {
        prompts.message(errorTitle, QStringLiteral("New filename is invalid."), MessageIcon::Exclamation);
        return false;
    }
    // The entry path itself means overwriting the existing output: no question.
    if (text != request_.entryFilepath && FileExists(text)) {
        const MessageAnswer answer = prompts.message(QStringLiteral("File exists"),
            QStringLiteral("New filename already in use.  Overwrite file?"), MessageIcon::None,
            MessageButtons::YesNo);
        if (answer != MessageAnswer::Yes)
            return false;
    }
    return true;
}

} // namespace ptgx
