#include "pending_file.h"

#include "engine/include/pixmorph.h"
#include "support/file_name.h"
#include "support/folder_handle.h"

#include <QRandomGenerator>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <stdio.h>
#include <string>
#include <unistd.h>

namespace ptgx {

namespace {

// open() with O_TMPFILE failed because the file system (or kernel) has no unnamed
// files, rather than because the folder cannot take a file.
bool UnnamedFilesUnsupported(int error)
{
    return error == EOPNOTSUPP || error == EISDIR || error == EINVAL;
}

QString ErrorText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// Makes a new ".STEM.RANDOM.part" file in the folder, as the engine names its outputs in
// the making, with the mode a new file gets (the umask applies); its name in `name`.
int OpenHiddenTemporary(int folder, const QByteArray& stem, QByteArray& name)
{
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = '.' + stem + '.';
        for (int i = 0; i < PIXMORPH_UNFINISHED_RANDOM_LENGTH; ++i)
            name += kLetters[QRandomGenerator::system()->bounded(int(sizeof kLetters - 1))];
        name += PIXMORPH_UNFINISHED_SUFFIX;
        const int fd =
            ::openat(folder, name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    errno = EEXIST;
    return -1;
}

bool IsPlainName(const QByteArray& name)
{
    return !name.isEmpty() && !name.contains('/') && name != "." && name != "..";
}

} // namespace

PendingFile::~PendingFile()
{
    close();
    if (!temporaryName_.isEmpty())
        ::unlinkat(folder_->descriptor(), temporaryName_.constData(), 0);
}

QString PendingFile::temporaryPath() const
{
    return temporaryName_.isEmpty() ? QString() : PathText(folder_->path() + temporaryName_);
}

bool PendingFile::create(const QString& folder, const QString& stem, Kind kind)
{
    std::shared_ptr<const FolderHandle> held =
        FolderHandle::Open(PathBytes(folder.isEmpty() ? QStringLiteral(".") : folder));
    if (!held) {
        setErrorString(ErrorText(errno));
        return false;
    }
    return create(std::move(held), stem, kind);
}

bool PendingFile::create(std::shared_ptr<const FolderHandle> folder, const QString& stem, Kind kind)
{
    folder_ = std::move(folder);
    int fd = -1;
    if (kind == Kind::UnnamedWherePossible) {
        // The mode goes through the umask as for any new file.
        fd = ::openat(folder_->descriptor(), ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
        if (fd < 0 && !UnnamedFilesUnsupported(errno)) {
            setErrorString(ErrorText(errno));
            return false;
        }
    }
    if (fd < 0) {
        fd = OpenHiddenTemporary(folder_->descriptor(), PathBytes(stem), temporaryName_);
        if (fd < 0) {
            setErrorString(ErrorText(errno));
            temporaryName_.clear();
            return false;
        }
    }
    if (!open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        if (!temporaryName_.isEmpty())
            ::unlinkat(folder_->descriptor(), temporaryName_.constData(), 0);
        temporaryName_.clear();
        return false;
    }
    descriptor_ = fd;
    return true;
}

int PendingFile::linkAs(const QByteArray& name)
{
    if (!isOpen())
        return EBADF;
    if (!IsPlainName(name))
        return EINVAL;
    errno = 0;
    if (!flush())
        return errno != 0 ? errno : EIO;
    const int folder = folder_->descriptor();
    if (temporaryName_.isEmpty()) {
        const std::string self = "/proc/self/fd/" + std::to_string(descriptor_);
        if (::linkat(AT_FDCWD, self.c_str(), folder, name.constData(), AT_SYMLINK_FOLLOW) == 0)
            return 0;
        const int error = errno;
        // Without /proc, AT_EMPTY_PATH does the same where the process may use it.
        if (error == ENOENT && ::access("/proc/self/fd", F_OK) != 0
            && ::linkat(descriptor_, "", folder, name.constData(), AT_EMPTY_PATH) == 0)
            return 0;
        return error;
    }
    if (::renameat2(folder, temporaryName_.constData(), folder, name.constData(), RENAME_NOREPLACE) != 0) {
        const int error = errno;
        if (error != EINVAL && error != ENOSYS)
            return error;
        // File systems without RENAME_NOREPLACE: a hard link never replaces either.
        if (::linkat(folder, temporaryName_.constData(), folder, name.constData(), 0) != 0)
            return errno;
        ::unlinkat(folder, temporaryName_.constData(), 0);
    }
    temporaryName_.clear();
    return 0;
}

} // namespace ptgx
