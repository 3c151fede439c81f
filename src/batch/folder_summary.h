#pragma once
// Counting a folder's graphics files and the summary shown after a folder was chosen.

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <optional>

namespace ptgx {

class Prompts;

// Files directly in `folder` whose names match `mask`, or -1 on an error, which is first
// shown in an "Error" box with the information icon when showErrors is set.
std::int64_t CountFilesInFolder(
    const QString& folder, const QString& mask, bool showErrors, Prompts& prompts);

// "no GIF files", "1 BMP file", "12 JPG files".
QString NumberOfFilesText(std::int64_t count, const QString& formatName);

// Files of each format, in the order of the format table (BMP, PNG, JPG, GIF, then WEBP,
// AVIF, TIFF, HEIC), each counted by all of its format's extensions.
using GraphicsFileCounts = std::array<std::int64_t, 8>;

// Counts every format over one listing of the folder. On an error one "Error" box is
// shown (information icon) and the result is empty.
std::optional<GraphicsFileCounts> CountGraphicsFiles(const QString& folder, Prompts& prompts);
// The same over names already read.
GraphicsFileCounts CountGraphicsFiles(const QList<QByteArray>& names);

struct FolderSummary {
    int titleTextNumber = 0; // program text number of the box title
    QString text;
};

// The summary box for folder box `index` (0 input, 1 output).
FolderSummary MakeFolderSummary(int index, const GraphicsFileCounts& counts);

} // namespace ptgx
