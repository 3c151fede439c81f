#pragma once
// The fixed texts of a folder walk.

#include <QString>

#include "convert/conversion_run.h"

#include <cstdint>

namespace ptgx {

// "There are no BMP files in the input folder." (format "*" gives "no files").
QString NoFilesText(Operation operation, const QString& inputFormat, const QString& outputFormat);

// The summary line without its line ends, for example
// "Number of BMP files converted: 5 (of 7 input)" or "Number of files in the input folder: 3".
// A batch run over one shard of the files counts that shard's: "(of 7 input in this shard)".
QString WalkSummaryLine(Operation operation, const QString& inputFormat, const QString& outputFormat,
    std::int64_t done, std::int64_t found, bool inShard = false);

// The closing message box of a batch run.
struct ClosingMessage {
    QString title;
    QString text;
};
ClosingMessage MakeClosingMessage(
    std::int64_t done, std::int64_t found, bool stopped, const QString& summaryLine);

} // namespace ptgx
