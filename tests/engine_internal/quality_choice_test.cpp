// The engine's choice of quality: the lowest whose output scores at least a target, the
// highest whose output fits a size; each checked on its boundary (the quality next to
// the chosen one breaks the bound) for every lossy format and the kinds of picture that
// behave differently: a photo, a flat graphic, noise that cannot be made small, a tiny
// image, grey and alpha.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <cmath>
#include <map>
#include <set>
#include <random>
#include <string>
#include <vector>

#include "pipeline/convert.h"
#include "pipeline/decoded_image.h"
#include "base/error.h"
#include "pipeline/quality_choice.h"
#include "pipeline/quality_search.h"

namespace {

namespace fs = std::filesystem;
using namespace pixmorph;

// The folder of fixture pictures, named by the PTGX_SIMILARITY_DIR macro.
const fs::path kImages = fs::path(PTGX_SIMILARITY_DIR);

// A new folder under /tmp for one test, removed with everything in it when the object is
// destroyed.
class Scratch {
public:
    Scratch()
    {
        // mkdtemp replaces the trailing XXXXXX in place, so the template must be a writable array.
        char name[] = "/tmp/quality-choice-XXXXXX";
        dir_ = mkdtemp(name);
    }
    ~Scratch() { fs::remove_all(dir_); }
    fs::path path(const std::string& name) const { return dir_ / name; }

private:
    fs::path dir_;
};

// Noise no coder can squeeze, as a 24-bit BMP.
fs::path writeNoise(const Scratch& scratch, uint32_t width, uint32_t height)
{
    const fs::path path = scratch.path("noise.bmp");
    // BMP rows are padded to a multiple of 4 bytes: a width of 96 gives 288 bytes, and a width of
    // 5 would give 15 bytes rounded up to 16.
    const uint32_t rowBytes = (width * 3 + 3) & ~3u;
    const uint32_t imageBytes = rowBytes * height;
    // 54 is the 14-byte file header plus the 40-byte info header, which precede the pixels.
    std::vector<uint8_t> file(54 + imageBytes);
    const auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            file[at + i] = static_cast<uint8_t>(v >> (8 * i));
    };
    file[0] = 'B';
    file[1] = 'M';
    // The header fields are written little-endian: file size, then the pixel offset at 10, the
    // header size at 14, width and height at 18 and 22, one plane at 26, 24 bits at 28 and the
    // image size at 34.
    put32(2, static_cast<uint32_t>(file.size()));
    put32(10, 54);
    put32(14, 40);
    put32(18, width);
    // A positive height marks the rows as stored bottom-up.
    put32(22, height);
    file[26] = 1;
    file[28] = 24;
    put32(34, imageBytes);
    std::mt19937 random(9);
    // Seed 9 keeps the noise the same on every run; the padding bytes are random too.
    for (size_t i = 54; i < file.size(); ++i)
        file[i] = static_cast<uint8_t>(random());
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(file.data()), file.size());
    return path;
}

// What one conversion reports: failure is empty on success, and bytes is the size of the output
// file.
struct Written {
    QualityTold told;
    uint64_t bytes = 0;
    std::string failure;
};

// A ConvertError becomes failure instead of escaping, so a test can check the message; bytes stays
// 0 in that case. The conversion runs on one thread and replaces any existing output.
Written convert(const fs::path& input, const fs::path& output, int quality, const QualityChoice& choice)
{
    Written written;
    try {
        convertFile(input, output, quality, Placement::Replace, 1, choice, &written.told);
        written.bytes = fs::file_size(output);
    } catch (const ConvertError& error) {
        written.failure = error.message();
    }
    return written;
}

// Encodes at a fixed quality and asks only for a score; the encode must succeed and report that it
// was scored.
double scoreAt(const fs::path& input, const fs::path& output, int quality)
{
    QualityChoice score;
    score.score = true;
    const Written written = convert(input, output, quality, score);
    EXPECT_EQ(written.failure, "");
    EXPECT_TRUE(written.told.scored);
    return written.told.similarity;
}

// A plain encode at a fixed quality, with no choice made, returning the file size.
uint64_t bytesAt(const fs::path& input, const fs::path& output, int quality)
{
    const Written written = convert(input, output, quality, {});
    EXPECT_EQ(written.failure, "");
    return written.bytes;
}

// A target of 0 means no score bound, and a maxBytes of 0 means no size bound.
struct Case {
    std::string image; // in the fixtures, or "noise"
    std::string format;
    int target = 0;
    uint64_t maxBytes = 0;
};

void PrintTo(const Case& c, std::ostream* out)
{
    *out << c.image << " to " << c.format << " target " << c.target << " max " << c.maxBytes;
}

class ChosenQuality : public testing::TestWithParam<Case> { };

TEST_P(ChosenQuality, SitsOnTheBoundary)
{
    const Case& c = GetParam();
    Scratch scratch;
    const fs::path input = c.image == "noise" ? writeNoise(scratch, 96, 64) : kImages / (c.image + ".png");
    const fs::path output = scratch.path("out." + c.format);
    // A separate probe file, so that re-encoding at neighbouring qualities never overwrites the
    // chosen output.
    const fs::path probe = scratch.path("probe." + c.format);
    QualityChoice choice;
    choice.target = c.target;
    choice.maxBytes = c.maxBytes;
    choice.lowest = 10;
    const Written written = convert(input, output, 100, choice);
    // Failure is accepted only when a size bound was given.
    if (!written.failure.empty()) {
        // Nothing fits: not even the lowest quality, whose size the message gives.
        ASSERT_GT(c.maxBytes, 0u) << written.failure;
        const uint64_t smallest = bytesAt(input, probe, 10);
        EXPECT_GT(smallest, c.maxBytes);
        // smallestBytes reports the size at the lowest quality, 10, which is the size the message
        // quotes.
        EXPECT_EQ(written.told.smallestBytes, smallest);
        EXPECT_EQ(written.failure,
            "Cannot be made smaller than " + std::to_string(c.maxBytes) + " bytes (smallest: "
                + std::to_string(smallest) + " bytes)");
        // When nothing fits, no output file is left behind.
        EXPECT_FALSE(fs::exists(output));
        return;
    }
    const int q = written.told.quality;
    ASSERT_GE(q, 10);
    ASSERT_LE(q, 100);
    // Only the chosen output is kept, and it is the one measured.
    EXPECT_EQ(written.bytes, bytesAt(input, probe, q));
    if (c.maxBytes > 0) {
        EXPECT_LE(written.bytes, c.maxBytes);
        // With only a size bound, q must be the highest quality that fits, so one step up has to
        // exceed maxBytes.
        if (c.target == 0 && q < 100) {
            EXPECT_GT(bytesAt(input, probe, q + 1), c.maxBytes);
        }
    }
    if (c.target > 0) {
        ASSERT_TRUE(written.told.scored);
        // The reported similarity matches a fresh scoring at q to within 1e-9, so the score
        // belongs to the kept output.
        EXPECT_NEAR(written.told.similarity, scoreAt(input, probe, q), 1e-9);
        // A size ceiling applies when q is 100 or when q + 1 would be too large.
        const bool ceiling = c.maxBytes > 0 && (q == 100 || bytesAt(input, probe, q + 1) > c.maxBytes);
        // A target that is missed is allowed only where the search could go no higher.
        if (written.told.similarity < c.target) { // out of reach: the best there is
            EXPECT_TRUE(q == 100 || ceiling);
        }
        // q must be the lowest quality reaching the target, so q - 1 must miss it; at the floor of
        // 10 there is no lower quality to check.
        if (q > 10) {
            EXPECT_LT(scoreAt(input, probe, q - 1), c.target);
        }
    }
    // A handful of encodes for each bound, not a walk through every quality.
    EXPECT_LE(written.told.encodes, c.target > 0 && c.maxBytes > 0 ? 16 : 9);
}

// Test names take the form photo_jpg_80_0: image, format, target, maxBytes.
INSTANTIATE_TEST_SUITE_P(Cases, ChosenQuality,
    testing::Values(Case {"photo", "jpg", 80, 0}, Case {"photo", "webp", 80, 0}, Case {"photo", "avif", 80, 0},
        Case {"photo", "jpg", 90, 0}, Case {"graphic", "webp", 85, 0}, Case {"grey", "jpg", 75, 0},
        Case {"alpha", "webp", 80, 0}, Case {"alpha", "avif", 70, 0}, Case {"tiny", "jpg", 80, 0},
        Case {"noise", "jpg", 99, 0}, // out of reach: written at 100
        Case {"photo", "jpg", 0, 12000}, Case {"photo", "webp", 0, 6000}, Case {"photo", "avif", 0, 4000},
        Case {"graphic", "jpg", 0, 9000}, Case {"grey", "webp", 0, 5000}, Case {"alpha", "avif", 0, 8000},
        Case {"tiny", "webp", 0, 200}, Case {"noise", "jpg", 0, 2000}, // cannot fit
        Case {"photo", "jpg", 80, 9000}, // the limit caps what the target would take
        Case {"photo", "webp", 70, 60000}),
    [](const testing::TestParamInfo<Case>& param) {
        return param.param.image + "_" + param.param.format + "_" + std::to_string(param.param.target) + "_"
            + std::to_string(param.param.maxBytes);
    });

// Encoding from an image decoded once must choose the same quality, score and size as converting
// straight from the file.
TEST(ChosenQuality, FromAnImageDecodedOnceAsFromTheFile)
{
    Scratch scratch;
    const fs::path input = kImages / "photo.png";
    QualityChoice choice;
    choice.target = 80;
    choice.lowest = 10;
    const Written alone = convert(input, scratch.path("alone.webp"), 100, choice);
    DecodedImage decoded(input);
    QualityTold told;
    decoded.encode(scratch.path("held.webp"), 100, Placement::Replace, choice, &told);
    EXPECT_EQ(told.quality, alone.told.quality);
    EXPECT_EQ(told.similarity, alone.told.similarity);
    EXPECT_EQ(fs::file_size(scratch.path("held.webp")), alone.bytes);
}

// Asking for a score must not change the bytes written, whether the input is PNG or JPEG; at
// quality 70 the similarity lies strictly between 50 and 95.
TEST(ChosenQuality, ScoringLeavesTheOutputAsWithout)
{
    Scratch scratch;
    for (const char* name : {"photo.png", "photo.q80.jpg"}) {
        const fs::path input = kImages / name;
        const Written plain = convert(input, scratch.path("plain.jpg"), 70, {});
        QualityChoice score;
        score.score = true;
        const Written scored = convert(input, scratch.path("scored.jpg"), 70, score);
        EXPECT_EQ(scored.bytes, plain.bytes) << name;
        EXPECT_TRUE(scored.told.scored);
        EXPECT_GT(scored.told.similarity, 50);
        EXPECT_LT(scored.told.similarity, 95);
    }
}

// For a PNG output, no score is reported even though one was asked for.
TEST(ChosenQuality, LosslessOutputsIgnoreTheChoice)
{
    Scratch scratch;
    QualityChoice choice;
    choice.target = 80;
    choice.score = true;
    const Written written = convert(kImages / "photo.png", scratch.path("out.png"), 100, choice);
    EXPECT_EQ(written.failure, "");
    EXPECT_FALSE(written.told.scored);
}

// A coder whose sizes and scores are a table, to check the search alone.
class TableTrials final : public QualityTrials {
public:
    explicit TableTrials(std::map<int, QualityTrial> table) : table_(std::move(table)) { }
    // Each run marks its quality as kept and counts itself; table_.at throws std::out_of_range for
    // a quality the table lacks, and the bool argument is ignored.
    QualityTrial run(int quality, bool) override
    {
        kept.insert(quality);
        ++runs;
        return table_.at(quality);
    }
    // After the search, kept holds exactly the outputs the search did not drop.
    void drop(int quality) override { kept.erase(quality); }
    std::set<int> kept;
    int runs = 0;

private:
    std::map<int, QualityTrial> table_;
};

std::map<int, QualityTrial> steadyTable()
{
    std::map<int, QualityTrial> table;
    for (int q = 1; q <= 100; ++q)
        table[q] = {static_cast<uint64_t>(1000 * std::exp(q / 25.0)), 100.0 - 3000.0 / (q + 30)};
    return table;
}

TEST(QualitySearch, KeepsOnlyTheChosenOutputAndStaysOnTheBoundary)
{
    // The targets in reach land on 8 for 20 (21.05, while 7 gives 18.92) and on 30 for 50 (49.15
    // at 29).
    for (int target : {20, 50, 77, 90, 95}) {
        TableTrials trials(steadyTable());
        const QualitySearch found = searchQuality({1, 100, target, 0}, trials);
        ASSERT_GE(found.quality, 1);
        const std::map<int, QualityTrial> table = steadyTable();
        if (found.reachesTarget) {
            EXPECT_GE(table.at(found.quality).similarity, target);
            if (found.quality > 1) {
                EXPECT_LT(table.at(found.quality - 1).similarity, target);
            }
        } else {
            EXPECT_EQ(found.quality, 100);
        }
        // Every trial output except the chosen one must have been dropped.
        EXPECT_EQ(trials.kept, std::set<int> {found.quality});
        // Eight runs at most to search 100 qualities.
        EXPECT_LE(trials.runs, 8) << target;
    }
}

TEST(QualitySearch, SizesFromOneQualityToNone)
{
    const std::map<int, QualityTrial> table = steadyTable();
    struct Row {
        uint64_t maxBytes;
        int expected;
    };
    // The exact size at 100 picks 100 and the exact size at 37 picks 37; one byte less picks 36.
    // The exact size at 1 picks 1, and one byte less than that picks 0, meaning nothing fits.
    for (const Row row : {Row {table.at(100).bytes, 100}, Row {table.at(37).bytes, 37},
             Row {table.at(37).bytes - 1, 36}, Row {table.at(1).bytes, 1}, Row {table.at(1).bytes - 1, 0}}) {
        TableTrials trials(table);
        const QualitySearch found = searchQuality({1, 100, 0, row.maxBytes}, trials);
        EXPECT_EQ(found.quality, row.expected) << row.maxBytes;
        if (row.expected == 0) {
            // When nothing fits, the size at quality 1 is reported and no output is kept.
            EXPECT_EQ(found.smallestBytes, table.at(1).bytes);
            EXPECT_TRUE(trials.kept.empty());
        } else {
            EXPECT_EQ(trials.kept, std::set<int> {row.expected});
        }
    }
}

} // namespace
