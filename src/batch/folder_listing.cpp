/*
 * Lists the regular files directly in one folder with std::filesystem, keeping each name as raw
 * bytes, and sorts them into a fixed order. ReadFolderListing turns a QString path into bytes and
 * delegates to ReadFolderListingAt, then rewrites the error with the folder as the caller wrote
 * it.
 */
#include "batch/folder_listing.h"

#include "support/file_name.h"

#include <QFile>

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <utility>
#include <vector>

namespace ptgx {
namespace {

QString Describe(const QString& folder, const std::error_code& error)
{
    // A missing path, or one that is not a folder, gets the short text; any other failure, such as
    // a denied permission, adds the system's description.
    if (error == std::errc::no_such_file_or_directory || error == std::errc::not_a_directory)
        return QStringLiteral("Path not found: %1").arg(folder);
    return QStringLiteral("Cannot read the folder %1: %2")
        .arg(folder, QString::fromLocal8Bit(error.message().c_str()));
}

} // namespace

void SortFileNames(QList<QByteArray>& names)
{
    // Each name is paired with its display text once, rather than being converted on every
    // comparison.
    std::vector<std::pair<QString, QByteArray>> keyed;
    keyed.reserve(static_cast<size_t>(names.size()));
    for (QByteArray& name : names)
        keyed.emplace_back(DisplayText(name), std::move(name));
    std::sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
        const int c = a.first.compare(b.first, Qt::CaseInsensitive);
        if (c != 0)
            return c < 0;
        // Names equal when case is ignored, such as A.BMP and a.bmp, fall back to bytewise order,
        // so their order is fixed.
        return a.second < b.second;
    });
    names.clear();
    for (auto& entry : keyed)
        names.push_back(std::move(entry.second));
}

FolderListing ReadFolderListing(const QString& folder)
{
    FolderListing listing = ReadFolderListingAt(PathBytes(folder));
    if (!listing.ok())
        listing.error = Describe(folder, listing.errorCode);
    return listing;
}

FolderListing ReadFolderListingAt(const QByteArray& folder)
{
    namespace fs = std::filesystem;
    FolderListing listing;
    const fs::path path(folder.toStdString());
    std::error_code error;
    fs::directory_iterator it(path, error);
    if (error) {
        listing.errorCode = error;
        listing.error = Describe(ShownText(folder), error);
        return listing;
    }
    for (; it != fs::directory_iterator(); it.increment(error)) {
        std::error_code typeError;
        // A failed type check counts as not a regular file, so the entry is skipped without ending
        // the listing.
        if (!it->is_regular_file(typeError))
            continue;
        const fs::path fileName = it->path().filename();
        const std::string& name = fileName.native();
        listing.names.push_back(QByteArray(name.data(), static_cast<qsizetype>(name.size())));
    }
    if (error) {
        // An error met while reading entries drops the names gathered so far, so no partial
        // listing is returned.
        listing.names.clear();
        listing.errorCode = error;
        listing.error = Describe(ShownText(folder), error);
        return listing;
    }
    SortFileNames(listing.names);
    return listing;
}

} // namespace ptgx
