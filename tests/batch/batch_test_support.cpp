/*
 * Builds small 24-bit BMP files in memory and writes them for the batch tests: TinyBmp makes the
 * bytes, and the writers pass them on through WriteAll for QString paths or through std::ofstream
 * for raw byte paths.
 */
#include "batch_test_support.h"

#include <QFile>

#include <fstream>
#include <stdexcept>

namespace ptgx::testing {
namespace {
// Fields go low byte first, the little-endian order BMP headers use.
void Put16(QByteArray& b, int v)
{
    b.append(char(v & 0xFF)).append(char((v >> 8) & 0xFF));
}
void Put32(QByteArray& b, qint64 v)
{
    for (int i = 0; i < 4; ++i)
        b.append(char((v >> (8 * i)) & 0xFF));
}
} // namespace

void WriteTinyBmp(const QString& path, int width, int height, int seed)
{
    WriteBytes(path, TinyBmp(width, height, seed));
}

void WriteTinyBmpAt(const QByteArray& path, int width, int height, int seed)
{
    const QByteArray bmp = TinyBmp(width, height, seed);
    // The path's bytes reach the file system unchanged, so names that are not UTF-8 can be
    // written; a failed write throws.
    std::ofstream file(path.toStdString(), std::ios::binary);
    file.write(bmp.constData(), bmp.size());
    if (!file)
        throw std::runtime_error("cannot write test file " + path.toStdString());
}

QByteArray TinyBmp(int width, int height, int seed)
{
    // Rows are padded to a multiple of 4 bytes: width 3 gives 9 pixel bytes and 12 row bytes.
    const int rowBytes = (width * 3 + 3) / 4 * 4;
    QByteArray b;
    b.append("BM");
    // File size is the 54 header bytes (14 file header plus 40 info header) plus the padded rows.
    Put32(b, 54 + rowBytes * height);
    Put32(b, 0);
    Put32(b, 54);
    Put32(b, 40);
    Put32(b, width);
    Put32(b, height);
    Put16(b, 1);
    Put16(b, 24);
    Put32(b, 0);
    Put32(b, rowBytes * height);
    Put32(b, 2835);
    Put32(b, 2835);
    Put32(b, 0);
    Put32(b, 0);
    for (int y = 0; y < height; ++y) {
        QByteArray row;
        for (int x = 0; x < width; ++x)
            row.append(char((x * 40 + seed * 7) & 0xFF))
                .append(char((y * 60 + seed * 13) & 0xFF))
                .append(char((x * y + seed * 31) & 0xFF));
        row.append(QByteArray(rowBytes - row.size(), '\0'));
        b.append(row);
    }
    return b;
}

void WriteBytes(const QString& path, const QByteArray& bytes)
{
    WriteAll(path, bytes);
}

QByteArray ReadBytes(const QString& path)
{
    return ReadAll(path);
}

QString FolderOf(const QTemporaryDir& dir)
{
    return dir.path() + QLatin1Char('/');
}

} // namespace ptgx::testing
