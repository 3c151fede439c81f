#pragma once
// The image formats every part of the program shares, in their fixed order.
// The input format list offers the first kInputFormatCount names, the output list
// the first kOutputFormatCount (GIF is read, never written). List position 0 is
// "Select"; position k stands for format index k - 1.

#include <QString>
#include <QStringList>

namespace ptgx {

inline const QStringList& FormatNames()
{
    static const QStringList names {"BMP", "PNG", "JPG", "GIF"};
    return names;
}

constexpr int kInputFormatCount = 4;
constexpr int kOutputFormatCount = 3;
inline const QString kSelectEntry = QStringLiteral("Select");

} // namespace ptgx
