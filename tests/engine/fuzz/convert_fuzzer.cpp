// Fuzz target: any bytes become an input file (named with this target's extension). Three
// inputs in four are only decoded (the decoders are where hostile bytes go; writing adds
// nothing there); the fourth is converted through the C entry point to PNG, BMP or JPG at a
// quality, chosen from the input's length and middle byte (so seed files are used whole, and
// mutations move between outputs). That one checks what a caller relies on: the message
// fits its 255 bytes and the result is its length, the side is 0, 1 or -1 and agrees with
// the message, and the folder holds no output or temporary file after a refusal. The fuzz
// build caps images at a quarter megapixel, so every input is quick.
#include "engine/pipeline/convert.h"
#include "engine/base/error.h"
#include "engine/include/pixmorph.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#ifndef FUZZ_INPUT_EXTENSION
#define FUZZ_INPUT_EXTENSION ".bin"
#endif

namespace {

// One folder per fuzzing process, so parallel jobs never share files.
const std::filesystem::path& scratch_folder()
{
    static const std::filesystem::path folder = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "ptgx-fuzz-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            std::perror("mkdtemp");
            std::abort();
        }
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(scratch_folder(), ignored);
        });
        return std::filesystem::path(pattern);
    }();
    return folder;
}

void require(bool condition, const char* what, const char* message)
{
    if (!condition) {
        std::fprintf(stderr, "contract broken: %s (message: \"%s\")\n", what, message);
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const uint32_t choice = static_cast<uint32_t>(size) * 7u + data[size / 2];
    const char* const outputs[] = {"out.png", "out.bmp", "out.jpg"};
    const std::filesystem::path& folder = scratch_folder();
    const std::filesystem::path input = folder / ("input" FUZZ_INPUT_EXTENSION);
    const std::filesystem::path output = folder / outputs[(choice / 4) % 3];
    {
        std::ofstream file(input, std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    if (choice % 4 != 0) {
        try {
            pixmorph::decodeFile(input.string());
        } catch (const pixmorph::ConvertError& e) {
            require(!e.message().empty(), "a refusal without a message", "");
        }
        return 0;
    }

    constexpr char kCanary = 0x5A;
    char message[PIXMORPH_MESSAGE_CAPACITY + 64];
    std::memset(message, 0, PIXMORPH_MESSAGE_CAPACITY);
    std::memset(message + PIXMORPH_MESSAGE_CAPACITY, kCanary, sizeof message - PIXMORPH_MESSAGE_CAPACITY);
    int32_t side = 0;
    const auto quality = static_cast<int32_t>(10 + (choice / 12) % 91);
    const int32_t length =
        convert_graphics_file_2("", input.c_str(), "", output.c_str(), 0, quality, 0, 0, message, &side);

    for (size_t i = PIXMORPH_MESSAGE_CAPACITY; i < sizeof message; ++i)
        require(message[i] == kCanary, "wrote past the 255-byte message buffer", "");
    const size_t written = strnlen(message, PIXMORPH_MESSAGE_CAPACITY);
    require(written < PIXMORPH_MESSAGE_CAPACITY, "message without its terminating zero", "");
    require(length == static_cast<int32_t>(written), "result is not the message length", message);
    require(side == 0 || side == 1 || side == -1, "side is not 0, 1 or -1", message);
    const bool succeeded = std::strcmp(message, "No Error") == 0;
    require(succeeded == (side == 0), "side disagrees with the message", message);

    size_t entries = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        (void)entry;
        ++entries;
    }
    require(
        std::filesystem::exists(output) == succeeded, "output present after a refusal, or missing", message);
    require(entries == (succeeded ? 2u : 1u), "a temporary file was left in the output folder", message);
    std::error_code ignored;
    std::filesystem::remove(output, ignored);
    return 0;
}
