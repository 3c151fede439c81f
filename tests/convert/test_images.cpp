/*
 * Writes and reads small files for the run tests: a two-colour picture saved in the format its
 * extension names, a text file that no image reader accepts, and helpers that give a file's size
 * or its whole content read as Latin-1.
 */
#include "test_images.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

namespace ptgx::testing {

void WriteImage(const QString& path, int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor(30, 120, 200));
    QPainter painter(&image);
    painter.fillRect(0, 0, width / 2, height / 2, QColor(240, 200, 20));
    painter.end();
    const QString format = QFileInfo(path).suffix().toUpper();
    // ASSERT_TRUE in a void helper returns only from this helper on failure, so the calling test
    // goes on unless it checks for a fatal failure.
    ASSERT_TRUE(image.save(path, format.toLatin1().constData())) << path.toStdString();
}

void WriteJunk(const QString& path)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray("this is no picture at all, just some text that goes on a bit\n").repeated(20));
}

qint64 FileSizeOf(const QString& path)
{
    return QFileInfo(path).size();
}

QString ReadAll(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("<missing>");
    return QString::fromLatin1(file.readAll());
}

} // namespace ptgx::testing
