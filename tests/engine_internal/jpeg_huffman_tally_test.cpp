// Counting the symbols for optimised Huffman tables ourselves gives the file libjpeg
// writes when it counts them itself, whatever the image, sampling and quality.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "formats/jpeg/jpeg_glue.h"
#include "formats/jpeg/jpeg_huffman_tally.h"

namespace {

using pixmorph::JpegErrorManager;
using pixmorph::JpegHuffmanTally;

// samples holds the pixels row by row, each with components interleaved values.
struct Picture {
    std::string name;
    unsigned width, height, components;
    std::vector<uint8_t> samples;
};

// Noise gives every symbol size; flat areas with a few edges give long zero runs
// (runs of 16 and more) and blocks that end early; saturated noise at quality 100
// gives the largest coefficients.
std::vector<Picture> pictures()
{
    std::vector<Picture> out;
    std::mt19937 random(11);
    // Fills the samples row by row with the pixel's components interleaved; the uint8_t cast wraps
    // sample values above 255.
    auto make = [&](std::string name, unsigned w, unsigned h, unsigned c, auto sample) {
        Picture p {std::move(name), w, h, c, std::vector<uint8_t>(size_t {w} * h * c)};
        for (unsigned y = 0; y < h; ++y)
            for (unsigned x = 0; x < w; ++x)
                for (unsigned k = 0; k < c; ++k)
                    p.samples[(size_t {y} * w + x) * c + k] = uint8_t(sample(x, y, k));
        out.push_back(std::move(p));
    };
    make("gradient noise", 157, 93, 3,
        [&](unsigned x, unsigned y, unsigned k) { return (x * (k + 1) + y * 2) / 2 + random() % 32; });
    make("flat with edges", 120, 64, 3,
        [&](unsigned x, unsigned y, unsigned k) { return ((x / 13 + y / 7) % 3) * 90 + k * 20; });
    make(
        "saturated noise", 64, 48, 3, [&](unsigned, unsigned, unsigned) { return (random() & 1) ? 255 : 0; });
    // One component, so only the luminance tables are counted, and the sampling choice below is
    // left at its defaults.
    make("grey", 77, 35, 1, [&](unsigned x, unsigned y, unsigned) { return (x * y) % 251 + random() % 5; });
    // A single pixel is smaller than one block.
    make("one pixel", 1, 1, 3, [&](unsigned, unsigned, unsigned k) { return 40 + 90 * k; });
    return out;
}

// stream is declared after data and size, so it is opened once both exist; the destructor closes
// it before freeing data, because closing is what finally sets data.
struct MemoryFile {
    char* data = nullptr;
    size_t size = 0;
    FILE* stream = open_memstream(&data, &size);
    ~MemoryFile()
    {
        std::fclose(stream);
        std::free(data);
    }
    std::vector<uint8_t> bytes()
    {
        std::fflush(stream);
        return {data, data + size};
    }
};

std::vector<uint8_t> compress(const Picture& picture, int quality, int lumaSampling, bool ourCounts)
{
    MemoryFile out;
    auto c = std::make_unique<jpeg_compress_struct>();
    JpegErrorManager errors {};
    JpegHuffmanTally tally;
    EXPECT_TRUE(pixmorph::jpegCreateCompress(c.get(), &errors));
    c->image_width = picture.width;
    c->image_height = picture.height;
    c->input_components = int(picture.components);
    c->in_color_space = picture.components == 1 ? JCS_GRAYSCALE : JCS_RGB;
    bool ok = pixmorph::jpegSetDefaults(c.get(), &errors, out.stream, quality);
    // Set after the defaults, which would overwrite them; a value of 1 keeps chroma at full size,
    // and 2 halves it both ways against luma.
    if (picture.components == 3) {
        c->comp_info[0].h_samp_factor = lumaSampling;
        c->comp_info[0].v_samp_factor = lumaSampling;
    }
    c->optimize_coding = TRUE;
    ok = ok && pixmorph::jpegStartCompress(c.get(), &errors, false);
    // Installed only after compression has started, and only when the start succeeded.
    if (ok && ourCounts)
        tally.install(c.get());
    std::vector<JSAMPROW> rows(picture.height);
    for (unsigned y = 0; y < picture.height; ++y)
        rows[y] =
            const_cast<uint8_t*>(picture.samples.data() + size_t {y} * picture.width * picture.components);
    ok = ok && pixmorph::jpegWriteScanlines(c.get(), &errors, rows.data(), picture.height);
    ok = ok && pixmorph::jpegFinishCompress(c.get(), &errors);
    EXPECT_TRUE(ok) << errors.message;
    jpeg_destroy_compress(c.get());
    return out.bytes();
}

TEST(JpegHuffmanTally, GivesTheBytesLibjpegWritesWhenItCountsItself)
{
    // 5 pictures × 6 qualities × 2 samplings give 60 comparisons; the grey picture ignores the
    // sampling, so its two runs repeat each other.
    for (const Picture& picture : pictures())
        for (const int quality : {1, 10, 50, 80, 95, 100})
            for (const int lumaSampling : {1, 2}) {
                const std::vector<uint8_t> theirs = compress(picture, quality, lumaSampling, false);
                // Guards against an empty output on both sides passing the comparison as equal.
                ASSERT_GT(theirs.size(), 100u);
                EXPECT_TRUE(compress(picture, quality, lumaSampling, true) == theirs)
                    << picture.name << " quality " << quality << " luma sampling " << lumaSampling;
            }
}

} // namespace
