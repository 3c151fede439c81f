/*
 * Checks that RowConverter turns one row of pixels from an image's layout into a target layout.
 * The cases cover alpha flattened onto white, 16-bit samples rounded to 8 bits, a palette expanded
 * with its alpha, grey widened to colour, and a plain copy when the layouts match. The helpers
 * build a one-row ImageInfo, pack 16-bit samples in host byte order, and run one converter over
 * the row into an output sized from the target's bytes per pixel.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "pipeline/pixel_convert.h"

namespace {

using pixmorph::ImageInfo;
using pixmorph::PixelLayout;
using pixmorph::RowConverter;

// The input row must hold info.width pixels in info.layout; the output gets exactly width times
// bytesPerPixel(target) bytes.
std::vector<uint8_t> convert(const ImageInfo& info, PixelLayout target, const std::vector<uint8_t>& row)
{
    RowConverter converter(info, target);
    // The width is widened to size_t before the multiply, so the size is computed in size_t rather
    // than 32 bits.
    std::vector<uint8_t> out(size_t {info.width} * pixmorph::bytesPerPixel(target));
    converter.convert(row.data(), out.data(), info.width);
    return out;
}

ImageInfo image(PixelLayout layout, uint32_t width)
{
    ImageInfo info;
    info.layout = layout;
    info.width = width;
    info.height = 1;
    return info;
}

std::vector<uint8_t> samples16(std::initializer_list<uint16_t> values)
{
    std::vector<uint8_t> bytes(values.size() * 2);
    // memcpy copies each uint16_t in the machine's native byte order, so the row carries native
    // 16-bit samples.
    std::memcpy(bytes.data(), values.begin(), bytes.size());
    return bytes;
}

TEST(RowConverter, FlattensAlphaOntoWhite)
{
    // opaque, transparent, half-covered black, half-covered red
    auto out = convert(image(PixelLayout::Rgba8, 4), PixelLayout::Rgb8,
        {10, 20, 30, 255, 10, 20, 30, 0, 0, 0, 0, 128, 255, 0, 0, 128});
    // Each colour mixes with white by its coverage. Half-covered black at alpha 128 gives 255 *
    // 127 / 255 = 127. For red, the red channel is 255 * 128 / 255 + 127 = 255 and the other
    // channels are 127.
    EXPECT_EQ(out, (std::vector<uint8_t> {10, 20, 30, 255, 255, 255, 127, 127, 127, 255, 127, 127}));
}

TEST(RowConverter, RoundsSixteenBitSamples)
{
    // 257 x v is exactly v; 33025 lies just above 128.5 and 33024 just below.
    auto out =
        convert(image(PixelLayout::Gray16, 4), PixelLayout::Gray8, samples16({257 * 7, 33025, 33024, 65535}));
    // The boundary samples are the ones where a conversion that truncates instead of rounding
    // gives a different byte; 65535 / 257 is exactly 255.
    EXPECT_EQ(out, (std::vector<uint8_t> {7, 129, 128, 255}));
}

TEST(RowConverter, ExpandsPaletteWithItsAlpha)
{
    ImageInfo info = image(PixelLayout::Palette8, 3);
    // Entry 1 has alpha 0 but keeps its colour 4, 5, 6 in the output, so the expansion does not
    // premultiply.
    info.palette = {{1, 2, 3, 255}, {4, 5, 6, 0}, {7, 8, 9, 200}};
    EXPECT_EQ(convert(info, PixelLayout::Rgba8, {2, 0, 1}),
        (std::vector<uint8_t> {7, 8, 9, 200, 1, 2, 3, 255, 4, 5, 6, 0}));
}

TEST(RowConverter, WidensGreyToColourAndGreyAlphaToRgba)
{
    EXPECT_EQ(convert(image(PixelLayout::Gray8, 2), PixelLayout::Rgb8, {0, 200}),
        (std::vector<uint8_t> {0, 0, 0, 200, 200, 200}));
    EXPECT_EQ(convert(image(PixelLayout::GrayAlpha8, 1), PixelLayout::Rgba8, {90, 30}),
        (std::vector<uint8_t> {90, 90, 90, 30}));
}

TEST(RowConverter, SameLayoutIsACopy)
{
    RowConverter converter(image(PixelLayout::Rgb16, 2), PixelLayout::Rgb16);
    // identity() reports that the source and target layouts are the same.
    EXPECT_TRUE(converter.identity());
    std::vector<uint8_t> in = samples16({1, 2, 3, 4, 5, 6}), out(in.size());
    converter.convert(in.data(), out.data(), 2);
    EXPECT_EQ(in, out);
}

} // namespace
