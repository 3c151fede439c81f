#include "support/regular_file.h"
#include "support/file_name.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ptgx {
namespace {

QString ErrorText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// What stands at a path that is not a regular file.
QString NotRegularText(mode_t mode)
{
    if (S_ISDIR(mode))
        return ErrorText(EISDIR);
    return QStringLiteral("Not a regular file");
}

} // namespace

OpenedRegularFile OpenRegularFileForReading(const QString& path)
{
    OpenedRegularFile opened;
    const QByteArray name = PathBytes(path);
    // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer.
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        opened.error = ErrorText(errno);
        return opened;
    }
    struct stat info { };
    if (::fstat(fd, &info) != 0) {
        opened.error = ErrorText(errno);
        ::close(fd);
        return opened;
    }
    if (!S_ISREG(info.st_mode)) {
        opened.error = NotRegularText(info.st_mode);
        ::close(fd);
        return opened;
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0)
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    opened.fd = fd;
    return opened;
}

QString WhyNotWritableAsRegularFile(const QString& path)
{
    struct stat info { };
    if (::stat(PathBytes(path).constData(), &info) != 0)
        return QString(); // nothing there (or nothing we can see): the write will tell
    return S_ISREG(info.st_mode) ? QString() : NotRegularText(info.st_mode);
}

} // namespace ptgx
