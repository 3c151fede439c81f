#pragma once
// Small real image files for the run tests.

#include <QString>

namespace ptgx::testing {

// Writes a w x h picture in the format of the file's extension (bmp, png, jpg).
void WriteImage(const QString& path, int width = 40, int height = 30);
// Writes bytes that are no image at all.
void WriteJunk(const QString& path);
qint64 FileSizeOf(const QString& path);
QString ReadAll(const QString& path);

} // namespace ptgx::testing
