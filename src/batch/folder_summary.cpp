#include "batch/folder_summary.h"

#include "batch/folder_listing.h"
#include "support/image_format.h"
#include "support/file_name.h"
#include "support/paths.h"
#include "support/prompts.h"

namespace ptgx {

std::int64_t CountFilesInFolder(const QString& folder, const QString& mask, bool showErrors, Prompts& prompts)
{
    const FolderListing listing = ReadFolderListing(folder);
    if (!listing.ok()) {
        if (showErrors)
            prompts.message(QStringLiteral("Error"), listing.error, MessageIcon::Information);
        return -1;
    }
    std::int64_t count = 0;
    const QByteArray maskBytes = mask.toUtf8();
    for (const QByteArray& name : listing.names)
        if (MatchesNameMask(name, maskBytes))
            ++count;
    return count;
}

QString NumberOfFilesText(std::int64_t count, const QString& formatName)
{
    if (count == 0)
        return QStringLiteral("no %1 files").arg(formatName);
    if (count == 1)
        return QStringLiteral("1 %1 file").arg(formatName);
    return QStringLiteral("%1 %2 files").arg(count).arg(formatName);
}

GraphicsFileCounts CountGraphicsFiles(const QList<QByteArray>& names)
{
    GraphicsFileCounts counts {};
    for (const QByteArray& name : names)
        for (size_t f = 0; f < counts.size(); ++f)
            if (HasExtensionOf(name, AllFormats()[f].format))
                ++counts[f];
    return counts;
}

std::optional<GraphicsFileCounts> CountGraphicsFiles(const QString& folder, Prompts& prompts)
{
    const FolderListing listing = ReadFolderListing(folder);
    if (!listing.ok()) {
        prompts.message(QStringLiteral("Error"), listing.error, MessageIcon::Information);
        return std::nullopt;
    }
    return CountGraphicsFiles(listing.names);
}

FolderSummary MakeFolderSummary(int index, const GraphicsFileCounts& counts)
{
    std::int64_t total = 0;
    for (std::int64_t c : counts)
        total += c;

    QString text = index == 0 ? QStringLiteral("The input images folder presently contains ")
                              : QStringLiteral("The output images folder presently contains ");
    if (total == 0) {
        text += QStringLiteral("no graphics files (BMP, PNG, JPG, GIF).");
        if (index == 0)
            text += QStringLiteral("\nPlease check that you selected the intended folder.");
    } else if (total == 1) {
        for (size_t f = 0; f < counts.size(); ++f)
            if (counts[f] == 1) {
                text += QStringLiteral("one %1 file.").arg(FormatName(AllFormats()[f].format));
                break;
            }
    } else {
        text += QStringLiteral("%1 graphics files (BMP, PNG, JPG, GIF):\n").arg(total);
        text += NumberOfFilesText(counts[0], QStringLiteral("BMP")) + QStringLiteral(", ")
            + NumberOfFilesText(counts[1], QStringLiteral("PNG")) + QStringLiteral(", ")
            + NumberOfFilesText(counts[2], QStringLiteral("JPG")) + QStringLiteral(" and ")
            + NumberOfFilesText(counts[3], QStringLiteral("GIF")) + QStringLiteral(".");
    }
    return {total == 0 ? 5 : 6, text};
}

} // namespace ptgx
