#pragma once
// The names a run gives its outputs.

#include "support/image_format.h"

#include <QByteArray>
#include <QString>

#include <utility>

namespace ptgx {

// The output name of a file: photo.BMP -> photo.jpg; photo.jpeg -> photo.jpg; with a
// suffix photo_q75.jpg. Lower-cased as LowerFileName does.
QByteArray OutputNameFor(const QByteArray& fileName, ImageFormat outputFormat, const QString& suffix);

// The output name of a file given by its path below the input folder ("2019/Photo.BMP"):
// the same folders, then OutputNameFor of its name ("2019/photo.jpg"). A bare name gives
// what OutputNameFor gives.
QByteArray OutputRelativeName(
    const QByteArray& relativePath, ImageFormat outputFormat, const QString& suffix);

// "2019/May/" and "photo.bmp" of "2019/May/photo.bmp"; "" and the name of a bare name.
std::pair<QByteArray, QByteArray> SplitSubfolder(const QByteArray& relativePath);

} // namespace ptgx
