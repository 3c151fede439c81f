// Our decoder of whole GIF frames takes a stream only where giflib decodes the same
// pixels from it without complaint; everything else it leaves to giflib. Checked on
// sample files and on damaged copies of them: cut short, bytes changed.
#include <gtest/gtest.h>

#include <gif_lib.h>

#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "engine_call.h"
#include "formats/gif/gif_lzw.h"
#include "input/input_file.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

struct FirstFrame {
    size_t dataStart; // where its LZW code size stands
    size_t pixels;
};

// The first frame, past the colour tables and extensions.
FirstFrame firstFrame(const Bytes& gif)
{
    size_t at = 13;
    if (gif[10] & 0x80)
        at += 3u * (2u << (gif[10] & 7));
    while (gif.at(at) == 0x21) {
        at += 2;
        while (gif.at(at) != 0)
            at += gif[at] + 1u;
        ++at;
    }
    EXPECT_EQ(gif.at(at), 0x2C);
    const size_t width = gif.at(at + 5) | size_t(gif.at(at + 6)) << 8;
    const size_t height = gif.at(at + 7) | size_t(gif.at(at + 8)) << 8;
    const uint8_t flags = gif.at(at + 9);
    at += 10;
    if (flags & 0x80)
        at += 3u * (2u << (flags & 7));
    return {at, width * height};
}

// The first frame's palette indices as giflib reads them, or nothing when it fails.
std::optional<Bytes> giflibFrame(const fs::path& path)
{
    int error = 0;
    GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
    if (!gif)
        return std::nullopt;
    std::optional<Bytes> frame;
    for (;;) {
        GifRecordType type;
        if (DGifGetRecordType(gif, &type) == GIF_ERROR || type == TERMINATE_RECORD_TYPE)
            break;
        if (type == EXTENSION_RECORD_TYPE) {
            int code = 0;
            GifByteType* ext = nullptr;
            bool failed = DGifGetExtension(gif, &code, &ext) == GIF_ERROR;
            while (!failed && ext)
                failed = DGifGetExtensionNext(gif, &ext) == GIF_ERROR;
            if (failed)
                break;
            continue;
        }
        if (type != IMAGE_DESC_RECORD_TYPE || DGifGetImageDesc(gif) == GIF_ERROR)
            break;
        const int width = gif->Image.Width, height = gif->Image.Height;
        Bytes pixels(size_t(width) * size_t(height));
        bool failed = false;
        for (int y = 0; y < height && !failed; ++y)
            failed = DGifGetLine(gif, pixels.data() + size_t(y) * size_t(width), width) == GIF_ERROR;
        if (!failed)
            frame = std::move(pixels);
        break;
    }
    DGifCloseFile(gif, &error);
    return frame;
}

// The first frame as our decoder reads it, or nothing when it leaves the stream alone.
std::optional<Bytes> ourFrame(const fs::path& path, size_t dataStart, size_t pixelCount)
{
    const Bytes bytes = read_bytes(path);
    if (dataStart >= bytes.size())
        return std::nullopt;
    pixmorph::InputFile file(path.string());
    file.seek(dataStart + 1);
    Bytes pixels(pixelCount);
    if (!pixmorph::decodeGifFrame(file, bytes[dataStart], pixels))
        return std::nullopt;
    return pixels;
}

TEST(GifLzw, TakesOnlyWhatGiflibDecodesAlikeWithoutComplaint)
{
    const ScratchFolder dir;
    const std::vector<std::string> samples = {
        "gif/giflib/porsche.gif",
        "gif/giflib/welcome2.gif",
        "gif/giflib/gifgrid.gif",
        "gif/pillow/chi.gif",
        "gif/pillow/transparent.gif",
        "gif/gif-test-suite/static_nontransparent.gif",
        "gif/image-gif/samples/sample_1.gif",
        "gif/libvips/truncated.gif",
    };
    std::mt19937 random(5);
    for (const std::string& sample : samples) {
        const Bytes original = read_bytes(testdata_path(sample));
        const auto [dataStart, pixels] = firstFrame(original);
        std::vector<Bytes> variants {original};
        for (const double part : {0.1, 0.5, 0.9})
            variants.emplace_back(original.begin(),
                original.begin() + long(dataStart + size_t(double(original.size() - dataStart) * part)));
        variants.emplace_back(original.begin(), original.end() - 2); // no block terminator or trailer
        for (int i = 0; i < 60; ++i) {
            Bytes changed = original;
            std::uniform_int_distribution<size_t> position(dataStart, original.size() - 1);
            changed[position(random)] = uint8_t(random());
            variants.push_back(std::move(changed));
        }

        int taken = 0;
        for (size_t v = 0; v < variants.size(); ++v) {
            const fs::path path = dir / "variant.gif";
            write_bytes(path, variants[v]);
            const std::optional<Bytes> theirs = giflibFrame(path);
            const std::optional<Bytes> ours = ourFrame(path, dataStart, pixels);
            if (!ours)
                continue; // left to giflib
            ++taken;
            EXPECT_TRUE(theirs.has_value()) << sample << " variant " << v << ": giflib refuses it";
            if (theirs) {
                EXPECT_TRUE(*ours == *theirs) << sample << " variant " << v << ": other pixels";
            }
        }
        if (sample != "gif/libvips/truncated.gif") {
            EXPECT_GE(taken, 1) << sample << ": not even the undamaged file was taken";
        }
    }
}

} // namespace
