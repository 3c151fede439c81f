#include "batch/folder_tree.h"

#include "support/file_name.h"

#include <QFile>

#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <system_error>
#include <utility>
#include <vector>

namespace ptgx {
namespace {

namespace fs = std::filesystem;

struct Identity {
    dev_t device = 0;
    ino_t inode = 0;
};

std::optional<Identity> IdentityOf(const QByteArray& path)
{
    struct stat st { };
    if (::stat(path.constData(), &st) != 0 || !S_ISDIR(st.st_mode))
        return std::nullopt;
    return Identity {st.st_dev, st.st_ino};
}

QString Describe(const QByteArray& folder, const std::error_code& error)
{
    return QStringLiteral("Cannot read the folder %1: %2")
        .arg(ShownText(folder), QString::fromLocal8Bit(error.message().c_str()));
}

QByteArray BytesOf(const fs::path& name)
{
    const std::string& native = name.native();
    return QByteArray(native.data(), static_cast<qsizetype>(native.size()));
}

} // namespace

FolderListing ReadFolderTree(const QString& folder, const QString& skipFolder)
{
    FolderListing listing = ReadFolderListing(folder);
    if (!listing.ok())
        return listing;
    QByteArray top = PathBytes(folder);
    if (!top.endsWith('/'))
        top += '/';
    const std::optional<Identity> skip =
        skipFolder.isEmpty() ? std::nullopt : IdentityOf(PathBytes(skipFolder));

    // Depth first, each folder's subfolders in their sorted order: a stack of the
    // subfolders still to read, the next one on top.
    QList<QByteArray> files = std::move(listing.names);
    listing.names.clear();
    struct Pending {
        QByteArray relative; // "" for the top folder, else "a/b/"
        QList<QByteArray> files;
        QList<QByteArray> subfolders;
        qsizetype nextSubfolder = 0;
    };
    std::vector<Pending> stack;
    auto read = [&](const QByteArray& relative, QList<QByteArray> folderFiles) -> QString {
        Pending pending;
        pending.relative = relative;
        std::error_code error;
        const QByteArray absolute = top + relative;
        fs::directory_iterator it(fs::path(absolute.toStdString()), error);
        for (; !error && it != fs::directory_iterator(); it.increment(error)) {
            std::error_code typeError;
            // symlink_status: a link to a folder is no folder here.
            if (!fs::is_directory(it->symlink_status(typeError)))
                continue;
            QByteArray name = BytesOf(it->path().filename());
            if (skip) {
                const std::optional<Identity> identity = IdentityOf(absolute + name);
                if (identity && identity->device == skip->device && identity->inode == skip->inode)
                    continue;
            }
            pending.subfolders.push_back(std::move(name));
        }
        if (error)
            return Describe(absolute, error);
        for (QByteArray& name : folderFiles)
            listing.names.push_back(relative + name);
        SortFileNames(pending.subfolders);
        stack.push_back(std::move(pending));
        return {};
    };
    if (QString error = read(QByteArray(), std::move(files)); !error.isEmpty()) {
        listing.names.clear();
        listing.error = error;
        return listing;
    }
    while (!stack.empty()) {
        Pending& pending = stack.back();
        if (pending.nextSubfolder >= pending.subfolders.size()) {
            stack.pop_back();
            continue;
        }
        const QByteArray relative = pending.relative + pending.subfolders[pending.nextSubfolder++] + '/';
        const FolderListing sub = ReadFolderListingAt(top + relative);
        QString error = sub.error;
        if (error.isEmpty())
            error = read(relative, sub.names);
        if (!error.isEmpty()) {
            listing.names.clear();
            listing.error = error;
            return listing;
        }
    }
    return listing;
}

} // namespace ptgx
