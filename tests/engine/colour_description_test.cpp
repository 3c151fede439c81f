// Colour described without an ICC profile reaches every output as the input shows it:
// an nclx box (Display P3 primaries with sRGB's curve) and PNG's gAMA become a profile
// that Little CMS, on its own, turns back into the colours a browser shows. And what the
// AVIF writer says of its own pixels: depth, chroma resolution, CICP codes or profile.
#include "engine_call.h"
#include "file_probe.h"
#include "test_icc_profile.h"

#include <QImage>
#include <QImageReader>
#include <QProcess>
#include <QStandardPaths>

#include <lcms2.h>

#include <gtest/gtest.h>

#include <array>
#include <cmath>

namespace {

using Rgb = std::array<int, 3>;

const char* const kNclxP3Red = PTGX_FIXTURES_DIR "/colour_given_only_by_nclx_display_p3_red.avif";

Bytes profile_of(const std::filesystem::path& file)
{
    const Bytes bytes = read_bytes(file);
    if (lower_extension(file) == ".png")
        return probe_png(bytes).value_or(PngFacts {}).icc;
    if (lower_extension(file) == ".jpg")
        return probe_jpeg(bytes).value_or(JpegFacts {}).icc;
    return {};
}

// The pixel as sRGB: through `icc` by Little CMS (relative colorimetric), or as it is
// when there is no profile.
Rgb as_srgb(const Bytes& icc, QRgb pixel)
{
    uint8_t in[3] = {uint8_t(qRed(pixel)), uint8_t(qGreen(pixel)), uint8_t(qBlue(pixel))};
    if (icc.empty())
        return {in[0], in[1], in[2]};
    cmsHPROFILE from = cmsOpenProfileFromMem(icc.data(), cmsUInt32Number(icc.size()));
    cmsHPROFILE to = cmsCreate_sRGBProfile();
    cmsHTRANSFORM t = from ? cmsCreateTransform(from, TYPE_RGB_8, to, TYPE_RGB_8, INTENT_RELATIVE_COLORIMETRIC, 0) : nullptr;
    uint8_t out[3] = {0, 0, 0};
    if (t) {
        cmsDoTransform(t, in, out, 1);
        cmsDeleteTransform(t);
    }
    if (from)
        cmsCloseProfile(from);
    cmsCloseProfile(to);
    return {out[0], out[1], out[2]};
}

void expect_near(Rgb got, Rgb want, int tolerance)
{
    for (int c = 0; c < 3; ++c)
        EXPECT_LE(std::abs(got[c] - want[c]), tolerance)
            << "channel " << c << ": got (" << got[0] << "," << got[1] << "," << got[2] << "), want ("
            << want[0] << "," << want[1] << "," << want[2] << ")";
}

QImage read_stored(const std::filesystem::path& file)
{
    QImageReader reader(QString::fromStdString(file.string()));
    reader.setAutoTransform(false);
    return reader.read().convertToFormat(QImage::Format_RGB32);
}

TEST(ColourDescription, NclxDisplayP3ArrivesAsAProfileThatShowsSrgbRed)
{
    ScratchFolder folder;
    for (const std::string extension : {".png", ".jpg"}) {
        SCOPED_TRACE(extension);
        const auto output = folder / ("out" + extension);
        ASSERT_EQ(convert_file(kNclxP3Red, output, 100).message, "No Error");
        const Bytes icc = profile_of(output);
        ASSERT_FALSE(icc.empty()) << "no profile: the P3 values would show as sRGB";
        expect_near(as_srgb(icc, read_stored(output).pixel(8, 8)), {255, 0, 0}, 6);
    }
}

// PngSuite's g10n2c08 says gamma 1.0: its values are linear light.
TEST(ColourDescription, PngGammaArrivesAsAProfileThatShowsWhatTheGammaSays)
{
    const auto input = testdata_path("png/pngsuite/g10n2c08.png");
    const QImage stored = read_stored(input);
    ScratchFolder folder;
    for (const std::string extension : {".png", ".jpg"}) {
        SCOPED_TRACE(extension);
        const auto output = folder / ("out" + extension);
        ASSERT_EQ(convert_file(input, output, 100).message, "No Error");
        const Bytes icc = profile_of(output);
        ASSERT_FALSE(icc.empty());
        const QImage written = read_stored(output);
        for (const QPoint at : {QPoint(4, 4), QPoint(16, 20), QPoint(28, 10)}) {
            const QRgb in = stored.pixel(at);
            Rgb want;
            for (int c = 0; c < 3; ++c) {
                const double linear = (c == 0 ? qRed(in) : c == 1 ? qGreen(in) : qBlue(in)) / 255.0;
                const double encoded = linear <= 0.0031308 ? 12.92 * linear : 1.055 * std::pow(linear, 1 / 2.4) - 0.055;
                want[c] = int(std::lround(encoded * 255));
            }
            expect_near(as_srgb(icc, written.pixel(at)), want, extension == ".jpg" ? 16 : 3);
        }
    }
}

// avifdec's account of a file: "Bit Depth", "Format", "Color Primaries", ... to values.
std::map<QString, QString> avif_info(const std::filesystem::path& file)
{
    QProcess p;
    p.start("avifdec", {"--info", QString::fromStdString(file.string())});
    p.waitForFinished(60000);
    std::map<QString, QString> info;
    for (const QString& line : QString::fromUtf8(p.readAllStandardOutput()).split('\n')) {
        const int colon = line.indexOf(':');
        if (line.trimmed().startsWith("*") && colon > 0)
            info[line.left(colon).remove('*').trimmed()] = line.mid(colon + 1).trimmed();
    }
    return info;
}

struct AvifOutputCase {
    std::string name;
    std::string input; // under testdata, or the fixture
    int quality;
    QString depth, format, primaries, transfer, icc;
};

class AvifOutput : public ::testing::TestWithParam<AvifOutputCase> { };

TEST_P(AvifOutput, SaysWhatItsPixelsAre)
{
    if (QStandardPaths::findExecutable("avifdec").isEmpty())
        GTEST_SKIP() << "avifdec is not installed (scripts/install-deps.sh --tests installs it)";
    const AvifOutputCase& c = GetParam();
    ScratchFolder folder;
    const auto input = c.input.front() == '/' ? std::filesystem::path(c.input) : testdata_path(c.input);
    ASSERT_EQ(convert_file(input, folder / "out.avif", c.quality).message, "No Error");
    auto info = avif_info(folder / "out.avif");
    EXPECT_EQ(info["Bit Depth"], c.depth);
    EXPECT_EQ(info["Format"], c.format);
    EXPECT_EQ(info["Color Primaries"], c.primaries);
    EXPECT_EQ(info["Transfer Char."], c.transfer);
    EXPECT_EQ(info["Matrix Coeffs."], "6");
    EXPECT_TRUE(info["ICC Profile"].startsWith(c.icc)) << info["ICC Profile"].toStdString();
}

INSTANTIATE_TEST_SUITE_P(Inputs, AvifOutput,
    ::testing::Values(
        AvifOutputCase {"srgb_photo", "jpg/pillow/hopper.jpg", 80, "8", "YUV420", "1", "13", "Absent"},
        AvifOutputCase {"high_quality_keeps_colour_whole", "jpg/pillow/hopper.jpg", 90, "8", "YUV444", "1", "13", "Absent"},
        // PngSuite's basic images say gamma 1.0: a profile says it in the output.
        AvifOutputCase {"sixteen_bits_in_ten", "png/pngsuite/basn2c16.png", 80, "10", "YUV420", "2", "2", "Present"},
        AvifOutputCase {"profile_instead_of_codes", "png/pillow/icc_profile.png", 80, "8", "YUV420", "2", "2", "Present"},
        AvifOutputCase {"input_codes_kept", kNclxP3Red, 80, "8", "YUV420", "12", "13", "Absent"}),
    [](const auto& param_info) { return param_info.param.name; });

} // namespace
