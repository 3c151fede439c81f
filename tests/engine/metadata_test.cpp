// What travels with the pixels: ICC profiles, EXIF (turned upright, orientation 1), and the
// colour model (alpha, palette, grey, 16 bits) as far as the target format allows; also the
// JPG encoder's chroma subsampling by quality.

#include "bmp_samples.h"
#include "engine/formats/quality_scales.h"
#include "engine_call.h"
#include "file_probe.h"
#include "peer_decoder.h"
#include "pixel_compare.h"
#include "test_icc_profile.h"

#include <QImageReader>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace {

using MakeInput = std::function<std::filesystem::path(const ScratchFolder&)>;

// The scratch folder is ignored: the test file is used in place, not copied.
MakeInput from_testdata(const std::string& relative)
{
    return [relative](const ScratchFolder&) { return testdata_path(relative); };
}

// Finds the BMP sample by name and writes it into the scratch folder each time the input is made.
// A name that matches no sample throws, and gtest reports the throw as a failure.
MakeInput generated_bmp(const std::string& name)
{
    return [name](const ScratchFolder& folder) {
        for (const auto& sample : bmp_samples::readable_samples()) {
            if (sample.name == name) {
                write_bytes(folder / (name + ".bmp"), sample.bytes);
                return folder / (name + ".bmp");
            }
        }
        throw std::runtime_error(std::string("no sample ") + name);
    };
}

// A test image with bytes spliced in by `edit`, saved under `name`.
MakeInput edited(
    const std::string& relative, const std::string& name, std::function<Bytes(const Bytes&)> edit)
{
    // The lambda keeps copies of its arguments, so it stays usable after edited returns. It reads
    // the test file afresh and writes the edited bytes on each call.
    return [relative, name, edit](const ScratchFolder& folder) {
        write_bytes(folder / name, edit(read_bytes(testdata_path(relative))));
        return folder / name;
    };
}

// Chooses a probe by lower-case extension, and any other extension goes to the BMP probe. A probe
// that fails gives default facts, so a file it cannot parse reads as having no profile.
Bytes icc_of(const std::filesystem::path& path)
{
    const Bytes file = read_bytes(path);
    const std::string extension = lower_extension(path);
    if (extension == ".png")
        return probe_png(file).value_or(PngFacts {}).icc;
    if (extension == ".jpg")
        return probe_jpeg(file).value_or(JpegFacts {}).icc;
    if (extension == ".webp")
        return probe_webp(file).value_or(WebpFacts {}).icc;
    if (extension == ".tif")
        return tiff_icc(file);
    return probe_bmp(file).value_or(BmpFacts {}).icc;
}

// Only PNG and WebP are told apart; any other file is probed as JPEG, and an unparsable one yields
// empty EXIF.
Bytes exif_of(const std::filesystem::path& path)
{
    const Bytes file = read_bytes(path);
    if (lower_extension(path) == ".png")
        return probe_png(file).value_or(PngFacts {}).exif;
    if (lower_extension(path) == ".webp")
        return probe_webp(file).value_or(WebpFacts {}).exif;
    return probe_jpeg(file).value_or(JpegFacts {}).exif;
}

// Turning off auto-transform keeps Qt from applying the EXIF orientation, so the pixels come back
// as stored.
QImage read_as_stored(const std::filesystem::path& path)
{
    QImageReader reader(QString::fromStdString(path.string()));
    reader.setAutoTransform(false);
    return reader.read();
}

struct MetadataCase {
    std::string name;
    MakeInput make_input;
};

void PrintTo(const MetadataCase& c, std::ostream* out)
{
    *out << c.name;
}

// Gives each parameter its own name as the test suffix.
std::string case_name(const ::testing::TestParamInfo<MetadataCase>& info)
{
    return info.param.name;
}

// ICC profiles arrive in every output format.
class IccProfile : public ::testing::TestWithParam<MetadataCase> { };

TEST_P(IccProfile, ArrivesInEveryOutputFormat)
{
    ScratchFolder folder;
    const std::filesystem::path input = GetParam().make_input(folder);
    // The input's own profile is the reference every output must match byte for byte.
    const Bytes profile = icc_of(input);
    ASSERT_FALSE(profile.empty()) << "the input carries no profile";

    // Each output is written into the same folder under a different extension, so earlier outputs
    // stay alongside.
    for (const std::string extension : {".png", ".jpg", ".bmp", ".webp", ".tif"}) {
        SCOPED_TRACE(std::string("output ") + extension);
        const std::filesystem::path output = folder / ("out" + extension);
        ASSERT_EQ(convert_file(input, output).message, "No Error");
        EXPECT_TRUE(icc_of(output) == profile)
            << "profile of " << icc_of(output).size() << " bytes, expected " << profile.size();
    }
}

INSTANTIATE_TEST_SUITE_P(Inputs, IccProfile,
    ::testing::Values(MetadataCase {"png_iccp", from_testdata("png/pillow/icc_profile.png")},
        MetadataCase {"jpg_app2_with_adobe_marker", from_testdata("jpg/pillow/rgb.jpg")},
        MetadataCase {"bmp_v5_embedded", generated_bmp("v5_24bit_embedded_icc")},
        MetadataCase {"webp_iccp", from_testdata("webp/pillow/flower2.webp")},
        MetadataCase {"tiff_icc_tag", from_testdata("tiff/pillow/hopper.iccprofile.tif")},
        MetadataCase {"jpg_with_test_profile_added",
            edited("jpg/libjpeg-turbo/testorig.jpg", "with_profile.jpg",
                [](const Bytes& jpeg) {
                    // APP2 (0xE2) is the JPEG segment that carries ICC profiles.
                    return with_jpeg_segment(jpeg, 0xE2, jpeg_app2_icc(make_test_icc_profile()));
                })},
        MetadataCase {"png_with_test_profile_added",
            edited("png/pngsuite/basn2c08.png", "with_profile.png",
                [](const Bytes& png) { return with_png_iccp(png, make_test_icc_profile()); })}),
    case_name);

// An RGB profile cannot describe grey pixels (PNG forbids it): a grey output goes without
// it, an output with colour keeps it.
TEST(IccProfile, RgbProfileStaysOffGreyOutputs)
{
    const std::filesystem::path input = testdata_path("jpg/jpeg-decoder/mozilla/jpg-srgb-icc.jpg");
    // Confirms the input is a one-component (grey) JPEG that still carries a profile, which the
    // test needs in order to mean anything.
    ASSERT_EQ(probe_jpeg(read_bytes(input))->components, 1);
    ASSERT_FALSE(icc_of(input).empty());
    ScratchFolder folder;
    for (const std::string extension : {".png", ".jpg", ".bmp"})
        ASSERT_EQ(convert_file(input, folder / ("out" + extension)).message, "No Error");
    // The PNG output is grey (colour type 0), which is why it must carry no RGB profile.
    EXPECT_EQ(probe_png(read_bytes(folder / "out.png"))->colour_type, 0);
    EXPECT_TRUE(icc_of(folder / "out.png").empty());
    EXPECT_TRUE(icc_of(folder / "out.jpg").empty());
    // BMP keeps the input's profile unchanged.
    EXPECT_TRUE(icc_of(folder / "out.bmp") == icc_of(input));
}

// EXIF arrives in JPG and PNG outputs, saying orientation 1 over upright pixels.
class ExifData : public ::testing::TestWithParam<MetadataCase> { };

TEST_P(ExifData, ArrivesUprightWithOrientation1)
{
    ScratchFolder folder;
    const std::filesystem::path input = GetParam().make_input(folder);
    const Bytes exif_in = exif_of(input);
    ASSERT_FALSE(exif_in.empty()) << "the input carries no EXIF";
    // The reference is the input with its orientation applied.
    const QImage upright = read_image_upright(input);

    for (const std::string extension : {".jpg", ".png", ".webp"}) {
        SCOPED_TRACE(std::string("output ") + extension);
        const std::filesystem::path output = folder / ("out" + extension);
        ASSERT_EQ(convert_file(input, output).message, "No Error");
        const Bytes exif_out = exif_of(output);
        ASSERT_FALSE(exif_out.empty()) << "no EXIF in the output";
        // An input whose EXIF gives no orientation (a result of zero) is not checked for one.
        if (exif_orientation(exif_in)) {
            EXPECT_EQ(exif_orientation(exif_out), 1);
        }
        const auto tags_in = exif_tags(exif_in);
        const auto tags_out = exif_tags(exif_out);
        // The output may add tags but must keep every input tag. std::includes needs both ranges
        // sorted in the same order.
        EXPECT_TRUE(std::includes(tags_out.begin(), tags_out.end(), tags_in.begin(), tags_in.end()))
            << "EXIF tags were lost";

        // Written with orientation 1, so the peer's reading is the stored one.
        const QImage stored = extension == ".webp" ? read_with_peer(output) : read_as_stored(output);
        if (extension == ".png") {
            // PNG is lossless, so the stored pixels must equal the upright ones exactly.
            EXPECT_EQ(first_pixel_difference(upright, stored, {}), "");
        } else if (extension == ".webp") {
            // The upright pixels are put through WebP coding with the same settings that quality
            // 80 maps to, so only a wrong turn or flip should push the mean difference past 2.
            const pixmorph::WebpSettings settings = pixmorph::webpSettings(80);
            ASSERT_EQ(stored.size(), upright.size());
            EXPECT_LT(mean_difference_on_white(
                          webp_round_trip(upright, settings.quality, settings.method), on_white(stored)),
                2.0);
        } else {
            // Within what libjpeg's own coding of the upright pixels differs by.
            ASSERT_EQ(stored.size(), upright.size());
            // A wrong turn or flip moves most pixels, which lifts the mean far above the coding
            // noise allowed here.
            EXPECT_LT(mean_difference_on_white(jpeg_round_trip_on_white(upright, 80), stored), 6.0);
        }
    }
}

// The two-by-one rectangle tells a turn that swaps width and height from a flip that keeps them.
INSTANTIATE_TEST_SUITE_P(Inputs, ExifData,
    ::testing::Values(
        MetadataCase {"jpg_orientation_2", from_testdata("jpg/pillow/hopper_orientation_2.jpg")},
        MetadataCase {"webp_orientation_6", from_testdata("webp/pillow/hopper_orientation_6.webp")},
        MetadataCase {"jpg_orientation_3", from_testdata("jpg/pillow/hopper_orientation_3.jpg")},
        MetadataCase {"jpg_orientation_4", from_testdata("jpg/pillow/hopper_orientation_4.jpg")},
        MetadataCase {"jpg_orientation_5", from_testdata("jpg/pillow/hopper_orientation_5.jpg")},
        MetadataCase {"jpg_orientation_6", from_testdata("jpg/pillow/hopper_orientation_6.jpg")},
        MetadataCase {"jpg_orientation_7", from_testdata("jpg/pillow/hopper_orientation_7.jpg")},
        MetadataCase {"jpg_orientation_8", from_testdata("jpg/pillow/hopper_orientation_8.jpg")},
        MetadataCase {"jpg_2x1_orientation_8", from_testdata("jpg/pillow/orientation_rectangle.jpg")},
        MetadataCase {"jpg_orientation_2_with_icc", from_testdata("jpg/image/portrait_2.jpg")},
        MetadataCase {"jpg_orientation_6_added",
            edited("jpg/libjpeg-turbo/testorig.jpg", "turned.jpg",
                [](const Bytes& jpeg) { return with_jpeg_segment(jpeg, 0xE1, exif_with_orientation(6)); })},
        MetadataCase {"png_exif", from_testdata("png/pngsuite/exif2c08.png")}),
    case_name);

// The colour model survives as far as each target allows.
struct ColourModelCase {
    std::string name;
    MakeInput make_input;
    int png_colour_type; // 0 grey, 2 RGB, 3 palette, 4 grey and alpha, 6 RGBA
    // The palette cases use 0, since their depth follows the size of the palette.
    int png_bit_depth; // 0: any
    bool png_transparency; // a tRNS chunk
    int bmp_bits; // 8 (with a palette), 24, or 32 (with an alpha mask)
    int jpg_components; // 1 grey, 3 colour
};

void PrintTo(const ColourModelCase& c, std::ostream* out)
{
    *out << c.name;
}

class ColourModel : public ::testing::TestWithParam<ColourModelCase> { };

TEST_P(ColourModel, SurvivesWhereTheTargetAllows)
{
    const ColourModelCase& c = GetParam();
    ScratchFolder folder;
    const std::filesystem::path input = c.make_input(folder);

    // The same input goes to PNG, BMP and JPG in turn, each checked against its own expectation.
    ASSERT_EQ(convert_file(input, folder / "out.png").message, "No Error");
    const auto png = probe_png(read_bytes(folder / "out.png"));
    ASSERT_TRUE(png);
    EXPECT_EQ(png->colour_type, c.png_colour_type);
    if (c.png_bit_depth != 0) {
        EXPECT_EQ(png->bit_depth, c.png_bit_depth);
    }
    EXPECT_EQ(png->has_transparency_chunk, c.png_transparency);

    ASSERT_EQ(convert_file(input, folder / "out.bmp").message, "No Error");
    const auto bmp = probe_bmp(read_bytes(folder / "out.bmp"));
    ASSERT_TRUE(bmp);
    EXPECT_EQ(bmp->bits, c.bmp_bits);
    // A 32-bit BMP must declare its alpha: a header of at least 108 bytes, bitfield compression
    // (3) and a nonzero alpha mask.
    if (c.bmp_bits == 32) {
        EXPECT_GE(bmp->header_size, 108u);
        EXPECT_EQ(bmp->compression, 3u);
        EXPECT_NE(bmp->alpha_mask, 0u);
    }
    if (c.bmp_bits == 8) {
        // An 8-bit BMP output holds at most 256 palette entries.
        EXPECT_LE(bmp->colours_used, 256u);
    }

    ASSERT_EQ(convert_file(input, folder / "out.jpg").message, "No Error");
    const auto jpg = probe_jpeg(read_bytes(folder / "out.jpg"));
    ASSERT_TRUE(jpg);
    EXPECT_EQ(jpg->components, c.jpg_components);
}

// For example, grey with alpha becomes PNG type 4, a 32-bit BMP with an alpha mask and a
// one-component JPG. A palette with transparency stays a palette with tRNS in PNG but needs 32
// bits in BMP, and 16-bit grey falls to an 8-bit palette BMP.
INSTANTIATE_TEST_SUITE_P(Inputs, ColourModel,
    ::testing::Values(
        ColourModelCase {"png_rgba", from_testdata("png/pngsuite/basn6a08.png"), 6, 8, false, 32, 3},
        ColourModelCase {"png_rgba_16", from_testdata("png/pngsuite/basn6a16.png"), 6, 16, false, 32, 3},
        ColourModelCase {"png_grey_alpha", from_testdata("png/pngsuite/basn4a08.png"), 4, 8, false, 32, 1},
        ColourModelCase {"png_palette", from_testdata("png/pngsuite/basn3p08.png"), 3, 0, false, 8, 3},
        ColourModelCase {"png_palette_1_bit", from_testdata("png/pngsuite/basn3p01.png"), 3, 0, false, 8, 3},
        ColourModelCase {
            "png_palette_transparency", from_testdata("png/pngsuite/tbbn3p08.png"), 3, 0, true, 32, 3},
        ColourModelCase {"png_grey", from_testdata("png/pngsuite/basn0g08.png"), 0, 8, false, 8, 1},
        ColourModelCase {"png_grey_16", from_testdata("png/pngsuite/basn0g16.png"), 0, 16, false, 8, 1},
        ColourModelCase {"png_rgb", from_testdata("png/pngsuite/basn2c08.png"), 2, 8, false, 24, 3},
        ColourModelCase {"png_rgb_16", from_testdata("png/pngsuite/basn2c16.png"), 2, 16, false, 24, 3},
        ColourModelCase {"gif_transparency", from_testdata("gif/pillow/transparent.gif"), 3, 0, true, 32, 3},
        ColourModelCase {"gif_opaque", from_testdata("gif/giflib/porsche.gif"), 3, 0, false, 8, 3},
        ColourModelCase {
            "jpg_grey", from_testdata("jpg/jpeg-decoder/mozilla/jpg-gray.jpg"), 0, 8, false, 8, 1},
        ColourModelCase {"jpg_colour", from_testdata("jpg/pillow/hopper.jpg"), 2, 8, false, 24, 3},
        ColourModelCase {"bmp_palette", generated_bmp("info_8bit_20_colours"), 3, 0, false, 8, 3},
        ColourModelCase {"bmp_alpha", generated_bmp("v4_32bit_alpha"), 6, 8, false, 32, 3},
        ColourModelCase {"bmp_rgb", generated_bmp("info_24bit"), 2, 8, false, 24, 3}),
    [](const auto& param_info) { return param_info.param.name; });

// Chroma is subsampled 4:2:0 below quality 90 and kept whole from 90.
class JpegQuality : public ::testing::TestWithParam<int> { };

TEST_P(JpegQuality, ChoosesChromaSubsampling)
{
    const int quality = GetParam();
    ScratchFolder folder;
    ASSERT_EQ(convert_file(testdata_path("jpg/pillow/hopper.jpg"), folder / "out.jpg", quality).message,
        "No Error");
    const auto jpg = probe_jpeg(read_bytes(folder / "out.jpg"));
    ASSERT_TRUE(jpg);
    const int expected = quality < 90 ? 2 : 1;
    // Luma sampling factors of 2 × 2 mean chroma at half resolution both ways (4:2:0), and 1 × 1
    // means chroma kept whole.
    EXPECT_EQ(jpg->luma_h_sampling, expected);
    EXPECT_EQ(jpg->luma_v_sampling, expected);
}

// 89 and 90 sit on either side of the threshold.
INSTANTIATE_TEST_SUITE_P(Qualities, JpegQuality, ::testing::Values(10, 60, 89, 90, 100));

TEST(JpegQuality, LowerQualityWritesSmallerFiles)
{
    ScratchFolder folder;
    std::vector<uintmax_t> sizes;
    for (int quality : {10, 40, 70, 95}) {
        const std::filesystem::path output = folder / (std::to_string(quality) + "q.jpg");
        ASSERT_EQ(
            convert_file(testdata_path("png/pngsuite/basn2c08.png"), output, quality).message, "No Error");
        sizes.push_back(std::filesystem::file_size(output));
    }
    // is_sorted allows equal sizes between neighbours; the strict check of the ends below makes
    // sure quality changes the size at all.
    EXPECT_TRUE(std::is_sorted(sizes.begin(), sizes.end()));
    EXPECT_LT(sizes.front(), sizes.back());
}

} // namespace
