// The zlib stream compressed in bands on several threads, and the PNG writer that uses
// it: the stream inflates to exactly its input for any length, band size and thread
// count, each band primed with the bytes before it; the PNG decodes to exactly the rows
// written, as the PNG written on one thread does.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "formats/png/banded_deflate.h"
#include "engine_call.h"
#include "rows/image_info.h"
#include "input/input_file.h"
#include "memory/memory_budget.h"
#include "api/pixmorph_internal.h"
#include "formats/png/png_codec.h"
#include "base/size_limits.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A block of random bytes repeated: deflate finds each repeat only within its window,
// so a band that starts without the bytes before it pays for the block again.
Bytes repeating(size_t length, size_t period, unsigned seed)
{
    std::mt19937 random(seed);
    Bytes block(period);
    for (uint8_t& b : block)
        b = uint8_t(random());
    Bytes out(length);
    // With period 3000 and length 7000, the block appears twice and then its first 1000 bytes once
    // more.
    for (size_t i = 0; i < length; ++i)
        out[i] = block[i % period];
    return out;
}

Bytes banded(const Bytes& data, unsigned threads, size_t bandBytes, size_t pieceBytes)
{
    Bytes stream;
    // Uses level 6; each compressed piece the deflater emits is appended to stream in the order it
    // is emitted.
    pixmorph::BandedDeflate deflate(
        6, threads, bandBytes, [&](const uint8_t* p, size_t n) { stream.insert(stream.end(), p, p + n); });
    // The last piece is shorter when the length is not a multiple of the piece size: 4097 in
    // pieces of 1000 gives four pieces of 1000 and one of 97.
    for (size_t at = 0; at < data.size(); at += pieceBytes)
        deflate.add(data.data() + at, std::min(pieceBytes, data.size() - at));
    deflate.finish();
    return stream;
}

Bytes inflated(const Bytes& stream, size_t expected)
{
    // One spare byte: a stream that inflates to exactly one byte too many still fits and shows up
    // as unequal data, and an empty expectation still gets a buffer.
    Bytes out(expected + 1);
    uLongf length = static_cast<uLongf>(out.size());
    // uncompress checks the header and the Adler-32 too.
    EXPECT_EQ(uncompress(out.data(), &length, stream.data(), static_cast<uLong>(stream.size())), Z_OK);
    // length now holds the number of bytes actually produced.
    out.resize(length);
    return out;
}

struct StreamCase {
    std::string name;
    size_t length;
    size_t bandBytes;
    unsigned threads;
    size_t pieceBytes; // how much each add() hands over
};

void PrintTo(const StreamCase& c, std::ostream* out)
{
    *out << c.name;
}

class BandedStream : public ::testing::TestWithParam<StreamCase> { };

TEST_P(BandedStream, InflatesToItsInputAtAboutOneStreamsSize)
{
    const StreamCase& c = GetParam();
    // A period of 3000 lies well inside deflate's 32 KiB window, so a band primed with earlier
    // bytes can find the repeats.
    const Bytes data = repeating(c.length, 3000, 7);
    const Bytes stream = banded(data, c.threads, c.bandBytes, c.pieceBytes);
    EXPECT_EQ(inflated(stream, data.size()), data);

    Bytes single(compressBound(static_cast<uLong>(data.size())));
    uLongf singleLength = static_cast<uLongf>(single.size());
    ASSERT_EQ(compress2(single.data(), &singleLength, data.data(), static_cast<uLong>(data.size()), 6), Z_OK);
    // Counts one band more than the whole bands, for the remainder. For example, 200000 bytes in
    // bands of 4096 gives 48 + 1 = 49 bands and an allowance of 9800 bytes; an empty input still
    // gets 200.
    const size_t bands = data.size() / c.bandBytes + 1;
    // Each band opens a block of its own; one started cold would pay for the 3000 bytes again.
    EXPECT_LE(stream.size(), singleLength + 200 * bands) << bands << " bands";
}

INSTANTIATE_TEST_SUITE_P(Lengths, BandedStream,
    ::testing::Values(StreamCase {"empty", 0, 4096, 2, 1}, StreamCase {"one_byte", 1, 4096, 2, 1},
        StreamCase {"one_band_less_a_byte", 4095, 4096, 2, 4095},
        StreamCase {"exactly_one_band", 4096, 4096, 2, 4096},
        StreamCase {"one_band_and_a_byte", 4097, 4096, 2, 1000},
        StreamCase {"exactly_five_bands", 5 * 4096, 4096, 3, 333},
        StreamCase {"many_bands_one_thread", 200000, 4096, 1, 65536},
        StreamCase {"many_bands_two_threads", 200000, 4096, 2, 7},
        StreamCase {"many_bands_four_threads", 1 << 20, 40000, 4, 100000},
        StreamCase {"bands_larger_than_the_window", 3 << 20, 300000, 2, 1 << 20}),
    [](const auto& param_info) { return param_info.param.name; });

TEST(BandedStream, IsTheSameWhateverTheThreads)
{
    // Neither the thread count nor the piece size may change a single output byte; the one-thread
    // run is the reference.
    const Bytes data = repeating(500000, 5000, 11);
    const Bytes one = banded(data, 1, 10000, 4096);
    EXPECT_EQ(banded(data, 2, 10000, 4096), one);
    EXPECT_EQ(banded(data, 5, 10000, 123), one);
}

// Rows in a layout, with enough pattern that filters and matches both matter.
Bytes pixel_rows(const pixmorph::ImageInfo& info, unsigned seed)
{
    std::mt19937 random(seed);
    const size_t rowBytes = info.rowBytes();
    Bytes rows(rowBytes * info.height);
    for (uint32_t y = 0; y < info.height; ++y)
        for (size_t i = 0; i < rowBytes; ++i) {
            // A gentle ramp across the row and down the image, plus noise from 0 to 3. At i = 10,
            // y = 2 the base is (30 + 10) / 7 = 5.
            uint8_t v = uint8_t((i * 3 + y * 5) / 7 + random() % 4);
            // For one-bit grey, each sample is forced to fully black or white, the only values one
            // bit can keep.
            if (info.layout == pixmorph::PixelLayout::Gray8 && info.grayBitDepth == 1)
                v = v & 8 ? 255 : 0;
            // Keeps every palette index inside the palette given.
            if (info.layout == pixmorph::PixelLayout::Palette8)
                v = uint8_t(v % info.palette.size());
            rows[y * rowBytes + i] = v;
        }
    return rows;
}

std::filesystem::path write_png(const ScratchFolder& folder, const std::string& name,
    const pixmorph::ImageInfo& info, const Bytes& rows, const pixmorph::PngCompression& compression)
{
    const std::filesystem::path path = folder / name;
    pixmorph::MemoryBudget budget(pixmorph::kMaxHeldBytes, pixmorph::processMemoryPool());
    FILE* out = std::fopen(path.c_str(), "wb");
    EXPECT_NE(out, nullptr);
    {
        std::unique_ptr<pixmorph::RowSink> writer = pixmorph::makePngWriter(budget, compression);
        writer->begin(info, out);
        // In strips of three rows, as the pipeline hands them over.
        for (uint32_t y = 0; y < info.height; y += 3) {
            // The last strip is shorter when the height is not a multiple of three: 257 rows give
            // 85 strips of three and one of two.
            const uint32_t count = std::min<uint32_t>(3, info.height - y);
            writer->writeRows(rows.data() + y * info.rowBytes(), info.rowBytes(), count);
        }
        writer->finish();
    }
    // The file is closed only after the writer's scope has ended, so the writer is destroyed
    // before its FILE is closed.
    std::fclose(out);
    return path;
}

Bytes decoded_rows(const std::filesystem::path& path, const pixmorph::ImageInfo& expected)
{
    pixmorph::MemoryBudget budget(pixmorph::kMaxHeldBytes, pixmorph::processMemoryPool());
    pixmorph::InputFile file(path.string());
    // Reads with the engine's own PNG reader; the dimensions and layout must match what was
    // written before the rows are compared.
    std::unique_ptr<pixmorph::RowSource> source = pixmorph::openPng(file, budget);
    EXPECT_EQ(source->info().width, expected.width);
    EXPECT_EQ(source->info().height, expected.height);
    EXPECT_EQ(source->info().layout, expected.layout);
    Bytes rows(source->info().rowBytes() * source->info().height);
    // Reads the whole image in one call, into a buffer sized from the reader's own info.
    source->readRows(rows.data(), source->info().rowBytes(), source->info().height);
    return rows;
}

struct PngCase {
    std::string name;
    uint32_t width;
    uint32_t height;
    pixmorph::PixelLayout layout;
    unsigned threads;
    size_t bandBytes;
    // Stays at 8 unless a case asks for fewer bits; a paletteSize of 0 means no palette.
    unsigned grayBitDepth = 8;
    size_t paletteSize = 0;
};

void PrintTo(const PngCase& c, std::ostream* out)
{
    *out << c.name;
}

class BandedPng : public ::testing::TestWithParam<PngCase> { };

TEST_P(BandedPng, DecodesToTheRowsAsTheOneThreadWriterDoes)
{
    const PngCase& c = GetParam();
    pixmorph::ImageInfo info;
    info.width = c.width;
    info.height = c.height;
    info.layout = c.layout;
    info.grayBitDepth = c.grayBitDepth;
    for (size_t i = 0; i < c.paletteSize; ++i)
        info.palette.push_back({uint8_t(i * 16), uint8_t(255 - i * 16), uint8_t(i), 255});
    const Bytes rows = pixel_rows(info, 3);

    ScratchFolder folder;
    pixmorph::PngCompression oneThread;
    oneThread.wholeImageBytes = 0; // streamed, as a large image is
    // Copied from the one-thread settings, so the banded writer differs only in thread count and
    // band size.
    pixmorph::PngCompression bands = oneThread;
    bands.threads = c.threads;
    bands.bandBytes = c.bandBytes;
    const auto single = write_png(folder, "single.png", info, rows, oneThread);
    const auto banded = write_png(folder, "banded.png", info, rows, bands);

    EXPECT_EQ(decoded_rows(single, info), rows);
    EXPECT_EQ(decoded_rows(banded, info), rows);
    // The bands really were compressed apart: the streams differ.
    EXPECT_NE(read_bytes(single), read_bytes(banded));
}

using L = pixmorph::PixelLayout;
// A filtered RGB row of 100 pixels is 301 bytes.
INSTANTIATE_TEST_SUITE_P(Shapes, BandedPng,
    ::testing::Values(PngCase {"one_row_over_many_bands", 20000, 1, L::Rgb8, 2, 4096},
        PngCase {"each_row_one_band", 100, 60, L::Rgb8, 3, 301},
        PngCase {"bands_end_a_byte_into_a_row", 100, 60, L::Rgb8, 2, 602},
        PngCase {"bands_end_a_byte_before_a_row", 100, 60, L::Rgb8, 2, 300},
        PngCase {"rgba16_four_threads", 300, 200, L::Rgba16, 4, 1000},
        PngCase {"grey_one_bit", 1000, 300, L::Gray8, 2, 777, 1},
        PngCase {"palette_four_bits", 777, 100, L::Palette8, 2, 1000, 8, 16},
        PngCase {"grey_alpha_last_band_short", 513, 257, L::GrayAlpha8, 3, 65536}),
    [](const auto& param_info) { return param_info.param.name; });

} // namespace

namespace {

struct CallResult {
    std::string message;
    int32_t side = 0;
};

CallResult convert_on_threads(
    const std::filesystem::path& input, const std::filesystem::path& output, int threads)
{
    // Zeroed so the buffer holds defined bytes even when the call writes no message.
    char message[PIXMORPH_MESSAGE_CAPACITY] = {};
    CallResult result;
    const int32_t n =
        pixmorph_internal_convert(input.c_str(), output.c_str(), 80, 0, threads, message, &result.side);
    // The return value is the message length, used instead of searching for a terminator.
    result.message.assign(message, static_cast<size_t>(n));
    return result;
}

// Whatever the thread count (nonsense included), the call writes what the one-thread
// call writes, and fails as it fails.
TEST(ConvertOnThreads, WritesWhatTheOneThreadCallWrites)
{
    ScratchFolder folder;
    // missing.jpg is never created, so it supplies a failing call alongside the readable and
    // truncated files.
    const std::filesystem::path inputs[] = {testdata_path("jpg/libjpeg-turbo/testorig.jpg"),
        testdata_path("png/pillow/pil123rgba.png"), testdata_path("png/pillow/truncated_image.png"),
        folder / "missing.jpg"};
    for (const std::filesystem::path& input : inputs) {
        for (const char* output : {"out.png", "out.jpg", "out.bmp"}) {
            SCOPED_TRACE(input.filename().string() + " to " + output);
            const std::filesystem::path reference = folder / (std::string("reference_") + output);
            // Removed first so that the reference call starts with no file at its target.
            std::filesystem::remove(reference);
            // The ordinary call sets the expectation once for each input and output pair, before
            // any thread count is tried.
            const EngineResult expected = convert_file(input, reference);
            // Negative and zero counts are included, and they must behave exactly as the reference
            // does.
            for (int threads : {-3, 0, 1, 2, 7}) {
                const CallResult result = convert_on_threads(input, folder / output, threads);
                EXPECT_EQ(result.message, expected.message) << threads << " threads";
                EXPECT_EQ(result.side, expected.side) << threads << " threads";
                // A failing call must leave no output file, and a succeeding call must leave one.
                EXPECT_EQ(std::filesystem::exists(folder / output), expected.succeeded());
                if (expected.succeeded()) {
                    EXPECT_EQ(read_bytes(folder / output), read_bytes(reference)) << threads << " threads";
                }
                // Cleared so the next thread count starts with no output at the target.
                std::filesystem::remove(folder / output);
            }
        }
    }
}

} // namespace
