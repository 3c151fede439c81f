// Profiles made for colour that a file gives without one (CICP, PNG's gamma), checked by
// what they make of known colours in sRGB, and CMYK turned into sRGB through a profile.
#include <gtest/gtest.h>

#include <lcms2.h>

#include <array>
#include <chrono>
#include <thread>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "formats/shared/colour_profiles.h"

namespace {

using pixmorph::Cicp;
using Rgb = std::array<uint8_t, 3>;

// `in` seen through `icc` and converted to sRGB by Little CMS on its own.
Rgb in_srgb(const std::vector<uint8_t>& icc, Rgb in)
{
    cmsHPROFILE from = cmsOpenProfileFromMem(icc.data(), cmsUInt32Number(icc.size()));
    cmsHPROFILE to = cmsCreate_sRGBProfile();
    cmsHTRANSFORM t = cmsCreateTransform(from, TYPE_RGB_8, to, TYPE_RGB_8, INTENT_RELATIVE_COLORIMETRIC, 0);
    Rgb out {};
    if (t)
        cmsDoTransform(t, in.data(), out.data(), 1);
    if (t)
        cmsDeleteTransform(t);
    cmsCloseProfile(from);
    cmsCloseProfile(to);
    return out;
}

void expect_near(Rgb got, Rgb want, int tolerance)
{
    for (int c = 0; c < 3; ++c)
        EXPECT_LE(std::abs(int(got[c]) - int(want[c])), tolerance)
            << "channel " << c << ": " << int(got[c]) << " for " << int(want[c]);
}

TEST(ProfileForCicp, DisplayP3WithTheSrgbCurveShowsP3Colours)
{
    const std::vector<uint8_t> icc = pixmorph::profileForCicp(Cicp {12, 13}, false);
    ASSERT_FALSE(icc.empty());
    // sRGB's red, as Display P3 holds it, is sRGB's red again; white stays white.
    expect_near(in_srgb(icc, {234, 51, 35}), {255, 0, 0}, 3);
    expect_near(in_srgb(icc, {255, 255, 255}), {255, 255, 255}, 1);
    expect_near(in_srgb(icc, {128, 128, 128}), {128, 128, 128}, 2);
}

TEST(ProfileForCicp, BT709PrimariesWithALinearCurveBrightenMidGrey)
{
    const std::vector<uint8_t> icc = pixmorph::profileForCicp(Cicp {1, 8}, false);
    ASSERT_FALSE(icc.empty());
    expect_near(in_srgb(icc, {128, 128, 128}), {188, 188, 188}, 2);
}

TEST(ProfileForCicp, NothingWhereNoProfileIsNeededOrNoneCanSayIt)
{
    EXPECT_TRUE(pixmorph::profileForCicp(Cicp {1, 13}, false).empty()) << "sRGB";
    EXPECT_TRUE(pixmorph::profileForCicp(Cicp {2, 2}, false).empty()) << "unspecified";
    EXPECT_TRUE(pixmorph::profileForCicp(Cicp {9, 16}, false).empty()) << "PQ";
    EXPECT_TRUE(pixmorph::profileForCicp(Cicp {9, 18}, false).empty()) << "HLG";
    EXPECT_TRUE(pixmorph::profileForCicp(Cicp {200, 13}, false).empty()) << "unknown primaries";
}

TEST(ProfileForCicp, TheSameCodesGiveTheSameBytesAtAnyTime)
{
    const std::vector<uint8_t> first = pixmorph::profileForCicp(Cicp {12, 13}, false);
    std::this_thread::sleep_for(std::chrono::milliseconds(1100)); // past the clock's second
    EXPECT_EQ(pixmorph::profileForCicp(Cicp {12, 13}, false), first);
}

TEST(ProfileForGamma, LinearGammaBrightensAndTheUsualGammaNeedsNoProfile)
{
    const std::vector<uint8_t> icc = pixmorph::profileForGamma(1.0, std::nullopt, false);
    ASSERT_FALSE(icc.empty());
    expect_near(in_srgb(icc, {128, 128, 128}), {188, 188, 188}, 2);
    EXPECT_TRUE(pixmorph::profileForGamma(0.45455, std::nullopt, false).empty());
    EXPECT_TRUE(pixmorph::profileForGamma(0.0, std::nullopt, false).empty());
    EXPECT_FALSE(pixmorph::profileForGamma(1.0, std::nullopt, true).empty()) << "grey";
}

TEST(CmykToRgb, RefusesProfilesThatAreNoCmyk)
{
    const std::vector<uint8_t> rgb = pixmorph::profileForGamma(1.0, std::nullopt, false);
    EXPECT_FALSE(pixmorph::CmykToRgb::make(rgb, false));
    EXPECT_FALSE(pixmorph::CmykToRgb::make(std::vector<uint8_t>(300, 7), false));
}

} // namespace
