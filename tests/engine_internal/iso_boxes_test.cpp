// Finding an item property in ISO base media boxes: where it may stand, the three ways a
// box gives its size, and boxes whose sizes are impossible, which end the walk without
// reading past the bytes.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "iso_boxes.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes be32(uint64_t value)
{
    return {uint8_t(value >> 24), uint8_t(value >> 16), uint8_t(value >> 8), uint8_t(value)};
}

Bytes join(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

Bytes box(const std::string& type, const Bytes& body)
{
    return join({be32(8 + body.size()), Bytes(type.begin(), type.end()), body});
}

Bytes wideBox(const std::string& type, const Bytes& body)
{
    return join({be32(1), Bytes(type.begin(), type.end()), be32(0), be32(16 + body.size()), body});
}

Bytes toEndBox(const std::string& type, const Bytes& body)
{
    return join({be32(0), Bytes(type.begin(), type.end()), body});
}

const Bytes kFullBoxHeader {0, 0, 0, 0};
const Bytes kFtyp = box("ftyp", {'m', 'i', 'f', '1', 0, 0, 0, 0, 'm', 'i', 'f', '1'});

Bytes metaWithProperties(const Bytes& properties)
{
    return box("meta", join({kFullBoxHeader, box("hdlr", Bytes(24)), box("iprp", box("ipco", properties))}));
}

struct PropertyCase {
    const char* what;
    Bytes file;
    bool found;
};

TEST(ItemProperty, IsFoundOnlyWhereItStands)
{
    const Bytes av1 = box("av1C", {0x81, 0, 0, 0});
    const Bytes hevc = box("hvcC", Bytes(23));
    const std::vector<PropertyCase> cases {
        {"among the properties", join({kFtyp, metaWithProperties(join({box("ispe", Bytes(12)), av1}))}),
            true},
        {"another coding only", join({kFtyp, metaWithProperties(hevc)}), false},
        {"outside the properties", join({kFtyp, metaWithProperties(hevc), av1, box("mdat", Bytes(4))}),
            false},
        {"meta after the data", join({kFtyp, box("mdat", Bytes(40)), metaWithProperties(av1)}), true},
        {"a second meta", join({kFtyp, box("meta", kFullBoxHeader), metaWithProperties(av1)}), true},
        {"64-bit sizes",
            join({kFtyp, wideBox("meta", join({kFullBoxHeader, wideBox("iprp", box("ipco", av1))}))}), true},
        {"sizes running to the end",
            join({kFtyp, toEndBox("meta", join({kFullBoxHeader, toEndBox("iprp", toEndBox("ipco", av1))}))}),
            true},
        {"empty", {}, false},
    };
    for (const PropertyCase& c : cases)
        EXPECT_EQ(pixmorph::hasItemProperty(c.file, "av1C"), c.found) << c.what;
}

TEST(ItemProperty, ImpossibleSizesEndTheWalk)
{
    const Bytes meta = metaWithProperties(box("av1C", {0x81, 0, 0, 0}));
    Bytes pastTheEnd = join({kFtyp, meta});
    pastTheEnd[kFtyp.size() + 3] += 1; // meta claims one byte more than there is
    Bytes belowItsHeader = join({box("free", {}), meta});
    belowItsHeader[3] = 4; // a size smaller than the box's own header
    Bytes wideTooShort = join({be32(1), Bytes {'m', 'e', 't', 'a'}, be32(0)});
    Bytes wideTooLarge =
        join({be32(1), Bytes {'m', 'e', 't', 'a'}, be32(0xFFFFFFFF), be32(0xFFFFFFF0), meta});
    Bytes metaWithoutVersion = box("meta", {0, 0});
    for (const Bytes* file :
        {&pastTheEnd, &belowItsHeader, &wideTooShort, &wideTooLarge, &metaWithoutVersion})
        EXPECT_FALSE(pixmorph::hasItemProperty(*file, "av1C"));
    // The boxes before an impossible one are still looked at.
    const Bytes thenBroken = join({kFtyp, meta, be32(3), Bytes {'f', 'r', 'e', 'e'}});
    EXPECT_TRUE(pixmorph::hasItemProperty(thenBroken, "av1C"));
}

} // namespace
