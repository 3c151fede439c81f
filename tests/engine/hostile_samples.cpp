#include "hostile_samples.h"

#include <zlib.h>

#include <cstdio>
#include <jpeglib.h>

#include <algorithm>
#include <functional>
#include <stdexcept>
#include <utility>

namespace hostile_samples {
namespace {

using Bytes = std::vector<uint8_t>;

void put16(Bytes& out, unsigned v)
{
    out.push_back(uint8_t(v >> 8));
    out.push_back(uint8_t(v));
}

void put32(Bytes& out, uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(uint8_t(v >> shift));
}

void segment(Bytes& out, uint8_t marker, const Bytes& payload)
{
    out.push_back(0xFF);
    out.push_back(marker);
    put16(out, static_cast<unsigned>(payload.size() + 2));
    out.insert(out.end(), payload.begin(), payload.end());
}

// A TIFF block (big-endian) with one IFD entry: the orientation.
Bytes tiff_with_orientation(int orientation)
{
    Bytes t {'M', 'M', 0, 42, 0, 0, 0, 8};
    put16(t, 1); // one entry
    put16(t, 0x0112); // Orientation
    put16(t, 3); // SHORT
    put32(t, 1); // one value
    put16(t, static_cast<unsigned>(orientation));
    put16(t, 0);
    put32(t, 0); // no next IFD
    return t;
}

struct JpegShape {
    uint32_t width = 8;
    uint32_t height = 8;
    int components = 1;
    bool progressive = false;
    int orientation = 0; // 0: no EXIF
};

// SOI, optional EXIF, one quantisation table of ones, the frame header and two
// Huffman tables of one code each: DC difference 0 and AC end-of-block, both the
// bit 0. So a block costs two bits in a sequential scan, one in a progressive one.
Bytes jpeg_head(const JpegShape& s)
{
    Bytes out {0xFF, 0xD8};
    if (s.orientation) {
        Bytes exif {'E', 'x', 'i', 'f', 0, 0};
        const Bytes tiff = tiff_with_orientation(s.orientation);
        exif.insert(exif.end(), tiff.begin(), tiff.end());
        segment(out, 0xE1, exif);
    }
    Bytes dqt(65, 1);
    dqt[0] = 0; // 8-bit table 0
    segment(out, 0xDB, dqt);
    Bytes sof {8};
    put16(sof, s.height);
    put16(sof, s.width);
    sof.push_back(uint8_t(s.components));
    for (int c = 0; c < s.components; ++c)
        sof.insert(sof.end(), {uint8_t(c + 1), 0x11, 0});
    segment(out, s.progressive ? 0xC2 : 0xC0, sof);
    for (uint8_t table : {uint8_t(0x00), uint8_t(0x10)}) {
        Bytes dht(18, 0); // class and number, 16 code counts, the one symbol: 0
        dht[0] = table;
        dht[1] = 1; // one code of length 1
        segment(out, 0xC4, dht);
    }
    return out;
}

// A scan header: all components for a sequential or DC scan, the first alone for an AC scan.
void scan_header(Bytes& out, const JpegShape& s, bool ac = false)
{
    Bytes sos;
    const int n = ac ? 1 : s.components;
    sos.push_back(uint8_t(n));
    for (int c = 0; c < n; ++c)
        sos.insert(sos.end(), {uint8_t(c + 1), 0x00});
    if (!s.progressive)
        sos.insert(sos.end(), {0, 63, 0});
    else if (ac)
        sos.insert(sos.end(), {1, 63, 0});
    else
        sos.insert(sos.end(), {0, 0, 0});
    segment(out, 0xDA, sos);
}

void end_of_image(Bytes& out)
{
    out.insert(out.end(), {0xFF, 0xD9});
}

// The huge progressive CMYK image whose scans hold no data at all.
Bytes empty_progressive_cmyk(int scans, int orientation)
{
    const JpegShape s {16384, 16384, 4, true, orientation};
    Bytes out = jpeg_head(s);
    for (int i = 0; i < scans; ++i)
        scan_header(out, s, i > 0);
    end_of_image(out);
    return out;
}

// A small grey progressive image: a DC scan with data, then more DC scans with data.
Bytes progressive_with_scans(int scans)
{
    const JpegShape s {8, 8, 1, true, 0};
    Bytes out = jpeg_head(s);
    for (int i = 0; i < scans; ++i) {
        scan_header(out, s);
        out.push_back(0x7F); // the bit 0, padded with ones
    }
    end_of_image(out);
    return out;
}

// A sequential grey image of 64x64 whose blocks are all the two bits 00; `keep` of
// its 16 bytes of entropy-coded data are kept before the end marker.
Bytes sequential_grey(size_t keep)
{
    const JpegShape s {64, 64, 1, false, 0};
    Bytes out = jpeg_head(s);
    scan_header(out, s);
    out.insert(out.end(), keep, 0x00);
    end_of_image(out);
    return out;
}

Bytes empty_sequential_huge(int orientation)
{
    const JpegShape s {16384, 16384, 1, false, orientation};
    Bytes out = jpeg_head(s);
    scan_header(out, s);
    end_of_image(out);
    return out;
}

// A photograph-like picture: smooth shading, edges and a little noise, so that every
// block has coefficients to code. With `flat_rows`, its lowest rows are one flat grey.
struct JpegEncoding {
    bool arithmetic = true;
    bool progressive = false;
    bool grey = false;
    unsigned restart_rows = 0;
    uint32_t flat_rows = 0;
};

Bytes encoded_picture(uint32_t width, uint32_t height, const JpegEncoding& e)
{
    jpeg_compress_struct c {};
    jpeg_error_mgr errors {};
    c.err = jpeg_std_error(&errors);
    jpeg_create_compress(&c);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&c, &buffer, &size);
    c.image_width = width;
    c.image_height = height;
    c.input_components = e.grey ? 1 : 3;
    c.in_color_space = e.grey ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, 85, TRUE);
    c.arith_code = e.arithmetic ? TRUE : FALSE;
    c.optimize_coding = FALSE;
    c.restart_in_rows = static_cast<int>(e.restart_rows);
    if (e.progressive)
        jpeg_simple_progression(&c);
    jpeg_start_compress(&c, TRUE);
    Bytes row(size_t {width} * 3);
    uint32_t noise = 12345;
    while (c.next_scanline < height) {
        const uint32_t y = c.next_scanline;
        for (uint32_t x = 0; x < width; ++x) {
            noise = noise * 1103515245u + 12345u;
            const bool flat = y >= height - e.flat_rows;
            const int n = int(noise >> 27);
            const int edge = ((x / 24 + y / 16) % 3) * 40;
            row[x * 3] = flat ? 128 : uint8_t((x * 255 / width + edge + n) & 0xFF);
            row[x * 3 + 1] = flat ? 128 : uint8_t((y * 255 / height + n * 2) & 0xFF);
            row[x * 3 + 2] = flat ? 128 : uint8_t(((x + y) * 2 + edge) & 0xFF);
            if (e.grey)
                row[x] = row[x * 3];
        }
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&c, rows, 1);
    }
    jpeg_finish_compress(&c);
    Bytes out(buffer, buffer + size);
    jpeg_destroy_compress(&c);
    std::free(buffer);
    return out;
}

// Where the entropy-coded data of the last scan starts: after its SOS segment.
size_t last_scan_data(const Bytes& jpeg)
{
    size_t at = 2, data = 0;
    while (at + 4 <= jpeg.size()) {
        if (jpeg[at] != 0xFF)
            throw std::runtime_error("not a marker");
        const uint8_t marker = jpeg[at + 1];
        const size_t length = size_t {jpeg[at + 2]} << 8 | jpeg[at + 3];
        at += 2 + length;
        if (marker == 0xDA) {
            data = at;
            // Skip the entropy-coded data up to the next marker that is not a restart.
            while (at + 1 < jpeg.size()
                && !(jpeg[at] == 0xFF && jpeg[at + 1] != 0 && (jpeg[at + 1] < 0xD0 || jpeg[at + 1] > 0xD7)))
                ++at;
            if (jpeg[at + 1] == 0xD9)
                return data;
        }
    }
    return data;
}

// The picture's last scan cut where its data is half done, with an end marker.
Bytes cut_in_half(const Bytes& jpeg)
{
    const size_t data = last_scan_data(jpeg);
    Bytes out(jpeg.begin(), jpeg.begin() + long(data + (jpeg.size() - 2 - data) / 2));
    if (out.back() == 0xFF)
        out.pop_back();
    end_of_image(out);
    return out;
}

// The second half of the last scan's data overwritten with zeros, up to the file's end.
Bytes zero_tail(const Bytes& jpeg)
{
    const size_t data = last_scan_data(jpeg);
    Bytes out = jpeg;
    std::fill(out.begin() + long(data + (jpeg.size() - data) / 2), out.end(), 0);
    return out;
}

// A tenth of the last scan's data taken out of its middle.
Bytes with_hole(const Bytes& jpeg)
{
    const size_t data = last_scan_data(jpeg);
    const size_t length = jpeg.size() - 2 - data;
    Bytes out = jpeg;
    out.erase(out.begin() + long(data + length * 4 / 10), out.begin() + long(data + length / 2));
    return out;
}

// An arithmetic-coded grey progressive image whose every scan is a DC scan without
// data: zeros decode as "no difference", so each is a pass over the whole image. With
// no scans, a sequential image of one scan without data instead.
Bytes arithmetic_empty_dc_scans(uint32_t side, int scans)
{
    const bool sequential = scans == 0;
    Bytes out {0xFF, 0xD8};
    Bytes dqt(65, 1);
    dqt[0] = 0;
    segment(out, 0xDB, dqt);
    Bytes sof {8};
    put16(sof, side);
    put16(sof, side);
    sof.insert(sof.end(), {1, 1, 0x11, 0});
    segment(out, sequential ? 0xC9 : 0xCA, sof); // arithmetic-coded
    for (int i = 0; i < std::max(scans, 1); ++i)
        segment(out, 0xDA, {1, 1, 0x00, 0, uint8_t(sequential ? 63 : 0), 0});
    end_of_image(out);
    return out;
}

// A lossless (SOF3) grey image of 16x16 with its scan: a process libjpeg does not decode.
Bytes lossless_grey()
{
    Bytes out {0xFF, 0xD8};
    Bytes sof {8};
    put16(sof, 16);
    put16(sof, 16);
    sof.insert(sof.end(), {1, 1, 0x11, 0});
    segment(out, 0xC3, sof);
    Bytes dht(18, 0);
    dht[1] = 1;
    segment(out, 0xC4, dht);
    segment(out, 0xDA, {1, 1, 0x00, 1, 0, 0}); // predictor 1
    out.insert(out.end(), 64, 0x00);
    end_of_image(out);
    return out;
}

void png_chunk(Bytes& file, const char* type, const Bytes& data)
{
    put32(file, static_cast<uint32_t>(data.size()));
    const size_t start = file.size();
    file.insert(file.end(), type, type + 4);
    file.insert(file.end(), data.begin(), data.end());
    put32(file, static_cast<uint32_t>(crc32(0, file.data() + start, static_cast<uInt>(file.size() - start))));
}

// An Adam7-interlaced RGBA PNG of zero pixels, with an eXIf orientation: a megabyte
// of file for a gigabyte of pixels.
Bytes interlaced_rgba_turned(uint32_t width, uint32_t height, int orientation)
{
    Bytes file {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    Bytes ihdr;
    put32(ihdr, width);
    put32(ihdr, height);
    ihdr.insert(ihdr.end(), {8, 6, 0, 0, 1});
    png_chunk(file, "IHDR", ihdr);
    png_chunk(file, "eXIf", tiff_with_orientation(orientation));

    uint64_t raw = 0;
    static const uint32_t kX0[7] = {0, 4, 0, 2, 0, 1, 0}, kY0[7] = {0, 0, 4, 0, 2, 0, 1};
    static const uint32_t kDx[7] = {8, 8, 4, 4, 2, 2, 1}, kDy[7] = {8, 8, 8, 4, 4, 2, 2};
    for (int p = 0; p < 7; ++p) {
        const uint64_t w = width > kX0[p] ? (width - kX0[p] + kDx[p] - 1) / kDx[p] : 0;
        const uint64_t h = height > kY0[p] ? (height - kY0[p] + kDy[p] - 1) / kDy[p] : 0;
        if (w && h)
            raw += h * (1 + 4 * w);
    }
    z_stream zs {};
    deflateInit(&zs, 9);
    Bytes zeros(1 << 20, 0), idat, buffer(1 << 20);
    while (raw > 0 || zs.avail_in > 0) {
        if (zs.avail_in == 0) {
            const uint64_t n = std::min<uint64_t>(raw, zeros.size());
            zs.next_in = zeros.data();
            zs.avail_in = static_cast<uInt>(n);
            raw -= n;
        }
        zs.next_out = buffer.data();
        zs.avail_out = static_cast<uInt>(buffer.size());
        deflate(&zs, Z_NO_FLUSH);
        idat.insert(idat.end(), buffer.data(), buffer.data() + (buffer.size() - zs.avail_out));
    }
    int r;
    do {
        zs.next_out = buffer.data();
        zs.avail_out = static_cast<uInt>(buffer.size());
        r = deflate(&zs, Z_FINISH);
        idat.insert(idat.end(), buffer.data(), buffer.data() + (buffer.size() - zs.avail_out));
    } while (r != Z_STREAM_END);
    deflateEnd(&zs);
    png_chunk(file, "IDAT", idat);
    png_chunk(file, "IEND", {});
    return file;
}

// A 16x16 RGB PNG with text chunks whose text inflates to 30 MiB each: `before`
// of them ahead of the image data, `after` behind it, of the given type.
Bytes png_with_text_bombs(const char* type, int before, int after)
{
    Bytes file {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    Bytes ihdr;
    put32(ihdr, 16);
    put32(ihdr, 16);
    ihdr.insert(ihdr.end(), {8, 2, 0, 0, 0});
    png_chunk(file, "IHDR", ihdr);
    const Bytes zeros(30u << 20, 0);
    uLongf size = compressBound(static_cast<uLong>(zeros.size()));
    Bytes text(size);
    compress2(text.data(), &size, zeros.data(), static_cast<uLong>(zeros.size()), 9);
    text.resize(size);
    const std::string head = std::string(type) == "iTXt" ? std::string("XML:com.adobe.xmp\0\1\0\0\0", 22)
                                                         : std::string("Comment\0\0", 9);
    Bytes chunk(head.begin(), head.end());
    chunk.insert(chunk.end(), text.begin(), text.end());
    for (int i = 0; i < before; ++i)
        png_chunk(file, type, chunk);
    Bytes rows;
    for (int y = 0; y < 16; ++y) {
        rows.push_back(0);
        for (int x = 0; x < 16; ++x)
            rows.insert(rows.end(), {uint8_t(x * 16), uint8_t(y * 16), 0});
    }
    uLongf rowsSize = compressBound(static_cast<uLong>(rows.size()));
    Bytes idat(rowsSize);
    compress(idat.data(), &rowsSize, rows.data(), static_cast<uLong>(rows.size()));
    idat.resize(rowsSize);
    png_chunk(file, "IDAT", idat);
    for (int i = 0; i < after; ++i)
        png_chunk(file, type, chunk);
    png_chunk(file, "IEND", {});
    return file;
}

const std::vector<std::pair<std::string, std::function<Sample()>>>& makers()
{
    static const std::vector<std::pair<std::string, std::function<Sample()>>> list {
        {"progressive_cmyk_16384_empty_scan",
            [] {
                return Sample {"", ".jpg", empty_progressive_cmyk(1, 0)};
            }},
        {"progressive_cmyk_16384_1000_empty_scans",
            [] {
                return Sample {"", ".jpg", empty_progressive_cmyk(1000, 0)};
            }},
        {"progressive_cmyk_16384_5000_empty_scans",
            [] {
                return Sample {"", ".jpg", empty_progressive_cmyk(5000, 0)};
            }},
        {"progressive_cmyk_16384_orientation_6",
            [] {
                return Sample {"", ".jpg", empty_progressive_cmyk(1, 6)};
            }},
        {"sequential_16384_empty_scan",
            [] {
                return Sample {"", ".jpg", empty_sequential_huge(0)};
            }},
        {"sequential_16384_empty_scan_orientation_6",
            [] {
                return Sample {"", ".jpg", empty_sequential_huge(6)};
            }},
        {"sequential_cut_with_end_marker",
            [] {
                return Sample {"", ".jpg", sequential_grey(8)};
            }},
        {"sequential_complete",
            [] {
                return Sample {"", ".jpg", sequential_grey(16)};
            }},
        {"progressive_150_scans",
            [] {
                return Sample {"", ".jpg", progressive_with_scans(150)};
            }},
        {"progressive_40_scans",
            [] {
                return Sample {"", ".jpg", progressive_with_scans(40)};
            }},
        {"interlaced_png_16384_rgba_orientation_6",
            [] {
                return Sample {"", ".png", interlaced_rgba_turned(16384, 16384, 6)};
            }},
        {"interlaced_png_8192_rgba_orientation_6",
            [] {
                return Sample {"", ".png", interlaced_rgba_turned(8192, 8192, 6)};
            }},
        {"arithmetic_sequential_complete",
            [] {
                return Sample {"", ".jpg", encoded_picture(256, 192, {})};
            }},
        {"arithmetic_progressive_complete",
            [] {
                return Sample {"", ".jpg", encoded_picture(256, 192, {true, true})};
            }},
        {"arithmetic_restarts_complete",
            [] {
                return Sample {"", ".jpg", encoded_picture(256, 192, {true, false, false, 2})};
            }},
        {"arithmetic_flat_lower_half_complete",
            [] {
                return Sample {"", ".jpg", encoded_picture(256, 192, {true, false, false, 0, 96})};
            }},
        {"arithmetic_flat_lower_half_progressive_complete",
            [] {
                return Sample {"", ".jpg", encoded_picture(256, 192, {true, true, false, 0, 96})};
            }},
        {"arithmetic_one_flat_grey_complete",
            [] {
                return Sample {"", ".jpg", encoded_picture(1024, 1024, {true, false, true, 0, 1024})};
            }},
        {"arithmetic_sequential_cut_with_end_marker",
            [] {
                return Sample {"", ".jpg", cut_in_half(encoded_picture(256, 192, {}))};
            }},
        {"arithmetic_grey_cut_with_end_marker",
            [] {
                return Sample {"", ".jpg", cut_in_half(encoded_picture(256, 192, {true, false, true}))};
            }},
        {"arithmetic_progressive_cut_with_end_marker",
            [] {
                return Sample {"", ".jpg", cut_in_half(encoded_picture(256, 192, {true, true}))};
            }},
        {"arithmetic_restarts_cut_with_end_marker",
            [] {
                return Sample {"", ".jpg", cut_in_half(encoded_picture(256, 192, {true, false, false, 2}))};
            }},
        {"arithmetic_sequential_zero_tail",
            [] {
                return Sample {"", ".jpg", zero_tail(encoded_picture(256, 192, {}))};
            }},
        {"arithmetic_progressive_zero_tail",
            [] {
                return Sample {"", ".jpg", zero_tail(encoded_picture(256, 192, {true, true}))};
            }},
        {"arithmetic_sequential_with_hole",
            [] {
                return Sample {"", ".jpg", with_hole(encoded_picture(256, 192, {}))};
            }},
        {"huffman_sequential_cut_with_end_marker",
            [] {
                return Sample {"", ".jpg", cut_in_half(encoded_picture(256, 192, {false}))};
            }},
        {"arithmetic_progressive_16384_grey_100_empty_scans",
            [] {
                return Sample {"", ".jpg", arithmetic_empty_dc_scans(16384, 100)};
            }},
        {"arithmetic_progressive_16384_grey_1_empty_scan",
            [] {
                return Sample {"", ".jpg", arithmetic_empty_dc_scans(16384, 1)};
            }},
        {"arithmetic_sequential_16384_grey_empty_scan",
            [] {
                return Sample {"", ".jpg", arithmetic_empty_dc_scans(16384, 0)};
            }},
        {"arithmetic_progressive_8800_grey_2_empty_scans",
            [] {
                return Sample {"", ".jpg", arithmetic_empty_dc_scans(8800, 2)};
            }},
        {"arithmetic_progressive_4096_grey_12_empty_scans",
            [] {
                return Sample {"", ".jpg", arithmetic_empty_dc_scans(4096, 12)};
            }},
        {"png_three_ztxt_of_30_mib",
            [] {
                return Sample {"", ".png", png_with_text_bombs("zTXt", 3, 0)};
            }},
        {"png_three_itxt_of_30_mib_after_the_image",
            [] {
                return Sample {"", ".png", png_with_text_bombs("iTXt", 0, 3)};
            }},
        {"lossless_jpeg",
            [] {
                return Sample {"", ".jpg", lossless_grey()};
            }},
        {"interlaced_png_2048_rgba_orientation_6",
            [] {
                return Sample {"", ".png", interlaced_rgba_turned(2048, 1024, 6)};
            }},
    };
    return list;
}

} // namespace

std::vector<uint8_t> interlaced_rgba_png(uint32_t width, uint32_t height, int orientation)
{
    return interlaced_rgba_turned(width, height, orientation);
}

std::vector<Sample> all_samples()
{
    std::vector<Sample> samples;
    for (const auto& [name, make] : makers()) {
        samples.push_back(make());
        samples.back().name = name;
    }
    return samples;
}

Sample sample(const std::string& name)
{
    for (const auto& [known, make] : makers()) {
        if (known == name) {
            Sample s = make();
            s.name = name;
            return s;
        }
    }
    throw std::out_of_range("no hostile sample named " + name);
}

} // namespace hostile_samples
