/*
 * Builds small TIFF blocks here in both byte orders and checks how exifOrientation reads them.
 * Orientations 1 to 8 must read back as written, whether the orientation entry comes first or
 * second. Values outside 1 to 8, empty input, a cut entry and an IFD0 offset past the end must all
 * read as 1. exifWithUprightOrientation must leave the size unchanged and change exactly one byte.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "formats/shared/exif.h"

namespace {

// A minimal TIFF block: header, IFD0 with one or two entries.
std::vector<uint8_t> tiff(bool little, uint16_t orientation, bool withOtherTagFirst)
{
    std::vector<uint8_t> t;
    // Writes the low `count` bytes of v, low byte first when little-endian: 42 as two bytes gives
    // 2A 00, or 00 2A big-endian.
    auto bytes = [&](uint32_t v, int count) {
        for (int i = 0; i < count; ++i)
            t.push_back(uint8_t(v >> (8 * (little ? i : count - 1 - i))));
    };
    auto u16 = [&](uint16_t v) { bytes(v, 2); };
    auto u32 = [&](uint32_t v) { bytes(v, 4); };
    t.push_back(little ? 'I' : 'M');
    t.push_back(little ? 'I' : 'M');
    u16(42);
    // IFD0 starts right after the 8-byte header.
    u32(8);
    u16(withOtherTagFirst ? 2 : 1);
    if (withOtherTagFirst) { // ImageWidth, LONG
        u16(0x0100), u16(4), u32(1), u32(640);
    }
    // A single SHORT fills only half of the 4-byte value field, so two zero bytes pad it.
    u16(0x0112), u16(3), u32(1), u16(orientation), u16(0);
    u32(0);
    return t;
}

TEST(ExifOrientation, ReadsBothByteOrders)
{
    for (bool little : {true, false})
        for (uint16_t o = 1; o <= 8; ++o)
            EXPECT_EQ(pixmorph::exifOrientation(tiff(little, o, o % 2)), o);
}

TEST(ExifOrientation, OutOfRangeMissingOrDamagedMeansUpright)
{
    EXPECT_EQ(pixmorph::exifOrientation(tiff(true, 9, false)), 1);
    EXPECT_EQ(pixmorph::exifOrientation(tiff(true, 0, false)), 1);
    EXPECT_EQ(pixmorph::exifOrientation({}), 1);
    std::vector<uint8_t> cut = tiff(false, 6, true);
    // The block is 8+2+12+12+4 = 38 bytes; cutting 10 leaves 28, ending inside the orientation
    // entry, which spans bytes 22 to 33.
    cut.resize(cut.size() - 10); // the orientation entry is cut off
    EXPECT_EQ(pixmorph::exifOrientation(cut), 1);
    std::vector<uint8_t> lying = tiff(true, 6, false);
    // In little-endian the offset now reads 240, past the 26-byte block.
    lying[4] = 0xF0; // IFD0 offset past the end
    EXPECT_EQ(pixmorph::exifOrientation(lying), 1);
}

TEST(ExifOrientation, UprightCopyChangesOnlyTheOrientation)
{
    for (bool little : {true, false}) {
        std::vector<uint8_t> in = tiff(little, 6, true);
        std::vector<uint8_t> out = pixmorph::exifWithUprightOrientation(in);
        ASSERT_EQ(out.size(), in.size());
        EXPECT_EQ(pixmorph::exifOrientation(out), 1);
        size_t changed = 0;
        for (size_t i = 0; i < in.size(); ++i)
            changed += in[i] != out[i];
        // 6 and 1 differ only in the value's low byte, at one place in either byte order.
        EXPECT_EQ(changed, 1u);
    }
}

} // namespace
