/*
 * Reads just enough of PNG, JPEG, WebP and BMP files to report header fields and any embedded ICC
 * profile, Exif block or transparency data. It also builds test inputs by splicing such blocks
 * into existing files. Each probe walks its format's chunk or segment chain with bounds checks,
 * and returns nullopt when the signature or a length does not fit. The Exif helpers share
 * walk_ifd0, which reads only the first IFD, in the byte order the block declares. The builders
 * return new vectors and leave their inputs untouched.
 */
#include "file_probe.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <string_view>

#include <zlib.h>

namespace {

uint32_t be32(const uint8_t* p)
{
    // Reads four bytes, most significant first: 00 00 00 0D gives 13.
    return uint32_t(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3];
}
uint16_t be16(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] << 8 | p[1]);
}
uint32_t le32(const uint8_t* p)
{
    return uint32_t(p[3]) << 24 | p[2] << 16 | p[1] << 8 | p[0];
}
uint16_t le16(const uint8_t* p)
{
    return static_cast<uint16_t>(p[1] << 8 | p[0]);
}

bool starts_with(const Bytes& bytes, size_t at, std::string_view text)
{
    // The size test runs first, so the comparison never reads past the end. Characters are
    // compared as unsigned bytes, so "\x89" matches 0x89 whatever the signedness of char.
    return bytes.size() >= at + text.size()
        && std::equal(text.begin(), text.end(), bytes.begin() + static_cast<long>(at),
            [](char t, uint8_t b) { return static_cast<uint8_t>(t) == b; });
}

Bytes inflate_all(const uint8_t* data, size_t size)
{
    Bytes out;
    z_stream stream {};
    if (inflateInit(&stream) != Z_OK)
        return out;
    stream.next_in = const_cast<uint8_t*>(data);
    stream.avail_in = static_cast<uInt>(size);
    uint8_t chunk[16384];
    int status = Z_OK;
    // Inflates 16 KiB at a time until inflate returns anything but Z_OK. Only Z_STREAM_END keeps
    // the output, so a truncated or corrupt stream gives an empty vector, just as an empty stream
    // does.
    while (status == Z_OK) {
        stream.next_out = chunk;
        stream.avail_out = sizeof chunk;
        status = inflate(&stream, Z_NO_FLUSH);
        out.insert(out.end(), chunk, chunk + (sizeof chunk - stream.avail_out));
    }
    inflateEnd(&stream);
    if (status != Z_STREAM_END)
        out.clear();
    return out;
}

void put_be32(Bytes& out, uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<uint8_t>(v >> shift));
}

} // namespace

std::optional<PngFacts> probe_png(const Bytes& file)
{
    if (!starts_with(file, 0, "\x89PNG\r\n\x1a\n"))
        return std::nullopt;
    PngFacts facts;
    size_t at = 8;
    // Each chunk is a 4-byte length, a 4-byte type, the data and a 4-byte CRC, hence the 12 extra
    // bytes. For example, IHDR with length 13 at offset 8 puts the next chunk at 33.
    while (at + 12 <= file.size()) {
        const uint32_t length = be32(&file[at]);
        // Written as a subtraction because the loop test already keeps at + 12 within the file, so
        // a huge length cannot wrap around.
        if (length > file.size() - at - 12)
            return std::nullopt;
        const std::string_view type(reinterpret_cast<const char*>(&file[at + 4]), 4);
        const uint8_t* data = &file[at + 8];
        if (type == "IHDR" && length >= 13) {
            facts.bit_depth = data[8];
            facts.colour_type = data[9];
        } else if (type == "tRNS") {
            facts.has_transparency_chunk = true;
            facts.transparency.assign(data, data + length);
        } else if (type == "iCCP") {
            // The profile name ends at the first zero. One compression-method byte follows, then
            // the zlib stream. If decompression fails, icc stays empty.
            const uint8_t* name_end = std::find(data, data + length, 0);
            if (name_end + 2 <= data + length)
                facts.icc = inflate_all(name_end + 2, static_cast<size_t>(data + length - name_end - 2));
        } else if (type == "eXIf") {
            facts.exif.assign(data, data + length);
        } else if (type == "IEND") {
            // Facts are returned only once IEND is reached; a file that ends without it yields
            // nullopt.
            return facts;
        }
        at += 12 + length;
    }
    return std::nullopt;
}

std::optional<JpegFacts> probe_jpeg(const Bytes& file)
{
    if (file.size() < 4 || file[0] != 0xFF || file[1] != 0xD8)
        return std::nullopt;
    JpegFacts facts;
    std::map<int, Bytes> icc_parts;
    size_t at = 2;
    while (at + 4 <= file.size()) {
        // Every segment must start at a 0xFF byte. Extra 0xFF fill bytes before a marker are
        // skipped one at a time.
        if (file[at] != 0xFF)
            return std::nullopt;
        const uint8_t marker = file[at + 1];
        if (marker == 0xFF) {
            ++at;
            continue;
        }
        // The length counts its own two bytes but not the marker. So FF E1 00 10 carries 14 data
        // bytes, and the next marker is 18 bytes on.
        const uint16_t length = be16(&file[at + 2]);
        if (length < 2 || at + 2 + length > file.size())
            return std::nullopt;
        const size_t data = at + 4;
        const size_t data_length = length - 2u;
        // Frame headers are the C0 to CF markers except C4, C8 and CC, which the JPEG standard
        // uses for other segments.
        const bool is_sof =
            marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (is_sof && data_length >= 9) {
            // After the precision (1 byte) and the height and width (2 bytes each) come the
            // component count, then the first component's id and its sampling byte. The sampling
            // byte's high nibble is horizontal, so 0x21 gives 2 by 1.
            facts.components = file[data + 5];
            facts.luma_h_sampling = file[data + 7] >> 4;
            facts.luma_v_sampling = file[data + 7] & 15;
        } else if (marker == 0xE1 && starts_with(file, data, std::string_view("Exif\0\0", 6))) {
            facts.exif.assign(file.begin() + static_cast<long>(data + 6),
                file.begin() + static_cast<long>(data + data_length));
        } else if (marker == 0xE2 && data_length > 14
            && starts_with(file, data, std::string_view("ICC_PROFILE\0", 12))) {
            // The byte after the 12-byte tag is the part's sequence number. The map orders parts
            // by it, so segments out of order still join correctly, and a repeated number keeps
            // the last part.
            icc_parts[file[data + 12]].assign(file.begin() + static_cast<long>(data + 14),
                file.begin() + static_cast<long>(data + data_length));
        } else if (marker == 0xDA) {
            break; // entropy-coded data follows; all headers are read
        }
        at += 2 + length;
    }
    for (const auto& part : icc_parts)
        facts.icc.insert(facts.icc.end(), part.second.begin(), part.second.end());
    return facts;
}

std::optional<WebpFacts> probe_webp(const Bytes& file)
{
    if (file.size() < 12 || std::memcmp(file.data(), "RIFF", 4) != 0 || std::memcmp(&file[8], "WEBP", 4) != 0)
        return std::nullopt;
    WebpFacts facts;
    for (size_t at = 12; at + 8 <= file.size();) {
        const std::string type(reinterpret_cast<const char*>(&file[at]), 4);
        const uint32_t size = le32(&file[at + 4]);
        if (size > file.size() - at - 8)
            return std::nullopt;
        const Bytes payload(file.begin() + at + 8, file.begin() + at + 8 + size);
        if (type == "VP8X")
            facts.extended = true;
        else if (type == "VP8L")
            facts.lossless = true;
        else if (type == "ALPH")
            facts.has_alpha_chunk = true;
        else if (type == "ICCP")
            facts.icc = payload;
        else if (type == "EXIF")
            facts.exif = payload;
        // Chunk payloads are padded to an even length, so a 5-byte payload advances 8 + 5 + 1 = 14
        // bytes.
        at += 8 + size + (size & 1);
    }
    return facts;
}

std::optional<BmpFacts> probe_bmp(const Bytes& file)
{
    if (file.size() < 26 || file[0] != 'B' || file[1] != 'M')
        return std::nullopt;
    BmpFacts facts;
    facts.header_size = le32(&file[14]);
    if (facts.header_size == 12) {
        facts.width = le16(&file[18]);
        facts.height = le16(&file[20]);
        facts.bits = le16(&file[24]);
        return facts;
    }
    // Larger headers must lie wholly inside the file, which covers every fixed offset read below
    // for that header size.
    if (facts.header_size < 40 || file.size() < 14 + facts.header_size)
        return std::nullopt;
    facts.width = static_cast<int32_t>(le32(&file[18]));
    facts.height = static_cast<int32_t>(le32(&file[22]));
    facts.bits = le16(&file[28]);
    facts.compression = le32(&file[30]);
    facts.colours_used = le32(&file[46]);
    if (facts.header_size >= 108)
        facts.alpha_mask = le32(&file[66]);
    if (facts.header_size >= 124 && le32(&file[70]) == 0x4D424544 /* 'MBED' */) {
        // The profile offset counts from the info header, which starts 14 bytes into the file. The
        // 64-bit sums keep offset plus size from wrapping before the bounds test.
        const uint64_t offset = 14ull + le32(&file[126]);
        const uint64_t size = le32(&file[130]);
        if (offset + size <= file.size())
            facts.icc.assign(
                file.begin() + static_cast<long>(offset), file.begin() + static_cast<long>(offset + size));
    }
    return facts;
}

namespace {

struct TiffReader {
    const Bytes& tiff;
    bool little;
    uint16_t u16(size_t at) const { return little ? le16(&tiff[at]) : be16(&tiff[at]); }
    uint32_t u32(size_t at) const { return little ? le32(&tiff[at]) : be32(&tiff[at]); }
};

// Calls visit(tag, entry offset) for each entry of IFD0; false if the block is malformed.
template <typename Visit> bool walk_ifd0(const Bytes& tiff, Visit visit)
{
    if (tiff.size() < 8 || !(starts_with(tiff, 0, "II") || starts_with(tiff, 0, "MM")))
        return false;
    const TiffReader reader {tiff, tiff[0] == 'I'};
    const uint32_t ifd = reader.u32(4);
    if (ifd + 2ull > tiff.size())
        return false;
    const uint16_t count = reader.u16(ifd);
    // Entries are 12 bytes each after a 2-byte count, so an IFD at offset 8 with two entries needs
    // 34 bytes. A block that fails any test is not visited at all.
    if (ifd + 2ull + 12ull * count > tiff.size())
        return false;
    for (uint16_t i = 0; i < count; ++i) {
        const size_t entry = ifd + 2 + 12u * i;
        visit(reader.u16(entry), entry, reader);
    }
    return true;
}

} // namespace

std::vector<uint16_t> exif_tags(const Bytes& tiff)
{
    std::vector<uint16_t> tags;
    walk_ifd0(tiff, [&](uint16_t tag, size_t, const TiffReader&) { tags.push_back(tag); });
    std::sort(tags.begin(), tags.end());
    return tags;
}

Bytes tiff_icc(const Bytes& tiff)
{
    Bytes icc;
    walk_ifd0(tiff, [&](uint16_t tag, size_t entry, const TiffReader& reader) {
        const uint32_t count = reader.u32(entry + 4), offset = reader.u32(entry + 8);
        // Values longer than four bytes are stored elsewhere, and the entry's last field holds
        // their offset, so only such entries point at a byte range. A later match replaces an
        // earlier one.
        if (tag == 34675 && count > 4 && offset + uint64_t {count} <= tiff.size())
            icc.assign(tiff.begin() + offset, tiff.begin() + offset + count);
    });
    return icc;
}

std::optional<int> exif_orientation(const Bytes& tiff)
{
    std::optional<int> orientation;
    walk_ifd0(tiff, [&](uint16_t tag, size_t entry, const TiffReader& reader) {
        // A SHORT value sits in the first two bytes of the entry's value field; if the tag
        // repeats, the last one wins.
        if (tag == 0x0112)
            orientation = reader.u16(entry + 8);
    });
    return orientation;
}

Bytes with_jpeg_segment(const Bytes& jpeg, uint8_t marker, const Bytes& payload)
{
    // The new segment goes right after the two-byte start marker, ahead of every existing segment.
    Bytes out(jpeg.begin(), jpeg.begin() + 2);
    out.push_back(0xFF);
    out.push_back(marker);
    // The big-endian length counts itself, so a 100-byte payload is written as 00 66.
    out.push_back(static_cast<uint8_t>((payload.size() + 2) >> 8));
    out.push_back(static_cast<uint8_t>(payload.size() + 2));
    out.insert(out.end(), payload.begin(), payload.end());
    out.insert(out.end(), jpeg.begin() + 2, jpeg.end());
    return out;
}

Bytes jpeg_app2_icc(const Bytes& profile)
{
    const std::string_view tag("ICC_PROFILE\0", 12);
    Bytes payload(tag.begin(), tag.end());
    // The first byte is the sequence number that probe_jpeg orders parts by; the second is the
    // part count.
    payload.push_back(1); // chunk 1 of 1
    payload.push_back(1);
    payload.insert(payload.end(), profile.begin(), profile.end());
    return payload;
}

Bytes exif_with_orientation(int orientation)
{
    // Big-endian TIFF with one IFD: Orientation and a Software string.
    const std::string_view software = "pantoglyph tests";
    // The six-byte Exif prefix comes before the TIFF header, and every offset below counts from
    // MM, not from the start of the vector.
    Bytes exif {'E', 'x', 'i', 'f', 0, 0, 'M', 'M', 0, 42};
    put_be32(exif, 8); // IFD0 right after the header
    exif.insert(exif.end(), {0, 2});
    exif.insert(exif.end(), {0x01, 0x12, 0, 3}); // Orientation, SHORT
    put_be32(exif, 1);
    // The value must fit in one byte; 6 is stored as 00 06 in the first half of the value field.
    exif.insert(exif.end(), {0, static_cast<uint8_t>(orientation), 0, 0});
    exif.insert(exif.end(), {0x01, 0x31, 0, 2}); // Software, ASCII
    put_be32(exif, static_cast<uint32_t>(software.size() + 1));
    // The 8-byte header, the 2-byte count, two 12-byte entries and the 4-byte next-IFD link put
    // the string at offset 38.
    put_be32(exif, 8 + 2 + 2 * 12 + 4); // the string follows the IFD
    put_be32(exif, 0); // no next IFD
    exif.insert(exif.end(), software.begin(), software.end());
    exif.push_back(0);
    return exif;
}

Bytes with_png_iccp(const Bytes& png, const Bytes& profile)
{
    uLongf compressed_size = compressBound(static_cast<uLong>(profile.size()));
    Bytes compressed(compressed_size);
    compress(compressed.data(), &compressed_size, profile.data(), static_cast<uLong>(profile.size()));
    compressed.resize(compressed_size);

    // Holds 18 bytes: the 4-byte type, the 12-character name, its zero and compression method 0.
    const std::string_view head("iCCPtest profile\0\0", 18); // type, name, NUL, method 0
    Bytes chunk(4 + head.size() + compressed.size() + 4);
    // The length field excludes the type, while the CRC below covers the type and data but neither
    // the length nor the CRC itself.
    const auto data_length = static_cast<uint32_t>(head.size() - 4 + compressed.size());
    for (int i = 0; i < 4; ++i)
        chunk[i] = static_cast<uint8_t>(data_length >> (24 - 8 * i));
    std::copy(head.begin(), head.end(), chunk.begin() + 4);
    std::copy(compressed.begin(), compressed.end(), chunk.begin() + 4 + static_cast<long>(head.size()));
    const auto crc = static_cast<uint32_t>(crc32(0, chunk.data() + 4, static_cast<uInt>(chunk.size() - 8)));
    for (int i = 0; i < 4; ++i)
        chunk[chunk.size() - 4 + i] = static_cast<uint8_t>(crc >> (24 - 8 * i));

    // Expects IHDR as the first chunk with 13 data bytes, ending at 33, where the new chunk is
    // spliced in; a shorter file is returned unchanged.
    const size_t after_ihdr = 8 + 12 + 13;
    if (png.size() < after_ihdr)
        return png;
    Bytes out;
    out.reserve(png.size() + chunk.size());
    out.insert(out.end(), png.begin(), png.begin() + static_cast<long>(after_ihdr));
    out.insert(out.end(), chunk.begin(), chunk.end());
    out.insert(out.end(), png.begin() + static_cast<long>(after_ihdr), png.end());
    return out;
}

Bytes without_png_chunk(const Bytes& png, std::string_view type)
{
    Bytes out(png.begin(), png.begin() + static_cast<long>(std::min<size_t>(8, png.size())));
    size_t at = 8;
    // Copies the signature and every complete chunk whose type differs, so all chunks of that type
    // are dropped. The walk stops at the first chunk that runs past the end, leaving that chunk
    // and anything after it out.
    while (at + 12 <= png.size()) {
        const size_t end = at + 12 + be32(&png[at]);
        if (end > png.size())
            break;
        if (std::string_view(reinterpret_cast<const char*>(&png[at + 4]), 4) != type)
            out.insert(out.end(), png.begin() + static_cast<long>(at), png.begin() + static_cast<long>(end));
        at = end;
    }
    return out;
}
