#pragma once
// Reads a folder and all its subfolders once, for a walk over a whole tree.

#include "batch/folder_listing.h"

#include <QByteArray>
#include <QString>

namespace ptgx {

// The regular files of `folder` and of its subfolders as paths relative to it ("a.bmp",
// "2019/May/b.bmp"), byte for byte. In each folder its files come first, sorted as
// ReadFolderListing sorts them, then its subfolders in the same order, each with all it
// holds. A link to a file counts as in ReadFolderListing; a link to a folder is not
// followed, so no loop can form and no file outside the tree is walked. The folder
// `skipFolder` (the run's output folder when it lies inside the tree; none when empty) is
// left out with everything in it, so a run never takes its own outputs, from this run
// or an earlier one, for inputs. A subfolder that cannot be read ends the reading with
// its error, as the top folder does.
FolderListing ReadFolderTree(const QString& folder, const QString& skipFolder = {});

} // namespace ptgx
