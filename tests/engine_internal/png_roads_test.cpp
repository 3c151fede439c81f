// The PNG reader inflates plainly well-formed files itself, whole or a block of rows
// at a time, and leaves the rest to libspng, which also takes over from the streamed
// road where the data proves damaged part-way. Whichever road a file takes, it must
// give the rows libspng gives, or libspng's message.
#include <gtest/gtest.h>
#include <zlib.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "engine_call.h"
#include "error.h"
#include "input_file.h"
#include "memory_budget.h"
#include "readers.h"
#include "size_limits.h"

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

Bytes filteredRows()
{
    std::mt19937 random(7);
    Bytes rows(kFilteredRow * kHeight);
    for (uint32_t y = 0; y < kHeight; ++y) {
        rows[y * kFilteredRow] = uint8_t(y % 5);
        for (size_t x = 1; x < kFilteredRow; ++x)
            rows[y * kFilteredRow + x] = uint8_t(x * y % 13 == 0 ? random() : (x + y) % 4);
    }
    return rows;
}

Bytes deflated(const Bytes& data)
{
    uLongf size = compressBound(static_cast<uLong>(data.size()));
    Bytes out(size);
    compress2(out.data(), &size, data.data(), static_cast<uLong>(data.size()), 6);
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

Bytes pngOf(const Bytes& stream, int damagedChunk = -1)
{
    Bytes png {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    Bytes ihdr(13, 0);
    ihdr[2] = uint8_t(kWidth >> 8);
    ihdr[3] = uint8_t(kWidth);
    ihdr[6] = uint8_t(kHeight >> 8);
    ihdr[7] = uint8_t(kHeight);
    ihdr[8] = 8; // bit depth
    ihdr[9] = 2; // RGB
    appendChunk(png, "IHDR", ihdr);
    constexpr size_t kChunk = 8192;
    for (size_t at = 0, i = 0; at < stream.size(); at += kChunk, ++i)
        appendChunk(png,
            "IDAT",
            Bytes(stream.begin() + long(at), stream.begin() + long(std::min(stream.size(), at + kChunk))),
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
        DamageCase {"deflate_data_damaged_part_way", "Invalid PNG file: invalid scanline filter"},
        DamageCase {"truncated_in_the_image_data", "File is truncated"}),
    [](const ::testing::TestParamInfo<DamageCase>& param) { return param.param.name; });

} // namespace
