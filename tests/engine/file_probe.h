#pragma once

// Reads the structure of an output file directly from its bytes (chunks, markers, header
// fields), independently of any image library.

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

using Bytes = std::vector<uint8_t>;

struct PngFacts {
    int colour_type = -1;
    int bit_depth = 0;
    bool has_transparency_chunk = false;
    Bytes transparency; // the tRNS chunk's data
    Bytes icc; // decompressed iCCP profile
    Bytes exif; // eXIf payload (TIFF)
};
std::optional<PngFacts> probe_png(const Bytes& file);

struct JpegFacts {
    int components = 0;
    int luma_h_sampling = 0;
    int luma_v_sampling = 0;
    Bytes icc; // APP2 ICC_PROFILE chunks joined in sequence order
    Bytes exif; // APP1 Exif payload (TIFF)
};
std::optional<JpegFacts> probe_jpeg(const Bytes& file);

struct BmpFacts {
    uint32_t header_size = 0;
    int32_t width = 0;
    int32_t height = 0;
    uint16_t bits = 0;
    uint32_t compression = 0;
    uint32_t alpha_mask = 0;
    uint32_t colours_used = 0;
    Bytes icc; // embedded profile of a v5 header
};
std::optional<BmpFacts> probe_bmp(const Bytes& file);

struct WebpFacts {
    bool extended = false; // has a VP8X header
    bool lossless = false; // the image chunk is VP8L
    bool has_alpha_chunk = false; // ALPH (alpha of a lossy image)
    Bytes icc; // ICCP payload
    Bytes exif; // EXIF payload
};
std::optional<WebpFacts> probe_webp(const Bytes& file);

// Tag numbers in the first IFD of a TIFF/EXIF block, and the orientation tag's value.
std::vector<uint16_t> exif_tags(const Bytes& tiff);
std::optional<int> exif_orientation(const Bytes& tiff);
// The ICC profile tag (34675) of a TIFF file's first page, empty when none.
Bytes tiff_icc(const Bytes& tiff);

// Test inputs with metadata added: an APP1 Exif / APP2 ICC segment after a JPEG's SOI,
// an iCCP chunk after a PNG's IHDR.
Bytes with_jpeg_segment(const Bytes& jpeg, uint8_t marker, const Bytes& payload);
Bytes jpeg_app2_icc(const Bytes& profile);
Bytes exif_with_orientation(int orientation); // "Exif\0\0" and a small TIFF block
Bytes with_png_iccp(const Bytes& png, const Bytes& profile);
// The PNG without any chunk of the given type.
Bytes without_png_chunk(const Bytes& png, std::string_view type);
