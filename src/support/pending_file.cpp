#include "pending_file.h"

#include "engine/pixmorph.h"
#include "support/file_name.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <stdio.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace ptgx {

namespace {

// The process's file-creation mask, read without changing it (umask() would, and is
// not safe beside other threads).
mode_t CurrentUmask()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("Umask:", 0) == 0)
            return static_cast<mode_t>(std::strtoul(line.c_str() + 6, nullptr, 8));
    }
    return 022;
}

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

} // namespace

PendingFile::~PendingFile()
{
    close();
    if (!temporaryPath_.isEmpty())
        ::unlink(PathBytes(temporaryPath_).constData());
}

bool PendingFile::create(const QString& folder, const QString& stem, Kind kind)
{
    QString base = folder.isEmpty() ? QStringLiteral(".") : folder;
    if (!base.endsWith(u'/'))
        base += u'/';
    int fd = -1;
    if (kind == Kind::UnnamedWherePossible) {
        // The mode goes through the umask as for any new file.
        fd = ::open(PathBytes(base).constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
        if (fd < 0 && !UnnamedFilesUnsupported(errno)) {
            setErrorString(ErrorText(errno));
            return false;
        }
    }
    if (fd < 0) {
        // Named as the engine names its outputs in the making (mkostemps fills six).
        static_assert(PIXMORPH_UNFINISHED_RANDOM_LENGTH == 6);
        constexpr int suffixLength = sizeof PIXMORPH_UNFINISHED_SUFFIX - 1;
        QByteArray name = PathBytes(base + u'.' + stem) + ".XXXXXX" PIXMORPH_UNFINISHED_SUFFIX;
        fd = ::mkostemps(name.data(), suffixLength, O_CLOEXEC);
        if (fd < 0) {
            setErrorString(ErrorText(errno));
            return false;
        }
        temporaryPath_ = PathText(name);
        ::fchmod(fd, 0666 & ~CurrentUmask());
    }
    if (!open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return false;
    }
    descriptor_ = fd;
    return true;
}

int PendingFile::linkAs(const QString& path)
{
    if (!isOpen())
        return EBADF;
    errno = 0;
    if (!flush())
        return errno != 0 ? errno : EIO;
    const QByteArray target = PathBytes(path);
    if (temporaryPath_.isEmpty()) {
        const std::string self = "/proc/self/fd/" + std::to_string(descriptor_);
        if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, target.constData(), AT_SYMLINK_FOLLOW) == 0)
            return 0;
        const int error = errno;
        // Without /proc, AT_EMPTY_PATH does the same where the process may use it.
        if (error == ENOENT && ::access("/proc/self/fd", F_OK) != 0
            && ::linkat(descriptor_, "", AT_FDCWD, target.constData(), AT_EMPTY_PATH) == 0)
            return 0;
        return error;
    }
    const QByteArray temporary = PathBytes(temporaryPath_);
    if (::renameat2(AT_FDCWD, temporary.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) != 0) {
        const int error = errno;
        if (error != EINVAL && error != ENOSYS)
            return error;
        // File systems without RENAME_NOREPLACE: a hard link never replaces either.
        if (::link(temporary.constData(), target.constData()) != 0)
            return errno;
        ::unlink(temporary.constData());
    }
    temporaryPath_.clear();
    return 0;
}

} // namespace ptgx
