#pragma once
// Path, file and number routines shared by the windows and the run logic.
//
// Paths use the platform's separator ('/' on Linux; '\\' and '/' on Windows).
// Drive-letter rules (an upper-case drive letter, the rest lower-cased) apply only to
// paths of the form "X:..."; any other path is returned unchanged by
// NormalizePathCase, so no path that opens an existing file is lower-cased on Linux.

#include <QString>
#include <QStringList>

namespace ptgx {

// Position of the last path separator of the platform, or -1.
int LastSeparator(const QString& path);

// Folder part up to and including the last separator, case-normalised; "" without a separator.
QString GetFolder(const QString& path);
// Part after the last separator, lower-cased; "" without a separator.
QString GetFileName(const QString& path);
// Lower-cased extension of the file-name part, without the point; "" when there is none.
QString GetExtension(const QString& path);
// "X:rest" gives "X" upper-cased and "rest" lower-cased; other paths are returned unchanged.
QString NormalizePathCase(const QString& path);

bool FileExists(const QString& path); // a file (not a folder) exists there
bool FolderExists(const QString& path); // a folder exists there and can be opened
// The working folder, every byte of its path kept (see PathText).
QString CurrentFolderPath();

// 1 when a new file may be created under the path now (nothing there, folder writable).
int NewFileCreatable(const QString& path);
// First folder/prefixNN.ext (NN = 01..99) under which a new file can be created now, or "".
QString MakeNumberedFileName(const QString& folder, const QString& prefix, const QString& extension);

// Keeps the digits and one '+' standing before the first digit; removes everything else.
void KeepDigits(QString& text);

// Index of the first of the first `count` entries equal to text (exact), or -1.
int FindInList(const QStringList& list, int count, const QString& text);
// The root of the first fixed disk: "/" on Linux; "X:" on Windows; "" for none.
QString FindFirstFixedDrive();

} // namespace ptgx
