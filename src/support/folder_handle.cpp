/*
 * Holds folders as O_PATH descriptors and works on names through the *at calls. Open takes a top
 * folder by path, and OpenIn opens one name in a parent. MakeWhenNeededIn gives back a pending
 * handle (descriptor -1, parent and name kept) when nothing stands at the name. descriptor() makes
 * a pending folder on first use, making pending ancestors first through the parent's own
 * descriptor(). The queries use openDescriptor, which never makes anything, so a pending folder
 * looks empty. The destructor removes a folder this handle made, if it is still that folder.
 */
#include "support/folder_handle.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ptgx {
namespace {

bool IsPlainName(const QByteArray& name)
{
    // Rejects names that would leave the folder or name the folder itself, so a handle always lies
    // exactly one level below its parent.
    return !name.isEmpty() && !name.contains('/') && name != "." && name != "..";
}

// `name` in the folder `parent` as a folder, never through a link; -1 with errno set
// otherwise (ENOTDIR for a link or anything else that is no folder).
int OpenFolderIn(int parent, const QByteArray& name)
{
    // With O_NOFOLLOW a link at the name makes openat fail with ELOOP, which is reported as
    // ENOTDIR like any other non-folder.
    const int fd = ::openat(parent, name.constData(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ELOOP)
            errno = ENOTDIR;
        return -1;
    }
    struct stat st { };
    // The descriptor is handed out only after fstat confirms the object it names is a folder.
    if (::fstat(fd, &st) != 0 || !S_ISDIR(st.st_mode)) {
        ::close(fd);
        errno = ENOTDIR;
        return -1;
    }
    return fd;
}

} // namespace

std::shared_ptr<const FolderHandle> FolderHandle::Open(const QByteArray& folder)
{
    if (folder.isEmpty())
        return nullptr;
    // Only this top path is resolved by the system, links included; every folder below is reached
    // through OpenFolderIn.
    const int fd = ::open(folder.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    QByteArray path = folder;
    // The closing separator lets children compose their path as path_ + name + '/' and lets nameOf
    // test a plain prefix.
    if (!path.endsWith('/'))
        path += '/';
    return std::shared_ptr<const FolderHandle>(new FolderHandle(fd, std::move(path)));
}

std::shared_ptr<const FolderHandle> FolderHandle::OpenIn(
    const std::shared_ptr<const FolderHandle>& parent, const QByteArray& name, int* error)
{
    *error = 0;
    if (!IsPlainName(name)) {
        *error = EINVAL;
        return nullptr;
    }
    const int parentFd = parent->openDescriptor();
    // A parent that is still pending has no descriptor, so the name counts as missing (ENOENT);
    // MakeWhenNeededIn then chains a pending child under it.
    const int fd = parentFd < 0 ? (errno = ENOENT, -1) : OpenFolderIn(parentFd, name);
    if (fd < 0) {
        *error = errno;
        return nullptr;
    }
    return std::shared_ptr<const FolderHandle>(new FolderHandle(fd, parent->path_ + name + '/'));
}

std::shared_ptr<const FolderHandle> FolderHandle::MakeWhenNeededIn(
    const std::shared_ptr<const FolderHandle>& parent, const QByteArray& name, int* error)
{
    if (std::shared_ptr<const FolderHandle> existing = OpenIn(parent, name, error))
        return existing;
    // Only "nothing there" leads to a pending folder; a link, a file or any other error fails
    // here.
    if (*error != ENOENT)
        return nullptr;
    *error = 0;
    std::shared_ptr<FolderHandle> pending(new FolderHandle(-1, parent->path_ + name + '/'));
    // The shared parent stays alive as long as this handle, so the chain can still be made later.
    pending->parent_ = parent;
    pending->name_ = name;
    return pending;
}

FolderHandle::~FolderHandle()
{
    // A handle still pending, or whose making failed, holds nothing to close or remove.
    if (fd_ < 0)
        return;
    if (made_) {
        // Removed only while it is still the folder this handle made, and only when
        // empty (rmdir refuses anything else).
        struct stat st { };
        const int parent = parent_->openDescriptor();
        // The device and inode must match, so a different folder later put at the name is left
        // alone. AT_SYMLINK_NOFOLLOW makes a link there be compared as itself.
        if (parent >= 0 && ::fstatat(parent, name_.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0
            && st.st_dev == device_ && st.st_ino == inode_)
            ::unlinkat(parent, name_.constData(), AT_REMOVEDIR);
    }
    ::close(fd_);
}

int FolderHandle::openDescriptor() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return fd_;
}

int FolderHandle::descriptor() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    // This returns at once for an open folder, for a handle opened directly (no parent_), or after
    // a failed attempt, so a failure is never retried.
    if (fd_ >= 0 || !parent_ || makeError_ != 0)
        return fd_;
    // The child's lock is held while the parent's is taken, always child before parent, so
    // ancestors are made top down in a fixed lock order.
    const int parent = parent_->descriptor();
    if (parent < 0) {
        makeError_ = parent_->makeError();
        return -1;
    }
    // EEXIST is accepted because something else may have made the folder meanwhile; madeHere then
    // stays false, so the destructor never removes it.
    const bool madeHere = ::mkdirat(parent, name_.constData(), 0777) == 0;
    if (!madeHere && errno != EEXIST) {
        makeError_ = errno;
        return -1;
    }
    // Opening through OpenFolderIn refuses a link placed at the name between mkdirat and this
    // open.
    fd_ = OpenFolderIn(parent, name_);
    if (fd_ < 0) {
        makeError_ = errno;
        // Nothing will be put in a folder that cannot be opened (no descriptor left).
        if (madeHere)
            ::unlinkat(parent, name_.constData(), AT_REMOVEDIR);
        return -1;
    }
    struct stat st { };
    // The identity is recorded only for a folder made here, for the destructor's check.
    if (madeHere && ::fstat(fd_, &st) == 0) {
        made_ = true;
        device_ = st.st_dev;
        inode_ = st.st_ino;
    }
    return fd_;
}

int FolderHandle::makeError() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return makeError_;
}

std::optional<QByteArray> FolderHandle::nameOf(const QByteArray& filePath) const
{
    // With path_ "/out/a/", the path "/out/a/x.jpg" gives "x.jpg", while "/out/a/" itself and
    // "/out/a/b/x.jpg" give none.
    if (!filePath.startsWith(path_) || filePath.size() == path_.size())
        return std::nullopt;
    QByteArray name = filePath.mid(path_.size());
    if (name.contains('/') || name == "." || name == "..")
        return std::nullopt;
    return name;
}

bool FolderHandle::fileExists(const QByteArray& name) const
{
    const int fd = openDescriptor();
    struct stat st { };
    // A pending folder has descriptor -1 and so reports nothing; flags 0 make fstatat follow a
    // link at the name.
    return fd >= 0 && ::fstatat(fd, name.constData(), &st, 0) == 0 && !S_ISDIR(st.st_mode);
}

std::optional<qint64> FolderHandle::fileSize(const QByteArray& name) const
{
    const int fd = openDescriptor();
    struct stat st { };
    if (fd < 0 || ::fstatat(fd, name.constData(), &st, 0) != 0)
        return std::nullopt;
    return S_ISDIR(st.st_mode) ? 0 : static_cast<qint64>(st.st_size);
}

std::optional<FileIdentity> FolderHandle::fileIdentity(const QByteArray& name) const
{
    const int fd = openDescriptor();
    struct stat st { };
    if (fd < 0 || ::fstatat(fd, name.constData(), &st, 0) != 0)
        return std::nullopt;
    return FileIdentity {static_cast<quint64>(st.st_dev), static_cast<quint64>(st.st_ino)};
}

} // namespace ptgx
