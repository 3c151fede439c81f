#include "support/folder_handle.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ptgx {

std::shared_ptr<const FolderHandle> FolderHandle::Open(const QByteArray& folder)
{
    if (folder.isEmpty())
        return nullptr;
    const int fd = ::open(folder.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    QByteArray path = folder;
    if (!path.endsWith('/'))
        path += '/';
    return std::shared_ptr<const FolderHandle>(new FolderHandle(fd, std::move(path)));
}

std::shared_ptr<const FolderHandle> FolderHandle::MakeIn(
    const FolderHandle& parent, const QByteArray& name, int* error)
{
    *error = 0;
    if (name.isEmpty() || name.contains('/') || name == "." || name == "..") {
        *error = EINVAL;
        return nullptr;
    }
    if (::mkdirat(parent.fd_, name.constData(), 0777) != 0 && errno != EEXIST) {
        *error = errno;
        return nullptr;
    }
    const int fd = ::openat(parent.fd_, name.constData(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        *error = errno == ELOOP ? ENOTDIR : errno;
        return nullptr;
    }
    struct stat st { };
    if (::fstat(fd, &st) != 0 || !S_ISDIR(st.st_mode)) {
        ::close(fd);
        *error = ENOTDIR;
        return nullptr;
    }
    return std::shared_ptr<const FolderHandle>(new FolderHandle(fd, parent.path_ + name + '/'));
}

FolderHandle::~FolderHandle()
{
    ::close(fd_);
}

std::optional<QByteArray> FolderHandle::nameOf(const QByteArray& filePath) const
{
    if (!filePath.startsWith(path_) || filePath.size() == path_.size())
        return std::nullopt;
    QByteArray name = filePath.mid(path_.size());
    if (name.contains('/') || name == "." || name == "..")
        return std::nullopt;
    return name;
}

bool FolderHandle::fileExists(const QByteArray& name) const
{
    struct stat st { };
    return ::fstatat(fd_, name.constData(), &st, 0) == 0 && !S_ISDIR(st.st_mode);
}

std::optional<qint64> FolderHandle::fileSize(const QByteArray& name) const
{
    struct stat st { };
    if (::fstatat(fd_, name.constData(), &st, 0) != 0)
        return std::nullopt;
    return S_ISDIR(st.st_mode) ? 0 : static_cast<qint64>(st.st_size);
}

} // namespace ptgx
