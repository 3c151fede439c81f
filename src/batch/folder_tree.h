#pragma once
// Reads a folder and all its subfolders once, for a walk over a whole tree.

#include "batch/folder_listing.h"

#include <QByteArray>
#include <QString>

#include <functional>

namespace ptgx {

// Called with a subfolder's path below the top ("a/b/") just before it is opened (tests
// change the tree there).
using BeforeOpeningFolder = std::function<void(const QByteArray& relative)>;

// The regular files of `folder` and of its subfolders as paths relative to it ("a.bmp",
// "2019/May/b.bmp"), byte for byte. In each folder its files come first, sorted as
// ReadFolderListing sorts them, then its subfolders in the same order, each with all it
// holds. A link to a file counts as in ReadFolderListing; a link to a folder is not
// followed, so no loop can form and no file outside the tree is walked. The folder
// `skipFolder` (the run's output folder when it lies inside the tree; none when empty) is
// left out with everything in it, so a run never takes its own outputs, from this run
// or an earlier one, for inputs.
//
// Each subfolder is opened in the one above it, never through a link, so the depth of
// the tree does not matter (no path is ever longer than one name). A subfolder that
// cannot be read takes the place of its files as its own path with the closing
// separator ("a/b/"), and `unreadable` says why; the top folder that cannot be read ends
// the reading with its error.
FolderListing ReadFolderTree(
    const QString& folder, const QString& skipFolder = {}, const BeforeOpeningFolder& beforeOpening = {});

// Whether a name of a tree's listing stands for a folder that could not be read.
inline bool IsUnreadableFolderEntry(const QByteArray& name)
{
    return name.endsWith('/');
}

} // namespace ptgx
