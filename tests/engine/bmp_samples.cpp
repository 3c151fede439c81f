/*
 * Builds BMP files byte by byte for the BMP reading tests, each readable one paired with the
 * pixels it must decode to. A Layout describes one file, and write_bmp serialises it through
 * LittleEndianWriter, deriving the pixel offset, file size and ICC offset from the header kind,
 * masks, palette, pixel data and profile. Pixel data comes from pack_rows or RleWriter, driven by
 * the same index or colour function that expect turns into the ExpectedImage, so the bytes and the
 * expectation come from one source. The damaged samples start from valid files and patch single
 * fields at fixed offsets, or wrap a hand-written RLE stream with rle_file.
 */
#include "bmp_samples.h"

#include "test_icc_profile.h"

#include <array>
#include <functional>

namespace bmp_samples {
namespace {

// Values of the compression field of the Windows headers.
constexpr uint32_t kRgb = 0;
constexpr uint32_t kRle8 = 1;
constexpr uint32_t kRle4 = 2;
constexpr uint32_t kBitfields = 3;
constexpr uint32_t kJpeg = 4;
constexpr uint32_t kPng = 5;

// The four header kinds, told apart by the size field that starts each header.
enum class Header { Os2Core, Info, V4, V5 };

uint32_t header_size(Header header)
{
    switch (header) {
    case Header::Os2Core: return 12;
    case Header::Info: return 40;
    case Header::V4: return 108;
    case Header::V5: return 124;
    }
    // Only reached for a value outside the enum.
    return 0;
}

// Everything that goes into one file, as stored.
struct Layout {
    Header header = Header::Info;
    int32_t width = 0;
    int32_t height = 0; // negative: rows stored top-down
    uint16_t bits = 24;
    uint32_t compression = kRgb;
    std::array<uint32_t, 4> masks {}; // red, green, blue, alpha
    // Written blue, green, red, plus a zero byte except in an OS/2 core header.
    std::vector<Rgba> palette;
    // Stored as is right after the palette; pack_rows or RleWriter produce it.
    std::vector<uint8_t> pixel_data;
    // Appended after the pixel data; only a V5 header points to it.
    std::vector<uint8_t> icc;
};

// Little-endian: u32(0x12345678) appends 78 56 34 12, the order in which the BMP fields are
// stored.
class LittleEndianWriter {
public:
    void u8(uint32_t v) { bytes.push_back(static_cast<uint8_t>(v)); }
    void u16(uint32_t v)
    {
        u8(v);
        u8(v >> 8);
    }
    void u32(uint32_t v)
    {
        u16(v);
        u16(v >> 16);
    }
    void zeros(size_t n) { bytes.insert(bytes.end(), n, 0); }
    void append(const std::vector<uint8_t>& more) { bytes.insert(bytes.end(), more.begin(), more.end()); }

    std::vector<uint8_t> bytes;
};

// at() throws instead of writing past the end when an offset does not fit.
void patch_u32(std::vector<uint8_t>& bytes, size_t offset, uint32_t v)
{
    for (size_t i = 0; i < 4; ++i)
        bytes.at(offset + i) = static_cast<uint8_t>(v >> (8 * i));
}

// Damaged samples keep an empty expectation, as they are never decoded.
Sample make_sample(std::string name, std::vector<uint8_t> bytes, ExpectedImage expected = {})
{
    Sample sample;
    sample.name = std::move(name);
    sample.bytes = std::move(bytes);
    sample.expected = std::move(expected);
    return sample;
}

// Field offsets in a file with a Windows info header (or larger).
constexpr size_t kFileSizeAt = 2;
constexpr size_t kPixelOffsetAt = 10;
constexpr size_t kWidthAt = 18;
constexpr size_t kHeightAt = 22;
constexpr size_t kBitsAt = 28;
// Each field lies at 14, the file header's size, plus its place in the info header: width 14 + 4 =
// 18, bit count 14 + 14 = 28, colours used 14 + 32 = 46.
constexpr size_t kColoursUsedAt = 46;

std::vector<uint8_t> write_bmp(const Layout& layout)
{
    // Only a plain info header with bitfields carries three masks after it; V4 and V5 hold their
    // masks inside the header.
    const bool masks_follow_info = layout.header == Header::Info && layout.compression == kBitfields;
    const uint32_t palette_entry = layout.header == Header::Os2Core ? 3 : 4;
    // Worked: a 24-bit info file has 14 + 40 = 54; an 8-bit one with 20 colours 54 + 20 * 4 = 134;
    // an OS/2 core file with 2 colours 14 + 12 + 2 * 3 = 32.
    const uint32_t pixel_offset = 14 + header_size(layout.header) + (masks_follow_info ? 12 : 0)
        + static_cast<uint32_t>(layout.palette.size()) * palette_entry;
    const uint32_t icc_offset = pixel_offset + static_cast<uint32_t>(layout.pixel_data.size());
    const uint32_t file_size = icc_offset + static_cast<uint32_t>(layout.icc.size());

    LittleEndianWriter w;
    w.u8('B');
    w.u8('M');
    w.u32(file_size);
    w.u32(0);
    w.u32(pixel_offset);
    w.u32(header_size(layout.header));
    // The OS/2 core header holds width and height in 16 bits and has no compression, size or
    // palette fields.
    if (layout.header == Header::Os2Core) {
        w.u16(static_cast<uint32_t>(layout.width));
        w.u16(static_cast<uint32_t>(layout.height));
        w.u16(1);
        w.u16(layout.bits);
    } else {
        w.u32(static_cast<uint32_t>(layout.width));
        w.u32(static_cast<uint32_t>(layout.height));
        w.u16(1);
        w.u16(layout.bits);
        w.u32(layout.compression);
        // Image size field: the stored length of the pixel data.
        w.u32(static_cast<uint32_t>(layout.pixel_data.size()));
        w.u32(2835); // 72 dpi
        w.u32(2835);
        // Colours used: the real palette length, so 11 or 20 entries are not taken for a full 16
        // or 256.
        w.u32(static_cast<uint32_t>(layout.palette.size()));
        w.u32(0);
    }
    if (layout.header == Header::V4 || layout.header == Header::V5) {
        // All four masks are written for V4 and V5 even without bitfields, as zeros then.
        for (uint32_t mask : layout.masks)
            w.u32(mask);
        w.u32(layout.icc.empty() ? 0x73524742u /* 'sRGB' */ : 0x4D424544u /* 'MBED' */);
        // 36 bytes of colour end points and 12 of gamma.
        w.zeros(36 + 12); // end points and gamma, unused
    }
    if (layout.header == Header::V5) {
        w.u32(4); // rendering intent: perceptual
        w.u32(layout.icc.empty() ? 0 : icc_offset - 14); // counted from the info header
        w.u32(static_cast<uint32_t>(layout.icc.size()));
        w.u32(0);
    }
    if (masks_follow_info) {
        for (int i = 0; i < 3; ++i)
            w.u32(layout.masks[i]);
    }
    for (const Rgba& colour : layout.palette) {
        w.u8(colour.b);
        w.u8(colour.g);
        w.u8(colour.r);
        if (palette_entry == 4)
            w.u8(0);
    }
    w.append(layout.pixel_data);
    w.append(layout.icc);
    return w.bytes;
}

// Rows padded to four bytes, bottom row first unless top_down; `value` gives a pixel's
// stored bits (an index, or the packed word for 16 bits and more).
std::vector<uint8_t> pack_rows(
    int width, int height, int bits, bool top_down, const std::function<uint32_t(int x, int y)>& value)
{
    // Bits per row rounded up to whole 32-bit words: width 13 at 24 bits gives 312 bits, 10 words,
    // 40 bytes; width 37 at 1 bit gives 8 bytes.
    const size_t row_bytes = (static_cast<size_t>(width) * bits + 31) / 32 * 4;
    std::vector<uint8_t> data(row_bytes * height, 0);
    for (int stored = 0; stored < height; ++stored) {
        // Stored row 0 is the bottom image row unless top_down: with height 7 it holds y = 6.
        const int y = top_down ? stored : height - 1 - stored;
        uint8_t* row = data.data() + row_bytes * stored;
        for (int x = 0; x < width; ++x) {
            const uint32_t v = value(x, y);
            if (bits < 8) {
                const int bit = x * bits;
                // The first pixel goes in the highest bits: at 4 bits, x = 0 shifts by 4 and x = 1
                // by 0.
                row[bit / 8] |= static_cast<uint8_t>(v << (8 - bits - bit % 8));
            } else {
                // Wider pixels are stored low byte first, so the packed 24-bit word b | g << 8 | r
                // << 16 comes out blue, green, red.
                for (int i = 0; i < bits / 8; ++i)
                    row[x * (bits / 8) + i] = static_cast<uint8_t>(v >> (8 * i));
            }
        }
    }
    return data;
}

// Alpha is 255 in the expected colours even though write_bmp stores a zero pad byte in each
// palette entry.
std::vector<Rgba> make_palette(int colours)
{
    std::vector<Rgba> palette;
    for (int i = 0; i < colours; ++i) // red alone tells the entries apart
        palette.push_back({static_cast<uint8_t>(i * 37 + 11), static_cast<uint8_t>(i * 91 + 50),
            static_cast<uint8_t>(i * 53 + 200), 255});
    return palette;
}

// Row-major, top row first; y = 0 is the top of the image whatever the stored order.
ExpectedImage expect(int width, int height, const std::function<Rgba(int x, int y)>& colour)
{
    ExpectedImage image;
    image.width = width;
    image.height = height;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.pixels.push_back(colour(x, y));
    return image;
}

Sample indexed_sample(
    std::string name, Header header, int bits, int colours, int width, int height, bool top_down)
{
    const std::vector<Rgba> palette = make_palette(colours);
    // Mixing x, y and x * y / 3 keeps neighbours varied, and the modulo keeps every index inside
    // the palette; with 11 colours, x 4 and y 2 give 4 + 4 + 2 = 10.
    auto index = [colours](int x, int y) { return (x + 2 * y + x * y / 3) % colours; };
    Layout layout;
    layout.header = header;
    layout.width = width;
    layout.height = top_down ? -height : height;
    layout.bits = static_cast<uint16_t>(bits);
    layout.palette = palette;
    layout.pixel_data = pack_rows(
        width, height, bits, top_down, [&](int x, int y) { return static_cast<uint32_t>(index(x, y)); });
    // Pixel bytes and expectation come from the same index function, so they cannot disagree.
    Sample sample = make_sample(std::move(name), write_bmp(layout),
        expect(width, height, [&](int x, int y) { return palette[index(x, y)]; }));
    sample.has_palette = true;
    return sample;
}

Rgba rgb_at(int x, int y)
{
    return {static_cast<uint8_t>(x * 19 + 3), static_cast<uint8_t>(y * 37 + 5),
        static_cast<uint8_t>((x * y * 7 + 100) % 256), 255};
}

Sample rgb24_sample(std::string name, Header header, int width, int height, bool top_down)
{
    Layout layout;
    layout.header = header;
    layout.width = width;
    layout.height = top_down ? -height : height;
    layout.bits = 24;
    layout.pixel_data = pack_rows(width, height, 24, top_down, [](int x, int y) {
        const Rgba c = rgb_at(x, y);
        return static_cast<uint32_t>(c.b | c.g << 8 | c.r << 16);
    });
    return make_sample(std::move(name), write_bmp(layout), expect(width, height, rgb_at));
}

// A mask field of n bits widens to 8 bits by rounding v * 255 / (2^n - 1); decoders that
// repeat the bits instead differ from that for a few 5- and 6-bit values, so the samples
// use only values on which both ways agree.
uint8_t widen(uint32_t v, int n)
{
    const uint32_t max = (1u << n) - 1;
    // Integer rounding of v * 255 / max: n = 5, v = 16 gives (8160 + 31) / 62 = 132, where 16 *
    // 255 / 31 is about 131.6.
    return static_cast<uint8_t>((v * 255 * 2 + max) / (2 * max));
}

bool widens_unambiguously(uint32_t v, int n)
{
    uint32_t repeated = 0;
    // Repeats the n bits down from bit 8, cutting the last copy: n = 5, v = 16 (10000) gives 10000
    // then 100, that is 132, the same as widen.
    for (int position = 8; position > 0; position -= n)
        repeated |= position >= n ? v << (position - n) : v >> (n - position);
    return repeated == widen(v, n);
}

uint32_t field_value(uint32_t seed, int n)
{
    // Starts from the seed and steps upward, wrapping at 2^n; 0 widens to 0 both ways, so the loop
    // always ends.
    uint32_t v = seed % (1u << n);
    while (!widens_unambiguously(v, n))
        v = (v + 1) % (1u << n);
    return v;
}

int mask_shift(uint32_t mask)
{
    // The lowest set bit is the field's shift; a zero mask is handled first because counting
    // trailing zeros of 0 is undefined for this builtin.
    return mask == 0 ? 0 : __builtin_ctz(mask);
}
int mask_bits(uint32_t mask)
{
    // For a contiguous mask the set bits are the field width: 0x7C00 has shift 10 and 5 bits.
    return __builtin_popcount(mask);
}

// A direct-colour sample (16 or 32 bits) whose pixels are built field by field from the
// masks; alpha varies only when there is an alpha mask.
Sample masked_sample(std::string name, Header header, int bits, uint32_t compression,
    std::array<uint32_t, 4> masks, int width, int height, bool top_down)
{
    // Called both to pack the pixel and to build its expected colour, so both see the same field
    // values.
    auto fields = [&](int x, int y) {
        std::array<uint32_t, 4> v {};
        const std::array<uint32_t, 4> seeds {static_cast<uint32_t>(x * 7 + y * 3 + 1),
            static_cast<uint32_t>(x * 11 + y * 13), static_cast<uint32_t>(x * y + 5 * y + 2),
            static_cast<uint32_t>(x == 0 ? 0
                    : x == 1             ? 255
                                         : x * 29 + y * 41)};
        for (int i = 0; i < 4; ++i)
            if (masks[i] != 0)
                v[i] = field_value(seeds[i], mask_bits(masks[i]));
        if (masks[3] != 0 && x == 1)
            v[3] = (1u << mask_bits(masks[3])) - 1; // some pixels fully opaque
        return v;
    };
    Layout layout;
    layout.header = header;
    layout.width = width;
    layout.height = top_down ? -height : height;
    layout.bits = static_cast<uint16_t>(bits);
    layout.compression = compression;
    // With plain RGB compression the masks are not stored but still shape the packed words; the
    // samples pass 555 at 16 bits and XRGB at 32 bits with plain RGB.
    if (compression == kBitfields)
        layout.masks = masks;
    layout.pixel_data = pack_rows(width, height, bits, top_down, [&](int x, int y) {
        const auto v = fields(x, y);
        uint32_t word = 0;
        for (int i = 0; i < 4; ++i)
            word |= v[i] << mask_shift(masks[i]);
        return word;
    });
    Sample sample = make_sample(std::move(name), write_bmp(layout), expect(width, height, [&](int x, int y) {
        const auto v = fields(x, y);
        Rgba c;
        c.r = widen(v[0], mask_bits(masks[0]));
        c.g = widen(v[1], mask_bits(masks[1]));
        c.b = widen(v[2], mask_bits(masks[2]));
        // Without an alpha mask the expected pixel is opaque.
        c.a = masks[3] != 0 ? widen(v[3], mask_bits(masks[3])) : 255;
        return c;
    }));
    sample.has_alpha = masks[3] != 0;
    return sample;
}

// Writes an RLE8 or RLE4 stream from rows of palette indices.
class RleWriter {
public:
    explicit RleWriter(bool four_bit) : four_bit_(four_bit) { }

    void pixels(const std::vector<int>& p)
    {
        size_t i = 0;
        while (i < p.size()) {
            const size_t run = run_length(p, i);
            // A run of three or more is encoded, and so are the last one or two pixels, since an
            // absolute count below 3 would read as an escape (0 end of line, 1 end of bitmap, 2
            // delta).
            if (run >= 3 || p.size() - i < 3) {
                encoded(p, i, run);
                i += run;
                continue;
            }
            size_t j = i;
            // The absolute span takes at least three pixels and stops at 255 or where a run of
            // three begins.
            while (j < p.size() && j - i < 255 && (j - i < 3 || run_length(p, j) < 3))
                ++j;
            absolute(p, i, j);
            i = j;
        }
    }
    void end_of_line() { bytes_.insert(bytes_.end(), {0, 0}); }
    void end_of_bitmap() { bytes_.insert(bytes_.end(), {0, 1}); }
    void delta(int dx, int dy)
    {
        bytes_.insert(bytes_.end(), {0, 2, static_cast<uint8_t>(dx), static_cast<uint8_t>(dy)});
    }
    // Arbitrary bytes, for streams the encoder would not produce.
    void raw(std::initializer_list<uint8_t> more) { bytes_.insert(bytes_.end(), more); }
    const std::vector<uint8_t>& bytes() const { return bytes_; }

private:
    // RLE8 repeats one index; RLE4 alternates two.
    size_t run_length(const std::vector<int>& p, size_t i) const
    {
        size_t k = 1;
        // For RLE4, pixel k must equal the first (k even) or second (k odd) pixel of the run; the
        // first two always count.
        while (i + k < p.size() && k < 255
            && (four_bit_ ? (k < 2 || p[i + k] == p[i + k % 2]) : p[i + k] == p[i]))
            ++k;
        return k;
    }
    void encoded(const std::vector<int>& p, size_t i, size_t count)
    {
        bytes_.push_back(static_cast<uint8_t>(count));
        if (four_bit_) {
            // A one-pixel RLE4 run has a zero low nibble.
            const int second = count > 1 ? p[i + 1] : 0;
            bytes_.push_back(static_cast<uint8_t>(p[i] << 4 | second));
        } else {
            bytes_.push_back(static_cast<uint8_t>(p[i]));
        }
    }
    void absolute(const std::vector<int>& p, size_t begin, size_t end)
    {
        const size_t start = bytes_.size();
        bytes_.push_back(0);
        // The count byte is in pixels, and RLE4 packs two per byte, high nibble first.
        bytes_.push_back(static_cast<uint8_t>(end - begin));
        for (size_t i = begin; i < end; ++i) {
            if (!four_bit_)
                bytes_.push_back(static_cast<uint8_t>(p[i]));
            else if ((i - begin) % 2 == 0)
                bytes_.push_back(static_cast<uint8_t>(p[i] << 4));
            else
                bytes_.back() |= static_cast<uint8_t>(p[i]);
        }
        // Worked: three RLE8 pixels make 2 + 3 = 5 bytes, padded to 6; three RLE4 pixels make 2 +
        // 2 = 4, left unpadded.
        if ((bytes_.size() - start) % 2 != 0)
            bytes_.push_back(0); // absolute runs end on a 16-bit boundary
    }

    bool four_bit_;
    std::vector<uint8_t> bytes_;
};

// 13 x 6 RLE bitmap, stream rows bottom first: a full row; a row with a delta inside it;
// a delta that also moves up a row; a row ended early; and the bitmap ended before its
// last row.
Sample rle_sample(std::string name, bool four_bit)
{
    constexpr int kWidth = 13;
    constexpr int kHeight = 6;
    // RLE8 gets 20 colours so that indices above 15 appear.
    const int colours = four_bit ? 16 : 20;
    const std::vector<Rgba> palette = make_palette(colours);
    auto index = [colours](int x, int stream_row) {
        // Below x 7 the index changes every three pixels, giving encoded runs; beyond that it
        // varies pixel to pixel, giving absolute spans.
        return x < 7 ? (x / 3 + stream_row) % colours : (x * 5 + stream_row * 3) % colours;
    };
    // Marks the pixels the stream sets; the others stay as the decoder leaves them.
    std::vector<bool> painted(kWidth * kHeight, false);
    RleWriter rle(four_bit);
    auto paint = [&](int stream_row, int from, int to) {
        std::vector<int> p;
        for (int x = from; x < to; ++x) {
            p.push_back(index(x, stream_row));
            // Stream row 0 is the bottom image row, row 5 in the flags.
            painted[static_cast<size_t>(kHeight - 1 - stream_row) * kWidth + x] = true;
        }
        rle.pixels(p);
    };
    paint(0, 0, kWidth);
    rle.end_of_line();
    // Row 1: x 0 to 4, a delta of 4 to x 9, then x 9 to 12, leaving x 5 to 8 unpainted.
    paint(1, 0, 5);
    rle.delta(4, 0);
    paint(1, 9, kWidth);
    rle.end_of_line();
    // Row 2 stops after x 3; delta (3, 1) moves to x 7 of row 3, so row 2 from x 4 on and row 3 up
    // to x 6 stay unpainted.
    paint(2, 0, 4);
    rle.delta(3, 1);
    paint(3, 7, kWidth);
    rle.end_of_line();
    // Row 4 ends after 8 pixels, and end of bitmap leaves row 5, the top image row, unpainted.
    paint(4, 0, 8);
    rle.end_of_line();
    rle.end_of_bitmap();

    Layout layout;
    layout.width = kWidth;
    layout.height = kHeight;
    layout.bits = four_bit ? 4 : 8;
    layout.compression = four_bit ? kRle4 : kRle8;
    layout.palette = palette;
    layout.pixel_data = rle.bytes();
    Sample sample = make_sample(std::move(name), write_bmp(layout),
        expect(kWidth, kHeight, [&](int x, int y) { return palette[index(x, kHeight - 1 - y)]; }));
    sample.expected.painted = painted;
    sample.expected.first_palette_colour = palette[0];
    sample.has_palette = true;
    return sample;
}

Sample rgb24_with_icc(std::string name)
{
    constexpr int kWidth = 10;
    constexpr int kHeight = 4;
    Layout layout;
    layout.header = Header::V5;
    layout.width = kWidth;
    layout.height = kHeight;
    layout.bits = 24;
    layout.pixel_data = pack_rows(kWidth, kHeight, 24, false, [](int x, int y) {
        const Rgba c = rgb_at(x, y);
        return static_cast<uint32_t>(c.b | c.g << 8 | c.r << 16);
    });
    layout.icc = make_test_icc_profile();
    Sample sample = make_sample(std::move(name), write_bmp(layout), expect(kWidth, kHeight, rgb_at));
    // The profile is kept on the sample beside the bytes that embed it.
    sample.icc_profile = layout.icc;
    return sample;
}

// A 13 x 6 RLE file around the given stream, with 16 palette colours.
std::vector<uint8_t> rle_file(bool four_bit, const RleWriter& rle)
{
    Layout layout;
    layout.width = 13;
    layout.height = 6;
    layout.bits = four_bit ? 4 : 8;
    layout.compression = four_bit ? kRle4 : kRle8;
    layout.palette = make_palette(16);
    layout.pixel_data = rle.bytes();
    return write_bmp(layout);
}

constexpr std::array<uint32_t, 4> kMasks555 {0x7C00, 0x03E0, 0x001F, 0};
constexpr std::array<uint32_t, 4> kMasks565 {0xF800, 0x07E0, 0x001F, 0};
constexpr std::array<uint32_t, 4> kMasks4444 {0x0F00, 0x00F0, 0x000F, 0xF000};
constexpr std::array<uint32_t, 4> kMasks8888 {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000};
constexpr std::array<uint32_t, 4> kMasksXrgb {0x00FF0000, 0x0000FF00, 0x000000FF, 0};
// Blue in the top byte, red in bits 8 to 15, the low byte unused.
constexpr std::array<uint32_t, 4> kMasksBgrx {0x0000FF00, 0x00FF0000, 0xFF000000, 0};
// Red 5 bits at bit 0, green 10 bits at bit 5, blue 5 bits at bit 19, with bits 15 to 18 unused.
constexpr std::array<uint32_t, 4> kMasks10bitGreen {0x0000001F, 0x00007FE0, 0x00F80000, 0};

} // namespace

std::vector<Sample> readable_samples()
{
    std::vector<Sample> samples;
    // Widths such as 13 and 37 leave padding at the end of rows.
    samples.push_back(indexed_sample("os2_core_1bit", Header::Os2Core, 1, 2, 13, 7, false));
    samples.push_back(indexed_sample("os2_core_4bit", Header::Os2Core, 4, 16, 13, 7, false));
    samples.push_back(indexed_sample("os2_core_8bit", Header::Os2Core, 8, 256, 13, 7, false));
    samples.push_back(rgb24_sample("os2_core_24bit", Header::Os2Core, 13, 7, false));
    samples.push_back(indexed_sample("info_1bit", Header::Info, 1, 2, 37, 5, false));
    samples.push_back(indexed_sample("info_2bit", Header::Info, 2, 4, 13, 7, false));
    // 11 colours: a palette shorter than the 16 that 4 bits can index.
    samples.push_back(indexed_sample("info_4bit_11_colours", Header::Info, 4, 11, 13, 7, false));
    samples.push_back(indexed_sample("info_8bit_20_colours", Header::Info, 8, 20, 13, 7, false));
    samples.push_back(indexed_sample("info_8bit_top_down", Header::Info, 8, 256, 9, 4, true));
    samples.push_back(indexed_sample("info_1bit_top_down", Header::Info, 1, 2, 9, 4, true));
    samples.push_back(masked_sample("info_16bit_555", Header::Info, 16, kRgb, kMasks555, 13, 7, false));
    samples.push_back(
        masked_sample("info_16bit_555_top_down", Header::Info, 16, kRgb, kMasks555, 9, 4, true));
    samples.push_back(
        masked_sample("info_16bit_565_bitfields", Header::Info, 16, kBitfields, kMasks565, 13, 7, false));
    samples.push_back(
        masked_sample("v4_16bit_4444_alpha_bitfields", Header::V4, 16, kBitfields, kMasks4444, 13, 7, false));
    samples.push_back(rgb24_sample("info_24bit", Header::Info, 13, 7, false));
    samples.push_back(rgb24_sample("info_24bit_top_down", Header::Info, 9, 4, true));
    samples.push_back(rgb24_sample("v4_24bit", Header::V4, 13, 7, false));
    samples.push_back(rgb24_sample("v5_24bit", Header::V5, 13, 7, false));
    samples.push_back(masked_sample("info_32bit", Header::Info, 32, kRgb, kMasksXrgb, 13, 7, false));
    samples.push_back(
        masked_sample("info_32bit_bitfields_bgrx", Header::Info, 32, kBitfields, kMasksBgrx, 13, 7, false));
    samples.push_back(masked_sample(
        "info_32bit_bitfields_10bit_green", Header::Info, 32, kBitfields, kMasks10bitGreen, 13, 7, false));
    samples.push_back(masked_sample("v4_32bit_alpha", Header::V4, 32, kBitfields, kMasks8888, 13, 7, false));
    samples.push_back(
        masked_sample("v5_32bit_alpha_top_down", Header::V5, 32, kBitfields, kMasks8888, 9, 4, true));
    samples.push_back(
        masked_sample("v5_32bit_no_alpha_bitfields", Header::V5, 32, kBitfields, kMasksXrgb, 13, 7, false));
    samples.push_back(indexed_sample("v5_8bit", Header::V5, 8, 50, 13, 7, false));
    samples.push_back(rle_sample("info_rle8_deltas_early_ends", false));
    samples.push_back(rle_sample("info_rle4_deltas_early_ends", true));
    samples.push_back(rgb24_with_icc("v5_24bit_embedded_icc"));
    return samples;
}

std::vector<Sample> malformed_samples()
{
    // Valid files to damage; their names are unused, only their bytes.
    const std::vector<uint8_t> rgb = rgb24_sample("", Header::Info, 13, 7, false).bytes;
    const std::vector<uint8_t> indexed = indexed_sample("", Header::Info, 8, 20, 13, 7, false).bytes;
    // Two bytes are enough, as the offset here is 54.
    const uint32_t pixel_offset = rgb[kPixelOffsetAt] | rgb[kPixelOffsetAt + 1] << 8;

    std::vector<Sample> samples;
    auto add = [&samples](std::string name, std::vector<uint8_t> bytes) {
        samples.push_back(make_sample(std::move(name), std::move(bytes)));
    };
    auto patched = [](std::vector<uint8_t> bytes, size_t at, uint32_t v) {
        patch_u32(bytes, at, v);
        return bytes;
    };
    auto patched16 = [](std::vector<uint8_t> bytes, size_t at, uint16_t v) {
        bytes[at] = static_cast<uint8_t>(v);
        bytes[at + 1] = static_cast<uint8_t>(v >> 8);
        return bytes;
    };

    // The valid file is 54 + 7 * 40 = 334 bytes; it is cut at 54 + 140 = 194.
    add("truncated_in_pixel_data",
        {rgb.begin(), rgb.begin() + pixel_offset + (rgb.size() - pixel_offset) / 2});
    // 30 bytes stop inside the info header, just after the bit count at 28.
    add("truncated_in_header", {rgb.begin(), rgb.begin() + 30});
    // 2000 x 2000 at 24 bits claims 12,000,000 bytes of pixels against 280 stored.
    add("dimensions_larger_than_file", patched(patched(rgb, kWidthAt, 2000), kHeightAt, 2000));
    add("dimensions_beyond_any_limit", patched(patched(rgb, kWidthAt, 0x7FFFFFFF), kHeightAt, 0x7FFFFFFF));
    add("negative_width", patched(rgb, kWidthAt, static_cast<uint32_t>(-13)));
    add("zero_width", patched(rgb, kWidthAt, 0));
    add("zero_height", patched(rgb, kHeightAt, 0));
    add("height_int32_min", patched(rgb, kHeightAt, 0x80000000u));
    add("bits_per_pixel_0", patched16(rgb, kBitsAt, 0));
    add("bits_per_pixel_7", patched16(rgb, kBitsAt, 7));
    add("pixel_offset_past_end", patched(rgb, kPixelOffsetAt, static_cast<uint32_t>(rgb.size() + 1000)));
    // 16,777,216 colours claimed for an 8-bit palette of 20.
    add("palette_count_too_big", patched(indexed, kColoursUsedAt, 0x01000000));
    {
        // File size zeroed, then cut to 34 bytes: the 14-byte file header and 20 of the 40 header
        // bytes its size field promises.
        std::vector<uint8_t> bytes = patched(rgb, kFileSizeAt, 0);
        bytes.resize(14 + 20); // a Windows header cut in the middle
        add("header_size_past_end", bytes);
    }

    {
        RleWriter rle(true);
        rle.raw({0, 200, 0x12, 0x34, 0x56}); // an absolute run of 200 with 3 bytes left
        add("rle4_absolute_run_past_file_end", rle_file(true, rle));
    }
    {
        RleWriter rle(false);
        rle.raw({13, 2}); // two rows of six, then the data stops: no end of bitmap
        rle.end_of_line();
        rle.raw({13, 2});
        rle.end_of_line();
        add("rle8_ends_without_end_of_bitmap", rle_file(false, rle));
    }
    return samples;
}

std::vector<Sample> overrunning_rle_samples()
{
    std::vector<Sample> samples;
    auto add = [&samples](std::string name, std::vector<uint8_t> bytes) {
        samples.push_back(make_sample(std::move(name), std::move(bytes)));
    };
    {
        RleWriter rle(false);
        rle.raw({200, 3}); // 200 pixels into a row of 13
        rle.end_of_line();
        rle.end_of_bitmap();
        add("rle8_run_past_row_end", rle_file(false, rle));
    }
    {
        RleWriter rle(false);
        rle.delta(0, 20); // below the last row of 6
        rle.raw({3, 1});
        rle.end_of_bitmap();
        add("rle8_delta_past_last_row", rle_file(false, rle));
    }
    {
        RleWriter rle(false);
        for (int row = 0; row < 10; ++row) { // rows beyond the 6 the header promises
            rle.raw({13, 2});
            rle.end_of_line();
        }
        rle.raw({13, 2});
        rle.end_of_bitmap();
        add("rle8_rows_past_last_row", rle_file(false, rle));
    }
    return samples;
}

std::vector<Sample> unsupported_samples()
{
    std::vector<Sample> samples;
    // An 8 x 8 file whose pixel data is just the given payload.
    auto embedded = [](uint32_t compression, std::vector<uint8_t> payload) {
        Layout layout;
        layout.width = 8;
        layout.height = 8;
        layout.bits = 0; // as the format asks for embedded JPEG and PNG
        layout.compression = compression;
        layout.pixel_data = std::move(payload);
        return write_bmp(layout);
    };
    samples.push_back(make_sample("embedded_jpeg", embedded(kJpeg, {0xFF, 0xD8, 0xFF, 0xD9})));
    samples.push_back(
        make_sample("embedded_png", embedded(kPng, {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'})));

    Layout wide;
    wide.width = 2;
    wide.height = 2;
    wide.bits = 64;
    // Four pixels of 8 bytes each.
    wide.pixel_data.assign(2 * 2 * 8, 0x40);
    samples.push_back(make_sample("bits_per_pixel_64", write_bmp(wide)));
    return samples;
}

} // namespace bmp_samples
