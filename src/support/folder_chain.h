#pragma once
// The folders of a tree below a held top folder, as a walk going depth first needs them:
// each opened (or made) in the one above it, one level at a time, never through a link,
// so a folder of the tree swapped for a link during a run redirects nothing and no path
// grows with the depth. Only the folders on the way to the one last asked for are kept:
// a folder's handle is let go when the walk leaves it (once the files taken from it are
// done with it), so a tree of any number of folders needs no more descriptors than its
// depth.

#include "support/folder_handle.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <utility>
#include <vector>

namespace ptgx {

class FolderChain {
public:
    enum class Kind {
        Inputs, // folders that must exist
        Outputs, // a folder still missing is made when a file is put in it (FolderHandle)
    };
    explicit FolderChain(Kind kind) : kind_(kind) { }

    // The folder `relative` ("a/b/", with the closing separator) below `top`; none with
    // the reason in `why`. A new `top` starts the chain afresh.
    std::shared_ptr<const FolderHandle> folder(
        const std::shared_ptr<const FolderHandle>& top, const QByteArray& relative, QString& why);

private:
    struct Level {
        QByteArray relative; // "a/", then "a/b/", ...
        std::shared_ptr<const FolderHandle> handle; // none when it could not be reached
        QString why;
    };

    Kind kind_;
    std::shared_ptr<const FolderHandle> top_;
    std::vector<Level> levels_;
};

} // namespace ptgx
