// Every test image listed in expect.tsv, converted to each output format. Good files must
// convert, and the lossless outputs must hold exactly the pixels Qt's own readers (or, for
// WebP, AVIF, HEIF and TIFF, independent decoders) see in the input (orientation applied);
// lossy outputs must have the input's size and alpha, and for a table of images that covers
// the kinds of pixels (grey, palette, alpha, 16 and 10 bits, CMYK, tiny, turned) they must be
// close to the independent encoders' coding of the same pixels; bad files must be refused
// cleanly. The files in
// regressions/ (inputs that once broke the engine, named after the fault) may convert or
// be refused, cleanly either way.

#include "engine_call.h"
#include "engine/formats/quality_scales.h"
#include "file_probe.h"
#include "peer_decoder.h"
#include "pixel_compare.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <set>
#include <sstream>

namespace {

const std::string kNeverMessage = "Invalid bits per pixel for this file format";
const std::vector<std::string> kOutputExtensions {".bmp", ".png", ".jpg", ".webp", ".tif", ".avif"};
constexpr int kQuality = 85;
// Mean difference per sample (0 to 255) allowed between a JPG output and libjpeg's own
// coding of the same pixels at the same quality: encoders round differently here and
// there, while a swapped channel, a wrong orientation or a dark background under
// transparency give tens. A JPG input is coded again from its decoded YCbCr planes, with
// no round trip through RGB, which moves images of a few pixels by up to 5.
constexpr double kJpegMeanDifferenceLimit = 2.0;
constexpr double kJpegFromJpegMeanDifferenceLimit = 6.0;
// Likewise for WebP, against cwebp's coding of the same pixels with the engine's settings
// for kQuality (4:2:0 colour moves single pixels of tiny saturated patterns by up to 60,
// so nothing but a sound coding of the same pixels is a fair reference).
constexpr double kWebpMeanDifferenceLimit = 2.0;
// And for AVIF, against avifenc's coding with the engine's settings: the same pixels coded
// by the same libaom differ a little on images of a few pixels (6 x 6 palette images: 2.4).
constexpr double kAvifMeanDifferenceLimit = 3.0;

// The images whose lossy outputs are compared with the independent encoders' coding: one
// of each kind of pixels the readers hand over. Coding every image again with cwebp and
// avifenc would cost minutes and find nothing these do not.
const std::set<std::string> kLossyReferenceImages {
    "png/pngsuite/basn6a16.png", // 16-bit colour with alpha
    "png/pngsuite/basn0g16.png", // 16-bit grey
    "png/pngsuite/basn3p08.png", // palette
    "jpg/jpeg-decoder/mozilla/jpg-size-1x1.jpg", // one pixel, JPEG coded again from JPEG
    "jpg/jpeg-decoder/mozilla/jpg-cmyk-1.jpg", // CMYK
    "jpg/jpeg-decoder/mozilla/jpg-progressive.jpg", // progressive
    "jpg/pillow/hopper_orientation_6.jpg", // turned upright
    "gif/gif-test-suite/static_transparent.gif", // a transparent index
    "webp/libwebp-test-data/lossy_alpha4.webp", // lossy with alpha
    "avif/av1-avif/Link-U/fox.profile0.10bpc.yuv420.odd-width.avif", // 10 bits, odd width
    "heic/pillow_heif/heif/RGBA_12__29x100.heif", // 12 bits with alpha
    "tiff/libtiff/minisblack-2c-8b-alpha.tiff", // grey with alpha
};

// A lossy output format, with the sound coding of the reference pixels it is compared with
// and how far apart the two may be.
struct LossyOutput {
    std::string extension;
    std::function<QImage(const QImage& reference)> sound_coding;
    double mean_difference_limit;
    bool alpha_kept; // JPG lays the picture onto white
};

const std::vector<LossyOutput>& lossy_outputs()
{
    static const std::vector<LossyOutput> outputs {
        {".jpg", [](const QImage& reference) { return jpeg_round_trip_on_white(reference, kQuality); },
            kJpegMeanDifferenceLimit, false},
        {".webp",
            [](const QImage& reference) {
                const pixmorph::WebpSettings settings = pixmorph::webpSettings(kQuality);
                return webp_round_trip(reference, settings.quality, settings.method);
            },
            kWebpMeanDifferenceLimit, true},
        {".avif",
            [](const QImage& reference) {
                const pixmorph::AvifSettings settings = pixmorph::avifSettings(kQuality);
                return avif_round_trip(reference, settings.quantizer, settings.speed);
            },
            kAvifMeanDifferenceLimit, true},
    };
    return outputs;
}

const LossyOutput* lossy_output(const std::string& extension)
{
    for (const LossyOutput& output : lossy_outputs())
        if (output.extension == extension)
            return &output;
    return nullptr;
}

struct CorpusEntry {
    std::string path; // relative to the test data folder, or to the regressions folder
    std::string klass; // ok, bad or either
    bool regression = false;
    std::filesystem::path file() const
    {
        return regression ? std::filesystem::path(PTGX_REGRESSIONS_DIR) / path : testdata_path(path);
    }
};

void PrintTo(const CorpusEntry& entry, std::ostream* out)
{
    *out << entry.path;
}

std::vector<CorpusEntry> read_expectations()
{
    std::vector<CorpusEntry> entries;
    std::ifstream in(testdata_path("expect.tsv"));
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        CorpusEntry entry;
        if (std::getline(fields, entry.path, '\t') && std::getline(fields, entry.klass)
            && !entry.path.empty())
            entries.push_back(entry);
    }
    for (const auto& file : std::filesystem::directory_iterator(PTGX_REGRESSIONS_DIR))
        entries.push_back({file.path().filename().string(), "either", true});
    return entries;
}

// Differences from Qt's reading that the comparison accepts, each with its reason.
PixelRules rules_for(const std::string& path)
{
    PixelRules rules;
    // Grey stored with premultiplied alpha: taking the alpha out again rounds, as the
    // reference decoder (libtiff's RGBA reader) does, but not always to the same side.
    if (path == "tiff/libtiff/minisblack-2c-8b-alpha.tiff")
        rules.tolerance = 1;
    // heif-convert shifts 10 and 12-bit samples into 16 bits (1023 becomes 65472) where the
    // engine scales them (1023 becomes 65535): up to 63 apart in 16 bits.
    if (path.rfind("heic/", 0) == 0)
        rules.tolerance = 1;
    // Colour under full transparency is invisible, and Qt's readers replace it (its GIF
    // reader for the transparent index, its PNG reader for grey with a tRNS value).
    rules.ignore_colour_under_full_transparency = true;
    return rules;
}

// The pixels Qt reads from an input, EXIF orientation applied. Qt's PNG reader mixes up the
// samples of 16-bit RGB images that have a transparent colour (tRNS): those are read without
// the chunk and the colour key is applied here.
QImage reference_pixels(const std::filesystem::path& input)
{
    if (needs_peer_decoder(input))
        return read_with_peer(input);
    const Bytes file = read_bytes(input);
    const auto png = probe_png(file);
    if (!png || png->colour_type != 2 || png->bit_depth != 16 || png->transparency.size() != 6)
        return read_upright(input);
    const auto key = [&](int i) {
        return static_cast<uint16_t>(png->transparency[2 * i] << 8 | png->transparency[2 * i + 1]);
    };
    const Bytes plain = without_png_chunk(file, "tRNS");
    QImage keyed = QImage::fromData(plain.data(), static_cast<int>(plain.size()), "png")
                       .convertToFormat(QImage::Format_RGBA64);
    for (int y = 0; y < keyed.height(); ++y) {
        auto* pixel = reinterpret_cast<QRgba64*>(keyed.scanLine(y));
        for (int x = 0; x < keyed.width(); ++x)
            if (pixel[x].red() == key(0) && pixel[x].green() == key(1) && pixel[x].blue() == key(2))
                pixel[x].setAlpha(0);
    }
    return keyed;
}

std::string test_name(const std::string& path)
{
    std::string name;
    for (char c : path)
        name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return name;
}

class CorpusConversion : public ::testing::TestWithParam<CorpusEntry> { };

TEST_P(CorpusConversion, ConvertsOrRefusesCleanly)
{
    const CorpusEntry& entry = GetParam();
    const std::filesystem::path input = entry.file();
    ASSERT_TRUE(std::filesystem::exists(input)) << input;
    const QImage reference = entry.klass == "ok" ? reference_pixels(input) : QImage();
    if (entry.klass == "ok") {
        ASSERT_FALSE(reference.isNull()) << "the reference decoder cannot read the input";
    }
    const bool jpeg_input = probe_jpeg(read_bytes(input)).has_value();

    for (const std::string& extension : kOutputExtensions) {
        SCOPED_TRACE(std::string("output ") + extension);
        ScratchFolder folder;
        const std::filesystem::path output = folder / ("out" + extension);
        const EngineResult result = convert_file(input, output, kQuality);

        EXPECT_NE(result.message, kNeverMessage);
        EXPECT_EQ(result.length, static_cast<int32_t>(result.message.size()));

        const bool must_convert = entry.klass == "ok";
        const bool must_refuse = entry.klass == "bad";
        if (!must_convert && result.side == -1 && result.message.rfind("Image too large for ", 0) == 0) {
            // Larger than the output format can hold (WebP: 16383 pixels a side).
            EXPECT_TRUE(folder.entries().empty()) << "left behind: " << folder.entries().front();
            continue;
        }
        if (must_convert || (!must_refuse && result.succeeded())) {
            ASSERT_EQ(result.message, "No Error");
            EXPECT_EQ(result.side, 0);
            EXPECT_EQ(folder.entries(), std::vector<std::string> {"out" + extension});
            const QImage written = read_image_upright(output);
            ASSERT_FALSE(written.isNull()) << "the output cannot be read back";
            if (!must_convert)
                continue;
            const LossyOutput* lossy = lossy_output(extension);
            if (!lossy) {
                EXPECT_EQ(first_pixel_difference(reference, written, rules_for(entry.path)), "");
                continue;
            }
            EXPECT_EQ(written.size(), reference.size());
            if (lossy->alpha_kept) {
                EXPECT_EQ(first_alpha_difference(reference, written, rules_for(entry.path).tolerance), "");
            }
            if (kLossyReferenceImages.count(entry.path) == 0)
                continue;
            const QImage sound = lossy->sound_coding(reference);
            ASSERT_FALSE(sound.isNull());
            const double limit = extension == ".jpg" && jpeg_input ? kJpegFromJpegMeanDifferenceLimit
                                                                   : lossy->mean_difference_limit;
            EXPECT_LT(mean_difference_on_white(sound, on_white(written)), limit);
        } else {
            EXPECT_NE(result.message, "No Error");
            EXPECT_FALSE(result.message.empty());
            EXPECT_EQ(result.side, 1) << result.message;
            EXPECT_TRUE(folder.entries().empty()) << "left behind: " << folder.entries().front();
        }
    }
}

TEST(CorpusConversionTable, NamesGoodImagesOfTheCorpus)
{
    std::set<std::string> good;
    for (const CorpusEntry& entry : read_expectations())
        if (entry.klass == "ok")
            good.insert(entry.path);
    for (const std::string& path : kLossyReferenceImages)
        EXPECT_EQ(good.count(path), 1u) << path << " is not a good image of expect.tsv";
}

INSTANTIATE_TEST_SUITE_P(
    TestImages, CorpusConversion, ::testing::ValuesIn(read_expectations()), [](const auto& param_info) {
        return (param_info.param.regression ? "regression_" : "") + test_name(param_info.param.path);
    });

} // namespace
