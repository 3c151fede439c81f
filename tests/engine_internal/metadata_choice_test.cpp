// What each output format keeps of a photo's metadata under each metadata choice, read
// back by exiftool: EXIF (agreeing with the upright pixels: orientation 1, their size, a
// turned thumbnail), the GPS position, XMP and IPTC, and the ICC profile that every choice
// keeps. The photo is stored sideways (orientation 6, 64x40 as stored).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "base/size_limits.h"
#include "engine_call.h"
#include "input/input_file.h"
#include "memory/memory_budget.h"
#include "output/atomic_output.h"
#include "pipeline/pipeline.h"

namespace {

using namespace pixmorph;

// The path is joined to the fixtures folder at compile time.
const char* const kPhoto = PTGX_FIXTURES_DIR "/sideways_photo_with_location_xmp_iptc_and_thumbnail.jpg";

// commit only runs once pump has returned, so an exception from the conversion skips it.
void convert_with(const std::string& input, const std::string& output, MetadataPolicy policy)
{
    MemoryBudget budget(kMaxHeldBytes, processMemoryPool());
    InputFile file(input);
    const Format out = outputFormatOf(output);
    auto source = openSource(file, inputFormat(file, input), out, budget);
    auto sink = makeWriter(out, 80, budget, 1);
    AtomicOutput placed(output, Placement {});
    pump(*source, *sink, out, placed.stream(), budget, 1, policy);
    placed.commit();
}

std::string run(const std::string& command)
{
    std::string text;
    // pclose is the deleter; if popen fails, pipe is null, the loop never runs and the text is
    // empty.
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    char buffer[4096];
    for (size_t n; pipe && (n = fread(buffer, 1, sizeof buffer, pipe.get())) > 0;)
        text.append(buffer, n);
    return text;
}

// exiftool's reading: "Group:Tag" to value, one per line of its -s -G1 -n output.
std::map<std::string, std::string> exiftool(const std::string& file)
{
    // -n prints numbers instead of words, so Orientation reads "1"; -a keeps repeated tags, of
    // which the last one read is kept.
    std::map<std::string, std::string> tags;
    const std::string text = run("exiftool -a -s -G1 -n '" + file + "'");
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = text.substr(at, end - at);
        at = end + 1;
        // A line reads as "[Group] Tag : value"; for example "[IFD0] Make : PantoglyphCam" becomes
        // "IFD0:Make" mapped to "PantoglyphCam", and lines of any other shape are skipped.
        const size_t close = line.find(']'), colon = line.find(" : ");
        if (line.empty() || line[0] != '[' || close == std::string::npos || colon == std::string::npos)
            continue;
        const std::string group = line.substr(1, close - 1);
        std::string tag = line.substr(close + 1, colon - close - 1);
        tag.erase(0, tag.find_first_not_of(' '));
        tag.erase(tag.find_last_not_of(' ') + 1);
        tags[group + ":" + tag] = line.substr(colon + 3);
    }
    return tags;
}

bool any_in_group(const std::map<std::string, std::string>& tags, const std::string& group)
{
    // The keys are sorted, so all of a group's keys follow "Group:" together; lower_bound finds
    // the first, and a prefix check confirms it.
    auto it = tags.lower_bound(group + ":");
    return it != tags.end() && it->first.compare(0, group.size() + 1, group + ":") == 0;
}

// Width and height from a JPEG's start-of-frame marker; (0, 0) when there is none.
std::pair<int, int> jpeg_frame_size(const std::string& j)
{
    auto byte = [&](size_t i) { return int(uint8_t(j[i])); };
    // Starts after the 2-byte start-of-image marker; i + 9 < size keeps bytes i to i + 8 in range.
    for (size_t i = 2; i + 9 < j.size();) {
        if (byte(i) != 0xFF)
            break;
        // SOF0 to SOF2 store the height at i + 5 and the width at i + 7, so the pair is returned
        // as (width, height).
        if (byte(i + 1) >= 0xC0 && byte(i + 1) <= 0xC2)
            return {byte(i + 7) << 8 | byte(i + 8), byte(i + 5) << 8 | byte(i + 6)};
        // The 2-byte segment length counts itself but not the marker, hence the 2 added; a byte
        // that is not 0xFF ends the search.
        i += 2 + size_t(byte(i + 2) << 8 | byte(i + 3));
    }
    return {0, 0};
}

struct FormatCase {
    std::string extension;
    // What the format can hold at all; the policy then decides what of it is kept.
    bool exif, xmp, iptc, thumbnail;
};

struct ChoiceCase {
    FormatCase format;
    MetadataPolicy policy;
};

// Names the case in failure messages as its extension and the policy's number.
void PrintTo(const ChoiceCase& c, std::ostream* out)
{
    *out << c.format.extension << "/" << int(c.policy);
}

class MetadataChoice : public ::testing::TestWithParam<ChoiceCase> {
protected:
    void SetUp() override
    {
        // Skips, rather than fails, when exiftool cannot run.
        if (std::system("exiftool -ver >/dev/null 2>&1") != 0)
            GTEST_SKIP() << "exiftool is not installed (scripts/install-deps.sh --tests installs it)";
    }
};

TEST_P(MetadataChoice, KeepsWhatTheFormatHoldsAndTheChoiceAllows)
{
    const ChoiceCase& c = GetParam();
    const FormatCase& f = c.format;
    ScratchFolder folder;
    // The photo with an ICC profile added, which every choice keeps.
    const std::string input = (folder / "photo.jpg").string();
    const std::string icc = (folder / "profile.icc").string();
    // Takes the ICC profile out of a PNG test file, copies the photo in and writes the profile
    // into the copy in place.
    ASSERT_EQ(std::system(("exiftool -b -ICC_Profile '" + std::string(PTGX_TESTDATA_DIR)
                              + "/png/pillow/icc_profile.png' > '" + icc + "' && cp '" + kPhoto + "' '" + input
                              + "' && exiftool -q -overwrite_original '-ICC_Profile<=" + icc + "' '" + input + "'")
                              .c_str()),
        0);
    const std::string output = (folder / ("out" + f.extension)).string();
    convert_with(input, output, c.policy);
    const auto tags = exiftool(output);
    ASSERT_FALSE(tags.empty()) << "exiftool read nothing";
    std::string text;
    for (const auto& [tag, value] : tags)
        text += tag + " = " + value + "\n";

    EXPECT_TRUE(any_in_group(tags, "ICC-header")) << "the profile is always kept\n" << text;
    // Only Strip removes these blocks; StripGps keeps them, and location is kept only under Keep.
    const bool exif = f.exif && c.policy != MetadataPolicy::Strip;
    const bool xmp = f.xmp && c.policy != MetadataPolicy::Strip;
    const bool iptc = f.iptc && c.policy != MetadataPolicy::Strip;
    const bool location = c.policy == MetadataPolicy::Keep;
    // A missing Make reads as an empty string, which is also what is expected when no EXIF should
    // be kept.
    EXPECT_EQ(tags.count("IFD0:Make") ? tags.at("IFD0:Make") : "", exif ? "PantoglyphCam" : "") << text;
    EXPECT_EQ(any_in_group(tags, "XMP-dc"), xmp) << text;
    EXPECT_EQ(any_in_group(tags, "IPTC"), iptc) << text;
    EXPECT_EQ(any_in_group(tags, "GPS"), exif && location) << text;
    // StripGps must remove the position from XMP too, not only from the GPS block.
    EXPECT_EQ(tags.count("XMP-exif:GPSLatitude") > 0, xmp && location) << text;
    if (exif) {
        // A missing Orientation counts as 1, upright.
        EXPECT_EQ(tags.count("IFD0:Orientation") ? tags.at("IFD0:Orientation") : "1", "1") << text;
        // 40 x 64 is the stored 64 x 40 turned upright.
        EXPECT_EQ(tags.count("ExifIFD:ExifImageWidth") ? tags.at("ExifIFD:ExifImageWidth") : "", "40") << text;
        EXPECT_EQ(tags.count("ExifIFD:ExifImageHeight") ? tags.at("ExifIFD:ExifImageHeight") : "", "64") << text;
    }
    if (xmp) {
        EXPECT_EQ(tags.count("XMP-tiff:Orientation") ? tags.at("XMP-tiff:Orientation") : "1", "1") << text;
    }
    if (exif && f.thumbnail) {
        // Turned with the picture: 10x16, as the picture is 40x64.
        EXPECT_EQ(jpeg_frame_size(run("exiftool -b -ThumbnailImage '" + output + "'")), (std::pair {10, 16}));
    }
}

std::vector<ChoiceCase> all_cases()
{
    // The values are exif, xmp, iptc and thumbnail; BMP holds none of them, so only the profile is
    // checked for it.
    const FormatCase formats[] = {
        {".jpg", true, true, true, true},
        {".png", true, true, false, true},
        {".webp", true, true, false, true},
        {".avif", true, true, false, true},
        {".tif", true, true, true, false},
        {".bmp", false, false, false, false},
    };
    std::vector<ChoiceCase> cases;
    for (const FormatCase& f : formats)
        for (MetadataPolicy p : {MetadataPolicy::Keep, MetadataPolicy::StripGps, MetadataPolicy::Strip})
            cases.push_back({f, p});
    return cases;
}

std::string case_name(const ::testing::TestParamInfo<ChoiceCase>& param_info)
{
    // Indexed by the policy's number, so this order must follow the enum's values.
    static const char* const kPolicyNames[] = {"keep", "strip_gps", "strip"};
    return param_info.param.format.extension.substr(1) + "_" + kPolicyNames[int(param_info.param.policy)];
}

// 6 formats × 3 policies give 18 cases, named for example jpg_strip_gps.
INSTANTIATE_TEST_SUITE_P(OutputFormats, MetadataChoice, ::testing::ValuesIn(all_cases()), case_name);

} // namespace
