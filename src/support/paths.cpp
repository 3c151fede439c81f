#include "paths.h"

#include "ptgx_textstore.h"

#include <QFileInfo>

#include <algorithm>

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
    if (p < 0)
        return QString();
    return path.mid(p + 1).toLower();
}

QString GetExtension(const QString& path)
{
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
    if (path.isEmpty())
        return false;
    const QFileInfo info(path);
    return info.exists() && !info.isDir();
}

bool FolderExists(const QString& path)
{
    if (path.isEmpty())
        return false;
    const QFileInfo info(path);
    return info.isDir() && info.isReadable() && info.isExecutable();
}

int NewFileCreatable(const QString& path)
{
    return ptgx_new_file_creatable(path.toUtf8().constData());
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
    for (int n = 1; n <= 99; ++n) {
        const QString candidate = base + prefix + QStringLiteral("%1").arg(n, 2, 10, QChar(u'0')) + suffix;
        if (NewFileCreatable(candidate) == 1)
            return candidate;
    }
    return QString();
}

void RemoveChars(QString& text, const QString& set)
{
    for (const QChar c : set)
        text.remove(c);
}

bool MatchesWildcard(const QString& textIn, const QString& patternIn)
{
    const QString text = textIn.toLower();
    const QString pattern = patternIn.toLower();
    if (text == pattern)
        return true;
    if (pattern.isEmpty())
        return true;
    if (text.isEmpty()) {
        for (const QChar c : pattern) {
            if (c != u'*')
                return false;
        }
        return true;
    }

    const qsizetype n = text.size();
    const qsizetype m = pattern.size();
    qsizetype i = 0;
    qsizetype j = 0;
    for (;;) {
        if (j >= m)
            return i >= n;
        const QChar p = pattern[j];
        if (p == u'?') {
            if (i >= n)
                return false;
            ++i;
            ++j;
        } else if (p == u'*') {
            QString rest = pattern.mid(j);
            RemoveChars(rest, QStringLiteral("*?"));
            if (rest.isEmpty())
                return true;
            // The star reaches only to the first occurrence of the next literal.
            const QChar k = rest[0];
            while (i < n && text[i] != k)
                ++i;
            if (i >= n)
                return false;
            ++j;
        } else {
            if (i >= n || text[i] != p)
                return false;
            ++i;
            ++j;
        }
    }
}

bool MatchesFileMask(const QString& name, const QString& mask)
{
    // A name holding a wildcard or a path separator is no bare file name.
    if (name.contains(u'?') || name.contains(u'*') || LastSeparator(name) >= 0)
        return false;
#ifdef _WIN32
    if (name.contains(u':'))
        return false;
#endif
    const int pn = int(name.lastIndexOf(u'.')) + 1; // 1-based position, 0 for none
    const int pm = int(mask.lastIndexOf(u'.')) + 1;

    QString nameBase, nameExtension, maskBase, maskExtension;
    if (pm > 0 && pn > 0) {
        nameBase = name.left(pn - 1);
        nameExtension = name.mid(pn);
        maskBase = mask.left(pm - 1);
        maskExtension = mask.mid(pm);
    } else if (pm > 0) {
        QString rest = mask.mid(pm);
        rest.remove(u'*');
        if (!rest.isEmpty())
            return false;
        nameBase = name;
        maskBase = mask.left(pm - 1);
    } else if (pn > 0) {
        return false;
    } else {
        nameBase = name;
        maskBase = mask;
    }
    return MatchesWildcard(nameBase, maskBase) && MatchesWildcard(nameExtension, maskExtension);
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
            if (!plusSeen && !digitKept)
                kept += c;
            plusSeen = true;
        }
    }
    text = kept;
}

int FindInList(const QStringList& list, int count, const QString& text)
{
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
