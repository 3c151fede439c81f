// Generated BMP files of every variant: each must decode to the pixels it was built from
// (checked through the lossless outputs), and damaged ones must be refused.

#include "bmp_samples.h"
#include "engine_call.h"

#include <QImage>

#include <gtest/gtest.h>

#include <sstream>

namespace bmp_samples {
// Google Test finds PrintTo by argument-dependent lookup in Sample's namespace, so failure
// messages show the sample's name instead of its bytes.
void PrintTo(const Sample& sample, std::ostream* out)
{
    *out << sample.name;
}
} // namespace bmp_samples

namespace {

using bmp_samples::ExpectedImage;
using bmp_samples::Rgba;
using bmp_samples::Sample;

// The channels are cast to int because a uint8_t would stream as a character.
std::string describe(const Rgba& c)
{
    std::ostringstream text;
    text << "RGBA " << int(c.r) << ' ' << int(c.g) << ' ' << int(c.b) << ' ' << int(c.a);
    return text.str();
}

// Empty when `image` shows exactly the expected pixels. A pixel an RLE bitmap leaves
// unpainted may be the first palette colour or fully transparent.
std::string first_difference(const ExpectedImage& expected, const QImage& image)
{
    // A null QImage means the output file is missing or could not be decoded.
    if (image.isNull())
        return "the output cannot be read";
    if (image.width() != expected.width || image.height() != expected.height) {
        std::ostringstream text;
        text << "size " << image.width() << 'x' << image.height() << ", expected " << expected.width << 'x'
             << expected.height;
        return text.str();
    }
    // Converted to RGBA8888, each pixel is four bytes in red, green, blue, alpha order, hence the
    // 4 * x offsets.
    const QImage rgba = image.convertToFormat(QImage::Format_RGBA8888);
    for (int y = 0; y < expected.height; ++y) {
        const uchar* row = rgba.constScanLine(y);
        for (int x = 0; x < expected.width; ++x) {
            const Rgba got {row[4 * x], row[4 * x + 1], row[4 * x + 2], row[4 * x + 3]};
            // Unpainted pixels accept either convention; painted ones must match exactly.
            const bool matches = expected.is_painted(x, y)
                ? got == expected.at(x, y)
                : got == expected.first_palette_colour || got.a == 0;
            if (!matches) {
                std::ostringstream text;
                text << "pixel (" << x << ", " << y << "): got " << describe(got) << ", expected "
                     << (expected.is_painted(x, y)
                                ? describe(expected.at(x, y))
                                : describe(expected.first_palette_colour) + " or transparent");
                return text.str();
            }
        }
    }
    // An empty string is the success value the tests compare against.
    return {};
}

class ReadableBmp : public ::testing::TestWithParam<Sample> { };

TEST_P(ReadableBmp, DecodesToTheConstructedPixels)
{
    const Sample& sample = GetParam();
    ScratchFolder folder;
    const std::filesystem::path input = folder / (sample.name + ".bmp");
    write_bytes(input, sample.bytes);

    // Only lossless outputs, so every decoded pixel can be compared exactly.
    for (const std::string extension : {".png", ".bmp"}) {
        SCOPED_TRACE(std::string("output ") + extension);
        const std::filesystem::path output = folder / ("out" + extension);
        const EngineResult result = convert_file(input, output);
        // "No Error" with side 0 is what a successful conversion reports.
        ASSERT_EQ(result.message, "No Error");
        EXPECT_EQ(result.side, 0);
        EXPECT_EQ(first_difference(sample.expected, QImage(QString::fromStdString(output.string()))), "");
    }
}

// Test names come from the sample names.
INSTANTIATE_TEST_SUITE_P(Variants, ReadableBmp, ::testing::ValuesIn(bmp_samples::readable_samples()),
    [](const auto& param_info) { return param_info.param.name; });

class MalformedBmp : public ::testing::TestWithParam<Sample> { };

TEST_P(MalformedBmp, IsRefusedAsAReadError)
{
    const Sample& sample = GetParam();
    ScratchFolder folder;
    const std::filesystem::path input = folder / "damaged.bmp";
    write_bytes(input, sample.bytes);

    // JPEG output is included here because no pixels are compared, only the refusal.
    for (const std::string extension : {".png", ".bmp", ".jpg"}) {
        SCOPED_TRACE(std::string("output ") + extension);
        const EngineResult result = convert_file(input, folder / ("out" + extension));
        // Side 1 is the value these tests expect for a refused input.
        EXPECT_EQ(result.side, 1) << result.message;
        EXPECT_NE(result.message, "No Error");
        EXPECT_FALSE(result.message.empty());
        // The refusal must leave no output file, not even a partial one.
        EXPECT_EQ(folder.entries(), std::vector<std::string> {"damaged.bmp"});
    }
}

INSTANTIATE_TEST_SUITE_P(Variants, MalformedBmp, ::testing::ValuesIn(bmp_samples::malformed_samples()),
    [](const auto& param_info) { return param_info.param.name; });

// RLE data that writes outside the bitmap may be clipped or refused, cleanly either way.
class OverrunningRle : public ::testing::TestWithParam<Sample> { };

TEST_P(OverrunningRle, IsClippedOrRefusedCleanly)
{
    ScratchFolder folder;
    const std::filesystem::path input = folder / "overrun.bmp";
    write_bytes(input, GetParam().bytes);
    for (const std::string extension : {".png", ".bmp", ".jpg"}) {
        SCOPED_TRACE(std::string("output ") + extension);
        const std::filesystem::path output = folder / ("out" + extension);
        const EngineResult result = convert_file(input, output);
        // Both outcomes are allowed; each branch checks that its own outcome is clean.
        if (result.succeeded()) {
            EXPECT_EQ(result.side, 0);
            // The image keeps the 13 x 6 size from the header, whatever the stream tried.
            EXPECT_EQ(QImage(QString::fromStdString(output.string())).size(), QSize(13, 6));
            // Removed so that the folder check below sees only the input.
            std::filesystem::remove(output);
        } else {
            EXPECT_EQ(result.side, 1) << result.message;
            EXPECT_FALSE(result.message.empty());
        }
        EXPECT_EQ(folder.entries(), std::vector<std::string> {"overrun.bmp"});
    }
}

INSTANTIATE_TEST_SUITE_P(Variants, OverrunningRle,
    ::testing::ValuesIn(bmp_samples::overrunning_rle_samples()),
    [](const auto& param_info) { return param_info.param.name; });

} // namespace
