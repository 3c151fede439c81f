#pragma once
// A folder held open for a run (O_PATH | O_DIRECTORY), taken when the run starts: files
// are made, linked and renamed in it through the descriptor, so a folder swapped for a
// link to another one during the run redirects nothing. Anyone who may write the
// folder's parent could otherwise send the run's outputs elsewhere (and, with
// overwriting allowed, replace files there).

#include <QByteArray>

#include <memory>
#include <optional>

namespace ptgx {

class FolderHandle {
public:
    // Opens `folder` (its path as the file system's bytes, with or without the closing
    // separator); none when it cannot be opened as a folder.
    static std::shared_ptr<const FolderHandle> Open(const QByteArray& folder);
    // The folder `name` directly in `parent`, made first when nothing stands there (with
    // the process's umask). A link standing at `name` is not followed: it is refused, as
    // is anything else that is no folder. None then, with the reason in `error`.
    static std::shared_ptr<const FolderHandle> MakeIn(
        const FolderHandle& parent, const QByteArray& name, int* error);
    ~FolderHandle();
    FolderHandle(const FolderHandle&) = delete;
    FolderHandle& operator=(const FolderHandle&) = delete;

    int descriptor() const { return fd_; }
    // The path it was opened by, with the closing separator.
    const QByteArray& path() const { return path_; }
    // The name of `filePath` in this folder when the file lies directly in it (the
    // folder's path, then a name without a separator); none otherwise.
    std::optional<QByteArray> nameOf(const QByteArray& filePath) const;
    // Something other than a folder stands at `name` in the folder (a link followed).
    bool fileExists(const QByteArray& name) const;
    // The size of what stands at `name` in the folder, or none when nothing does.
    std::optional<qint64> fileSize(const QByteArray& name) const;

private:
    FolderHandle(int fd, QByteArray path) : fd_(fd), path_(std::move(path)) { }
    int fd_;
    QByteArray path_;
};

} // namespace ptgx
