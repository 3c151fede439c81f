// Files that declare far more than they hold are refused at once with a clear read
// error, or converted within one conversion's memory budget; the same when four go
// through at once. Also the checksums and metadata limits of such files, and PNGs
// whose image data is laid out or damaged in unusual ways.

#include "engine_call.h"
#include "file_probe.h"
#include "hostile_samples.h"

#include <QImage>

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <thread>

namespace {

struct HostileCase {
    std::string sample;
    std::string message; // what the engine says
    int side;
};

void PrintTo(const HostileCase& c, std::ostream* out)
{
    *out << c.sample;
}

std::filesystem::path write_sample(const ScratchFolder& folder, const std::string& name)
{
    const hostile_samples::Sample s = hostile_samples::sample(name);
    const std::filesystem::path path = folder / (s.name + s.extension);
    write_bytes(path, s.bytes);
    return path;
}

const std::vector<HostileCase>& hostile_cases()
{
    static const std::vector<HostileCase> cases {
        // Coefficients alone would take 2 GiB, beyond one conversion's budget.
        {"progressive_cmyk_16384_empty_scan", "Image too large", 1},
        {"progressive_cmyk_16384_1000_empty_scans", "Image too large", 1},
        {"progressive_cmyk_16384_5000_empty_scans", "Image too large", 1},
        {"progressive_cmyk_16384_orientation_6", "Image too large", 1},
        // 268 megapixels from 100 bytes: refused before any decoding.
        {"sequential_16384_empty_scan", "JPG file asks for more work than its size allows", 1},
        {"sequential_16384_empty_scan_orientation_6", "JPG file asks for more work than its size allows", 1},
        // The entropy-coded data ends before the last row: refused, not filled with grey.
        {"sequential_cut_with_end_marker", "File is truncated", 1},
        {"sequential_complete", "No Error", 0},
        {"progressive_150_scans", "Too many scans in JPG file (more than 100)", 1},
        {"progressive_40_scans", "No Error", 0},
        // Arithmetic-coded: the decoder goes on over a marker as if zeros followed,
        // which is how every segment ends; a cut one takes far more zeros.
        {"arithmetic_sequential_complete", "No Error", 0},
        {"arithmetic_progressive_complete", "No Error", 0},
        {"arithmetic_restarts_complete", "No Error", 0},
        {"arithmetic_flat_lower_half_complete", "No Error", 0},
        {"arithmetic_flat_lower_half_progressive_complete", "No Error", 0},
        {"arithmetic_one_flat_grey_complete", "No Error", 0},
        {"arithmetic_progressive_4096_grey_12_empty_scans", "No Error", 0},
        {"arithmetic_sequential_cut_with_end_marker", "File is truncated", 1},
        {"arithmetic_grey_cut_with_end_marker", "File is truncated", 1},
        {"arithmetic_progressive_cut_with_end_marker", "File is truncated", 1},
        {"arithmetic_restarts_cut_with_end_marker", "File is truncated", 1},
        // Zeros where data was, or data out of place, decode to no valid code.
        {"arithmetic_sequential_zero_tail", "Invalid JPG file: Corrupt JPEG data: bad arithmetic code", 1},
        {"arithmetic_progressive_zero_tail", "File is truncated", 1},
        {"arithmetic_sequential_with_hole", "Invalid JPG file: Corrupt JPEG data: bad arithmetic code", 1},
        {"huffman_sequential_cut_with_end_marker", "File is truncated", 1},
        // A hundred passes over 268 megapixels, or their coefficients, from 1 KB.
        {"arithmetic_progressive_16384_grey_100_empty_scans",
            "JPG file asks for more work than its size allows", 1},
        {"arithmetic_progressive_16384_grey_1_empty_scan", "JPG file asks for more work than its size allows",
            1},
        // A process we do not decode, named as such like 12-bit samples.
        {"lossless_jpeg", "Unsupported file format option", 1},
        // Text we never carry is skipped, not inflated into memory no budget sees.
        {"png_three_ztxt_of_30_mib", "No Error", 0},
        {"png_three_itxt_of_30_mib_after_the_image", "No Error", 0},
        // Held once it would fill the budget by itself; twice it would need 2 GiB.
        {"interlaced_png_16384_rgba_orientation_6", "Image too large", 1},
        {"interlaced_png_2048_rgba_orientation_6", "No Error", 0},
    };
    return cases;
}

class HostileInput : public ::testing::TestWithParam<HostileCase> { };

TEST_P(HostileInput, IsRefusedClearlyOrConverted)
{
    const HostileCase& c = GetParam();
    ScratchFolder folder;
    const std::filesystem::path input = write_sample(folder, c.sample);
    const EngineResult result = convert_file(input, folder / "out.bmp");
    EXPECT_EQ(result.message, c.message);
    EXPECT_EQ(result.side, c.side);
    EXPECT_EQ(std::filesystem::exists(folder / "out.bmp"), c.side == 0);
}

INSTANTIATE_TEST_SUITE_P(Samples, HostileInput, ::testing::ValuesIn(hostile_cases()),
    [](const auto& param_info) { return param_info.param.sample; });

TEST(HostileInput, InterlacedPngIsTurnedUpright)
{
    ScratchFolder folder;
    const std::filesystem::path input = write_sample(folder, "interlaced_png_2048_rgba_orientation_6");
    ASSERT_EQ(convert_file(input, folder / "out.png").message, "No Error");
    const QImage out(QString::fromStdString((folder / "out.png").string()));
    EXPECT_EQ(out.width(), 1024);
    EXPECT_EQ(out.height(), 2048);
}

// Four of the worst at once, each on its own thread: the same outcomes as alone.
TEST(HostileInput, FourAtOnceEndAsAlone)
{
    const std::array<std::string, 4> names {"progressive_cmyk_16384_orientation_6",
        "sequential_16384_empty_scan", "interlaced_png_16384_rgba_orientation_6",
        "progressive_cmyk_16384_5000_empty_scans"};
    ScratchFolder folder;
    std::array<std::filesystem::path, 4> inputs;
    for (size_t i = 0; i < names.size(); ++i)
        inputs[i] = write_sample(folder, names[i]);
    std::array<EngineResult, 4> results;
    std::vector<std::thread> threads;
    for (size_t i = 0; i < names.size(); ++i)
        threads.emplace_back(
            [&, i] { results[i] = convert_file(inputs[i], folder / (std::to_string(i) + ".bmp")); });
    for (auto& t : threads)
        t.join();
    for (size_t i = 0; i < names.size(); ++i) {
        SCOPED_TRACE(names[i]);
        const auto expected = std::find_if(hostile_cases().begin(), hostile_cases().end(),
            [&](const HostileCase& c) { return c.sample == names[i]; });
        EXPECT_EQ(results[i].message, expected->message);
        EXPECT_FALSE(std::filesystem::exists(folder / (std::to_string(i) + ".bmp")));
    }
}

// The PNG's last IDAT with the zlib stream's Adler-32 changed and the chunk's CRC made
// to match, so only the Adler-32 tells the damage.
Bytes with_wrong_adler32(const Bytes& png)
{
    size_t at = 8, last_idat = 0;
    while (at + 12 <= png.size()) {
        const uint32_t length =
            uint32_t(png[at]) << 24 | uint32_t(png[at + 1]) << 16 | uint32_t(png[at + 2]) << 8 | png[at + 3];
        if (std::equal(
                png.begin() + static_cast<long>(at) + 4, png.begin() + static_cast<long>(at) + 8, "IDAT"))
            last_idat = at;
        at += 12 + length;
    }
    Bytes out = png;
    const uint32_t length = uint32_t(out[last_idat]) << 24 | uint32_t(out[last_idat + 1]) << 16
        | uint32_t(out[last_idat + 2]) << 8 | out[last_idat + 3];
    const size_t data_end = last_idat + 8 + length;
    out[data_end - 1] ^= 0x01;
    const auto crc = static_cast<uint32_t>(crc32(0, out.data() + last_idat + 4, length + 4));
    for (int i = 0; i < 4; ++i)
        out[data_end + static_cast<size_t>(i)] = static_cast<uint8_t>(crc >> (24 - 8 * i));
    return out;
}

class DamagedPngChecksum : public ::testing::TestWithParam<std::string> { };

TEST_P(DamagedPngChecksum, IsAReadError)
{
    ScratchFolder folder;
    write_bytes(folder / "in.png", with_wrong_adler32(read_bytes(testdata_path(GetParam()))));
    const EngineResult result = convert_file(folder / "in.png", folder / "out.bmp");
    EXPECT_EQ(result.side, 1) << result.message;
    EXPECT_NE(result.message.find("Invalid PNG file"), std::string::npos) << result.message;
    EXPECT_EQ(folder.entries(), std::vector<std::string> {"in.png"});
}

INSTANTIATE_TEST_SUITE_P(
    Images, DamagedPngChecksum, ::testing::Values("png/pngsuite/basn2c08.png", "png/pngsuite/basi6a08.png"));

// A PNG rebuilt from its chunks, with its image data changed on the way: the reader
// takes well-formed files the quick way (all image data inflated at once) and leaves
// the rest to the row-by-row reader, so each of these must come out as that reader
// has it: the same pixels, or the same message.
struct Chunk {
    std::string type;
    Bytes data;
};

std::vector<Chunk> png_chunks(const Bytes& png)
{
    std::vector<Chunk> chunks;
    for (size_t at = 8; at + 12 <= png.size();) {
        const uint32_t length =
            uint32_t(png[at]) << 24 | uint32_t(png[at + 1]) << 16 | uint32_t(png[at + 2]) << 8 | png[at + 3];
        chunks.push_back({std::string(png.begin() + long(at) + 4, png.begin() + long(at) + 8),
            Bytes(png.begin() + long(at) + 8, png.begin() + long(at) + 8 + long(length))});
        at += 12 + length;
    }
    return chunks;
}

Bytes png_file(const std::vector<Chunk>& chunks, int damaged_crc = -1)
{
    Bytes out {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    for (size_t i = 0; i < chunks.size(); ++i) {
        Bytes body(chunks[i].type.begin(), chunks[i].type.end());
        body.insert(body.end(), chunks[i].data.begin(), chunks[i].data.end());
        uint32_t crc = static_cast<uint32_t>(crc32(0, body.data(), static_cast<uInt>(body.size())));
        if (int(i) == damaged_crc)
            crc ^= 1;
        const auto length = static_cast<uint32_t>(chunks[i].data.size());
        for (int k = 0; k < 4; ++k)
            out.push_back(static_cast<uint8_t>(length >> (24 - 8 * k)));
        out.insert(out.end(), body.begin(), body.end());
        for (int k = 0; k < 4; ++k)
            out.push_back(static_cast<uint8_t>(crc >> (24 - 8 * k)));
    }
    return out;
}

Bytes zlib_stream(const Bytes& data)
{
    uLongf size = compressBound(static_cast<uLong>(data.size()));
    Bytes out(size);
    compress(out.data(), &size, data.data(), static_cast<uLong>(data.size()));
    out.resize(size);
    return out;
}

Bytes inflated(const Bytes& stream, size_t size)
{
    Bytes out(size);
    uLongf got = static_cast<uLongf>(size);
    uncompress(out.data(), &got, stream.data(), static_cast<uLong>(stream.size()));
    return out;
}

struct RebuiltPngCase {
    std::string name;
    std::string message;
};

void PrintTo(const RebuiltPngCase& c, std::ostream* out)
{
    *out << c.name;
}

// basn2c08 (32 x 32 RGB): IHDR, gAMA, one IDAT, IEND.
Bytes rebuilt_png(const std::string& name)
{
    const std::vector<Chunk> original = png_chunks(read_bytes(testdata_path("png/pngsuite/basn2c08.png")));
    std::vector<Chunk> head;
    Bytes stream;
    for (const Chunk& c : original) {
        if (c.type == "IDAT")
            stream.insert(stream.end(), c.data.begin(), c.data.end());
        else if (c.type != "IEND")
            head.push_back(c);
    }
    const Bytes rows = inflated(stream, 32 * (32 * 3 + 1));
    auto with = [&](std::vector<Chunk> middle, std::vector<Chunk> tail = {{"IEND", {}}}) {
        std::vector<Chunk> all = head;
        all.insert(all.end(), middle.begin(), middle.end());
        all.insert(all.end(), tail.begin(), tail.end());
        return all;
    };
    const Bytes front(stream.begin(), stream.begin() + 10), back(stream.begin() + 10, stream.end());
    if (name == "idat_split_with_an_empty_one")
        return png_file(with({{"IDAT", front}, {"IDAT", {}}, {"IDAT", back}}));
    if (name == "bytes_after_the_stream") {
        Bytes longer = stream;
        longer.insert(longer.end(), {0, 0, 0});
        return png_file(with({{"IDAT", longer}}));
    }
    if (name == "stream_short_of_the_image")
        return png_file(with({{"IDAT", zlib_stream(Bytes(rows.begin(), rows.end() - 10))}}));
    if (name == "row_with_filter_type_7") {
        Bytes bad = rows;
        bad[97 * 5] = 7;
        return png_file(with({{"IDAT", zlib_stream(bad)}}));
    }
    if (name == "idat_checksum_wrong")
        return png_file(with({{"IDAT", stream}}), int(head.size()));
    if (name == "text_between_idats")
        return png_file(with({{"IDAT", front}, {"tEXt", {'a', 0, 'b'}}, {"IDAT", back}}));
    if (name == "odd_keyword_after_the_image")
        return png_file(with({{"IDAT", stream}}, {{"tEXt", {' ', 'a', 0, 'b'}}, {"IEND", {}}}));
    if (name == "unknown_critical_chunk_after_the_image")
        return png_file(with({{"IDAT", stream}}, {{"ABCD", {}}, {"IEND", {}}}));
    if (name == "no_end_chunk")
        return png_file(with({{"IDAT", stream}}, {}));
    return png_file(with({{"IDAT", stream}}, {{"IEND", {'x'}}})); // end_chunk_with_data
}

class RebuiltPng : public ::testing::TestWithParam<RebuiltPngCase> { };

TEST_P(RebuiltPng, ReadsAsTheRowByRowReaderHasIt)
{
    ScratchFolder folder;
    write_bytes(folder / "in.png", rebuilt_png(GetParam().name));
    const EngineResult result = convert_file(folder / "in.png", folder / "out.bmp");
    ASSERT_EQ(result.message, GetParam().message);
    if (result.message != "No Error")
        return;
    const EngineResult reference =
        convert_file(testdata_path("png/pngsuite/basn2c08.png"), folder / "reference.bmp");
    ASSERT_EQ(reference.message, "No Error");
    EXPECT_EQ(read_bytes(folder / "out.bmp"), read_bytes(folder / "reference.bmp"));
}

INSTANTIATE_TEST_SUITE_P(Variants, RebuiltPng,
    ::testing::Values(RebuiltPngCase {"idat_split_with_an_empty_one", "No Error"},
        RebuiltPngCase {"bytes_after_the_stream", "No Error"},
        RebuiltPngCase {"odd_keyword_after_the_image", "No Error"},
        RebuiltPngCase {"stream_short_of_the_image", "Invalid PNG file: IDAT stream too short"},
        RebuiltPngCase {"row_with_filter_type_7", "Invalid PNG file: invalid scanline filter"},
        RebuiltPngCase {"idat_checksum_wrong", "Invalid PNG file: invalid chunk checksum"},
        RebuiltPngCase {"text_between_idats", "Invalid PNG file: IDAT stream too short"},
        RebuiltPngCase {"unknown_critical_chunk_after_the_image", "Invalid PNG file: unknown critical chunk"},
        RebuiltPngCase {"no_end_chunk", "File is truncated"},
        RebuiltPngCase {"end_chunk_with_data", "Invalid PNG file: invalid chunk length"}),
    [](const ::testing::TestParamInfo<RebuiltPngCase>& param) { return param.param.name; });

// A profile over 255 APP2 markers' worth cannot travel to JPG; the image still converts.
TEST(IccProfile, TooLargeForJpegIsLeftOut)
{
    Bytes profile(size_t {255} * 65519 + 1, 0);
    const char kHeader[] = "RGB ";
    std::copy(kHeader, kHeader + 4, profile.begin() + 16);
    ScratchFolder folder;
    write_bytes(
        folder / "in.png", with_png_iccp(read_bytes(testdata_path("png/pngsuite/basn2c08.png")), profile));

    const EngineResult result = convert_file(folder / "in.png", folder / "out.jpg");
    ASSERT_EQ(result.message, "No Error");
    const Bytes out = read_bytes(folder / "out.jpg");
    const auto facts = probe_jpeg(out);
    ASSERT_TRUE(facts.has_value());
    EXPECT_TRUE(facts->icc.empty());
    EXPECT_FALSE(QImage::fromData(out.data(), static_cast<int>(out.size())).isNull());
}

} // namespace
