// The PNG reader inflates plainly well-formed files itself, whole or a block of rows
// at a time, and leaves the rest to libspng, which also takes over from the streamed
// road where the data proves damaged part-way. Whichever road a file takes, it must
// give the rows libspng gives, or libspng's message.
#include <gtest/gtest.h>
#include <zlib.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "engine_call.h"
#include "base/error.h"
#include "input/input_file.h"
#include "memory/memory_budget.h"
#include "include/pixmorph.h"
#include "api/pixmorph_internal.h"
#include "formats/png/png_image_data.h"
#include "formats/png/png_streamed_inflate.h"
#include "formats/png/png_unfilter.h"
#include "formats/png/png_codec.h"
#include "base/size_limits.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;
using pixmorph::PngRoads;

struct Decoded {
    std::string message = "No Error";
    Bytes rows;
};

Decoded decode(const fs::path& path, PngRoads roads)
{
    Decoded decoded;
    try {
        pixmorph::MemoryBudget budget(pixmorph::kMaxHeldBytes, pixmorph::processMemoryPool());
        pixmorph::InputFile file(path.string());
        auto source = pixmorph::openPng(file, budget, roads);
        const auto& info = source->info();
        decoded.rows.resize(info.rowBytes() * info.height);
        // Uneven strips, so that a hand-over can fall inside one.
        for (uint32_t y = 0; y < info.height;) {
            const uint32_t count = std::min<uint32_t>(y % 7 + 1, info.height - y);
            source->readRows(decoded.rows.data() + y * info.rowBytes(), info.rowBytes(), count);
            y += count;
        }
    } catch (const pixmorph::ConvertError& error) {
        decoded.message = error.message();
        decoded.rows.clear();
    }
    return decoded;
}

constexpr PngRoads kLibspngOnly {false, false};
constexpr PngRoads kStreamedOnly {false, true};
constexpr PngRoads kAll {};

void expectRoadsAgree(const fs::path& path)
{
    const Decoded reference = decode(path, kLibspngOnly);
    for (const PngRoads roads : {kStreamedOnly, kAll}) {
        SCOPED_TRACE(roads.whole ? "all roads" : "streamed road");
        const Decoded decoded = decode(path, roads);
        EXPECT_EQ(decoded.message, reference.message);
        EXPECT_TRUE(decoded.rows == reference.rows);
    }
}

TEST(PngRoads, SampleFilesReadAlike)
{
    for (const auto& entry : fs::recursive_directory_iterator(testdata_path("png"))) {
        if (entry.path().extension() != ".png")
            continue;
        SCOPED_TRACE(entry.path().string());
        expectRoadsAgree(entry.path());
    }
}

// A 700 x 300 RGB image, every filter type in turn, its stream cut into IDAT chunks
// of 8 KiB: several blocks of rows on the streamed road, several chunks per block.
constexpr uint32_t kWidth = 700, kHeight = 300;
constexpr size_t kFilteredRow = kWidth * 3 + 1;

Bytes filteredRows(uint32_t width = kWidth, uint32_t height = kHeight)
{
    const size_t filteredRow = size_t {width} * 3 + 1;
    std::mt19937 random(7);
    Bytes rows(filteredRow * height);
    for (size_t y = 0; y < height; ++y) {
        rows[y * filteredRow] = uint8_t(y % 5);
        for (size_t x = 1; x < filteredRow; ++x)
            rows[y * filteredRow + x] = uint8_t(x * y % 13 == 0 ? random() : (x + y) % 4);
    }
    return rows;
}

Bytes deflated(const Bytes& data, int level = 6)
{
    uLongf size = compressBound(static_cast<uLong>(data.size()));
    Bytes out(size);
    compress2(out.data(), &size, data.data(), static_cast<uLong>(data.size()), level);
    out.resize(size);
    return out;
}

void appendChunk(Bytes& png, const char* type, const Bytes& data, bool damagedCrc = false)
{
    const auto length = static_cast<uint32_t>(data.size());
    for (int k = 0; k < 4; ++k)
        png.push_back(uint8_t(length >> (24 - 8 * k)));
    const size_t typeAt = png.size();
    png.insert(png.end(), type, type + 4);
    png.insert(png.end(), data.begin(), data.end());
    uint32_t crc = static_cast<uint32_t>(crc32(0, png.data() + typeAt, static_cast<uInt>(length + 4)));
    if (damagedCrc)
        crc ^= 1;
    for (int k = 0; k < 4; ++k)
        png.push_back(uint8_t(crc >> (24 - 8 * k)));
}

Bytes pngOf(const Bytes& stream, int damagedChunk = -1, uint32_t width = kWidth, uint32_t height = kHeight,
    size_t chunkBytes = 8192)
{
    Bytes png {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    Bytes ihdr(13, 0);
    ihdr[2] = uint8_t(width >> 8);
    ihdr[3] = uint8_t(width);
    ihdr[6] = uint8_t(height >> 8);
    ihdr[7] = uint8_t(height);
    ihdr[8] = 8; // bit depth
    ihdr[9] = 2; // RGB
    appendChunk(png, "IHDR", ihdr);
    for (size_t at = 0, i = 0; at < stream.size(); at += chunkBytes, ++i)
        appendChunk(png, "IDAT",
            Bytes(stream.begin() + long(at), stream.begin() + long(std::min(stream.size(), at + chunkBytes))),
            int(i) == damagedChunk);
    appendChunk(png, "IEND", {});
    return png;
}

struct DamageCase {
    std::string name;
    std::string message; // as libspng words it
};

void PrintTo(const DamageCase& c, std::ostream* out)
{
    *out << c.name;
}

Bytes damaged(const std::string& name)
{
    Bytes rows = filteredRows();
    if (name == "sound")
        return pngOf(deflated(rows));
    if (name == "filter_type_7_in_a_later_block") {
        rows[250 * kFilteredRow] = 7;
        return pngOf(deflated(rows));
    }
    if (name == "stream_short_of_the_image")
        return pngOf(deflated(Bytes(rows.begin(), rows.end() - 3000)));
    if (name == "stream_longer_than_the_image") {
        rows.insert(rows.end(), 5000, 1);
        return pngOf(deflated(rows));
    }
    Bytes stream = deflated(rows);
    if (name == "chunk_crc_wrong_part_way")
        return pngOf(stream, 3);
    if (name == "adler32_wrong") {
        stream.back() ^= 1;
        return pngOf(stream);
    }
    // The checksum's first two bytes end one chunk, its last two are the next.
    if (name == "adler32_split_between_chunks")
        return pngOf(stream, -1, kWidth, kHeight, stream.size() - 2);
    if (name == "adler32_wrong_split_between_chunks") {
        stream[stream.size() - 3] ^= 1;
        return pngOf(stream, -1, kWidth, kHeight, stream.size() - 2);
    }
    if (name == "bytes_after_the_stream") {
        stream.insert(stream.end(), {1, 2, 3});
        return pngOf(stream);
    }
    if (name == "deflate_data_damaged_part_way") {
        for (size_t i = stream.size() * 2 / 3; i < stream.size() * 2 / 3 + 64; ++i)
            stream[i] = 0xFF;
        return pngOf(stream);
    }
    Bytes png = pngOf(stream); // truncated_in_the_image_data
    png.resize(png.size() / 2);
    return png;
}

class DamagedStream : public ::testing::TestWithParam<DamageCase> { };

TEST_P(DamagedStream, ReadsAsLibspngHasIt)
{
    ScratchFolder folder;
    const fs::path path = folder / "in.png";
    write_bytes(path, damaged(GetParam().name));
    const Decoded reference = decode(path, kLibspngOnly);
    ASSERT_EQ(reference.message, GetParam().message);
    const Decoded streamed = decode(path, kStreamedOnly);
    EXPECT_EQ(streamed.message, reference.message);
    EXPECT_TRUE(streamed.rows == reference.rows);
}

INSTANTIATE_TEST_SUITE_P(Variants, DamagedStream,
    ::testing::Values(DamageCase {"sound", "No Error"}, DamageCase {"bytes_after_the_stream", "No Error"},
        DamageCase {"filter_type_7_in_a_later_block", "Invalid PNG file: invalid scanline filter"},
        DamageCase {"stream_short_of_the_image", "Invalid PNG file: IDAT stream too short"},
        DamageCase {"stream_longer_than_the_image", "No Error"},
        DamageCase {"chunk_crc_wrong_part_way", "Invalid PNG file: invalid chunk checksum"},
        DamageCase {"adler32_wrong", "Invalid PNG file: IDAT stream error"},
        DamageCase {"adler32_split_between_chunks", "No Error"},
        DamageCase {"deflate_data_damaged_part_way", "Invalid PNG file: invalid scanline filter"},
        DamageCase {"truncated_in_the_image_data", "File is truncated"}),
    [](const ::testing::TestParamInfo<DamageCase>& param) { return param.param.name; });

// Too large to inflate whole, converted to JPG on two threads the file is inflated on
// the second while the first unfilters and encodes: the output is the one-thread
// output, and a file damaged part-way fails as it fails on one.
TEST(PngRoads, LargeFileToJpegOnTwoThreadsAsOnOne)
{
    constexpr uint32_t kSide = 4800; // 69 MB of rows
    const Bytes stream = deflated(filteredRows(kSide, kSide), 1);
    ScratchFolder folder;
    write_bytes(folder / "sound.png", pngOf(stream, -1, kSide, kSide));
    write_bytes(folder / "damaged.png", pngOf(stream, int(stream.size() / 8192 * 3 / 4), kSide, kSide));
    for (const char* name : {"sound", "damaged"}) {
        SCOPED_TRACE(name);
        std::string messages[2];
        for (int threads : {1, 2}) {
            char message[PIXMORPH_MESSAGE_CAPACITY] = {};
            int32_t side = 0;
            const fs::path output = folder / (std::string(name) + std::to_string(threads) + ".jpg");
            pixmorph_internal_convert((folder / (std::string(name) + ".png")).c_str(), output.c_str(), 80, 0,
                threads, message, &side);
            messages[threads - 1] = message;
        }
        EXPECT_EQ(messages[0],
            std::string(name) == "sound" ? "No Error" : "Invalid PNG file: invalid chunk checksum");
        EXPECT_EQ(messages[1], messages[0]);
    }
    EXPECT_EQ(read_bytes(folder / "sound2.jpg"), read_bytes(folder / "sound1.jpg"));
    EXPECT_FALSE(fs::exists(folder / "damaged1.jpg"));
    EXPECT_FALSE(fs::exists(folder / "damaged2.jpg"));
}

// The streamed road by itself (where libspng does not stand behind it to hide a false
// acceptance): every row of a sound stream, also with its checksum split between two
// chunks; no end to any other.
TEST(StreamedImageData, GivesEveryRowOnlyOfASoundStream)
{
    const std::pair<const char*, bool> cases[] = {{"sound", true}, {"adler32_split_between_chunks", true},
        {"adler32_wrong", false}, {"adler32_wrong_split_between_chunks", false},
        {"bytes_after_the_stream", false}, {"stream_longer_than_the_image", false},
        {"stream_short_of_the_image", false}, {"chunk_crc_wrong_part_way", false},
        {"filter_type_7_in_a_later_block", false}};
    ScratchFolder folder;
    for (const auto& [name, sound] : cases) {
        SCOPED_TRACE(name);
        const fs::path path = folder / (std::string(name) + ".png");
        write_bytes(path, damaged(name));
        pixmorph::InputFile file(path.string());
        pixmorph::PngImageDataRun run;
        ASSERT_TRUE(pixmorph::findPlainImageData(file, run));
        pixmorph::StreamedImageData data(file, run, kFilteredRow, kHeight);
        uint32_t rows = 0;
        while (rows < kHeight && data.nextRow())
            ++rows;
        EXPECT_EQ(rows == kHeight, sound) << rows << " rows";
    }
}

// Inflating a block ahead, the inflating thread unfilters the left part of each row
// and the reader the rest; the part moves with which of them is the busier. Against a
// reader that takes its time the part grows, which makes the inflating thread wait
// for the reader's part of the row above. Either way the rows come out whole.
TEST(StreamedImageData, RowsUnfilteredInTwoPartsWhateverTheShare)
{
    constexpr uint32_t kWide = 4800, kTall = 1200; // blocks of 18 rows
    constexpr size_t kRowBytes = kWide * 3, kFiltered = kRowBytes + 1;
    const Bytes filtered = filteredRows(kWide, kTall);
    Bytes expected = filtered;
    const Bytes zeros(kFiltered, 0);
    for (uint32_t y = 0; y < kTall; ++y) {
        uint8_t* row = expected.data() + y * kFiltered;
        pixmorph::unfilterRow(row[0], row + 1, y ? row - kFiltered + 1 : zeros.data() + 1, kRowBytes, 3);
    }
    ScratchFolder folder;
    const fs::path path = folder / "wide.png";
    write_bytes(path, pngOf(deflated(filtered, 1), -1, kWide, kTall));
    for (const auto pause : {std::chrono::microseconds(0), std::chrono::microseconds(200)}) {
        SCOPED_TRACE(pause.count());
        pixmorph::InputFile file(path.string());
        pixmorph::PngImageDataRun run;
        ASSERT_TRUE(pixmorph::findPlainImageData(file, run));
        pixmorph::StreamedImageData data(file, run, kFiltered, kTall);
        ASSERT_TRUE(data.workAhead(3));
        size_t firstShare = 0, largestShare = 0;
        for (uint32_t y = 0; y < kTall; ++y) {
            uint8_t* row = data.nextRow();
            ASSERT_NE(row, nullptr) << "row " << y;
            const size_t share = data.unfilteredBytes();
            if (y == 0)
                firstShare = share;
            largestShare = std::max(largestShare, share);
            pixmorph::unfilterRowPart(row[0], row + 1, row - kFiltered + 1, share, kRowBytes, 3);
            ASSERT_TRUE(std::equal(row + 1, row + kFiltered, expected.data() + y * kFiltered + 1))
                << "row " << y;
            std::this_thread::sleep_for(pause);
        }
        if (pause.count() > 0) {
            EXPECT_GT(largestShare, firstShare);
        }
    }
}

} // namespace
