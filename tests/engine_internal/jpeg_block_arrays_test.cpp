// libjpeg's whole-image coefficient arrays served from our own buffers give the same
// compressed bytes and the same decoded pixels as libjpeg's memory manager, and the
// same refusal when they pass the memory limit.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <vector>

#include "formats/jpeg/jpeg_block_arrays.h"
#include "formats/jpeg/jpeg_glue.h"

namespace {

using pixmorph::JpegBlockArrays;
using pixmorph::JpegErrorManager;
using pixmorph::JpegFileSource;

constexpr unsigned kWidth = 301, kHeight = 203; // not whole blocks or MCUs

// The fixed seed gives the same pixels on every call, so the two compressions in a test get
// identical input.
std::vector<uint8_t> testImage()
{
    std::vector<uint8_t> rgb(size_t {kWidth} * kHeight * 3);
    std::mt19937 random(7);
    for (unsigned y = 0; y < kHeight; ++y)
        for (unsigned x = 0; x < kWidth; ++x)
            for (unsigned c = 0; c < 3; ++c)
                rgb[(size_t {y} * kWidth + x) * 3 + c] = uint8_t((x * (c + 1) + y * 3) / 2 + random() % 24);
    return rgb;
}

// open_memstream grows its own buffer; data and size only hold the bytes written after a flush or
// close, which is why the destructor closes the stream before freeing data.
struct MemoryFile {
    char* data = nullptr;
    size_t size = 0;
    FILE* stream = nullptr;
    MemoryFile() { stream = open_memstream(&data, &size); }
    ~MemoryFile()
    {
        if (stream)
            std::fclose(stream);
        std::free(data);
    }
    std::vector<uint8_t> bytes()
    {
        std::fflush(stream);
        return {data, data + size};
    }
};

// Optimised Huffman tables and progressive scans both keep every coefficient.
std::vector<uint8_t> compress(bool ourArrays, bool progressive)
{
    const std::vector<uint8_t> rgb = testImage();
    MemoryFile out;
    auto c = std::make_unique<jpeg_compress_struct>();
    JpegErrorManager errors {};
    JpegBlockArrays arrays;
    // The arrays are installed right after creation, before compression starts, when libjpeg
    // requests its whole-image arrays.
    EXPECT_TRUE(pixmorph::jpegCreateCompress(c.get(), &errors));
    if (ourArrays)
        arrays.install(reinterpret_cast<j_common_ptr>(c.get()));
    c->image_width = kWidth;
    c->image_height = kHeight;
    c->input_components = 3;
    c->in_color_space = JCS_RGB;
    bool ok = pixmorph::jpegSetDefaults(c.get(), &errors, out.stream, 75);
    // Set after the defaults, because jpeg_set_defaults resets optimize_coding, and the
    // progression likewise replaces the scan script the defaults set.
    c->optimize_coding = TRUE;
    if (progressive)
        jpeg_simple_progression(c.get());
    // Each step runs only if every earlier one succeeded, so the first failure is the message
    // reported.
    ok = ok && pixmorph::jpegStartCompress(c.get(), &errors, false);
    std::vector<JSAMPROW> rows(kHeight);
    for (unsigned y = 0; y < kHeight; ++y)
        rows[y] = const_cast<uint8_t*>(rgb.data() + size_t {y} * kWidth * 3);
    ok = ok && pixmorph::jpegWriteScanlines(c.get(), &errors, rows.data(), kHeight);
    ok = ok && pixmorph::jpegFinishCompress(c.get(), &errors);
    EXPECT_TRUE(ok) << errors.message;
    jpeg_destroy_compress(c.get());
    return out.bytes();
}

struct Decoded {
    std::vector<uint8_t> pixels;
    int messageCode = 0;
};

// A memoryLimit of 0 keeps libjpeg's own limit.
Decoded decompress(const std::vector<uint8_t>& jpeg, bool ourArrays, long memoryLimit = 0)
{
    Decoded result;
    // Read-only; the const_cast is only there because fmemopen takes a non-const buffer.
    FILE* in = fmemopen(const_cast<uint8_t*>(jpeg.data()), jpeg.size(), "rb");
    auto d = std::make_unique<jpeg_decompress_struct>();
    auto source = std::make_unique<JpegFileSource>();
    JpegErrorManager errors {};
    JpegBlockArrays arrays;
    bool ok = pixmorph::jpegCreateDecompress(d.get(), &errors);
    if (ourArrays)
        arrays.install(reinterpret_cast<j_common_ptr>(d.get()));
    ok = ok && pixmorph::jpegReadHeader(d.get(), &errors, source.get(), in);
    // Set after the header is read and before decompression starts, when a progressive file's
    // whole-image arrays are allocated and checked against the limit.
    if (memoryLimit)
        d->mem->max_memory_to_use = memoryLimit;
    ok = ok && pixmorph::jpegStartDecompress(d.get(), &errors);
    if (ok) {
        const size_t stride = size_t {d->output_width} * d->output_components;
        result.pixels.resize(stride * d->output_height);
        // One row per call; output_scanline advances with each row read, and a failure ends the
        // loop early.
        while (ok && d->output_scanline < d->output_height) {
            JSAMPROW row = result.pixels.data() + stride * d->output_scanline;
            JDIMENSION got = 0;
            ok = pixmorph::jpegReadScanlines(d.get(), &errors, &row, 1, &got);
        }
    }
    // messageCode stays 0 on success, so comparing codes also compares success with failure.
    if (!ok)
        result.messageCode = errors.messageCode;
    jpeg_destroy_decompress(d.get());
    std::fclose(in);
    return result;
}

TEST(JpegBlockArrays, CompressWithOptimisedTablesGivesLibjpegsBytes)
{
    for (const bool progressive : {false, true}) {
        const std::vector<uint8_t> theirs = compress(false, progressive);
        ASSERT_GT(theirs.size(), 1000u);
        EXPECT_EQ(compress(true, progressive), theirs) << "progressive " << progressive;
    }
}

TEST(JpegBlockArrays, DecodeOfSeveralScansGivesLibjpegsPixels)
{
    // A progressive file is decoded through whole-image coefficient arrays, which is what puts the
    // block arrays to use when decoding.
    const std::vector<uint8_t> progressive = compress(false, true);
    const Decoded theirs = decompress(progressive, false);
    ASSERT_EQ(theirs.messageCode, 0);
    ASSERT_EQ(theirs.pixels.size(), size_t {kWidth} * kHeight * 3);
    const Decoded ours = decompress(progressive, true);
    EXPECT_EQ(ours.messageCode, 0);
    EXPECT_TRUE(ours.pixels == theirs.pixels);

    // Cut after the first scans: the rest of the coefficients read as zero, as in libjpeg.
    const std::vector<uint8_t> firstScans(progressive.begin(), progressive.begin() + progressive.size() / 3);
    const Decoded theirsCut = decompress(firstScans, false);
    const Decoded oursCut = decompress(firstScans, true);
    EXPECT_EQ(oursCut.messageCode, theirsCut.messageCode);
    EXPECT_TRUE(oursCut.pixels == theirsCut.pixels);
}

TEST(JpegBlockArrays, ArraysPastTheMemoryLimitAreRefusedAsLibjpegRefusesThem)
{
    const std::vector<uint8_t> progressive = compress(false, true);
    const long limit = 64 * 1024; // less than the image's coefficients (about 180 KB)
    // Both decoders must refuse with the same code.
    EXPECT_EQ(decompress(progressive, false, limit).messageCode, JERR_NO_BACKING_STORE);
    EXPECT_EQ(decompress(progressive, true, limit).messageCode, JERR_NO_BACKING_STORE);
}

} // namespace
