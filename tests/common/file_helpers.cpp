/*
 * Reads and writes whole files for tests, so failures show in the test: a visible placeholder on
 * read, a recorded failure on write.
 */
#include "file_helpers.h"

#include <QFile>
#include <gtest/gtest.h>

namespace ptgx::testing {

QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return "<missing>";
    return file.readAll();
}

void WriteAll(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // A short write counts as a failure too.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        ADD_FAILURE() << "cannot write test file " << path.toStdString();
}

} // namespace ptgx::testing
