#pragma once
// The image formats every part of the program shares, each with what it is: its name,
// its file extensions, whether it is read and written, whether it takes a quality and
// where it stands in the window's two format lists. A new format is one row of the table
// in image_format.cpp; everything else (the command line, the state files, the folder
// summary, the listings, the window's lists, the single-file command) asks the table.
//
// The format lists start with "Select" (position 0); the formats follow in table order.
// Stored state files keep list positions, so a new format only ever comes after the
// existing ones.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <optional>
#include <span>

namespace ptgx {

enum class ImageFormat { Bmp, Png, Jpg, Gif, Webp, Avif, Tiff, Heic };

struct FormatTraits {
    ImageFormat format;
    const char* name; // upper case: "JPG"
    // Lower case, without the point; the first is the one outputs get. A folder's files
    // of the format are those with one of these.
    std::span<const char* const> extensions;
    bool readable;
    bool writable;
    bool takesQuality; // the quality box applies (JPG, WEBP, AVIF)
    bool browserShows; // web browsers show it in an <IMG> (not TIFF, HEIC)
};

// Every format, in list order.
std::span<const FormatTraits> AllFormats();
const FormatTraits& TraitsOf(ImageFormat format);

// "BMP", "PNG", "JPG", "GIF", "WEBP", ...
QString FormatName(ImageFormat format);
// The name, or "*" for no format (a listing of every file).
QString FormatNameOrAll(std::optional<ImageFormat> format);
// The format whose name is `name` in any case ("jpg", "JPG"); nullopt for others.
std::optional<ImageFormat> FormatOfName(const QString& name);
// The format one of whose extensions `extension` is (without the point), in any case:
// "tif" and "TIFF" give TIFF; nullopt for others ("jpeg" is not JPG's).
std::optional<ImageFormat> FormatOfExtension(QByteArrayView extension);
// The format whose extension ends a file name ("photo.TIF" gives TIFF); nullopt for a
// name without a point or with an extension of no format.
std::optional<ImageFormat> FormatOfFileName(QByteArrayView fileName);
// The extension outputs of the format get: "jpg".
QByteArray OutputExtension(ImageFormat format);
// Whether a file name ends in one of the format's extensions, in any case.
bool HasExtensionOf(QByteArrayView fileName, ImageFormat format);

// "*.bmp", or "*.tif;*.tiff": the masks of the format's files, for a file dialog's filter.
QString FileDialogPatterns(ImageFormat format);

// The two format lists: which formats they offer, in order.
enum class FormatList { Input, Output };
// "Select" and the format names, as the list shows them.
QStringList FormatListEntries(FormatList list);
// The number of formats in the list (without "Select").
int FormatCount(FormatList list);
// A list position (0 "Select", 1.. the formats) as a format; nullopt for "Select" or a
// position outside the list.
std::optional<ImageFormat> FormatAtPosition(FormatList list, int position);
// The position of a format in a list; 0 for none or a format the list does not offer.
int PositionOfFormat(FormatList list, std::optional<ImageFormat> format);

inline const QString kSelectEntry = QStringLiteral("Select");

} // namespace ptgx
