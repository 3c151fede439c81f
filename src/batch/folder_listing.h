#pragma once
// Reads the files of one folder once, in the order a walk uses for both of its passes.

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

#include <system_error>

namespace ptgx {

struct FolderListing {
    QList<QByteArray> names; // bare file names as the file system gives them, sorted
    QString error; // a description for the user; empty when the folder was read
    std::error_code errorCode;
    // A tree's subfolders that could not be read ("a/b/", listed among the names) and why.
    QHash<QByteArray, QString> unreadable;

    bool ok() const { return error.isEmpty(); }
};

// The names of the regular files directly in `folder` (no subfolders; a link counts when it
// leads to a file), byte for byte, sorted by their text ignoring case, then bytewise, so that
// the order does not depend on the file system and A.BMP and a.bmp keep a fixed order.
FolderListing ReadFolderListing(const QString& folder);

// The same for a folder given by its path's bytes (a subfolder whose name is no UTF-8).
FolderListing ReadFolderListingAt(const QByteArray& folder);

// Sorts names the way ReadFolderListing does.
void SortFileNames(QList<QByteArray>& names);

} // namespace ptgx
