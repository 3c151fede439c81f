/*
 * Turns a --files-from list into cleaned relative names. ReadFileList drains the stream into
 * memory and hands it to ParseFileList. ParseFileList splits the text on NUL or LF, drops empty
 * and "." parts of each entry, and refuses absolute or climbing entries. The first refused entry
 * ends parsing, and the list comes back with its error and the names gathered up to that point.
 */
#include "cli/files_from.h"

#include "support/file_name.h"

#include <QSet>

namespace ptgx::cli {

FileList ParseFileList(const QByteArray& content, bool nulSeparated)
{
    FileList list;
    QSet<QByteArray> seen;
    // Entry numbers are i + 1 of this split, so they match the file's line numbers; a trailing
    // separator leaves an empty last entry, which is skipped.
    const QList<QByteArray> entries = content.split(nulSeparated ? '\0' : '\n');
    for (qsizetype i = 0; i < entries.size(); ++i) {
        QByteArray entry = entries[i];
        // A list written on Windows ends its lines in CR LF.
        if (!nulSeparated && entry.endsWith('\r'))
            entry.chop(1);
        if (entry.isEmpty())
            continue;
        const QString where = nulSeparated ? QStringLiteral("entry %1").arg(i + 1) : QStringLiteral("line %1").arg(i + 1);
        if (entry.startsWith('/')) {
            list.error = QStringLiteral("--files-from: %1 (%2) is an absolute path; list paths below --input")
                             .arg(where, ShownText(entry));
            return list;
        }
        // For "./2019//a.jpg" the parts are ".", "2019", "" and "a.jpg"; the empty and "." parts
        // are dropped, which gives "2019/a.jpg".
        QList<QByteArray> parts;
        for (const QByteArray& part : entry.split('/')) {
            if (part.isEmpty() || part == ".")
                continue;
            if (part == "..") {
                list.error = QStringLiteral("--files-from: %1 (%2) leads out of the input folder with ..")
                                 .arg(where, ShownText(entry));
                return list;
            }
            parts << part;
        }
        // An entry such as "." or "./" has no parts left and is skipped like an empty line.
        if (parts.isEmpty())
            continue;
        QByteArray name = parts.join('/');
        // Duplicates are compared after cleaning, so "a.jpg" and "./a.jpg" count once, at the
        // first one's position.
        if (!seen.contains(name)) {
            seen.insert(name);
            list.names << name;
        }
    }
    return list;
}

FileList ReadFileList(std::FILE* stream, bool nulSeparated)
{
    QByteArray content;
    char buffer[65536];
    size_t read = 0;
    while ((read = std::fread(buffer, 1, sizeof buffer, stream)) > 0)
        content.append(buffer, static_cast<qsizetype>(read));
    // A read error discards whatever content was read before it.
    if (std::ferror(stream)) {
        FileList list;
        list.error = QStringLiteral("--files-from: the list could not be read");
        return list;
    }
    return ParseFileList(content, nulSeparated);
}

} // namespace ptgx::cli
