#pragma once
// A folder held open for a run (O_PATH | O_DIRECTORY), taken when the run starts: files
// are made, linked and renamed in it through the descriptor, so a folder swapped for a
// link to another one during the run redirects nothing. Anyone who may write the
// folder's parent could otherwise send the run's outputs elsewhere (and, with
// overwriting allowed, replace files there).
//
// The folders of a tree are held the same way, each opened in the one above it without
// following a link, so no path is ever longer than one name and a tree of any depth is
// reached.

#include "support/file_name.h"

#include <QByteArray>

#include <sys/types.h>

#include <memory>
#include <mutex>
#include <optional>

namespace ptgx {

class FolderHandle {
public:
    // Opens `folder` (its path as the file system's bytes, with or without the closing
    // separator); none when it cannot be opened as a folder.
    static std::shared_ptr<const FolderHandle> Open(const QByteArray& folder);
    // The folder `name` directly in `parent`. A link standing at `name` is not followed:
    // it is refused, as is anything else that is no folder. None then, with the reason
    // (an errno value) in `error`.
    static std::shared_ptr<const FolderHandle> OpenIn(
        const std::shared_ptr<const FolderHandle>& parent, const QByteArray& name, int* error);
    // As OpenIn, but when nothing stands at `name` the folder is made (with the process's
    // umask) only when its descriptor is first asked for, that is when a file is about to
    // be put in it; and a folder made so that holds nothing when its last handle goes is
    // removed again. A run that is stopped, or whose files there are all refused, so
    // leaves no empty folder behind.
    static std::shared_ptr<const FolderHandle> MakeWhenNeededIn(
        const std::shared_ptr<const FolderHandle>& parent, const QByteArray& name, int* error);
    ~FolderHandle();
    FolderHandle(const FolderHandle&) = delete;
    FolderHandle& operator=(const FolderHandle&) = delete;

    // The folder's descriptor, the folder made first where it is still to be made; -1
    // when that failed, with the reason in makeError(). Safe on several threads at once.
    int descriptor() const;
    int makeError() const;
    // The path it was opened by, with the closing separator.
    const QByteArray& path() const { return path_; }
    // The name of `filePath` in this folder when the file lies directly in it (the
    // folder's path, then a name without a separator); none otherwise.
    std::optional<QByteArray> nameOf(const QByteArray& filePath) const;
    // Something other than a folder stands at `name` in the folder (a link followed). A
    // folder still to be made holds nothing.
    bool fileExists(const QByteArray& name) const;
    // The size of what stands at `name` in the folder, or none when nothing does.
    std::optional<qint64> fileSize(const QByteArray& name) const;
    // Which file stands at `name` in the folder (a link followed), or none.
    std::optional<FileIdentity> fileIdentity(const QByteArray& name) const;

private:
    FolderHandle(int fd, QByteArray path) : fd_(fd), path_(std::move(path)) { }
    // The descriptor when the folder is open, else -1 (never makes it).
    int openDescriptor() const;

    mutable std::mutex mutex_;
    mutable int fd_;
    mutable int makeError_ = 0;
    QByteArray path_;
    // A folder to be made when needed: where, and whether this handle made it.
    std::shared_ptr<const FolderHandle> parent_;
    QByteArray name_;
    mutable bool made_ = false;
    mutable dev_t device_ = 0;
    mutable ino_t inode_ = 0;
};

} // namespace ptgx
