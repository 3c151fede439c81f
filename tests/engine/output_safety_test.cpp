// Files are never lost: a failed conversion leaves an existing target as it was and no
// temporary file behind, a file converts onto its own path, write failures say so, and
// conversions on two threads give the same bytes as one after the other.

#include "bmp_samples.h"
#include "engine_call.h"
#include "pixel_compare.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <thread>

namespace {

// Checks that conversions never lose files. A failed conversion leaves an existing target and its
// folder as they were, and converting a file onto its own path replaces it with its conversion.
// Unwritable output places and unreadable inputs fail with a message and leave nothing behind. Two
// threads converting at once write the same bytes as one thread working alone. convert_file
// returns a side and a message; in these tests 1 marks read failures, -1 write failures, and "No
// Error" success.
struct TargetCase {
    std::string name;
    std::string bad_input; // in the test data
    std::string output_extension;
};

void PrintTo(const TargetCase& c, std::ostream* out)
{
    *out << c.name;
}

class ExistingTarget : public ::testing::TestWithParam<TargetCase> { };

TEST_P(ExistingTarget, SurvivesAFailedConversionUnchanged)
{
    const TargetCase& c = GetParam();
    ScratchFolder folder;
    const std::filesystem::path target = folder / ("target" + c.output_extension);
    // The target holds valid PNG bytes whatever its extension, so byte equality afterwards shows
    // it was not touched.
    const std::vector<uint8_t> original = read_bytes(testdata_path("png/pngsuite/basn6a08.png"));
    write_bytes(target, original);

    const EngineResult result = convert_file(testdata_path(c.bad_input), target);
    EXPECT_EQ(result.side, 1) << result.message;
    EXPECT_EQ(read_bytes(target), original);
    // A temporary file left by the failed conversion would show up as a second entry.
    EXPECT_EQ(folder.entries(), std::vector<std::string> {target.filename().string()});
}

INSTANTIATE_TEST_SUITE_P(Failures, ExistingTarget,
    ::testing::Values(TargetCase {"png_cut_short_to_png", "png/pillow/truncated_image.png", ".png"},
        TargetCase {"png_bad_crc_to_jpg", "png/pngsuite/xcsn0g01.png", ".jpg"},
        TargetCase {"jpg_without_scan_to_bmp", "jpg/jpeg-decoder/crashtest/missing-sos.jpg", ".bmp"},
        TargetCase {"gif_bomb_to_png", "gif/pillow/decompression_bomb.gif", ".png"},
        TargetCase {"png_unexpected_end_to_jpg", "png/image-png/bugfixes/x_unexpected_eof.png", ".jpg"}),
    [](const auto& param_info) { return param_info.param.name; });

// Input and output on the same path: the file is replaced by its conversion.
class OntoItself : public ::testing::TestWithParam<std::string> { };

TEST_P(OntoItself, ReplacesTheFileWithItsConversion)
{
    const std::filesystem::path source = testdata_path(GetParam());
    ScratchFolder folder;
    // Keeping the source's extension makes the output the same format as the input.
    const std::filesystem::path same = folder / ("same" + lower_extension(source));
    std::filesystem::copy_file(source, same);
    // The expected image is read from the test data source, because the copy at same is about to
    // be overwritten.
    const QImage before = read_upright(source);

    const EngineResult result = convert_file(same, same);
    ASSERT_EQ(result.message, "No Error");
    EXPECT_EQ(folder.entries(), std::vector<std::string> {same.filename().string()});
    const QImage after = read_upright(same);
    // JPEG output is lossy, so it is compared with the original re-encoded at 80 and allowed a
    // small mean difference. The other formats must match pixel for pixel, and an empty string
    // means no pixel differs.
    if (lower_extension(same) == ".jpg") {
        EXPECT_EQ(after.size(), before.size());
        EXPECT_LT(mean_difference_on_white(jpeg_round_trip_on_white(before, 80), after), 6.0);
    } else {
        EXPECT_EQ(first_pixel_difference(before, after, {}), "");
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, OntoItself,
    ::testing::Values("png/pngsuite/basn6a08.png", "png/pngsuite/basi3p04.png", "jpg/pillow/hopper.jpg",
        "jpg/pillow/hopper_orientation_6.jpg"));

TEST(OntoItself, WorksForAGeneratedBmp)
{
    const auto samples = bmp_samples::readable_samples();
    ScratchFolder folder;
    const std::filesystem::path same = folder / "same.bmp";
    write_bytes(same, samples.front().bytes);
    // A second copy supplies the expected pixels, because same is overwritten by the call.
    write_bytes(folder / "copy.bmp", samples.front().bytes);
    const QImage before = read_upright(folder / "copy.bmp");

    const EngineResult result = convert_file(same, same);
    ASSERT_EQ(result.message, "No Error");
    EXPECT_EQ(first_pixel_difference(before, read_upright(same), {}), "");
}

// Output places that cannot take a file; none of them may leave anything behind.
struct WritePlaceCase {
    std::string name;
    std::function<std::filesystem::path(const ScratchFolder&)> prepare; // returns the output path
};

void PrintTo(const WritePlaceCase& c, std::ostream* out)
{
    *out << c.name;
}

class UnwritableOutput : public ::testing::TestWithParam<WritePlaceCase> { };

TEST_P(UnwritableOutput, IsAWriteErrorWithAMessage)
{
    ScratchFolder folder;
    const std::filesystem::path output = GetParam().prepare(folder);
    const std::vector<std::string> before = folder.entries();

    const EngineResult result = convert_file(testdata_path("png/pngsuite/basn2c08.png"), output);
    EXPECT_EQ(result.side, -1) << result.message;
    EXPECT_NE(result.message, "No Error");
    // At least 10 characters, so a bare code or a one-word message does not pass as an
    // explanation.
    EXPECT_GE(result.message.size(), 10u) << "'" << result.message << "' says too little";
    EXPECT_EQ(folder.entries(), before);
}

INSTANTIATE_TEST_SUITE_P(Places, UnwritableOutput,
    ::testing::Values(
        WritePlaceCase {"missing_folder", [](const ScratchFolder& f) { return f / "missing" / "out.png"; }},
        WritePlaceCase {"folder_where_the_file_goes",
            [](const ScratchFolder& f) {
                std::filesystem::create_directory(f / "out.jpg");
                // The directory is not empty, and its file shows whether anything inside it was
                // disturbed.
                write_bytes(f / "out.jpg" / "keep.txt", {'k'});
                return f / "out.jpg";
            }},
        WritePlaceCase {"path_under_a_regular_file",
            [](const ScratchFolder& f) {
                write_bytes(f / "plain.txt", {'x'});
                return f / "plain.txt" / "out.bmp";
            }}),
    [](const auto& param_info) { return param_info.param.name; });

TEST(UnwritableOutput, FolderStandingAsTargetKeepsItsContents)
{
    ScratchFolder folder;
    std::filesystem::create_directory(folder / "out.png");
    write_bytes(folder / "out.png" / "keep.txt", {'k', 'e', 'e', 'p'});
    // The result is not checked; only that the directory and its contents survive is tested.
    convert_file(testdata_path("png/pngsuite/basn2c08.png"), folder / "out.png");
    EXPECT_TRUE(std::filesystem::is_directory(folder / "out.png"));
    EXPECT_EQ(read_bytes(folder / "out.png" / "keep.txt"), (std::vector<uint8_t> {'k', 'e', 'e', 'p'}));
}

TEST(UnreadableInput, MissingFileOrFolderIsAReadError)
{
    ScratchFolder folder;
    std::filesystem::create_directory(folder / "folder.png");
    for (const std::string name : {"missing.png", "folder.png"}) {
        SCOPED_TRACE(name);
        const EngineResult result = convert_file(folder / name, folder / "out.jpg");
        EXPECT_EQ(result.side, 1);
        EXPECT_FALSE(result.message.empty());
        EXPECT_NE(result.message, "No Error");
        // Failing on the read side must not create the output.
        EXPECT_FALSE(std::filesystem::exists(folder / "out.jpg"));
    }
}

// Two threads, each converting its own files, write what one thread alone writes.
TEST(Threads, TwoConvertingAtOnceWriteTheSameBytes)
{
    const std::vector<std::string> inputs {"jpg/libjpeg-turbo/testorig.jpg",
        "jpg/jpeg-decoder/mozilla/jpg-progressive.jpg", "jpg/pillow/hopper_orientation_5.jpg",
        "png/pngsuite/basi6a16.png", "png/pillow/icc_profile.png", "gif/giflib/treescap-interlaced.gif",
        "gif/pillow/transparent.gif", "png/pngsuite/basn3p04.png"};
    const std::vector<std::string> extensions {".png", ".jpg", ".bmp"};
    // Output names combine the input's index and an extension; for example, output_name(2, 1)
    // gives "2.jpg".
    auto output_name = [&](size_t i, size_t e) { return std::to_string(i) + extensions[e]; };

    ScratchFolder alone;
    for (size_t i = 0; i < inputs.size(); ++i)
        for (size_t e = 0; e < extensions.size(); ++e)
            ASSERT_EQ(convert_file(testdata_path(inputs[i]), alone / output_name(i, e)).message, "No Error");

    // Three rounds give the threads more than one chance to interleave differently.
    for (int round = 0; round < 3; ++round) {
        ScratchFolder together;
        // Each thread writes only its own map, so the two never write to the same container.
        std::map<std::string, std::string> messages[2];
        auto work = [&](int thread) {
            // Thread 0 takes the even-indexed inputs and thread 1 the odd ones, so the outputs
            // never share a path.
            for (size_t i = thread; i < inputs.size(); i += 2)
                for (size_t e = 0; e < extensions.size(); ++e)
                    messages[thread][output_name(i, e)] =
                        convert_file(testdata_path(inputs[i]), together / output_name(i, e)).message;
        };
        std::thread first(work, 0);
        std::thread second(work, 1);
        first.join();
        second.join();
        for (size_t i = 0; i < inputs.size(); ++i) {
            for (size_t e = 0; e < extensions.size(); ++e) {
                const std::string name = output_name(i, e);
                SCOPED_TRACE(inputs[i] + " -> " + name);
                EXPECT_EQ(messages[i % 2][name], "No Error");
                // Comparing with == means a mismatch does not print both entire byte vectors.
                EXPECT_TRUE(read_bytes(together / name) == read_bytes(alone / name));
            }
        }
    }
}

} // namespace
