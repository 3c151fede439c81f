/*
 * Gives tests an independent second opinion on images. Files whose first bytes mark WebP, an ISO
 * base media ftyp box or TIFF are decoded by a Python script run as a child process. That script
 * writes a PNG into a scratch folder, and Qt then reads it. The round-trip helpers save a
 * reference as PNG, have the same script encode and decode it with the given settings, and read
 * the result back. Any failure, such as a nonzero exit or a file that is never written, comes back
 * as a null QImage rather than an error.
 */
#include "peer_decoder.h"

#include "engine_call.h"
#include "pixel_compare.h"

#include <QPainter>
#include <QProcess>

#include <array>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

bool needs_peer_decoder(const std::filesystem::path& file)
{
    // Zero-filled, so a file shorter than twelve bytes, or one that cannot be opened, is compared
    // against zeros and matches no signature.
    std::array<char, 12> head {};
    std::ifstream(file, std::ios::binary).read(head.data(), head.size());
    const auto at = [&](size_t offset, const char* magic) {
        return std::memcmp(head.data() + offset, magic, std::strlen(magic)) == 0;
    };
    // The TIFF signatures contain a zero byte, so they are compared with an explicit length of
    // four; at() measures with strlen and would stop at that zero.
    return (at(0, "RIFF") && at(8, "WEBP")) || at(4, "ftyp") || std::memcmp(head.data(), "II*\0", 4) == 0
        || std::memcmp(head.data(), "MM\0*", 4) == 0 || std::memcmp(head.data(), "II+\0", 4) == 0
        || std::memcmp(head.data(), "MM\0+", 4) == 0;
}

namespace {

bool run_peer(const QStringList& arguments)
{
    QProcess peer;
    peer.start(
        QStringLiteral("/usr/bin/python3"), QStringList {QStringLiteral(PTGX_PEER_DECODE)} + arguments);
    // Waits with no timeout; a script that cannot start, crashes or exits nonzero all count as
    // failure.
    return peer.waitForFinished(-1) && peer.exitStatus() == QProcess::NormalExit && peer.exitCode() == 0;
}

QString text(const std::filesystem::path& path)
{
    return QString::fromStdString(path.string());
}

} // namespace

QImage read_with_peer(const std::filesystem::path& file)
{
    ScratchFolder folder;
    const std::filesystem::path decoded = folder / "peer.png";
    if (!run_peer({text(file), text(decoded)}))
        return {};
    return QImage(text(decoded));
}

namespace {

QImage round_trip(const QImage& reference, const QString& format, const QString& first, const QString& second)
{
    ScratchFolder folder;
    const std::filesystem::path source = folder / "source.png", decoded = folder / "decoded.png";
    if (!reference.save(text(source), "png"))
        return {};
    // After --code, the script receives the format, the two numeric settings and then the input
    // and output paths, in that order.
    if (!run_peer({QStringLiteral("--code"), format, first, second, text(source), text(decoded)}))
        return {};
    return QImage(text(decoded));
}

} // namespace

QImage avif_round_trip(const QImage& reference, int quantizer, int speed)
{
    return round_trip(reference, QStringLiteral("avif"), QString::number(quantizer), QString::number(speed));
}

QImage webp_round_trip(const QImage& reference, float quality, int method)
{
    return round_trip(reference, QStringLiteral("webp"), QString::number(quality), QString::number(method));
}

QImage read_image_upright(const std::filesystem::path& file)
{
    return needs_peer_decoder(file) ? read_with_peer(file) : read_upright(file);
}

QImage on_white(const QImage& image)
{
    QImage flat(image.size(), QImage::Format_RGB32);
    flat.fill(Qt::white);
    // The default SourceOver drawing blends translucent pixels into the white already filled in,
    // which flattens the image onto white.
    QPainter(&flat).drawImage(0, 0, image);
    return flat;
}

std::string first_alpha_difference(const QImage& reference, const QImage& actual, int tolerance)
{
    if (reference.size() != actual.size())
        return "sizes differ";
    const QImage want = reference.convertToFormat(QImage::Format_RGBA8888);
    const QImage got = actual.convertToFormat(QImage::Format_RGBA8888);
    for (int y = 0; y < want.height(); ++y)
        for (int x = 0; x < want.width(); ++x) {
            // Byte 3 of each RGBA8888 pixel is alpha; only alpha is compared, and the first pixel
            // in row order beyond the tolerance is reported.
            const int w = want.constScanLine(y)[4 * x + 3], g = got.constScanLine(y)[4 * x + 3];
            if (std::abs(w - g) > tolerance) {
                std::ostringstream text;
                text << "alpha at (" << x << ", " << y << "): expected " << w << ", got " << g;
                return text.str();
            }
        }
    return {};
}
