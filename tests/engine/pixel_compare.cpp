/*
 * Compares decoded images pixel by pixel for the engine tests and builds the references they are
 * checked against. first_pixel_difference first rejects null images and size mismatches. It then
 * converts both images to one RGBA format, 16-bit when both are deep and 8-bit otherwise, and
 * scans them in row order through compare_samples, reporting only the first sample out of
 * tolerance. The on-white helpers measure or reproduce an image flattened onto white, for outputs
 * that cannot keep alpha.
 */
#include "pixel_compare.h"

#include <QBuffer>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <sstream>

QImage read_upright(const std::filesystem::path& path)
{
    QImageReader reader(QString::fromStdString(path.string()));
    // Applies the file's orientation metadata while reading, so the returned image is already
    // rotated or mirrored as a viewer shows it.
    reader.setAutoTransform(true);
    return reader.read();
}

bool is_deep(const QImage& image)
{
    switch (image.format()) {
    case QImage::Format_RGBX64:
    case QImage::Format_RGBA64:
    case QImage::Format_RGBA64_Premultiplied:
    case QImage::Format_Grayscale16:
    case QImage::Format_RGBX16FPx4:
    case QImage::Format_RGBA16FPx4:
    case QImage::Format_RGBA16FPx4_Premultiplied:
    case QImage::Format_RGBX32FPx4:
    case QImage::Format_RGBA32FPx4:
    case QImage::Format_RGBA32FPx4_Premultiplied: return true;
    default: return false;
    }
}

namespace {

template <typename Sample>
std::string compare_samples(
    const QImage& reference, const QImage& actual, int tolerance, bool ignore_transparent_colour)
{
    const int width = reference.width();
    for (int y = 0; y < reference.height(); ++y) {
        // Both images are assumed to share width, height and a four-Sample-per-pixel layout, which
        // the caller guarantees by its size check and its conversions.
        const auto* want = reinterpret_cast<const Sample*>(reference.constScanLine(y));
        const auto* got = reinterpret_cast<const Sample*>(actual.constScanLine(y));
        for (int x = 0; x < width; ++x) {
            const Sample* w = want + 4 * x;
            const Sample* g = got + 4 * x;
            // When the reference alpha is zero, the channel loop starts at 3, so only alpha is
            // checked for that pixel.
            const bool alpha_only = ignore_transparent_colour && w[3] == 0;
            for (int c = alpha_only ? 3 : 0; c < 4; ++c) {
                if (std::abs(int(w[c]) - int(g[c])) > tolerance) {
                    std::ostringstream text;
                    // Indexing the literal "RGBA" by c gives the letter that names the failing
                    // channel.
                    text << "pixel (" << x << ", " << y << ") channel "
                         << "RGBA"[c] << ": expected " << int(w[c]) << ", got " << int(g[c])
                         << " (expected RGBA " << int(w[0]) << ' ' << int(w[1]) << ' ' << int(w[2]) << ' '
                         << int(w[3]) << ", got " << int(g[0]) << ' ' << int(g[1]) << ' ' << int(g[2]) << ' '
                         << int(g[3]) << ')';
                    return text.str();
                }
            }
        }
    }
    return {};
}

} // namespace

std::string first_pixel_difference(const QImage& reference, const QImage& actual, const PixelRules& rules)
{
    if (reference.isNull())
        return "the reference image could not be read";
    if (actual.isNull())
        return "the output image could not be read";
    if (reference.size() != actual.size()) {
        std::ostringstream text;
        text << "size " << actual.width() << 'x' << actual.height() << ", expected " << reference.width()
             << 'x' << reference.height();
        return text.str();
    }
    if (is_deep(reference) && is_deep(actual)) {
        // An 8-bit tolerance is scaled by 257 to the 16-bit range, where 255 maps to 65535; a
        // tolerance of 2 therefore allows 514.
        return compare_samples<uint16_t>(reference.convertToFormat(QImage::Format_RGBA64),
            actual.convertToFormat(QImage::Format_RGBA64), rules.tolerance * 257,
            rules.ignore_colour_under_full_transparency);
    }
    // If only the reference is deep, the extra one absorbs the actual's rounding to 8 bits, so a
    // tolerance of 0 then allows a difference of 1.
    return compare_samples<uint8_t>(reference.convertToFormat(QImage::Format_RGBA8888),
        actual.convertToFormat(QImage::Format_RGBA8888), rules.tolerance + (is_deep(reference) ? 1 : 0),
        rules.ignore_colour_under_full_transparency);
}

double mean_difference_on_white(const QImage& reference, const QImage& actual)
{
    // A null actual with a non-null reference already fails the size check; -1 also covers a null
    // reference.
    if (reference.size() != actual.size() || reference.isNull())
        return -1;
    const QImage want = reference.convertToFormat(QImage::Format_RGBA8888);
    const QImage got = actual.convertToFormat(QImage::Format_RGBA8888);
    double total = 0;
    for (int y = 0; y < want.height(); ++y) {
        const uchar* w = want.constScanLine(y);
        const uchar* g = got.constScanLine(y);
        for (int x = 0; x < want.width(); ++x) {
            const int alpha = w[4 * x + 3];
            for (int c = 0; c < 3; ++c) {
                // Composites the reference sample over white. With alpha 128 and a sample of 0, (0
                // + 255 × 127) / 255 gives 127. The actual's own alpha is ignored.
                const double on_white = (w[4 * x + c] * alpha + 255.0 * (255 - alpha)) / 255.0;
                total += std::abs(on_white - g[4 * x + c]);
            }
        }
    }
    // Divides by the count of RGB samples, so the result is a mean per sample.
    return total / (3.0 * want.width() * want.height());
}

QImage jpeg_round_trip_on_white(const QImage& reference, int quality)
{
    // A grayscale reference without alpha stays single-channel, so the JPEG is coded as grayscale;
    // everything else goes through RGB.
    QImage on_white(reference.size(),
        reference.isGrayscale() && !reference.hasAlphaChannel() ? QImage::Format_Grayscale8
                                                                : QImage::Format_RGB32);
    on_white.fill(Qt::white);
    {
        // The painter is scoped so that it ends, finishing its drawing, before the image is handed
        // to the writer.
        QPainter painter(&on_white);
        painter.drawImage(0, 0, reference.convertToFormat(QImage::Format_ARGB32));
    }
    QByteArray coded;
    QBuffer buffer(&coded);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(quality);
    if (!writer.write(on_white))
        return {};
    // A failed write returns a null image; the bytes are decoded from memory, with no file
    // involved.
    return QImage::fromData(coded, "jpeg");
}
