/*
 * Counts files in one folder, either by a name mask or per graphics format, and builds the text of
 * the summary box shown after a folder is chosen. Each counting function reads one listing through
 * ReadFolderListing and gives -1 or an empty result after an error box. MakeFolderSummary words
 * the per-format counts, whose order follows AllFormats.
 */
#include "batch/folder_summary.h"

#include "batch/folder_listing.h"
#include "support/image_format.h"
#include "support/file_name.h"
#include "support/paths.h"
#include "support/prompts.h"

#include <vector>

namespace ptgx {

std::int64_t CountFilesInFolder(const QString& folder, const QString& mask, bool showErrors, Prompts& prompts)
{
    const FolderListing listing = ReadFolderListing(folder);
    if (!listing.ok()) {
        if (showErrors)
            prompts.message(QStringLiteral("Error"), listing.error, MessageIcon::Information);
        // -1 keeps an error apart from an empty folder's 0.
        return -1;
    }
    std::int64_t count = 0;
    // The mask is converted once to UTF-8 bytes, the form in which the raw names are matched.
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

namespace {

// The first four formats are always named; a later one only when the folder holds it,
// so a folder of BMP, PNG, JPG and GIF files is described as it always was.
constexpr size_t kAlwaysNamed = 4;

std::vector<size_t> NamedFormats(const GraphicsFileCounts& counts)
{
    std::vector<size_t> named;
    for (size_t f = 0; f < counts.size(); ++f)
        if (f < kAlwaysNamed || counts[f] != 0)
            named.push_back(f);
    return named;
}

QString NameOf(size_t f)
{
    return FormatName(AllFormats()[f].format);
}

} // namespace

FolderSummary MakeFolderSummary(int index, const GraphicsFileCounts& counts)
{
    static_assert(std::tuple_size_v<GraphicsFileCounts> == 8, "one count per format of the table");
    std::int64_t total = 0;
    for (std::int64_t c : counts)
        total += c;

    const std::vector<size_t> named = NamedFormats(counts);
    QStringList names;
    for (size_t f : named)
        names << NameOf(f);

    QString text = index == 0 ? QStringLiteral("The input images folder presently contains ")
                              : QStringLiteral("The output images folder presently contains ");
    // With no files, the list still names the always-named formats, and only the input box adds
    // the hint to check the folder.
    if (total == 0) {
        text += QStringLiteral("no graphics files (%1).").arg(names.join(QStringLiteral(", ")));
        if (index == 0)
            text += QStringLiteral("\nPlease check that you selected the intended folder.");
    } else if (total == 1) {
        // With a total of one, exactly one count is 1, so the loop names that format and stops.
        for (size_t f = 0; f < counts.size(); ++f)
            if (counts[f] == 1) {
                text += QStringLiteral("one %1 file.").arg(NameOf(f));
                break;
            }
    } else {
        text += QStringLiteral("%1 graphics files (%2):\n").arg(total).arg(names.join(QStringLiteral(", ")));
        // Every named format gets its own count, zeros included; with five named formats, the
        // separators run ", ", ", ", ", " and " and ".
        for (size_t i = 0; i < named.size(); ++i) {
            if (i > 0)
                text += i + 1 == named.size() ? QStringLiteral(" and ") : QStringLiteral(", ");
            text += NumberOfFilesText(counts[named[i]], NameOf(named[i]));
        }
        text += u'.';
    }
    // The title is picked by text number: 5 when the folder holds no graphics files, 6 otherwise.
    return {total == 0 ? 5 : 6, text};
}

} // namespace ptgx
