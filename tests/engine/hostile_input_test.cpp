// Files that declare far more than they hold are refused at once with a clear read
// error, or converted within one conversion's memory budget; the same when four go
// through at once. Also the checksums and metadata limits of such files.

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
        // The entropy-coded data ends before the last row: refused, not filled with grey.
        {"sequential_16384_empty_scan", "File is truncated", 1},
        {"sequential_cut_with_end_marker", "File is truncated", 1},
        {"sequential_complete", "No Error", 0},
        {"progressive_150_scans", "Too many scans in JPG file (more than 100)", 1},
        {"progressive_40_scans", "No Error", 0},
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
