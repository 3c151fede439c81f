/*
 * Splits paths into folder, name and extension at the platform's separators, checks what stands at
 * a path through stat and access on its byte form, and finds free numbered file names. Names and
 * extensions come back lower-cased; folders pass through NormalizePathCase, which changes
 * drive-letter paths only.
 */
#include "paths.h"

#include "ptgx_textstore.h"
#include "support/file_name.h"

#include <QDir>
#include <QFileInfo>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>

#ifdef _WIN32
#include <windows.h>
#endif

namespace ptgx {

namespace {

bool IsSeparator(QChar c)
{
#ifdef _WIN32
    return c == u'\\' || c == u'/';
#else
    return c == u'/';
#endif
}

bool EndsInSeparator(const QString& path)
{
    return !path.isEmpty() && IsSeparator(path.back());
}

} // namespace

int LastSeparator(const QString& path)
{
    // Scans from the end, so in "a/b/c.txt" it finds the slash at 3; on Windows a backslash counts
    // too.
    for (int i = int(path.size()) - 1; i >= 0; --i) {
        if (IsSeparator(path[i]))
            return i;
    }
    return -1;
}

QString GetFolder(const QString& path)
{
    const int p = LastSeparator(path);
    if (p < 0)
        return QString();
    return NormalizePathCase(path.left(p + 1));
}

QString GetFileName(const QString& path)
{
    const int p = LastSeparator(path);
    // A bare name such as "a.txt" has no separator and yields "", not the name.
    if (p < 0)
        return QString();
    return path.mid(p + 1).toLower();
}

QString GetExtension(const QString& path)
{
    // With no separator LastSeparator gives -1, so the whole path is the name; a point in a folder
    // name is never taken, so "/x.d/file" has no extension.
    const QString name = path.mid(LastSeparator(path) + 1);
    const int point = int(name.lastIndexOf(u'.'));
    if (point < 0)
        return QString();
    return name.mid(point + 1).toLower();
}

QString NormalizePathCase(const QString& path)
{
    // Only a drive-letter path ("X:...") is normalised; on a case-sensitive file system
    // every other path must reach it unchanged.
    const bool driveLetterPath =
        path.size() >= 2 && path[1] == u':' && path[0].isLetter() && path[0].unicode() < 128;
    if (!driveLetterPath)
        return path;
    return path.left(1).toUpper() + path.mid(1).toLower();
}

bool FileExists(const QString& path)
{
    struct stat info { };
    // stat follows symbolic links, so a link to a file counts as a file.
    return !path.isEmpty() && ::stat(PathBytes(path).constData(), &info) == 0 && !S_ISDIR(info.st_mode);
}

bool FolderExists(const QString& path)
{
    if (path.isEmpty())
        return false;
    const QByteArray bytes = PathBytes(path);
    struct stat info { };
    // Both read and search permission are required, so the folder can be listed and entered.
    return ::stat(bytes.constData(), &info) == 0 && S_ISDIR(info.st_mode)
        && ::access(bytes.constData(), R_OK | X_OK) == 0;
}

QString CurrentFolderPath()
{
    char buffer[PATH_MAX];
    // If getcwd fails, for example on a path longer than the buffer, Qt's current path is used
    // instead.
    if (::getcwd(buffer, sizeof buffer) == nullptr)
        return QDir::currentPath();
    return PathText(buffer);
}

int NewFileCreatable(const QString& path)
{
    return ptgx_new_file_creatable(PathBytes(path).constData());
}

QString MakeNumberedFileName(const QString& folder, const QString& prefix, const QString& extension)
{
    // An empty folder is no folder: it must not turn into the root folder.
    if (folder.isEmpty())
        return QString();
    QString base = folder;
    if (!EndsInSeparator(base))
        base += u'/';
    if (!FolderExists(base))
        return QString();
    QString suffix = extension;
    if (!suffix.startsWith(u'.'))
        suffix.prepend(u'.');
    // Only a result of exactly 1 is taken. Numbers are padded to two digits: folder "/tmp", prefix
    // "out" and extension "png" give "/tmp/out01.png" first, then "/tmp/out02.png".
    for (int n = 1; n <= 99; ++n) {
        const QString candidate = base + prefix + QStringLiteral("%1").arg(n, 2, 10, QChar(u'0')) + suffix;
        if (NewFileCreatable(candidate) == 1)
            return candidate;
    }
    return QString();
}

void KeepDigits(QString& text)
{
    QString kept;
    kept.reserve(text.size());
    bool plusSeen = false;
    bool digitKept = false;
    for (const QChar c : text) {
        if (c >= u'0' && c <= u'9') {
            kept += c;
            digitKept = true;
        } else if (c == u'+') {
            // A '+' survives only as the first '+' and before any digit: "+1 (+2) 3" becomes
            // "+123", and "1+2" becomes "12".
            if (!plusSeen && !digitKept)
                kept += c;
            plusSeen = true;
        }
    }
    text = kept;
}

int FindInList(const QStringList& list, int count, const QString& text)
{
    // A count beyond the list is cut to its size; a count of zero or less finds nothing.
    const int limit = std::min<int>(count, int(list.size()));
    for (int i = 0; i < limit; ++i) {
        if (list[i] == text)
            return i;
    }
    return -1;
}

QString FindFirstFixedDrive()
{
#ifdef _WIN32
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
        const char root[] = {letter, ':', '\\', '\0'};
        if (GetDriveTypeA(root) == DRIVE_FIXED)
            return QString(QChar(letter)) + u':';
    }
    return QString();
#else
    return QFileInfo(QStringLiteral("/")).isDir() ? QStringLiteral("/") : QString();
#endif
}

} // namespace ptgx
