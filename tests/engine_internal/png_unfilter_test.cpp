/*
 * Checks pixmorph's PNG unfilter routines against a reference that filters row bytes one at a time
 * with the format's predictors. Each parameter case fixes a filter type, bytes per pixel, a width
 * in pixels and a pool of sample values. Rows drawn from the pool are filtered by filtered() and
 * must come back byte for byte from unfilterRow, unfilterTwoRows, unfilterTwoRowParts and
 * unfilterRowPart. A lower row is filtered against the upper row's true samples, so in the two-row
 * checks the upper row's restored bytes are what the lower row is predicted from.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "formats/png/png_unfilter.h"

namespace {

// The predictors as the PNG format defines them, one byte at a time.
int predict(unsigned type, int a, int b, int c)
{
    // Type 0, and any type above 4, predicts 0, so filtering leaves those rows unchanged.
    switch (type) {
    case 1: return a;
    case 2: return b;
    // The sum is taken in int, so a + b up to 510 does not wrap; for example, a = 200 and b = 101
    // predict 150.
    case 3: return (a + b) / 2;
    case 4: {
        // Example: a = 10, b = 20, c = 15 gives p = 15, pa = 5, pb = 5 and pc = 0, so the
        // prediction is c. On ties, the order of the tests prefers a, then b.
        const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
        if (pa <= pb && pa <= pc)
            return a;
        return pb <= pc ? b : c;
    }
    default: return 0;
    }
}

std::vector<uint8_t> filtered(
    unsigned type, const std::vector<uint8_t>& row, const std::vector<uint8_t>& above, unsigned bpp)
{
    std::vector<uint8_t> out(row.size());
    for (size_t i = 0; i < row.size(); ++i) {
        // For the first bpp bytes there is no pixel to the left, so a and c are 0; b is always the
        // byte directly above.
        const int a = i >= bpp ? row[i - bpp] : 0, c = i >= bpp ? above[i - bpp] : 0;
        // The difference wraps modulo 256 through the uint8_t cast, so unfiltering must add the
        // prediction back with the same wrap.
        out[i] = uint8_t(row[i] - predict(type, a, above[i], c));
    }
    return out;
}

// One parameter combination for the UnfilterRow tests.
struct UnfilterCase {
    unsigned type;
    unsigned bpp;
    size_t pixels;
    std::vector<uint8_t> values; // the samples are drawn from these (few values make Paeth ties)
};

// Rows of the case's width, their samples drawn at random from the case's values.
auto randomRows(const UnfilterCase& param, unsigned seed)
{
    // The lambda holds param by reference, so it must not outlive the case; it owns its generator
    // and distribution, so each call gives a new row from one repeatable sequence.
    return [&param, random = std::mt19937(seed),
               pick = std::uniform_int_distribution<size_t>(0, param.values.size() - 1)]() mutable {
        std::vector<uint8_t> row(param.pixels * param.bpp);
        for (uint8_t& sample : row)
            sample = param.values[pick(random)];
        return row;
    };
}

class UnfilterRow : public ::testing::TestWithParam<UnfilterCase> { };

TEST_P(UnfilterRow, UndoesTheFilterOnEveryRow)
{
    const UnfilterCase& param = GetParam();
    const size_t n = param.pixels * param.bpp;
    // The seed is built from type, bpp and width, so each case draws its own rows but the same
    // rows on every run.
    std::mt19937 random(param.type * 131 + param.bpp * 17 + unsigned(param.pixels));
    std::uniform_int_distribution<size_t> pick(0, param.values.size() - 1);
    std::vector<uint8_t> above(n, 0); // the row above the first is all zeros
    // Four rows in turn, so that from the second row on the predictions read a row above that is
    // not all zeros.
    for (int y = 0; y < 4; ++y) {
        std::vector<uint8_t> row(n);
        for (uint8_t& sample : row)
            sample = param.values[pick(random)];
        std::vector<uint8_t> work = filtered(param.type, row, above, param.bpp);
        pixmorph::unfilterRow(param.type, work.data(), above.data(), n, param.bpp);
        ASSERT_EQ(work, row) << "row " << y;
        // The next row is predicted from this row's true samples, which work must now equal.
        above = row;
    }
}

// Two rows at once, the upper of the case's filter, the lower of each filter in turn.
TEST_P(UnfilterRow, UndoesTheFiltersOfTwoRowsAtOnce)
{
    const UnfilterCase& param = GetParam();
    const size_t n = param.pixels * param.bpp;
    auto samples = randomRows(param, param.type * 7 + param.bpp * 3 + unsigned(param.pixels));
    // Every lower-row filter, 0 through 4, is tried under the case's upper-row filter.
    for (unsigned belowType = 0; belowType <= 4; ++belowType) {
        // Three fresh rows per lower type; above is never filtered and serves only as the source
        // of predictions.
        const std::vector<uint8_t> above = samples(), row = samples(), below = samples();
        std::vector<uint8_t> work = filtered(param.type, row, above, param.bpp);
        // workBelow is filtered against row's true samples, so each byte of work must be
        // unfiltered before it is used as the row above workBelow.
        std::vector<uint8_t> workBelow = filtered(belowType, below, row, param.bpp);
        pixmorph::unfilterTwoRows(
            param.type, work.data(), belowType, workBelow.data(), above.data(), n, param.bpp);
        EXPECT_EQ(work, row) << "below of type " << belowType;
        EXPECT_EQ(workBelow, below) << "below of type " << belowType;
    }
}

// Rows done in two parts, left then right, split at every pixel: one row at a time
// and two at once.
TEST_P(UnfilterRow, UndoesTheFiltersOfRowsInTwoParts)
{
    const UnfilterCase& param = GetParam();
    const size_t n = param.pixels * param.bpp;
    auto samples = randomRows(param, param.type * 11 + param.bpp * 5 + unsigned(param.pixels));
    for (unsigned belowType = 0; belowType <= 4; ++belowType)
        for (size_t split = 0; split <= n; split += param.bpp) {
            const std::vector<uint8_t> above = samples(), row = samples(), below = samples();
            std::vector<uint8_t> work = filtered(param.type, row, above, param.bpp);
            std::vector<uint8_t> workBelow = filtered(belowType, below, row, param.bpp);
            // A copy restored with the single-row part routine over the same two ranges, checked
            // apart from the two-row result.
            std::vector<uint8_t> alone = work;
            // Left part first, then right: Sub, Average and Paeth in the right part read left
            // neighbours that the first call has already restored.
            for (auto [from, to] : {std::pair {size_t {0}, split}, std::pair {split, n}}) {
                pixmorph::unfilterTwoRowParts(
                    param.type, work.data(), belowType, workBelow.data(), above.data(), from, to, param.bpp);
                pixmorph::unfilterRowPart(param.type, alone.data(), above.data(), from, to, param.bpp);
            }
            EXPECT_EQ(work, row) << "below of type " << belowType << ", split at " << split;
            EXPECT_EQ(workBelow, below) << "below of type " << belowType << ", split at " << split;
            EXPECT_EQ(alone, row) << "split at " << split;
        }
}

// Every byte value 0 to 255, once each.
const std::vector<uint8_t> kAllBytes = [] {
    std::vector<uint8_t> all(256);
    for (int v = 0; v < 256; ++v)
        all[size_t(v)] = uint8_t(v);
    return all;
}();
// A few values at both ends and the middle, so that Paeth distances tie often and filter sums
// wrap.
const std::vector<uint8_t> kTieProne = {0, 1, 2, 127, 128, 254, 255};

std::vector<UnfilterCase> cases()
{
    std::vector<UnfilterCase> all;
    // 5 types, 6 pixel sizes, 3 widths and 2 pools give 180 cases.
    for (unsigned type = 0; type <= 4; ++type)
        for (unsigned bpp : {1u, 2u, 3u, 4u, 6u, 8u})
            for (size_t pixels : {size_t {1}, size_t {2}, size_t {37}})
                for (const auto* values : {&kAllBytes, &kTieProne})
                    all.push_back({type, bpp, pixels, *values});
    return all;
}

INSTANTIATE_TEST_SUITE_P(FiltersAndPixelSizes, UnfilterRow, ::testing::ValuesIn(cases()),
    [](const ::testing::TestParamInfo<UnfilterCase>& param) {
        // A name such as type4_bpp3_37px_ties; the pool of 256 values is named "all".
        return "type" + std::to_string(param.param.type) + "_bpp" + std::to_string(param.param.bpp) + "_"
            + std::to_string(param.param.pixels) + "px_"
            + (param.param.values.size() == 256 ? "all" : "ties");
    });

} // namespace
