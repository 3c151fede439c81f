// The EXIF copy that goes into an output: orientation 1, the pixel size of what is
// written, the thumbnail turned with the picture, the GPS directory gone on request, and
// everything else where it was.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <vector>

#include "formats/shared/exif_edit.h"
#include "formats/shared/exif_structure.h"

namespace {

using Bytes = std::vector<uint8_t>;
using namespace pixmorph;
using namespace pixmorph::exif_tags;

Bytes read_file(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// A camera's EXIF: IFD0 (orientation, Make, pointers to the Exif and GPS directories),
// the Exif directory (pixel size as SHORTs), the GPS directory (a latitude), IFD1 with a
// JPEG thumbnail, and a maker note whose bytes must stay where they were.
struct CameraExif {
    Bytes bytes;
    size_t maker_note_at = 0, gps_at = 0;
};

CameraExif camera_exif(bool little, uint16_t orientation, const Bytes& thumbnail)
{
    Bytes t;
    auto put = [&](uint32_t v, int n) {
        for (int i = 0; i < n; ++i)
            t.push_back(uint8_t(v >> (8 * (little ? i : n - 1 - i))));
    };
    auto entry = [&](uint16_t tag, uint16_t type, uint32_t count, uint32_t value) {
        put(tag, 2), put(type, 2), put(count, 4);
        if (type == 3 && count == 1)
            put(value, 2), put(0, 2);
        else
            put(value, 4);
    };
    // Layout: header 8; IFD0 at 8 (5 entries: 2+60+4 = 66) -> 74; "Make" text 74..82;
    // Exif IFD at 82 (3 entries: 42) -> 124; maker note 124..140; GPS IFD at 140 (2 entries:
    // 30) -> 170; latitude 170..194; IFD1 at 194 (2 entries: 30) -> 224; thumbnail at 224.
    t.push_back(little ? 'I' : 'M'), t.push_back(little ? 'I' : 'M'), put(42, 2), put(8, 4);
    put(5, 2);
    entry(0x010F, 2, 8, 74);
    entry(kOrientation, 3, 1, orientation);
    entry(0x0131, 2, 4, little ? 0x00494850 : 0x50484900); // Software "PHI\0" inline
    entry(kExifIfd, 4, 1, 82);
    entry(kGpsIfd, 4, 1, 140);
    put(194, 4);
    for (char c : std::string("Camera\0\0", 8))
        t.push_back(uint8_t(c));
    put(3, 2);
    entry(kPixelXDimension, 3, 1, 640);
    entry(kPixelYDimension, 3, 1, 480);
    entry(0x927C, 7, 16, 124); // MakerNote
    put(0, 4);
    CameraExif made;
    made.maker_note_at = t.size();
    for (int i = 0; i < 16; ++i)
        t.push_back(uint8_t(0xA0 + i));
    made.gps_at = t.size();
    put(2, 2);
    entry(0x0001, 2, 2, little ? 'N' : uint32_t('N') << 24); // GPSLatitudeRef "N"
    entry(0x0002, 5, 3, 170); // GPSLatitude
    put(0, 4);
    for (uint32_t v : {48u, 1u, 51u, 1u, 30u, 1u})
        put(v, 4);
    put(2, 2);
    entry(kThumbnailOffset, 4, 1, 224);
    entry(kThumbnailLength, 4, 1, uint32_t(thumbnail.size()));
    put(0, 4);
    t.insert(t.end(), thumbnail.begin(), thumbnail.end());
    made.bytes = t;
    return made;
}

// Width and height from a JPEG's start-of-frame marker.
std::optional<std::pair<int, int>> jpeg_size(const Bytes& j)
{
    for (size_t i = 2; i + 9 < j.size();) {
        if (j[i] != 0xFF)
            return std::nullopt;
        const uint8_t marker = j[i + 1];
        const size_t length = size_t(j[i + 2]) << 8 | j[i + 3];
        if (marker >= 0xC0 && marker <= 0xC2)
            return std::pair {int(j[i + 7]) << 8 | j[i + 8], int(j[i + 5]) << 8 | j[i + 6]};
        i += 2 + length;
    }
    return std::nullopt;
}

std::optional<uint32_t> number_of(const Bytes& exif, bool in_exif_ifd, uint16_t tag)
{
    auto s = ExifStructure::of(exif);
    if (!s)
        return std::nullopt;
    size_t ifd = s->firstDirectory();
    if (in_exif_ifd) {
        auto pointer = s->find(ifd, kExifIfd);
        if (!pointer)
            return std::nullopt;
        ifd = s->directoryAt(s->u32(pointer->at + 8));
    }
    auto e = s->find(ifd, tag);
    return e ? s->number(*e) : std::nullopt;
}

Bytes thumbnail_of(const Bytes& exif)
{
    auto s = ExifStructure::of(exif);
    const size_t ifd1 = s->nextDirectory(s->firstDirectory());
    if (ifd1 == 0)
        return {};
    const uint32_t at = *s->number(*s->find(ifd1, kThumbnailOffset));
    const uint32_t length = *s->number(*s->find(ifd1, kThumbnailLength));
    return Bytes(exif.begin() + at, exif.begin() + at + length);
}

const Bytes kThumbnail = read_file(PTGX_TESTDATA_DIR "/jpg/pillow/orientation_rectangle.jpg"); // 2x1

TEST(ExifForUprightPixels, AgreesWithTheTurnedPixelsInBothByteOrders)
{
    ASSERT_EQ(jpeg_size(kThumbnail), (std::pair {2, 1}));
    for (bool little : {true, false}) {
        SCOPED_TRACE(little ? "little-endian" : "big-endian");
        const CameraExif in = camera_exif(little, 6, kThumbnail);
        const Bytes out = exifForUprightPixels(in.bytes, {480, 640, false});
        EXPECT_EQ(number_of(out, false, kOrientation), 1u);
        EXPECT_EQ(number_of(out, true, kPixelXDimension), 480u);
        EXPECT_EQ(number_of(out, true, kPixelYDimension), 640u);
        EXPECT_EQ(jpeg_size(thumbnail_of(out)), (std::pair {1, 2})) << "the thumbnail stays sideways";
        // The maker note and the GPS directory are where they were.
        EXPECT_TRUE(std::equal(in.bytes.begin() + in.maker_note_at, in.bytes.begin() + in.maker_note_at + 16,
            out.begin() + in.maker_note_at));
        EXPECT_TRUE(std::equal(in.bytes.begin() + in.gps_at, in.bytes.begin() + in.gps_at + 54,
            out.begin() + in.gps_at));
    }
}

TEST(ExifForUprightPixels, UprightInputKeepsItsThumbnailBytes)
{
    const CameraExif in = camera_exif(true, 1, kThumbnail);
    const Bytes out = exifForUprightPixels(in.bytes, {640, 480, false});
    EXPECT_EQ(thumbnail_of(out), kThumbnail);
    EXPECT_EQ(out.size(), in.bytes.size());
}

TEST(ExifForUprightPixels, PixelSizeBeyondAShortBecomesALong)
{
    const CameraExif in = camera_exif(false, 1, kThumbnail);
    const Bytes out = exifForUprightPixels(in.bytes, {70000, 3, false});
    EXPECT_EQ(number_of(out, true, kPixelXDimension), 70000u);
    EXPECT_EQ(number_of(out, true, kPixelYDimension), 3u);
}

TEST(ExifForUprightPixels, DroppingTheLocationTakesTheGpsDirectoryOut)
{
    for (bool little : {true, false}) {
        const CameraExif in = camera_exif(little, 3, kThumbnail);
        const Bytes out = exifForUprightPixels(in.bytes, {640, 480, true});
        auto s = ExifStructure::of(out);
        const size_t ifd0 = s->firstDirectory();
        EXPECT_FALSE(s->find(ifd0, kGpsIfd));
        EXPECT_EQ(s->entries(ifd0).size(), 4u);
        EXPECT_TRUE(s->find(ifd0, 0x0131)) << "the entries after it are lost";
        EXPECT_TRUE(std::all_of(out.begin() + in.gps_at, out.begin() + in.gps_at + 54, [](uint8_t b) { return b == 0; }))
            << "the position is still in the bytes";
        EXPECT_EQ(jpeg_size(thumbnail_of(out)), (std::pair {2, 1})) << "IFD1 is no longer linked";
        EXPECT_EQ(number_of(out, true, kPixelXDimension), 640u);
    }
}

TEST(ExifForUprightPixels, AThumbnailThatCannotBeTurnedIsLetGo)
{
    Bytes broken = kThumbnail;
    broken.resize(40);
    const Bytes out = exifForUprightPixels(camera_exif(true, 8, broken).bytes, {480, 640, false});
    auto s = ExifStructure::of(out);
    EXPECT_EQ(s->nextDirectory(s->firstDirectory()), 0u);
    EXPECT_EQ(number_of(out, false, kOrientation), 1u);
}

TEST(ExifForUprightPixels, DamagedStructureStaysInBounds)
{
    const Bytes good = camera_exif(true, 6, kThumbnail).bytes;
    // Every cut and every single corrupted byte of the directories: no crash, no read
    // outside the block (the sanitizer build checks), a TIFF structure or nothing back.
    for (size_t cut = 0; cut < 240; ++cut) {
        Bytes b(good.begin(), good.begin() + std::min(cut, good.size()));
        exifForUprightPixels(b, {1, 1, true});
    }
    for (size_t at = 4; at < 224; ++at)
        for (uint8_t v : {uint8_t(0x00), uint8_t(0xFF), uint8_t(0x7F)}) {
            Bytes b = good;
            b[at] = v;
            const Bytes out = exifForUprightPixels(b, {1, 1, true});
            EXPECT_GE(out.size(), 8u);
        }
    EXPECT_TRUE(exifForUprightPixels(Bytes {'J', 'F', 'I', 'F'}, {1, 1, false}).empty());
}

} // namespace
