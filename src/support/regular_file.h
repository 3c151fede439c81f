#pragma once
// Files that must be regular files: what we read as a document (a state file) and what
// we replace when saving one. Opening never blocks: a FIFO without a writer, a device or
// a directory is an error with a description, never a wait.

#include <QString>

namespace ptgx {

struct OpenedRegularFile {
    int fd = -1; // open for reading, close-on-exec, in blocking mode; -1 on error
    QString error; // why it could not be opened
};

// Opens an existing regular file (or a symbolic link to one) for reading.
OpenedRegularFile OpenRegularFileForReading(const QString& path);

// Why a file must not be written at path: "" when nothing is there or a regular file is
// (or a symbolic link to one), otherwise a description ("Is a directory", "Not a regular
// file").
QString WhyNotWritableAsRegularFile(const QString& path);

} // namespace ptgx
