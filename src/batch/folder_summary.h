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

// Counts of "*.bmp", "*.png", "*.jpg", "*.gif" in that order.
using GraphicsFileCounts = std::array<std::int64_t, 4>;

// Counts the four masks over one listing of the folder. On an error one "Error" box is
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
