#pragma once
// Reading and writing whole files in tests.

#include <QByteArray>
#include <QString>

namespace ptgx::testing {

// The file's bytes, or "<missing>" when it cannot be read (so a comparison fails visibly).
QByteArray ReadAll(const QString& path);
// Writes the bytes, replacing the file; a failure fails the test.
void WriteAll(const QString& path, const QByteArray& bytes);

} // namespace ptgx::testing
