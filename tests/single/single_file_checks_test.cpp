/*
 * Checks how the single-file dialog's entries are validated and how a quality range becomes a
 * sweep. A table of rows drives CheckSingleFileEntries with bounds 10 and 100. Each row checks the
 * pass or fail message, the text each quality box holds after cleaning, and the parsed qualities.
 * Two smaller tests check that the range message is built from its bounds, and that SweepOfRange
 * gives the right qualities, suffix flag and value after the last step.
 */
#include "single/quality_range.h"
#include "single/single_file_checks.h"

#include <gtest/gtest.h>

namespace ptgx {
namespace {

// Expected range message for bounds 10 and 100, the same bounds the table test passes.
const QString kRange =
    QStringLiteral("For conversion to JPG the quality must be in the range 10 through 100.");
// Marker that rows use for the range message. It is compared by address, so only this constant,
// not an equal literal, is swapped for kRange.
constexpr const char* kRangeToken = "(range message)";

// One row: the formats ticked, the raw box texts and step, then the expected message, icon,
// cleaned box texts, and the qualities returned when the checks pass.
struct CheckCase {
    const char* what;
    bool bmp, png, jpg;
    const char* from;
    const char* to;
    int step;
    // expected
    const char* message; // "" when the checks pass
    MessageIcon icon;
    const char* cleanedFrom;
    const char* cleanedTo;
    // The three quality fields are checked only on a pass, so failing rows hold zeros there.
    int qualityFrom, qualityTo, qualityStep;
};

// Cleaning keeps digits and '+'. For example, "9a0" becomes "90" and "-5" becomes "5", which is
// then refused as below 10. A lone "+" counts as zero and is refused too. When only one box has
// text it fills the other. Going downwards turns the step negative: 90 to 10 with step 20 gives a
// step of -20.
const CheckCase kCases[] = {
    {"no format", false, false, false, "9a0", "", 10, "No file format selected.", MessageIcon::Exclamation,
        "9a0", "", 0, 0, 0},
    {"bmp only leaves the boxes alone", true, false, false, "9a0", "x", 10, "", MessageIcon::None, "9a0", "x",
        0, 0, 0},
    {"both boxes empty after cleaning", false, false, true, " a ", "-", 10, "No qualitiy specified.",
        MessageIcon::Exclamation, "", "", 0, 0, 0},
    {"to empty takes from", false, false, true, "90", "", 10, "", MessageIcon::None, "90", "90", 90, 90, 10},
    {"from empty takes to", false, true, true, "", "50", 20, "", MessageIcon::None, "50", "50", 50, 50, 20},
    {"letters removed", false, false, true, "9a0", "", 10, "", MessageIcon::None, "90", "90", 90, 90, 10},
    {"minus removed", false, false, true, "-5", "", 10, kRangeToken, MessageIcon::None, "5", "5", 0, 0, 0},
    {"plus kept", false, false, true, "+80", "", 10, "", MessageIcon::None, "+80", "+80", 80, 80, 10},
    {"lone plus counts as zero", false, false, true, "+", "", 10, kRangeToken, MessageIcon::None, "+", "+", 0,
        0, 0},
    {"5 refused", false, false, true, "5", "100", 10, kRangeToken, MessageIcon::None, "5", "100", 0, 0, 0},
    {"100 accepted", false, false, true, "100", "", 10, "", MessageIcon::None, "100", "100", 100, 100, 10},
    {"101 in the to box refused", false, false, true, "90", "101", 10, kRangeToken, MessageIcon::None, "90",
        "101", 0, 0, 0},
    {"downwards gives a negative step", false, false, true, "90", "10", 20, "", MessageIcon::None, "90", "10",
        90, 10, -20},
    {"upwards keeps the step", true, false, true, "10", "90", 20, "", MessageIcon::None, "10", "90", 10, 90,
        20},
    {"from box cleaned even when to fails", false, false, true, "7 5", "1a", 30, kRangeToken,
        MessageIcon::None, "75", "1", 0, 0, 0},
};

TEST(SingleFileChecks, CheckTable)
{
    for (const CheckCase& c : kCases) {
        // Labels any failure in this pass with the row's description.
        SCOPED_TRACE(c.what);
        SingleFileEntries entries;
        entries.bmp = c.bmp;
        entries.png = c.png;
        entries.jpg = c.jpg;
        entries.qualityFromText = QString::fromUtf8(c.from);
        entries.qualityToText = QString::fromUtf8(c.to);
        entries.step = c.step;
        // The entries are passed by reference and cleaned in place, so the box texts are checked
        // afterwards even on failure.
        const SingleFileCheckResult result = CheckSingleFileEntries(entries, 10, 100);

        // An empty expected message means the checks pass, so passed is compared with the
        // message's emptiness.
        const QString message = c.message == kRangeToken ? kRange : QString::fromUtf8(c.message);
        EXPECT_EQ(result.passed, message.isEmpty());
        EXPECT_EQ(result.text, message);
        // Title and icon matter only on failure. A missing format or quality expects Exclamation,
        // while range failures expect no icon.
        if (!result.passed) {
            EXPECT_EQ(result.title, QStringLiteral("Input error"));
            EXPECT_EQ(result.icon, c.icon);
        }
        EXPECT_EQ(entries.qualityFromText, QString::fromUtf8(c.cleanedFrom));
        EXPECT_EQ(entries.qualityToText, QString::fromUtf8(c.cleanedTo));
        if (result.passed) {
            EXPECT_EQ(result.qualityFrom, c.qualityFrom);
            EXPECT_EQ(result.qualityTo, c.qualityTo);
            EXPECT_EQ(result.qualityStep, c.qualityStep);
        }
    }
}

TEST(SingleFileChecks, RangeMessageFollowsTheBounds)
{
    // The bounds are substituted into the message, as the 1-to-95 case shows.
    EXPECT_EQ(QualityRangeMessage(10, 100), kRange);
    EXPECT_EQ(QualityRangeMessage(1, 95),
        QStringLiteral("For conversion to JPG the quality must be in the range 1 through 95."));
}

// Arguments to SweepOfRange, then the expected qualities, whether output names get a quality
// suffix, and the quality left after the sweep.
struct SweepCase {
    int from, to, step;
    std::vector<int> qualities;
    bool withSuffix;
    int after;
};

TEST(QualitySweep, ValuesOfRange)
{
    // Worked case: 90 to 15 with step -20 gives 90, 70, 50, 30, and leaves 10, one step past 30.
    // When only one quality results (80 to 80, 90 to 100 with step 20, or step 0), there is no
    // suffix and the value after equals from.
    const SweepCase cases[] = {
        {90, 10, -20, {90, 70, 50, 30, 10}, true, -10},
        {10, 90, 20, {10, 30, 50, 70, 90}, true, 110},
        {90, 15, -20, {90, 70, 50, 30}, true, 10},
        {80, 80, 10, {80}, false, 80},
        {90, 100, 20, {90}, false, 90},
        {90, 80, -5, {90, 85, 80}, true, 75},
        {50, 50, 0, {50}, false, 50},
    };
    for (const SweepCase& c : cases) {
        // Labels failures with the range being swept.
        SCOPED_TRACE(::testing::Message() << c.from << " to " << c.to << " step " << c.step);
        const QualitySweep sweep = SweepOfRange(c.from, c.to, c.step);
        EXPECT_EQ(sweep.qualities, c.qualities);
        EXPECT_EQ(sweep.withSuffix, c.withSuffix);
        EXPECT_EQ(sweep.qualityAfter, c.after);
    }
}

} // namespace
} // namespace ptgx
