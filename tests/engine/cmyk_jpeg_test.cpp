// A CMYK JPEG with a CMYK profile (Adobe's inverted ink) is turned into sRGB through that
// profile, as a browser shows it, not by the naive "each ink darkens" rule. The profile is
// made here with Little CMS from an ink model of our own with dot gain, so the two rules
// part by tens of levels; the reference is Little CMS's own transform of the same inks.
#include "engine_call.h"

#include <QImage>

#include <jpeglib.h>
#include <lcms2.h>

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>

namespace {

using Ink = std::array<uint8_t, 4>; // C, M, Y, K: 0 none, 255 full

// Ink spreads (dot gain): a 50% dot covers about 70%.
double coverage(double ink)
{
    return std::pow(ink, 0.55);
}

int sample_lab(const cmsUInt16Number in[], cmsUInt16Number out[], void* cargo)
{
    auto transform = static_cast<cmsHTRANSFORM>(cargo);
    const double c = coverage(in[0] / 65535.0), m = coverage(in[1] / 65535.0), y = coverage(in[2] / 65535.0),
                 k = coverage(in[3] / 65535.0);
    const double rgb[3] = {(1 - c) * (1 - k), (1 - m) * (1 - k), (1 - y) * (1 - k)};
    cmsCIELab lab;
    cmsDoTransform(transform, rgb, &lab, 1);
    cmsFloat2LabEncoded(out, &lab);
    return 1;
}

std::vector<uint8_t> make_cmyk_profile()
{
    cmsHPROFILE srgb = cmsCreate_sRGBProfile();
    cmsHPROFILE lab = cmsCreateLab4Profile(nullptr);
    cmsHTRANSFORM to_lab = cmsCreateTransform(srgb, TYPE_RGB_DBL, lab, TYPE_Lab_DBL, INTENT_RELATIVE_COLORIMETRIC, 0);
    cmsHPROFILE p = cmsCreateProfilePlaceholder(nullptr);
    cmsSetProfileVersion(p, 2.1);
    cmsSetDeviceClass(p, cmsSigOutputClass);
    cmsSetColorSpace(p, cmsSigCmykData);
    cmsSetPCS(p, cmsSigLabData);
    cmsWriteTag(p, cmsSigMediaWhitePointTag, cmsD50_XYZ());
    cmsMLU* text = cmsMLUalloc(nullptr, 1);
    cmsMLUsetASCII(text, "en", "US", "Pantoglyph test CMYK with dot gain");
    cmsWriteTag(p, cmsSigProfileDescriptionTag, text);
    cmsMLUfree(text);
    cmsPipeline* lut = cmsPipelineAlloc(nullptr, 4, 3);
    cmsStage* clut = cmsStageAllocCLut16bit(nullptr, 9, 4, 3, nullptr);
    cmsStageSampleCLut16bit(clut, sample_lab, to_lab, 0);
    cmsPipelineInsertStage(lut, cmsAT_BEGIN, clut);
    cmsWriteTag(p, cmsSigAToB0Tag, lut);
    cmsPipelineFree(lut);
    cmsUInt32Number bytes = 0;
    cmsSaveProfileToMem(p, nullptr, &bytes);
    std::vector<uint8_t> icc(bytes);
    cmsSaveProfileToMem(p, icc.data(), &bytes);
    cmsCloseProfile(p);
    cmsDeleteTransform(to_lab);
    cmsCloseProfile(lab);
    cmsCloseProfile(srgb);
    return icc;
}

const Ink kPatches[] = {{255, 0, 0, 0}, {0, 255, 0, 0}, {0, 0, 255, 0}, {0, 0, 0, 128}, {60, 120, 200, 20}, {0, 0, 0, 0}};
constexpr int kPatch = 16;

// A row of flat patches, stored inverted as Adobe's CMYK JPEGs are, with the profile.
std::vector<uint8_t> cmyk_jpeg(const std::vector<uint8_t>& icc)
{
    const int width = kPatch * int(std::size(kPatches));
    jpeg_compress_struct c {};
    jpeg_error_mgr errors {};
    c.err = jpeg_std_error(&errors);
    jpeg_create_compress(&c);
    unsigned char* out = nullptr;
    unsigned long out_size = 0;
    jpeg_mem_dest(&c, &out, &out_size);
    c.image_width = width;
    c.image_height = kPatch;
    c.input_components = 4;
    c.in_color_space = JCS_CMYK;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, 98, TRUE);
    jpeg_start_compress(&c, TRUE);
    jpeg_write_icc_profile(&c, icc.data(), unsigned(icc.size()));
    std::vector<uint8_t> row(size_t(width) * 4);
    for (int x = 0; x < width; ++x)
        for (int i = 0; i < 4; ++i)
            row[size_t(x) * 4 + i] = uint8_t(255 - kPatches[x / kPatch][i]);
    for (int y = 0; y < kPatch; ++y) {
        JSAMPROW r = row.data();
        jpeg_write_scanlines(&c, &r, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    std::vector<uint8_t> bytes(out, out + out_size);
    std::free(out);
    return bytes;
}

TEST(CmykJpeg, TurnsIntoSrgbThroughItsProfile)
{
    const std::vector<uint8_t> icc = make_cmyk_profile();
    ScratchFolder folder;
    write_bytes(folder / "cmyk.jpg", cmyk_jpeg(icc));
    ASSERT_EQ(convert_file(folder / "cmyk.jpg", folder / "out.png").message, "No Error");
    const QImage written(QString::fromStdString((folder / "out.png").string()));
    ASSERT_EQ(written.width(), kPatch * int(std::size(kPatches)));

    cmsHPROFILE cmyk = cmsOpenProfileFromMem(icc.data(), cmsUInt32Number(icc.size()));
    cmsHPROFILE srgb = cmsCreate_sRGBProfile();
    cmsHTRANSFORM t = cmsCreateTransform(cmyk, TYPE_CMYK_8, srgb, TYPE_RGB_8, INTENT_PERCEPTUAL, 0);
    ASSERT_TRUE(t);
    int naive_off = 0;
    for (size_t i = 0; i < std::size(kPatches); ++i) {
        uint8_t want[3];
        cmsDoTransform(t, kPatches[i].data(), want, 1);
        const QRgb got = written.pixel(int(i) * kPatch + kPatch / 2, kPatch / 2);
        const int values[3] = {qRed(got), qGreen(got), qBlue(got)};
        for (int ch = 0; ch < 3; ++ch) {
            EXPECT_LE(std::abs(values[ch] - want[ch]), 6) << "patch " << i << " channel " << ch;
            const int naive = (255 - kPatches[i][ch]) * (255 - kPatches[i][3]) / 255;
            naive_off = std::max(naive_off, std::abs(naive - want[ch]));
        }
    }
    EXPECT_GT(naive_off, 30) << "the profile must matter for this test to show anything";
    cmsDeleteTransform(t);
    cmsCloseProfile(srgb);
    cmsCloseProfile(cmyk);
}

} // namespace
