// Strips of rows read on the caller's thread or a strip ahead on a thread of their own:
// the same rows in the same order either way, a decoder's failure handed to the caller
// at the strip it happened in, and the reading thread stopped when the caller gives up.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <vector>

#include "base/error.h"
#include "pipeline/strip_reader.h"

namespace {

// Rows whose bytes tell their row and column; fails reading row `failAt` (if any).
class NumberedRows final : public pixmorph::RowSource {
public:
    NumberedRows(uint32_t width, uint32_t height, uint32_t failAt) : failAt_(failAt)
    {
        info_.width = width;
        info_.height = height;
        info_.layout = pixmorph::PixelLayout::Gray8;
    }
    const pixmorph::ImageInfo& info() const override { return info_; }
    void readRows(uint8_t* dst, size_t stride, uint32_t count) override
    {
        for (uint32_t i = 0; i < count; ++i, ++next_) {
            if (next_ == failAt_)
                pixmorph::failRead("File is truncated");
            for (uint32_t x = 0; x < info_.width; ++x)
                dst[i * stride + x] = uint8_t(next_ * 7 + x);
        }
        reads.fetch_add(1);
    }
    std::atomic<int> reads {0};

private:
    pixmorph::ImageInfo info_;
    uint32_t failAt_;
    uint32_t next_ = 0;
};

struct StripCase {
    std::string name;
    uint32_t height;
    uint32_t strip;
};

void PrintTo(const StripCase& c, std::ostream* out)
{
    *out << c.name;
}

class Strips : public ::testing::TestWithParam<StripCase> { };

TEST_P(Strips, AreTheRowsInOrderReadAheadOrNot)
{
    const StripCase& c = GetParam();
    constexpr uint32_t kWidth = 5;
    for (bool ahead : {false, true}) {
        SCOPED_TRACE(ahead ? "ahead" : "on the caller's thread");
        NumberedRows source(kWidth, c.height, UINT32_MAX);
        pixmorph::StripReader strips(source, kWidth, c.strip, ahead);
        for (uint32_t y = 0; y < c.height;) {
            const uint32_t count = strips.rowsInStrip(y);
            ASSERT_EQ(count, std::min(c.strip, c.height - y));
            const uint8_t* rows = strips.next();
            for (uint32_t i = 0; i < count; ++i, ++y)
                for (uint32_t x = 0; x < kWidth; ++x)
                    ASSERT_EQ(rows[i * kWidth + x], uint8_t(y * 7 + x)) << "row " << y;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Shapes, Strips,
    ::testing::Values(StripCase {"one_row", 1, 4}, StripCase {"rows_of_one", 9, 1},
        StripCase {"last_strip_short", 10, 4}, StripCase {"strips_fit_exactly", 12, 4},
        StripCase {"one_strip", 12, 12}),
    [](const auto& param_info) { return param_info.param.name; });

TEST(Strips, AFailureReachesTheCallerAtItsStrip)
{
    for (bool ahead : {false, true}) {
        SCOPED_TRACE(ahead ? "ahead" : "on the caller's thread");
        NumberedRows source(3, 20, 9); // the third strip of four rows fails
        pixmorph::StripReader strips(source, 3, 4, ahead);
        EXPECT_EQ(strips.next()[0], 0);
        EXPECT_EQ(strips.next()[0], uint8_t(4 * 7));
        try {
            strips.next();
            ADD_FAILURE() << "no failure";
        } catch (const pixmorph::ConvertError& e) {
            EXPECT_EQ(e.message(), "File is truncated");
            EXPECT_EQ(e.side(), pixmorph::Side::Read);
        }
    }
}

TEST(Strips, ReadingStopsWhenTheCallerGivesUp)
{
    NumberedRows source(3, 1000, UINT32_MAX);
    {
        pixmorph::StripReader strips(source, 3, 1, true);
        strips.next();
    }
    // The strip handed out and at most the two buffers' worth after it were read.
    EXPECT_LE(source.reads.load(), 3);
}

} // namespace
