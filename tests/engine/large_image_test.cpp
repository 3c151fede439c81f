// Images of more than 2^28 pixels: converted when their rows stream from decoder to
// encoder, refused with "Image too large" when the conversion must hold more of them
// than its memory budget allows.

#include "engine_call.h"
#include "hostile_samples.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <stdexcept>

namespace {

// 17 x 15,790,321 = 2^28 + 1 pixels, one bit each: row y has only pixel y mod 17 set.
constexpr uint32_t kWidth = 17;
// With kWidth this gives 268,435,457 pixels. Blocks of 4,096 rows leave a last block of 241 rows
// (3,855 × 4,096 = 15,790,080), and blocks of 65,536 rows leave one of 61,681, so both writers
// also take their short final pass.
constexpr uint32_t kHeight = 15790321;
// Bytes per row at one bit per pixel: (17 + 7) / 8 = 3, the last holding one used bit and seven
// zero bits.
constexpr size_t kPackedRow = (kWidth + 7) / 8;

// Fills one packed row with its leftmost pixel in the high bit, as both PNG and BMP store one-bit
// rows. For example y = 20 gives x = 3, so out[0] = 0x10; y = 16 gives x = 16, so out[2] = 0x80.
void packed_row(uint32_t y, uint8_t* out)
{
    std::memset(out, 0, kPackedRow);
    const uint32_t x = y % kWidth;
    out[x / 8] = uint8_t(0x80u >> (x % 8));
}

// PNG keeps its lengths and sizes big-endian.
void put32be(std::vector<uint8_t>& out, uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(uint8_t(v >> shift));
}

void write_png_chunk(std::ofstream& file, const char* type, const std::vector<uint8_t>& data)
{
    std::vector<uint8_t> chunk;
    put32be(chunk, static_cast<uint32_t>(data.size()));
    chunk.insert(chunk.end(), type, type + 4);
    chunk.insert(chunk.end(), data.begin(), data.end());
    // The CRC covers the four type bytes and the data but not the length, hence the offset of 4;
    // crc32 starts from 0 for each chunk.
    put32be(chunk, static_cast<uint32_t>(crc32(0, chunk.data() + 4, static_cast<uInt>(chunk.size() - 4))));
    file.write(reinterpret_cast<const char*>(chunk.data()), static_cast<std::streamsize>(chunk.size()));
}

// A grey PNG of one bit per pixel, its rows compressed as they are made.
void write_tall_png(const std::filesystem::path& path)
{
    std::ofstream file(path, std::ios::binary);
    // The eight-byte PNG signature; the chunks follow it directly.
    file.write("\x89PNG\r\n\x1A\n", 8);
    std::vector<uint8_t> ihdr;
    put32be(ihdr, kWidth);
    put32be(ihdr, kHeight);
    // Bit depth 1, colour type 0 (grey), then compression, filter and interlace all 0, so rows are
    // stored top-down without passes and a converter can pass them on one by one.
    ihdr.insert(ihdr.end(), {1, 0, 0, 0, 0});
    write_png_chunk(file, "IHDR", ihdr);

    z_stream zs {};
    // Level 1 keeps making 15.8 million rows quick; the rows are so regular that they still shrink
    // well.
    deflateInit(&zs, 1);
    constexpr uint32_t kRowsAtOnce = 4096;
    // Each filtered row is a filter-type byte and three packed bytes, so a block holds 4,096 × 4 =
    // 16,384 bytes.
    std::vector<uint8_t> rows(kRowsAtOnce * (kPackedRow + 1));
    std::vector<uint8_t> out(1 << 20);
    for (uint32_t y = 0; y < kHeight;) {
        const uint32_t n = std::min(kRowsAtOnce, kHeight - y);
        for (uint32_t i = 0; i < n; ++i) {
            uint8_t* row = rows.data() + i * (kPackedRow + 1);
            // Filter type 0 (None): the row bytes go into the stream unchanged.
            row[0] = 0;
            packed_row(y + i, row + 1);
        }
        y += n;
        zs.next_in = rows.data();
        zs.avail_in = static_cast<uInt>(n * (kPackedRow + 1));
        // Only the last block finishes the stream, so the whole image is one zlib stream spread
        // over many IDAT chunks, which a decoder joins back together.
        const int flush = y == kHeight ? Z_FINISH : Z_NO_FLUSH;
        int r;
        // The loop goes on while deflate fills the whole output buffer, since more may be pending,
        // and when finishing until it reports Z_STREAM_END. Each non-empty piece becomes its own
        // IDAT chunk.
        do {
            zs.next_out = out.data();
            zs.avail_out = static_cast<uInt>(out.size());
            r = deflate(&zs, flush);
            const size_t made = out.size() - zs.avail_out;
            if (made)
                write_png_chunk(file, "IDAT", std::vector<uint8_t>(out.begin(), out.begin() + made));
        } while (zs.avail_out == 0 || (flush == Z_FINISH && r != Z_STREAM_END));
    }
    deflateEnd(&zs);
    // IEND has no data; its CRC covers just the type.
    write_png_chunk(file, "IEND", {});
}

// BMP fields are little-endian.
void put32le(std::vector<uint8_t>& out, uint32_t v)
{
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(uint8_t(v >> shift));
}

// A BMP of one bit per pixel (black and white), rows bottom-up.
void write_tall_bmp(const std::filesystem::path& path)
{
    // The three packed bytes of a row are padded to the four-byte multiple BMP requires.
    constexpr uint32_t kStride = 4;
    // 14-byte file header, 40-byte info header, then two four-byte palette entries: pixels start
    // at byte 62.
    constexpr uint32_t kPixelsAt = 14 + 40 + 8;
    std::vector<uint8_t> head {'B', 'M'};
    // File size: 62 + 4 × 15,790,321 = 63,161,346 bytes, well within the 32-bit field.
    put32le(head, kPixelsAt + kStride * kHeight);
    put32le(head, 0);
    put32le(head, kPixelsAt);
    put32le(head, 40);
    put32le(head, kWidth);
    // A positive height means the rows are stored bottom-up.
    put32le(head, kHeight);
    // Two 16-bit fields: one colour plane and a bit count of 1.
    head.insert(head.end(), {1, 0, 1, 0});
    // Compression (none), image size, both resolutions, colours used and colours important are all
    // zero; zero colours used means the full two-entry palette.
    for (int i = 0; i < 6; ++i)
        put32le(head, 0);
    // Index 0 is black and index 1 is white, so a set bit is a white pixel, as in the one-bit grey
    // PNG.
    put32le(head, 0x000000);
    put32le(head, 0xFFFFFF);
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<const char*>(head.data()), static_cast<std::streamsize>(head.size()));
    constexpr uint32_t kRowsAtOnce = 65536;
    std::vector<uint8_t> rows(size_t {kRowsAtOnce} * kStride);
    for (uint32_t written = 0; written < kHeight;) {
        const uint32_t n = std::min(kRowsAtOnce, kHeight - written);
        // Clearing the whole block keeps the fourth, padding byte of every row zero, because
        // packed_row only writes the first three.
        std::fill(rows.begin(), rows.end(), 0);
        for (uint32_t i = 0; i < n; ++i)
            packed_row(kHeight - 1 - (written + i), rows.data() + size_t {i} * kStride);
        file.write(reinterpret_cast<const char*>(rows.data()), static_cast<std::streamsize>(n * kStride));
        written += n;
    }
}

uint32_t load32be(const uint8_t* p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

// The PNG Paeth predictor; on a tie it prefers a, then b.
uint8_t paeth(int a, int b, int c)
{
    const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    return uint8_t(pa <= pb && pa <= pc ? a : pb <= pc ? b : c);
}

// Checks that `path` is a one-bit PNG (grey, or a palette of black and white) holding
// exactly the rows of write_tall_png.
void expect_tall_rows(const std::filesystem::path& path)
{
    const std::vector<uint8_t> file = read_bytes(path);
    // The signature (8 bytes) and an IHDR chunk (12 + 13 bytes) alone take 33 bytes.
    ASSERT_GT(file.size(), 33u);
    std::vector<uint8_t> idat;
    bool sawHeader = false, sawEnd = false;
    uint8_t colourType = 0;
    // Walks the chunks after the signature; each one costs 12 bytes besides its data, and a
    // truncated chunk stops the test instead of reading past the end.
    for (size_t at = 8; at + 12 <= file.size();) {
        const uint32_t length = load32be(&file[at]);
        ASSERT_LE(at + 12 + length, file.size());
        const std::string type(reinterpret_cast<const char*>(&file[at + 4]), 4);
        const uint8_t* data = &file[at + 8];
        if (type == "IHDR") {
            EXPECT_EQ(load32be(data), kWidth);
            EXPECT_EQ(load32be(data + 4), kHeight);
            EXPECT_EQ(data[8], 1) << "bit depth";
            colourType = data[9];
            // Byte 12 of IHDR is the interlace method; 0 means the rows come in plain order.
            EXPECT_EQ(data[12], 0) << "interlace";
            sawHeader = true;
        } else if (type == "PLTE") {
            ASSERT_GE(length, 6u);
            // A palette output passes only if index 0 is black and index 1 is white, so its bits
            // mean what the grey bits mean.
            EXPECT_EQ(std::vector<uint8_t>(data, data + 6), (std::vector<uint8_t> {0, 0, 0, 255, 255, 255}));
        } else if (type == "IDAT") {
            idat.insert(idat.end(), data, data + length);
        } else if (type == "IEND") {
            sawEnd = true;
        }
        at += 12 + length;
    }
    ASSERT_TRUE(sawHeader && sawEnd);
    EXPECT_TRUE(colourType == 0 || colourType == 3) << int(colourType);

    const size_t filteredRow = kPackedRow + 1;
    // One byte more than the expected rows. A stream that inflates to more than that makes
    // uncompress fail with Z_BUF_ERROR, and one that inflates to just one byte too many still fits
    // and fails the length check.
    std::vector<uint8_t> rows(size_t {kHeight} * filteredRow + 1);
    uLongf inflated = static_cast<uLongf>(rows.size());
    ASSERT_EQ(uncompress(rows.data(), &inflated, idat.data(), static_cast<uLong>(idat.size())), Z_OK);
    // Exactly 15,790,321 × 4 = 63,161,284 bytes: one filter byte and three data bytes per row.
    ASSERT_EQ(inflated, size_t {kHeight} * filteredRow);

    // previous starts as zeros, which is what PNG filters use for the row above the first.
    std::vector<uint8_t> previous(kPackedRow, 0), expected(kPackedRow);
    for (uint32_t y = 0; y < kHeight; ++y) {
        uint8_t* row = rows.data() + size_t {y} * filteredRow;
        uint8_t* px = row + 1;
        for (size_t i = 0; i < kPackedRow; ++i) {
            // PNG filters work on bytes, and at one bit per pixel the left neighbour is the byte
            // before, with zero at the start of the row.
            const int left = i > 0 ? px[i - 1] : 0, up = previous[i], upLeft = i > 0 ? previous[i - 1] : 0;
            switch (row[0]) {
            case 0: break;
            case 1: px[i] = uint8_t(px[i] + left); break;
            case 2: px[i] = uint8_t(px[i] + up); break;
            case 3: px[i] = uint8_t(px[i] + (left + up) / 2); break;
            case 4: px[i] = uint8_t(px[i] + paeth(left, up, upLeft)); break;
            // FAIL returns from the function, so the first bad row stops the check.
            default: FAIL() << "filter type " << int(row[0]) << " in row " << y;
            }
        }
        // The unfiltered row is compared with the one the writers produced for the same y.
        packed_row(y, expected.data());
        if (std::memcmp(px, expected.data(), kPackedRow) != 0)
            FAIL() << "row " << y << " differs";
        // The unfiltered row becomes the "up" row for the next row's filter.
        std::memcpy(previous.data(), px, kPackedRow);
    }
}

struct TallCase {
    std::string name;
    std::string extension;
    // Writes the input file at the given path.
    std::function<void(const std::filesystem::path&)> write;
};

// Lets gtest print a case by its name instead of its bytes.
void PrintTo(const TallCase& c, std::ostream* out)
{
    *out << c.name;
}

class StreamedPastTwoTo28Pixels : public ::testing::TestWithParam<TallCase> { };

TEST_P(StreamedPastTwoTo28Pixels, ConvertsToPng)
{
    ScratchFolder folder;
    const std::filesystem::path input = folder / ("tall" + GetParam().extension);
    GetParam().write(input);
    // Success here means both the decoder and the encoder handled the rows without holding the
    // whole image.
    const EngineResult result = convert_file(input, folder / "out.png");
    ASSERT_EQ(result.message, "No Error");
    // The successful conversions give side 0; the refusals below give 1 or −1.
    EXPECT_EQ(result.side, 0);
    expect_tall_rows(folder / "out.png");
}

// The case names "png" and "bmp" become the test name suffixes.
INSTANTIATE_TEST_SUITE_P(Formats, StreamedPastTwoTo28Pixels,
    ::testing::Values(TallCase {"png", ".png", write_tall_png}, TallCase {"bmp", ".bmp", write_tall_bmp}),
    [](const auto& param_info) { return param_info.param.name; });

// Interlaced rows are held whole: 2^28 + 1 pixels of four bytes pass the budget.
TEST(HeldPastTwoTo28Pixels, IsRefusedAsTooLarge)
{
    ScratchFolder folder;
    const std::filesystem::path input = folder / "interlaced.png";
    // The interlaced file is small, but its rows must be held whole: 4 bytes × (2^28 + 1) pixels
    // is just over 1 GiB.
    write_bytes(input, hostile_samples::interlaced_rgba_png(kWidth, kHeight, 1));
    const EngineResult result = convert_file(input, folder / "out.png");
    EXPECT_EQ(result.message, "Image too large");
    // Side 1 marks a refusal when reading, as opposed to −1 when writing.
    EXPECT_EQ(result.side, 1);
    // A refused conversion leaves no output file.
    EXPECT_FALSE(std::filesystem::exists(folder / "out.png"));
}

// A grey PNG whose image data holds `stored` zero bytes of its rows (all of them, or
// fewer for a file that must be refused before its rows are read).
void write_grey_png(const std::filesystem::path& path, uint32_t width, uint32_t height, size_t stored)
{
    std::ofstream file(path, std::ios::binary);
    file.write("\x89PNG\r\n\x1A\n", 8);
    std::vector<uint8_t> ihdr;
    put32be(ihdr, width);
    put32be(ihdr, height);
    // Bit depth 8, colour type 0, no interlace: each row is width + 1 bytes including its filter
    // byte.
    ihdr.insert(ihdr.end(), {8, 0, 0, 0, 0});
    write_png_chunk(file, "IHDR", ihdr);
    const std::vector<uint8_t> zeros(stored, 0);
    // compressBound gives the most compress can produce for `stored` bytes, so the buffer cannot
    // run short; the resize then trims it to the real length.
    std::vector<uint8_t> idat(compressBound(static_cast<uLong>(stored)));
    uLongf length = static_cast<uLongf>(idat.size());
    compress(idat.data(), &length, zeros.data(), static_cast<uLong>(zeros.size()));
    idat.resize(length);
    write_png_chunk(file, "IDAT", idat);
    write_png_chunk(file, "IEND", {});
}

// One row of 2^31 - 1 pixels is within PNG's sides but not within the budget.
TEST(RowPastTheBudget, IsRefusedAsTooLarge)
{
    ScratchFolder folder;
    // One row of 0x7FFFFFFF pixels needs 2,147,483,648 bytes with its filter byte, but only 65,536
    // are stored, so the refusal must come from the header sizes before any row is read.
    write_grey_png(folder / "wide.png", 0x7FFFFFFFu, 1, 1 << 16);
    const EngineResult result = convert_file(folder / "wide.png", folder / "out.bmp");
    EXPECT_EQ(result.message, "Image too large");
    EXPECT_EQ(result.side, 1);
    EXPECT_FALSE(std::filesystem::exists(folder / "out.bmp"));
}

// JPEG stores at most 65,500 pixels a side (libjpeg's limit below the format's 65,535).
TEST(WiderThanJpegStores, IsRefusedOnTheWriteSide)
{
    ScratchFolder folder;
    // 65,537 stored bytes are the one full row of 65,536 pixels and its filter byte, so the file
    // is complete and readable.
    write_grey_png(folder / "wide.png", 65536, 1, 65537);
    const EngineResult result = convert_file(folder / "wide.png", folder / "out.jpg");
    EXPECT_EQ(result.message, "Image too large for JPG");
    // Side −1: the reader accepted the image and the JPG writer refused it.
    EXPECT_EQ(result.side, -1);
    EXPECT_FALSE(std::filesystem::exists(folder / "out.jpg"));
    // The same input converts to PNG, so the refusal comes from JPG's width limit and not from the
    // input.
    EXPECT_TRUE(convert_file(folder / "wide.png", folder / "out.png").succeeded());
}

} // namespace
