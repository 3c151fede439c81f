#pragma once
// Reading the formats Qt has no plugin for here (WebP, AVIF, HEIF, TIFF) with decoders that
// share no code with the engine: dwebp, avifdec, heif-convert and Pillow, run by
// peer_decode.py.

#include <QImage>

#include <filesystem>

// Whether the file's content is one of those formats.
bool needs_peer_decoder(const std::filesystem::path& file);

// The file's pixels as a viewer shows them (orientation applied); a null image when the
// peer refuses the file.
QImage read_with_peer(const std::filesystem::path& file);

// read_with_peer for those formats, Qt's reader (orientation applied) for the others.
QImage read_image_upright(const std::filesystem::path& file);

// The image laid onto white, without alpha.
QImage on_white(const QImage& image);

// Empty when both have the same alpha everywhere (within `tolerance` of 255); otherwise the
// first difference.
std::string first_alpha_difference(const QImage& reference, const QImage& actual, int tolerance = 0);

// `reference` coded by cwebp with libwebp's own quality and method, and decoded again:
// what a sound WebP of the same pixels looks like. Null when cwebp fails.
QImage webp_round_trip(const QImage& reference, float quality, int method);
// The same with avifenc: 8-bit 4:2:0 at the AV1 quantizer and libavif speed given, alpha lossless.
QImage avif_round_trip(const QImage& reference, int quantizer, int speed);
