/*
 * Maps image formats to their display names and to 1-based list positions, and back. kFormats
 * gives the order for name lookups and positions; a missing format shows as "*" and sits at
 * position 0.
 */
#include "convert/run_settings.h"

#include <array>

namespace ptgx {
namespace {

constexpr std::array<ImageFormat, 4> kFormats {
    ImageFormat::Bmp, ImageFormat::Png, ImageFormat::Jpg, ImageFormat::Gif};

} // namespace

QString FormatName(ImageFormat format)
{
    switch (format) {
    case ImageFormat::Bmp: return QStringLiteral("BMP");
    case ImageFormat::Png: return QStringLiteral("PNG");
    case ImageFormat::Jpg: return QStringLiteral("JPG");
    case ImageFormat::Gif: return QStringLiteral("GIF");
    }
    // Reached only for a value outside the four cases, which gets an empty name.
    return {};
}

QString FormatNameOrAll(std::optional<ImageFormat> format)
{
    return format ? FormatName(*format) : QStringLiteral("*");
}

std::optional<ImageFormat> FormatOfName(const QString& name)
{
    // Matching ignores case, so "jpg" gives Jpg. A name that is not among the four, such as
    // "jpeg", gives none.
    for (const ImageFormat format : kFormats)
        if (name.compare(FormatName(format), Qt::CaseInsensitive) == 0)
            return format;
    return std::nullopt;
}

std::optional<ImageFormat> FormatAtPosition(int position, int count)
{
    // The position must lie within both count and kFormats. For example, position 3 with count 4
    // gives Jpg, and position 4 with count 3 gives none.
    if (position < 1 || position > count || position > int(kFormats.size()))
        return std::nullopt;
    return kFormats[static_cast<size_t>(position - 1)];
}

int PositionOfFormat(std::optional<ImageFormat> format)
{
    return format ? static_cast<int>(*format) + 1 : 0;
}

} // namespace ptgx
