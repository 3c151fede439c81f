/*
 * Maps the image formats to their names, extensions and list positions, all derived from the one
 * constant table kFormats. Each function scans the table in order. List positions count only the
 * formats a list offers, from 1, with 0 left for "Select". Extensions are compared ignoring case
 * for ASCII letters only.
 */
#include "support/image_format.h"

#include <algorithm>
#include <array>

namespace ptgx {
namespace {

// Each extension list is a static array, so the span in its table row points at storage that lives
// for the whole program.
constexpr std::array<const char*, 1> kBmpExtensions {"bmp"};
constexpr std::array<const char*, 1> kPngExtensions {"png"};
constexpr std::array<const char*, 1> kJpgExtensions {"jpg"};
constexpr std::array<const char*, 1> kGifExtensions {"gif"};
constexpr std::array<const char*, 1> kWebpExtensions {"webp"};
constexpr std::array<const char*, 1> kAvifExtensions {"avif"};
// Outputs get ".tif": the name scanners, cameras and most tools write, and the one that
// fits the three-letter endings of the other formats.
constexpr std::array<const char*, 2> kTiffExtensions {"tif", "tiff"};
constexpr std::array<const char*, 2> kHeicExtensions {"heic", "heif"};

// Columns: format, name, extensions, readable, writable, takes a quality, shown by web
// browsers. In list order: the input list offers the readable formats, the output list the
// writable ones, each in this order. State files store list positions, so a new format
// only ever comes after the others.
const std::array<FormatTraits, 8> kFormats {{
    {ImageFormat::Bmp, "BMP", kBmpExtensions, true, true, false, true},
    {ImageFormat::Png, "PNG", kPngExtensions, true, true, false, true},
    {ImageFormat::Jpg, "JPG", kJpgExtensions, true, true, true, true},
    {ImageFormat::Gif, "GIF", kGifExtensions, true, false, false, true},
    {ImageFormat::Webp, "WEBP", kWebpExtensions, true, true, true, true},
    {ImageFormat::Avif, "AVIF", kAvifExtensions, true, true, true, true},
    {ImageFormat::Tiff, "TIFF", kTiffExtensions, true, true, false, false},
    {ImageFormat::Heic, "HEIC", kHeicExtensions, true, false, false, false},
}};

// The input list offers readable formats and the output list writable ones. GIF and HEIC are read
// only, so the input list has 8 formats and the output list 6.
bool Offers(FormatList list, const FormatTraits& traits)
{
    return list == FormatList::Input ? traits.readable : traits.writable;
}

// The sizes are compared first because this three-iterator std::equal reads as many elements of b
// as a has. Only A-Z is lowered, so other bytes must match exactly.
bool EqualsIgnoringAsciiCase(QByteArrayView a, QByteArrayView b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        return lower(x) == lower(y);
    });
}

} // namespace

std::span<const FormatTraits> AllFormats()
{
    return kFormats;
}

const FormatTraits& TraitsOf(ImageFormat format)
{
    for (const FormatTraits& traits : kFormats)
        if (traits.format == format)
            return traits;
    // Every enumerator has a row, so the loop always returns; the BMP row only satisfies the
    // compiler.
    return kFormats.front(); // not reached: every enumerator has its row
}

QString FormatName(ImageFormat format)
{
    return QString::fromLatin1(TraitsOf(format).name);
}

QString FormatNameOrAll(std::optional<ImageFormat> format)
{
    return format ? FormatName(*format) : QStringLiteral("*");
}

std::optional<ImageFormat> FormatOfName(const QString& name)
{
    // Qt compares case-insensitively here, so "Jpg" and "jpg" both give JPG.
    for (const FormatTraits& traits : kFormats)
        if (name.compare(QLatin1String(traits.name), Qt::CaseInsensitive) == 0)
            return traits.format;
    return std::nullopt;
}

std::optional<ImageFormat> FormatOfExtension(QByteArrayView extension)
{
    for (const FormatTraits& traits : kFormats)
        for (const char* own : traits.extensions)
            if (EqualsIgnoringAsciiCase(extension, QByteArrayView(own)))
                return traits.format;
    return std::nullopt;
}

std::optional<ImageFormat> FormatOfFileName(QByteArrayView fileName)
{
    const qsizetype point = fileName.lastIndexOf('.');
    // A point before the last '/' lies in a folder name, so "a.b/photo" has no extension. ".png"
    // gives PNG, and a name ending in '.' gives an empty extension that matches no format.
    if (point < 0 || point < fileName.lastIndexOf('/'))
        return std::nullopt;
    return FormatOfExtension(fileName.sliced(point + 1));
}

QString FileDialogPatterns(ImageFormat format)
{
    QStringList patterns;
    // TIFF gives "*.tif;*.tiff"; every other format gives a single mask.
    for (const char* extension : TraitsOf(format).extensions)
        patterns << QStringLiteral("*.") + QLatin1String(extension);
    return patterns.join(u';');
}

QByteArray OutputExtension(ImageFormat format)
{
    // The first extension is the one for outputs: TIFF gives "tif".
    return QByteArray(TraitsOf(format).extensions.front());
}

bool HasExtensionOf(QByteArrayView fileName, ImageFormat format)
{
    for (const char* extension : TraitsOf(format).extensions) {
        const QByteArrayView wanted(extension);
        // There must be room for a point before the extension: ".jpg" matches JPG, "jpg" does not.
        // Unlike FormatOfFileName, a '/' is not considered here.
        if (fileName.size() > wanted.size() && fileName[fileName.size() - wanted.size() - 1] == '.'
            && EqualsIgnoringAsciiCase(fileName.last(wanted.size()), wanted))
            return true;
    }
    return false;
}

QStringList FormatListEntries(FormatList list)
{
    // "Select" comes first, so the formats take positions from 1.
    QStringList entries {kSelectEntry};
    for (const FormatTraits& traits : kFormats)
        if (Offers(list, traits))
            entries << QString::fromLatin1(traits.name);
    return entries;
}

int FormatCount(FormatList list)
{
    return static_cast<int>(std::count_if(
        kFormats.begin(), kFormats.end(), [&](const FormatTraits& t) { return Offers(list, t); }));
}

std::optional<ImageFormat> FormatAtPosition(FormatList list, int position)
{
    int at = 0;
    for (const FormatTraits& traits : kFormats)
        if (Offers(list, traits) && ++at == position)
            return traits.format;
    return std::nullopt;
}

int PositionOfFormat(FormatList list, std::optional<ImageFormat> format)
{
    if (!format)
        return 0;
    int at = 0;
    for (const FormatTraits& traits : kFormats) {
        if (!Offers(list, traits))
            continue;
        ++at;
        if (traits.format == *format)
            return at;
    }
    // A format the list does not offer (GIF in the output list) gets 0, the "Select" position.
    return 0;
}

} // namespace ptgx
