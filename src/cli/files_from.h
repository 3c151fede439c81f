#pragma once
// batch --files-from FILE: the files to convert, given as a list instead of found by a
// walk of the input folder. Each entry is a path below the input folder, one a line (or
// NUL-separated with --null, for names that hold line ends; a line's closing CR, as a list
// written on Windows has, is dropped); "./" parts and repeated
// separators are dropped ("./2019//a.jpg" is "2019/a.jpg"), empty entries skipped, and an
// entry listed again is taken once. An entry that is absolute or climbs out with ".." is
// refused, naming its line, so no output can land outside the output folder.

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstdio>

namespace ptgx::cli {

struct FileList {
    QList<QByteArray> names; // in the order given
    QString error; // why the list was refused; "" when fine
};

FileList ParseFileList(const QByteArray& content, bool nulSeparated);
// Reads the whole stream, then parses it.
FileList ReadFileList(std::FILE* stream, bool nulSeparated);

} // namespace ptgx::cli
