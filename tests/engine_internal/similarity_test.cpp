// The engine's SSIMULACRA 2 gives the published metric's scores.
//
// similarity/scores.tsv holds, for each pair of similarity/ (a reference PNG and a
// coding of it by this engine as JPG, WebP or AVIF), the score of the metric's reference
// implementation: ssimulacra2 2.1 built from Cloudinary's public ssimulacra2 repository
// (commit 81feacf, its own build script, out of this tree), run as
// `ssimulacra2 REFERENCE.png DISTORTED.png` on the distorted file decoded to PNG by this
// engine (pixmorph-convert), so that both sides see the same pixels.
// similarity/make_scores.sh does exactly that, given the built tool.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "base/error.h"
#include "rows/held_image_source.h"
#include "input/input_file.h"
#include "memory/memory_budget.h"
#include "metric/similarity.h"
#include "metric/ssimulacra2.h"
#include "pipeline/pipeline.h"
#include "base/size_limits.h"

namespace {

namespace fs = std::filesystem;
using namespace pixmorph;

const fs::path kFixtures = fs::path(PTGX_SIMILARITY_DIR);
// What the score may differ by from the reference implementation's: 0.5 is what users
// were promised; the blur rounds as the reference does, which keeps every pair within
// 0.07, so a fault that moves a score by a tenth shows.
constexpr double kMostDifference = 0.1;

struct Pair {
    std::string reference;
    std::string distorted;
    double score = 0;
};

void PrintTo(const Pair& pair, std::ostream* out)
{
    *out << pair.distorted;
}

std::vector<Pair> readPairs()
{
    std::vector<Pair> pairs;
    std::ifstream in(kFixtures / "scores.tsv");
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream fields(line);
        Pair pair;
        fields >> pair.reference >> pair.distorted >> pair.score;
        pairs.push_back(pair);
    }
    return pairs;
}

double scoreFiles(const fs::path& reference, const fs::path& distorted)
{
    MemoryBudget budget(kMaxHeldBytes, processMemoryPool());
    InputFile referenceFile(reference);
    InputFile distortedFile(distorted);
    auto referenceRows = openSource(referenceFile, inputFormat(referenceFile, reference), Format::Png, budget);
    auto distortedRows = openSource(distortedFile, inputFormat(distortedFile, distorted), Format::Png, budget);
    return similarity(*referenceRows, *distortedRows, budget);
}

class ReferenceScores : public testing::TestWithParam<Pair> { };

TEST_P(ReferenceScores, AgreeWithThePublishedImplementation)
{
    const Pair& pair = GetParam();
    const double score = scoreFiles(kFixtures / pair.reference, kFixtures / pair.distorted);
    EXPECT_NEAR(score, pair.score, kMostDifference);
    RecordProperty("difference", std::to_string(score - pair.score));
}

INSTANTIATE_TEST_SUITE_P(Pairs, ReferenceScores, testing::ValuesIn(readPairs()),
    [](const testing::TestParamInfo<Pair>& param) {
        std::string name = param.param.distorted;
        std::replace_if(name.begin(), name.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
        return name;
    });

TEST(ReferenceScores, CoverEveryKindOfPair)
{
    // The cases the scores are meant to cover: each lossy format at several qualities,
    // alpha, grey and images of a few pixels.
    const std::vector<Pair> pairs = readPairs();
    ASSERT_GE(pairs.size(), 20u);
    for (const char* needed : {".jpg", ".webp", ".avif", "alpha", "grey", "tiny"}) {
        EXPECT_TRUE(std::any_of(pairs.begin(), pairs.end(),
            [&](const Pair& pair) { return pair.distorted.find(needed) != std::string::npos; }))
            << needed;
    }
}

// Rows held in memory, as a decoder would hand them over.
class RowsInMemory final : public RowSource {
public:
    RowsInMemory(uint32_t width, uint32_t height, PixelLayout layout, std::vector<uint8_t> pixels)
        : pixels_(std::move(pixels))
    {
        info_.width = width;
        info_.height = height;
        info_.layout = layout;
    }
    const ImageInfo& info() const override { return info_; }
    void readRows(uint8_t* dst, size_t stride, uint32_t count) override
    {
        for (uint32_t i = 0; i < count; ++i, ++next_)
            std::copy_n(pixels_.data() + next_ * info_.rowBytes(), info_.rowBytes(), dst + i * stride);
    }

private:
    ImageInfo info_;
    std::vector<uint8_t> pixels_;
    size_t next_ = 0;
};

std::vector<uint8_t> noise(size_t bytes, unsigned seed)
{
    std::mt19937 random(seed);
    std::vector<uint8_t> pixels(bytes);
    for (uint8_t& p : pixels)
        p = static_cast<uint8_t>(random() & 0xFF);
    return pixels;
}

double scorePixels(uint32_t width, uint32_t height, PixelLayout layout, const std::vector<uint8_t>& a,
    const std::vector<uint8_t>& b)
{
    MemoryBudget budget(kMaxHeldBytes, processMemoryPool());
    RowsInMemory reference(width, height, layout, a);
    RowsInMemory distorted(width, height, layout, b);
    return similarity(reference, distorted, budget);
}

TEST(Similarity, OfAnImageWithItselfIs100)
{
    for (PixelLayout layout : {PixelLayout::Rgb8, PixelLayout::Rgba8, PixelLayout::Gray8}) {
        const std::vector<uint8_t> pixels = noise(size_t {40} * 30 * bytesPerPixel(layout), 1);
        EXPECT_EQ(scorePixels(40, 30, layout, pixels, pixels), 100.0);
    }
}

// Enlarges an RGB image, each pixel repeated `k` times across and down.
std::vector<uint8_t> enlarged(const std::vector<uint8_t>& pixels, uint32_t width, uint32_t height, uint32_t k)
{
    std::vector<uint8_t> out;
    for (uint32_t y = 0; y < height * k; ++y)
        for (uint32_t x = 0; x < width * k; ++x)
            for (unsigned c = 0; c < 3; ++c)
                out.push_back(pixels[((y / k) * width + x / k) * 3 + c]);
    return out;
}

TEST(Similarity, OfImagesUnderEightPixelsIsThatOfTheirEnlargement)
{
    // 3 x 2 pixels are scored as 12 x 8, each pixel repeated four times each way.
    const std::vector<uint8_t> a = noise(3 * 2 * 3, 2), b = noise(3 * 2 * 3, 3);
    const double small = scorePixels(3, 2, PixelLayout::Rgb8, a, b);
    EXPECT_LT(small, 100.0);
    EXPECT_DOUBLE_EQ(small, scorePixels(12, 8, PixelLayout::Rgb8, enlarged(a, 3, 2, 4), enlarged(b, 3, 2, 4)));
    const std::vector<uint8_t> one = noise(3, 4), other = noise(3, 5);
    EXPECT_TRUE(std::isfinite(scorePixels(1, 1, PixelLayout::Rgb8, one, other)));
}

TEST(Similarity, RefusesImagesOfDifferentSizes)
{
    MemoryBudget budget(kMaxHeldBytes, processMemoryPool());
    RowsInMemory reference(20, 10, PixelLayout::Rgb8, noise(20 * 10 * 3, 6));
    RowsInMemory distorted(10, 20, PixelLayout::Rgb8, noise(20 * 10 * 3, 7));
    EXPECT_THROW(similarity(reference, distorted, budget), ConvertError);
}

TEST(Similarity, HoldsRowsOfTheWidthWhateverTheHeight)
{
    // A scale keeps a few rows: an image ten times higher needs nothing more.
    EXPECT_EQ(Ssimulacra2::bytesFor(4000, 3000, false), Ssimulacra2::bytesFor(4000, 30000, false));
    EXPECT_LT(Ssimulacra2::bytesFor(4000, 3000, false), uint64_t {32} << 20);
}

} // namespace
