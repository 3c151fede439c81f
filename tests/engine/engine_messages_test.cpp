// The engine's messages and sides, each from a real situation, and the message buffer's
// bounds.

#include "bmp_samples.h"
#include "engine/include/pixmorph.h"
#include "engine_call.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <functional>

namespace {

const std::string kSmallPng = "png/pngsuite/basn2c08.png";
const std::string kSmallJpg = "jpg/libjpeg-turbo/testorig.jpg";

// One situation: how to build its input, which output name to ask for, and the exact message and
// side the engine must return.
struct MessageCase {
    std::string name;
    // Puts the input into the folder and returns its path.
    std::function<std::filesystem::path(const ScratchFolder&)> make_input;
    std::string output_name;
    std::string message;
    int32_t side;
};

// Lets gtest print a failing case by its name instead of dumping the struct's bytes.
void PrintTo(const MessageCase& c, std::ostream* out)
{
    *out << c.name;
}

// Captures both strings by value because the returned function runs later, inside the test, after
// message_cases has returned. copy_file fails if the target already exists, so each case needs a
// fresh folder.
std::function<std::filesystem::path(const ScratchFolder&)> copy_of(
    const std::string& testdata, const std::string& name)
{
    return [testdata, name](const ScratchFolder& folder) {
        std::filesystem::copy_file(testdata_path(testdata), folder / name);
        return folder / name;
    };
}

std::function<std::filesystem::path(const ScratchFolder&)> file_with(
    std::vector<uint8_t> bytes, const std::string& name)
{
    return [bytes, name](const ScratchFolder& folder) {
        write_bytes(folder / name, bytes);
        return folder / name;
    };
}

std::vector<uint8_t> bytes_of(const std::string& text)
{
    return {text.begin(), text.end()};
}

// An unknown sample name yields an empty vector, so that case would then test an empty .bmp file.
std::vector<uint8_t> unsupported_bmp(const std::string& name)
{
    for (const auto& sample : bmp_samples::unsupported_samples())
        if (sample.name == name)
            return sample.bytes;
    return {};
}

std::vector<MessageCase> message_cases()
{
    // Success comes with side 0. In these cases, problems with the input file come with side 1,
    // and an unsupported output name comes with side -1. The second case shows that a PNG named
    // .jpg still converts. The last three cases keep a BMP extension while their content is
    // refused.
    return {
        {"converted_png_to_jpg", copy_of(kSmallPng, "in.png"), "out.jpg", "No Error", 0},
        {"converted_png_named_jpg", copy_of(kSmallPng, "picture.jpg"), "out.bmp", "No Error", 0},
        {"converted_upper_case_extensions", copy_of(kSmallJpg, "PHOTO.JPEG"), "OUT.PNG", "No Error", 0},
        {"text_file_named_txt", file_with(bytes_of("just some text, no picture\n"), "notes.txt"), "out.png",
            "Input file format not supported", 1},
        {"empty_file_without_extension", file_with({}, "nothing"), "out.png",
            "Input file format not supported", 1},
        {"output_heic", copy_of(kSmallPng, "in.png"), "out.heic", "Output file format not supported", -1},
        {"output_gif", copy_of(kSmallPng, "in.png"), "out.gif", "Output file format not supported", -1},
        {"output_without_extension", copy_of(kSmallPng, "in.png"), "out", "Output file format not supported",
            -1},
        {"bmp_with_embedded_jpeg", file_with(unsupported_bmp("embedded_jpeg"), "in.bmp"), "out.png",
            "Unsupported file format option", 1},
        {"bmp_with_embedded_png", file_with(unsupported_bmp("embedded_png"), "in.bmp"), "out.png",
            "Unsupported file format option", 1},
        {"bmp_with_64_bits_per_pixel", file_with(unsupported_bmp("bits_per_pixel_64"), "in.bmp"), "out.jpg",
            "Unsupported file format option", 1},
    };
}

class EngineMessage : public ::testing::TestWithParam<MessageCase> { };

// Besides the message and side, the returned count must equal the message length. The output must
// exist only on success. The folder then holds two entries, and otherwise only the input, so a
// failed call leaves no partial file behind.
TEST_P(EngineMessage, ArisesWithItsSide)
{
    const MessageCase& c = GetParam();
    ScratchFolder folder;
    const std::filesystem::path input = c.make_input(folder);
    const EngineResult result = convert_file(input, folder / c.output_name);
    EXPECT_EQ(result.message, c.message);
    EXPECT_EQ(result.side, c.side);
    EXPECT_EQ(result.length, static_cast<int32_t>(c.message.size()));
    EXPECT_EQ(std::filesystem::exists(folder / c.output_name), c.side == 0);
    EXPECT_EQ(folder.entries().size(), c.side == 0 ? 2u : 1u);
}

// Each instance is named after its case, so the names must stay unique and use only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Situations, EngineMessage, ::testing::ValuesIn(message_cases()),
    [](const auto& param_info) { return param_info.param.name; });

// Content that is none of the four formats, under an extension of one of them, is a read
// error that names the format the name promised.
class NotWhatItsNameSays : public ::testing::TestWithParam<std::pair<std::string, std::string>> { };

// Plain text under each picture extension must fail on the input side with a message that differs
// from the generic one and contains the format the extension implies; for example, "a.jfif" must
// mention "JPG".
TEST_P(NotWhatItsNameSays, IsAReadErrorNamingTheFormat)
{
    const auto& [file_name, format] = GetParam();
    ScratchFolder folder;
    write_bytes(folder / file_name, bytes_of("this is not a picture at all, only some words of text"));
    const EngineResult result = convert_file(folder / file_name, folder / "out.png");
    EXPECT_EQ(result.side, 1);
    EXPECT_NE(result.message, "Input file format not supported");
    EXPECT_NE(result.message.find(format), std::string::npos) << result.message;
    EXPECT_FALSE(std::filesystem::exists(folder / "out.png"));
}

// substr(2) drops the "a." prefix, so the instances are named bmp, DIB, png and so on, and every
// name must differ.
INSTANTIATE_TEST_SUITE_P(Extensions, NotWhatItsNameSays,
    ::testing::Values(std::pair {"a.bmp", "BMP"}, std::pair {"a.DIB", "BMP"}, std::pair {"a.png", "PNG"},
        std::pair {"a.jpg", "JPG"}, std::pair {"a.Jpeg", "JPG"}, std::pair {"a.jpe", "JPG"},
        std::pair {"a.jfif", "JPG"}, std::pair {"a.gif", "GIF"}),
    [](const auto& param_info) { return std::string(param_info.param.first).substr(2); });

TEST(EngineMessage, SideIsLeftAloneOnSuccess)
{
    ScratchFolder folder;
    std::array<char, PIXMORPH_MESSAGE_CAPACITY> message {};
    // Starts at 42 rather than 0 so that any write on success, even a write of 0, shows up.
    int32_t side = 42;
    const std::string input = testdata_path(kSmallPng).string();
    const std::string output = (folder / "out.png").string();
    convert_graphics_file_2("", input.c_str(), "", output.c_str(), 0, 80, 0, 0, message.data(), &side);
    EXPECT_STREQ(message.data(), "No Error");
    EXPECT_EQ(side, 42);
}

// The buffer is 255 bytes: at most 254 characters and a zero, and the result is their
// count. A longer buffer filled with a canary shows any byte written beyond.
class MessageBuffer : public ::testing::TestWithParam<std::string> { };

TEST_P(MessageBuffer, StaysWithin255Bytes)
{
    ScratchFolder folder;
    std::filesystem::path input = testdata_path(kSmallPng);
    std::filesystem::path output = folder / "out.png";
    const std::string situation = GetParam();
    // Each 200-character component pushes the path well past 254 characters, so a message quoting
    // the whole path could not fit in the buffer.
    const std::string long_name(200, 'n');
    if (situation == "missing_input_with_long_path")
        input = folder / long_name / long_name / (long_name + ".png");
    else if (situation == "missing_output_folder_with_long_path")
        output = folder / long_name / long_name / (long_name + ".png");
    else if (situation == "unknown_output_with_long_name")
        output = folder / (long_name + ".heic");

    constexpr uint8_t kCanary = 0xA5;
    std::array<char, 1024> buffer;
    // Only the first PIXMORPH_MESSAGE_CAPACITY bytes are zeroed, like the real buffer; every byte
    // after them holds the canary.
    std::memset(buffer.data(), 0, PIXMORPH_MESSAGE_CAPACITY);
    std::memset(
        buffer.data() + PIXMORPH_MESSAGE_CAPACITY, kCanary, buffer.size() - PIXMORPH_MESSAGE_CAPACITY);
    int32_t side = 0;
    const int32_t length =
        convert_graphics_file_2("", input.c_str(), "", output.c_str(), 0, 80, 0, 0, buffer.data(), &side);

    // Any byte past the capacity that lost its canary means the engine wrote beyond the buffer.
    for (size_t i = PIXMORPH_MESSAGE_CAPACITY; i < buffer.size(); ++i)
        ASSERT_EQ(static_cast<uint8_t>(buffer[i]), kCanary) << "byte " << i << " was written";
    const size_t written = strnlen(buffer.data(), PIXMORPH_MESSAGE_CAPACITY);
    // A count equal to the capacity means no zero was found inside the buffer.
    ASSERT_LT(written, size_t {PIXMORPH_MESSAGE_CAPACITY}) << "no terminating zero";
    EXPECT_EQ(length, static_cast<int32_t>(written));
    EXPECT_GT(written, 0u);
    // Ties side 0 to the success message, so a failure must report a non-zero side and success
    // must not.
    EXPECT_EQ(side == 0, std::string(buffer.data()) == "No Error") << buffer.data();
}

INSTANTIATE_TEST_SUITE_P(Situations, MessageBuffer,
    ::testing::Values("success", "missing_input_with_long_path", "missing_output_folder_with_long_path",
        "unknown_output_with_long_name"));

} // namespace
