// Finding an item property in ISO base media boxes: where it may stand, the three ways a
// box gives its size, and boxes whose sizes are impossible, which end the walk without
// reading past the bytes. And the canvas sizes that grid and overlay items declare in
// their data, wherever the item location box puts it.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <utility>
#include <string>
#include <vector>

#include "formats/shared/iso_boxes.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Keeps the low 32 bits of value, most significant byte first: 0x12345678 gives 12 34 56 78, and
// any higher bits are dropped by the uint8_t casts.
Bytes be32(uint64_t value)
{
    return {uint8_t(value >> 24), uint8_t(value >> 16), uint8_t(value >> 8), uint8_t(value)};
}

// Concatenates the parts in the order given, so a box's header bytes must come before its body in
// the list.
Bytes join(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// The size counts the whole box, its 8 header bytes included, so a 4-byte body gives size 12; the
// 8 assumes a four-character type.
Bytes box(const std::string& type, const Bytes& body)
{
    return join({be32(8 + body.size()), Bytes(type.begin(), type.end()), body});
}

// A 32-bit size of 1 means a 64-bit size follows the type, written here as a zero high word and a
// low word counting all 16 header bytes.
Bytes wideBox(const std::string& type, const Bytes& body)
{
    return join({be32(1), Bytes(type.begin(), type.end()), be32(0), be32(16 + body.size()), body});
}

// A size of 0 means the box runs to the end of whatever holds it, so such a box is only right as
// the last one in its parent.
Bytes toEndBox(const std::string& type, const Bytes& body)
{
    return join({be32(0), Bytes(type.begin(), type.end()), body});
}

// Version and flags of a full box, all zero; meta needs them before its children.
const Bytes kFullBoxHeader {0, 0, 0, 0};
const Bytes kFtyp = box("ftyp", {'m', 'i', 'f', '1', 0, 0, 0, 0, 'm', 'i', 'f', '1'});

Bytes metaWithProperties(const Bytes& properties)
{
    // The hdlr body is 24 zero bytes, and the properties sit inside ipco inside iprp, where the
    // property lookup expects them.
    return box("meta", join({kFullBoxHeader, box("hdlr", Bytes(24)), box("iprp", box("ipco", properties))}));
}

// found is the result hasItemProperty should give for file, and what names the case in a failure
// message.
struct PropertyCase {
    const char* what;
    Bytes file;
    bool found;
};

TEST(ItemProperty, IsFoundOnlyWhereItStands)
{
    // av1C is the property looked for, and hvcC is a property of another coding that must not
    // count as a match.
    const Bytes av1 = box("av1C", {0x81, 0, 0, 0});
    const Bytes hevc = box("hvcC", Bytes(23));
    // An av1C box at the top level, outside any ipco, must not match; a meta holding only its
    // full-box header must not end the walk before the second meta; and nested boxes whose size is
    // 0 each end where their parent ends.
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
    // Each case is checked on its own; the message names the case that failed.
    for (const PropertyCase& c : cases)
        EXPECT_EQ(pixmorph::hasItemProperty(c.file, "av1C"), c.found) << c.what;
}

TEST(ItemProperty, ImpossibleSizesEndTheWalk)
{
    const Bytes meta = metaWithProperties(box("av1C", {0x81, 0, 0, 0}));
    Bytes pastTheEnd = join({kFtyp, meta});
    // Index kFtyp.size() + 3 is the low byte of meta's 32-bit size: the meta is 72 bytes, so its
    // size goes from 72 to 73 while only 72 bytes follow.
    pastTheEnd[kFtyp.size() + 3] += 1; // meta claims one byte more than there is
    // The empty free box is 8 bytes, and byte 3 is the low byte of its size, so the meta after it
    // is never reached.
    Bytes belowItsHeader = join({box("free", {}), meta});
    belowItsHeader[3] = 4; // a size smaller than the box's own header
    // A size of 1 announces a 64-bit size, but only 4 of its 8 bytes are present.
    Bytes wideTooShort = join({be32(1), Bytes {'m', 'e', 't', 'a'}, be32(0)});
    // The 64-bit size, 0xFFFFFFFFFFFFFFF0, lies far beyond the bytes, so the walk ends and the
    // complete meta after it is never read.
    Bytes wideTooLarge =
        join({be32(1), Bytes {'m', 'e', 't', 'a'}, be32(0xFFFFFFFF), be32(0xFFFFFFF0), meta});
    // The body is 2 bytes, shorter than the 4 bytes of version and flags that a meta must begin
    // with.
    Bytes metaWithoutVersion = box("meta", {0, 0});
    for (const Bytes* file :
        {&pastTheEnd, &belowItsHeader, &wideTooShort, &wideTooLarge, &metaWithoutVersion})
        EXPECT_FALSE(pixmorph::hasItemProperty(*file, "av1C"));
    // The boxes before an impossible one are still looked at.
    const Bytes thenBroken = join({kFtyp, meta, be32(3), Bytes {'f', 'r', 'e', 'e'}});
    // The trailing box declares size 3, below its own 8-byte header, but the meta before it has
    // already been searched.
    EXPECT_TRUE(pixmorph::hasItemProperty(thenBroken, "av1C"));
}

// head is only the first bytes of a file; a box may claim more bytes than head holds.
struct BrandCase {
    const char* what;
    Bytes head;
    bool found;
};

// The file type box as a format's sniffing sees it: the first bytes of a file only.
TEST(FileTypeBrand, IsTheMajorOrACompatibleBrandOfTheFirstBox)
{
    // The brand bytes are, in order, the major brand, the 4-byte minor version and the compatible
    // brands.
    const auto ftyp = [](const std::string& brands) { return box("ftyp", Bytes(brands.begin(), brands.end())); };
    // 12 + 64 + 4 = 80 bytes of brands, so the box claims 88; avif sits at bytes 16 to 19 and avis
    // at bytes 84 to 87.
    const Bytes longBrands = ftyp(std::string("mif1\0\0\0\0avif", 12) + std::string(64, 'x') + "avis");
    // The cut of 20 bytes ends just after avif, so avif is found although the box claims 88 bytes.
    // The cut of 16 bytes filled up with 48 'x's puts the box's end past the 64 bytes at hand, so
    // avis is never reached. In "too short", size 12 holds a major brand but no minor version. In
    // the 64-bit case, 16 header bytes plus 8 bytes of brand and version make the 24 bytes.
    const std::vector<BrandCase> cases {
        {"major brand", ftyp(std::string("avif\0\0\0\0", 8)), true},
        {"compatible brand", ftyp(std::string("mif1\0\0\0\0miafavif", 16)), true},
        {"the minor version is no brand", ftyp(std::string("mif1avifmiaf", 12)), false},
        {"other brands only", ftyp(std::string("heic\0\0\0\0mif1heic", 16)), false},
        {"box longer than the bytes at hand", Bytes(longBrands.begin(), longBrands.begin() + 20), true},
        {"brand past the bytes at hand",
            join({Bytes(longBrands.begin(), longBrands.begin() + 16), Bytes(48, 'x')}), false},
        {"not the first box", join({box("free", {}), ftyp(std::string("avif\0\0\0\0", 8))}), false},
        {"too short for a major brand and version", Bytes {0, 0, 0, 12, 'f', 't', 'y', 'p', 'a', 'v', 'i', 'f'},
            false},
        {"size below its header", join({be32(4), Bytes {'f', 't', 'y', 'p'}, Bytes {'a', 'v', 'i', 'f', 0, 0, 0, 0}}),
            false},
        {"size running to the end", join({be32(0), Bytes {'f', 't', 'y', 'p'}, Bytes(8), Bytes {'a', 'v', 'i', 'f'}}),
            true},
        {"64-bit size", join({be32(1), Bytes {'f', 't', 'y', 'p'}, be32(0), be32(24), Bytes {'a', 'v', 'i', 's'}, Bytes(4)}),
            true},
        {"empty", {}, false},
    };
    // A match with either brand is enough.
    const std::string_view brands[] = {"avif", "avis"};
    for (const BrandCase& c : cases)
        EXPECT_EQ(pixmorph::hasBrand(c.head, brands), c.found) << c.what;
}

// Keeps the low 16 bits of value, high byte first.
Bytes be16(uint64_t value)
{
    return {uint8_t(value >> 8), uint8_t(value)};
}

// An item info entry of version 2: its ID, no protection, its type.
Bytes infe(uint16_t id, const std::string& type)
{
    // The body is version 2 with zero flags, then the 16-bit item ID, a protection index of 0 and
    // the item type.
    return box("infe", join({Bytes {2, 0, 0, 0}, be16(id), be16(0), Bytes(type.begin(), type.end())}));
}

// An item location box of version 1 (4-byte offsets and lengths, no base offset), one
// item with the given extents.
Bytes iloc(uint16_t id, uint16_t construction, std::initializer_list<std::pair<uint32_t, uint32_t>> extents)
{
    // 0x44 sets both the offset and the length size to 4 bytes, and 0x00 sets both the base offset
    // size and the index size to 0. The fields after it are the item count of 1, the item ID, the
    // construction method (0 is the file, 1 is idat, 2 is another item), a data reference index of
    // 0 and the extent count.
    Bytes body = join({Bytes {1, 0, 0, 0, 0x44, 0x00}, be16(1), be16(id), be16(construction), be16(0),
        be16(extents.size())});
    // Each extent is its offset, then its length, 4 bytes each, matching the 0x44 above.
    for (const auto& [offset, length] : extents)
        body = join({body, be32(offset), be32(length)});
    return box("iloc", body);
}

// Item 1 is a plain hvc1 image and item 2 has the given type; the location box decides which
// item's data is found and where. idat is only added when it is not empty.
Bytes metaWith(const std::string& type, const Bytes& location, const Bytes& idat = {})
{
    return box("meta",
        join({kFullBoxHeader, box("hdlr", Bytes(24)),
            box("iinf", join({kFullBoxHeader, be16(2), infe(1, "hvc1"), infe(2, type)})), location,
            idat.empty() ? Bytes {} : box("idat", idat)}));
}

// Flags 0 give 16-bit output sizes; rows and columns are stored minus one, so 1 and 1 mean 2 x 2.
const Bytes kGrid16 = {0, 0, 1, 1, 0x10, 0x00, 0x08, 0x00}; // 2 x 2 tiles, 4096 x 2048
// Flags 1 give 32-bit sizes, and 70000 does not fit in 16 bits; the 0 and 0 rows and columns make
// a single tile.
const Bytes kGrid32 = join({Bytes {0, 1, 0, 0}, be32(70000), be32(3)});
// Flags 1 give 32-bit sizes; the 8 bytes of 0xFF are the fill value, and the size ends at byte 18,
// which is all that the cases below locate.
const Bytes kOverlay32 = join({Bytes {0, 1}, Bytes(8, 0xFF), be32(100000), be32(50000), Bytes(8)});

struct CanvasCase {
    const char* what;
    Bytes file;
    // std::nullopt expects the lookup to fail as a whole, while an empty list expects it to
    // succeed with no canvas read.
    std::optional<std::vector<std::pair<uint32_t, uint32_t>>> canvases;
};

TEST(DerivedImageCanvas, IsReadWhereTheItemLocationPutsIt)
{
    using Sizes = std::vector<std::pair<uint32_t, uint32_t>>;
    // The mdat's size of 8 + 18 covers exactly the 18 overlay bytes placed right after this
    // header.
    const Bytes mdatHead = join({kFtyp, be32(8 + 18), Bytes {'m', 'd', 'a', 't'}});
    // File offsets in iloc count from the start of the file: 20 bytes of ftyp plus 8 of mdat
    // header give 28.
    const uint32_t inMdat = uint32_t(mdatHead.size());
    // An extent length of 0 reaches to the end of the idat, so all 12 grid bytes are read. The
    // overlay's two extents, 8 and 10 bytes, are joined into the 18 bytes it needs. The 5 bytes
    // hold only one byte of the width, and the 3 bytes, read as an overlay, stop inside the fill
    // value. Item 7 is not item 2, offset 4 plus length 8 passes the 8-byte idat, and construction
    // method 2 points into another item.
    const std::vector<CanvasCase> cases {
        {"a grid in idat", join({kFtyp, metaWith("grid", iloc(2, 1, {{0, 8}}), kGrid16)}), Sizes {{4096, 2048}}},
        {"a grid of 32-bit sizes in idat", join({kFtyp, metaWith("grid", iloc(2, 1, {{0, 0}}), kGrid32)}),
            Sizes {{70000, 3}}},
        {"an overlay in the file, in two extents",
            join({mdatHead, Bytes(kOverlay32.begin(), kOverlay32.begin() + 8),
                Bytes(kOverlay32.begin() + 8, kOverlay32.begin() + 18),
                metaWith("iovl", iloc(2, 0, {{inMdat, 8}, {inMdat + 8, 10}}))}),
            Sizes {{100000, 50000}}},
        {"no derived item", join({kFtyp, metaWith("Exif", iloc(2, 1, {{0, 8}}), kGrid16)}), Sizes {}},
        {"data too short for a size", join({kFtyp, metaWith("grid", iloc(2, 1, {{0, 5}}), kGrid16)}), Sizes {}},
        {"data ending before its sizes", join({kFtyp, metaWith("iovl", iloc(2, 1, {{0, 3}}), kGrid16)}), Sizes {}},
        {"a grid not located", join({kFtyp, metaWith("grid", iloc(7, 1, {{0, 8}}), kGrid16)}), std::nullopt},
        {"an extent past the idat", join({kFtyp, metaWith("grid", iloc(2, 1, {{4, 8}}), kGrid16)}), std::nullopt},
        {"an extent past the file", join({kFtyp, metaWith("iovl", iloc(2, 0, {{0x7FFFFFF0, 20}}))}),
            std::nullopt},
        {"data in another item", join({kFtyp, metaWith("grid", iloc(2, 2, {{0, 8}}), kGrid16)}), std::nullopt},
    };
    for (const CanvasCase& c : cases) {
        const auto canvases = pixmorph::derivedImageCanvases(c.file);
        // Checked first and with ASSERT, so a wrong presence never reaches the dereference below.
        ASSERT_EQ(canvases.has_value(), c.canvases.has_value()) << c.what;
        if (!canvases)
            continue;
        Sizes sizes;
        // Only width and height are compared.
        for (const auto& canvas : *canvases)
            sizes.emplace_back(canvas.width, canvas.height);
        EXPECT_EQ(sizes, *c.canvases) << c.what;
    }
}

} // namespace
