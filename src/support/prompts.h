#pragma once
// Every message box, file dialog, folder browser and modal dialog of the program goes
// through this one interface. The window uses Qt's boxes and dialogs (QtPrompts); tests
// use a scripted implementation that records each request and gives planned answers;
// the command line answers on its terminal.

#include "support/image_format.h"

#include <QString>
#include <cstdint>

namespace ptgx {

enum class MessageIcon { None, Exclamation, Information, Stop, Question };
enum class MessageButtons { Ok, YesNo, YesNoCancel };
enum class MessageAnswer { Ok, Yes, No, Cancel };

// What the "File exists" dialog is shown with.
struct TargetExistsRequest {
    bool singleFileOperation = false; // hides "Cancel the operation on all files"
    bool sameFileExtensionMandatory = true; // a typed name keeps the extension
    std::uint32_t backColor = 0xFFFFC0; // red in bits 0-7, green 8-15, blue 16-23
    QString entryFilepath; // the existing output file
};

// What it hands back. The defaults are "skip this file" (the window closed without Continue).
struct TargetExistsResult {
    bool cancelOperationThisFile = true;
    bool cancelOperationAllFiles = false;
    QString exitFilepath; // where to write; "" when skipped or cancelled
};

// What the "Convert single file" dialog is shown with.
struct ConvertSingleFileRequest {
    QString filepath; // the chosen input file
    int minQuality = 10;
    int maxQuality = 100;
};

// What it hands back; the quality fields are meaningful only when a format that takes a
// quality (jpg, webp, avif) is set.
struct ConvertSingleFileChoice {
    bool proceed = false; // "Convert file" after all checks passed
    bool bmp = false, png = false, jpg = false;
    bool webp = false, avif = false, tiff = false;
    bool warnOnOverwrite = true;
    bool viewInBrowser = false;
    int qualityFrom = 0, qualityTo = 0, qualityStep = 0; // step < 0 when the range runs down
};

// Whether the choice asks for an output in `format`.
inline bool Wants(const ConvertSingleFileChoice& choice, ImageFormat format)
{
    switch (format) {
    case ImageFormat::Bmp: return choice.bmp;
    case ImageFormat::Png: return choice.png;
    case ImageFormat::Jpg: return choice.jpg;
    case ImageFormat::Webp: return choice.webp;
    case ImageFormat::Avif: return choice.avif;
    case ImageFormat::Tiff: return choice.tiff;
    case ImageFormat::Gif:
    case ImageFormat::Heic: return false; // never written
    }
    return false;
}

// Asks for an output in `format` (one of the output list's formats).
inline void SetWanted(ConvertSingleFileChoice& choice, ImageFormat format)
{
    switch (format) {
    case ImageFormat::Bmp: choice.bmp = true; break;
    case ImageFormat::Png: choice.png = true; break;
    case ImageFormat::Jpg: choice.jpg = true; break;
    case ImageFormat::Webp: choice.webp = true; break;
    case ImageFormat::Avif: choice.avif = true; break;
    case ImageFormat::Tiff: choice.tiff = true; break;
    case ImageFormat::Gif:
    case ImageFormat::Heic: break; // never written
    }
}

// Whether the choice asks for a format that takes a quality, so its range applies.
inline bool WantsQuality(const ConvertSingleFileChoice& choice)
{
    for (const FormatTraits& traits : AllFormats())
        if (traits.takesQuality && Wants(choice, traits.format))
            return true;
    return false;
}

class Prompts {
public:
    virtual ~Prompts() = default;

    virtual MessageAnswer message(const QString& title, const QString& text,
        MessageIcon icon = MessageIcon::None, MessageButtons buttons = MessageButtons::Ok) = 0;

    // File dialogs. filter is "Description|*.a;*.b". Each returns "" when cancelled.
    virtual QString openFile(const QString& title, const QString& filter) = 0;
    // The open dialog starting in folder; with an empty folder, as openFile (where the
    // last file dialog was).
    virtual QString openFileInFolder(const QString& title, const QString& filter, const QString& folder)
    {
        (void)folder;
        return openFile(title, filter);
    }
    virtual QString saveFile(const QString& title, const QString& filter) = 0;
    // A modal chooser of folders; the full path without a closing separator (a root
    // comes back as "/"), or "" when cancelled.
    virtual QString browseForFolder(const QString& prompt) = 0;

    virtual TargetExistsResult askTargetFileExists(const TargetExistsRequest& request) = 0;
    virtual ConvertSingleFileChoice askConvertSingleFile(const ConvertSingleFileRequest& request) = 0;
};

} // namespace ptgx
