/*
 * Builds an ICC profile byte by byte in memory, with every number big-endian. Small helpers each
 * produce one tag's data. make_test_icc_profile then lays out the 128-byte header, the tag table
 * and the tag data behind it. Each tag's data starts on a four-byte boundary, and its table entry
 * records the offset from the profile start and the unpadded length.
 */
#include "test_icc_profile.h"

#include <array>
#include <cmath>
#include <string_view>

namespace {

void put_u32(std::vector<uint8_t>& out, uint32_t v)
{
    // Writes the most significant byte first, as ICC requires.
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<uint8_t>(v >> shift));
}

void put_tag_type(std::vector<uint8_t>& out, std::string_view type)
{
    // Every tag's data begins with its four-character type followed by four reserved zero bytes.
    out.insert(out.end(), type.begin(), type.end());
    put_u32(out, 0);
}

void put_s15f16(std::vector<uint8_t>& out, double v)
{
    // Writes an s15Fixed16 value: 1.0 becomes 65536, which is 0x00010000. The cast through int32_t
    // keeps negative values in two's complement.
    put_u32(out, static_cast<uint32_t>(static_cast<int32_t>(std::lround(v * 65536.0))));
}

std::vector<uint8_t> xyz_tag(double x, double y, double z)
{
    std::vector<uint8_t> tag;
    put_tag_type(tag, "XYZ ");
    put_s15f16(tag, x);
    put_s15f16(tag, y);
    put_s15f16(tag, z);
    return tag;
}

std::vector<uint8_t> gamma_curve_tag(double gamma)
{
    std::vector<uint8_t> tag;
    put_tag_type(tag, "curv");
    // A count of one marks the curve as a single gamma in u8Fixed8 form: 2.2 × 256 = 563.2,
    // rounded to 563, which is 0x0233.
    put_u32(tag, 1);
    const auto fixed = static_cast<uint16_t>(std::lround(gamma * 256.0));
    tag.push_back(static_cast<uint8_t>(fixed >> 8));
    tag.push_back(static_cast<uint8_t>(fixed));
    return tag;
}

std::vector<uint8_t> text_description_tag(std::string_view text)
{
    std::vector<uint8_t> tag;
    put_tag_type(tag, "desc");
    // The ASCII count includes the terminating zero pushed after the text.
    put_u32(tag, static_cast<uint32_t>(text.size() + 1));
    tag.insert(tag.end(), text.begin(), text.end());
    tag.push_back(0);
    put_u32(tag, 0); // Unicode language code
    put_u32(tag, 0); // Unicode count
    tag.insert(tag.end(), 70, 0); // ScriptCode code, count and 67 bytes
    return tag;
}

std::vector<uint8_t> text_tag(std::string_view text)
{
    std::vector<uint8_t> tag;
    put_tag_type(tag, "text");
    tag.insert(tag.end(), text.begin(), text.end());
    tag.push_back(0);
    return tag;
}

} // namespace

std::vector<uint8_t> make_test_icc_profile()
{
    struct Tag {
        std::string_view signature;
        std::vector<uint8_t> data;
    };
    // A plain gamma 2.2 display profile with sRGB-like primaries (D50-adapted).
    const std::array<Tag, 9> tags {{
        {"desc", text_description_tag("Pantoglyph test profile, gamma 2.2")},
        {"cprt", text_tag("No copyright, use freely")},
        {"wtpt", xyz_tag(0.9642, 1.0, 0.8249)},
        {"rXYZ", xyz_tag(0.4361, 0.2225, 0.0139)},
        {"gXYZ", xyz_tag(0.3851, 0.7169, 0.0971)},
        {"bXYZ", xyz_tag(0.1431, 0.0606, 0.7141)},
        {"rTRC", gamma_curve_tag(2.2)},
        {"gTRC", gamma_curve_tag(2.2)},
        {"bTRC", gamma_curve_tag(2.2)},
    }};

    std::vector<uint8_t> body; // tag data after the tag table
    std::vector<uint8_t> table;
    put_u32(table, static_cast<uint32_t>(tags.size()));
    // The 128-byte header, then the four-byte tag count, then twelve bytes per table entry; with
    // nine tags, the data starts at 240.
    const uint32_t data_start = 128 + 4 + 12 * static_cast<uint32_t>(tags.size());
    for (const Tag& tag : tags) {
        // Pads before each tag so its offset is a multiple of four; the length recorded below is
        // the tag's own, without that padding.
        while (body.size() % 4 != 0)
            body.push_back(0);
        table.insert(table.end(), tag.signature.begin(), tag.signature.end());
        put_u32(table, data_start + static_cast<uint32_t>(body.size()));
        put_u32(table, static_cast<uint32_t>(tag.data.size()));
        body.insert(body.end(), tag.data.begin(), tag.data.end());
    }
    // Trailing padding makes the total size a multiple of four as well.
    while (body.size() % 4 != 0)
        body.push_back(0);

    std::vector<uint8_t> profile;
    // The size written first already counts the table and the padded body appended at the end.
    put_u32(profile, static_cast<uint32_t>(data_start + body.size()));
    put_u32(profile, 0); // preferred CMM
    put_u32(profile, 0x02100000); // version 2.1
    for (std::string_view field : {"mntr", "RGB ", "XYZ "})
        profile.insert(profile.end(), field.begin(), field.end());
    // These six 16-bit fields fill bytes 24 to 35, just before the signature at byte 36.
    for (uint16_t part : {2026, 1, 1, 0, 0, 0}) { // creation date and time
        profile.push_back(static_cast<uint8_t>(part >> 8));
        profile.push_back(static_cast<uint8_t>(part));
    }
    std::string_view acsp = "acsp";
    profile.insert(profile.end(), acsp.begin(), acsp.end());
    // Zero-fills from byte 40 up to 68, where the illuminant starts.
    profile.resize(68, 0); // platform, flags, device, attributes, rendering intent
    put_s15f16(profile, 0.9642); // D50 illuminant
    put_s15f16(profile, 1.0);
    put_s15f16(profile, 0.8249);
    // Zero-fills the rest of the header to 128 bytes, where the tag table begins.
    profile.resize(128, 0);
    profile.insert(profile.end(), table.begin(), table.end());
    profile.insert(profile.end(), body.begin(), body.end());
    return profile;
}
