// An input decoded once and encoded into several outputs gives, output for output,
// the bytes and the message that converting the file on its own gives.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include <sys/resource.h>

#include "pipeline/decoded_image.h"
#include "engine_call.h"
#include "hostile_samples.h"
#include "memory/memory_budget.h"
#include "include/pixmorph.h"
#include "api/pixmorph_internal.h"

namespace {

namespace fs = std::filesystem;

struct Outcome {
    std::string message;
    int32_t side = 0;
    bool operator==(const Outcome& other) const { return message == other.message && side == other.side; }
};

std::ostream& operator<<(std::ostream& out, const Outcome& outcome)
{
    return out << '"' << outcome.message << "\" side " << outcome.side;
}

Outcome convertAlone(const fs::path& input, const fs::path& output, int quality)
{
    Outcome outcome;
    char message[PIXMORPH_MESSAGE_CAPACITY] = {};
    convert_graphics_file_2("", input.c_str(), "", output.c_str(), 0, quality, 0, 0, message, &outcome.side);
    outcome.message = message;
    return outcome;
}

Outcome encode(const pixmorph_decoded* decoded, const fs::path& output, int quality)
{
    Outcome outcome;
    char message[PIXMORPH_MESSAGE_CAPACITY] = {};
    pixmorph_internal_encode(decoded, output.c_str(), quality, 0, message, &outcome.side);
    outcome.message = message;
    return outcome;
}

std::string contents(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Decoded whole first, or only opened, its rows then decoded while outputs are encoded.
enum class Decoding { First, BesideEncodes };

struct Decoded {
    explicit Decoded(const fs::path& input, Decoding when = Decoding::First)
    {
        char text[PIXMORPH_MESSAGE_CAPACITY] = {};
        handle = when == Decoding::First ? pixmorph_internal_decode(input.c_str(), text, &decoding.side)
                                         : pixmorph_internal_open(input.c_str(), text, &decoding.side);
        decoding.message = text;
    }
    Outcome finish() const
    {
        Outcome outcome;
        char text[PIXMORPH_MESSAGE_CAPACITY] = {};
        pixmorph_internal_finish_decoding(handle, text, &outcome.side);
        outcome.message = text;
        return outcome;
    }
    ~Decoded() { pixmorph_internal_release(handle); }
    Decoded(const Decoded&) = delete;
    Decoded& operator=(const Decoded&) = delete;
    pixmorph_decoded* handle = nullptr;
    Outcome decoding;
};

class DecodeOnce : public ::testing::Test {
protected:
    void SetUp() override
    {
        fs::create_directories(dir / "alone");
        fs::create_directories(dir / "swept");
    }

    // Every output of `input` both ways, the encodes of the sweep on two threads.
    void expectSameAsAlone(const fs::path& input, Decoding when = Decoding::First)
    {
        struct Output {
            std::string name;
            int quality;
        };
        std::vector<Output> outputs = {{"out.bmp", 80}, {"out.png", 80}};
        for (const int quality : {100, 95, 90, 89, 80, 60, 30, 10})
            outputs.push_back({"q" + std::to_string(quality) + ".jpg", quality});

        std::vector<Outcome> alone;
        for (const Output& o : outputs)
            alone.push_back(convertAlone(input, dir / "alone" / o.name, o.quality));

        const Decoded decoded(input, when);
        ASSERT_NE(decoded.handle, nullptr);
        // The decoding reports what every output reports on reading, or no error.
        const Outcome& reading = alone.front();
        const Outcome expected = reading.side == 1 ? reading : Outcome {"No Error", 0};
        if (when == Decoding::First) {
            EXPECT_EQ(decoded.decoding, expected) << input;
        }
        std::vector<Outcome> swept(outputs.size());
        auto encodeEvery = [&](size_t first) {
            for (size_t i = first; i < outputs.size(); i += 2)
                swept[i] = encode(decoded.handle, dir / "swept" / outputs[i].name, outputs[i].quality);
        };
        std::thread other(encodeEvery, 1);
        std::thread decoder;
        Outcome finished;
        if (when == Decoding::BesideEncodes)
            decoder = std::thread([&] { finished = decoded.finish(); });
        encodeEvery(0);
        other.join();
        if (decoder.joinable()) {
            decoder.join();
            EXPECT_EQ(finished, expected) << input << ", decoded beside the encodes";
        }

        for (size_t i = 0; i < outputs.size(); ++i) {
            const std::string& name = outputs[i].name;
            EXPECT_EQ(swept[i], alone[i]) << input << " -> " << name;
            EXPECT_EQ(fs::exists(dir / "swept" / name), fs::exists(dir / "alone" / name))
                << input << " -> " << name;
            EXPECT_TRUE(contents(dir / "swept" / name) == contents(dir / "alone" / name))
                << input << " -> " << name << " differs";
        }
    }

    const ScratchFolder scratch;
    const fs::path dir = scratch.path();
};

const fs::path kData = PTGX_TESTDATA_DIR;

TEST_F(DecodeOnce, EveryOutputMatchesItsOwnConversion)
{
    const std::vector<std::string> inputs = {
        // JPG held as planes: 4:2:0 of odd size, 4:2:2, 4:4:4, tiny and narrow images,
        // progressive, non-interleaved, with restarts, with an ICC profile
        "jpg/libjpeg-turbo/testimgint.jpg",
        "jpg/pillow/iptc.jpg",
        "jpg/pillow/rgb.jpg",
        "jpg/jpeg-decoder/restarts.jpg",
        "jpg/jpeg-decoder/mozilla/jpg-size-1x1.jpg",
        "jpg/jpeg-decoder/mozilla/jpg-size-2x2.jpg",
        "jpg/jpeg-decoder/mozilla/jpg-size-7x7.jpg",
        "jpg/jpeg-decoder/mozilla/jpg-size-17x17.jpg",
        "jpg/jpeg-decoder/mozilla/jpg-size-33x33.jpg",
        "jpg/jpeg-decoder/mozilla/jpg-progressive.jpg",
        "jpg/jpeg-decoder/non-interleaved-mcu.jpg",
        "jpg/pillow/hopper.jpg",
        // JPG held as pixels: turned by its EXIF orientation, grey, CMYK
        "jpg/pillow/hopper_orientation_2.jpg",
        "jpg/pillow/hopper_orientation_6.jpg",
        "jpg/pillow/hopper_orientation_7.jpg",
        "jpg/pillow/orientation_rectangle.jpg",
        "jpg/image/portrait_2.jpg",
        "jpg/pillow/hopper_gray.jpg",
        "jpg/jpeg-decoder/mozilla/jpg-cmyk-2.jpg",
        // PNG, GIF
        "png/pngsuite/basi6a16.png",
        "png/pngsuite/basn3p04.png",
        "png/pngsuite/exif2c08.png",
        "gif/giflib/treescap-interlaced.gif",
        "gif/giflib/porsche.gif",
    };
    for (const std::string& input : inputs) {
        expectSameAsAlone(kData / input);
        expectSameAsAlone(kData / input, Decoding::BesideEncodes);
    }
}

TEST_F(DecodeOnce, BmpInputsMatchTheirOwnConversions)
{
    // BMPs of our own making: 24-bit colour, a palette, 32 bits with alpha.
    const std::vector<std::pair<std::string, std::string>> sources = {
        {"jpg/libjpeg-turbo/testimgint.jpg", "colour.bmp"},
        {"png/pngsuite/basn3p04.png", "palette.bmp"},
        {"png/pngsuite/basn6a08.png", "alpha.bmp"},
    };
    for (const auto& [source, name] : sources) {
        const fs::path bmp = dir / name;
        ASSERT_EQ(convertAlone(kData / source, bmp, 80).message, "No Error") << source;
        expectSameAsAlone(bmp);
    }
}

TEST_F(DecodeOnce, FailedReadingIsReportedByEveryOutputAsAlone)
{
    fs::create_directories(dir / "alone" / "blocked.png");
    fs::create_directories(dir / "swept" / "blocked.png");
    const std::vector<std::string> inputs = {
        "jpg/pillow/truncated_jpeg.jpg", // fails while reading the pixels
        "jpg/jpeg-decoder/crashtest/missing-sos.jpg", // fails at the header
        "gif/libvips/truncated.gif",
        "no-such-file.png",
    };
    for (const std::string& input : inputs) {
        expectSameAsAlone(kData / input);
        expectSameAsAlone(kData / input, Decoding::BesideEncodes);
        // A folder stands where the output goes: the write fails first where a
        // conversion creates its output before reading the pixels.
        const Decoded decoded(kData / input);
        EXPECT_EQ(encode(decoded.handle, dir / "swept" / "blocked.png", 80),
            convertAlone(kData / input, dir / "alone" / "blocked.png", 80))
            << input;
        EXPECT_EQ(encode(decoded.handle, dir / "swept" / "out.gif", 80),
            convertAlone(kData / input, dir / "alone" / "out.gif", 80))
            << input;
    }
}

// A photo-sized BMP of noise (so that its JPG takes a while to decode), written as
// 24-bit bottom-up rows.
void writeNoiseBmp(const fs::path& path, uint32_t width, uint32_t height)
{
    const uint32_t rowBytes = (width * 3 + 3) & ~3u;
    std::vector<uint8_t> file(54 + size_t {rowBytes} * height);
    auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            file[at + size_t(i)] = uint8_t(v >> (8 * i));
    };
    file[0] = 'B';
    file[1] = 'M';
    put32(2, uint32_t(file.size()));
    put32(10, 54);
    put32(14, 40);
    put32(18, width);
    put32(22, height);
    file[26] = 1;
    file[28] = 24;
    uint32_t state = 12345;
    for (size_t i = 54; i < file.size(); ++i) {
        state = state * 1664525u + 1013904223u;
        file[i] = uint8_t(((i / 3) % 256 + (state >> 28)) & 0xff);
    }
    write_bytes(path, file);
}

// Encodes started while another thread is still decoding wait for each row they need.
TEST_F(DecodeOnce, OutputsEncodedWhileTheInputIsDecodedMatchTheirOwnConversions)
{
    writeNoiseBmp(dir / "noise.bmp", 1600, 1200);
    const fs::path input = dir / "photo.jpg";
    ASSERT_EQ(convertAlone(dir / "noise.bmp", input, 85).message, "No Error");
    const std::vector<std::pair<std::string, int>> outputs = {
        {"q80.jpg", 80}, {"out.bmp", 80}, {"q95.jpg", 95}};
    for (const auto& [name, quality] : outputs)
        ASSERT_EQ(convertAlone(input, dir / "alone" / name, quality).message, "No Error");

    const pixmorph::DecodedImage image(input.string());
    std::thread decoder([&] { image.finishDecoding(); });
    while (!image.decodingClaimed())
        std::this_thread::yield();
    std::vector<std::thread> encoders;
    for (const auto& [name, quality] : outputs)
        encoders.emplace_back([&image, path = (dir / "swept" / name).string(), quality = quality] {
            image.encode(path, quality, pixmorph::Placement::Replace);
        });
    for (std::thread& encoder : encoders)
        encoder.join();
    decoder.join();
    EXPECT_EQ(image.failure(), nullptr);
    for (const auto& [name, quality] : outputs)
        EXPECT_TRUE(contents(dir / "swept" / name) == contents(dir / "alone" / name)) << name << " differs";
}

// Pages this thread has touched for the first time so far.
long touchedPages()
{
    rusage usage {};
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_minflt;
}

// A 140-byte JPEG that declares 16384 x 16384 and ends before its first row: refused
// for the work it asks of its size, touching little memory.
TEST_F(DecodeOnce, AFileEndingBeforeItsFirstRowTouchesLittleMemory)
{
    constexpr long kFewPages = 16384; // 64 MiB in 4 KiB pages; the image is 256 MiB
    for (const std::string name :
        {"sequential_16384_empty_scan", "sequential_16384_empty_scan_orientation_6"}) {
        const hostile_samples::Sample sample = hostile_samples::sample(name);
        const fs::path input = dir / (name + sample.extension);
        write_bytes(input, sample.bytes);

        long before = touchedPages();
        const Decoded decoded(input);
        EXPECT_EQ(decoded.decoding, (Outcome {"JPG file asks for more work than its size allows", 1}))
            << name;
        EXPECT_LT(touchedPages() - before, kFewPages) << name << ", decoded once";

        before = touchedPages();
        EXPECT_EQ(convertAlone(input, dir / "alone" / "out.bmp", 80),
            (Outcome {"JPG file asks for more work than its size allows", 1}))
            << name;
        EXPECT_LT(touchedPages() - before, kFewPages) << name << ", converted alone";
    }
}

TEST(DecodedImageMemory, HeldImageCountsInThePoolUntilReleased)
{
    pixmorph::MemoryPool& pool = pixmorph::processMemoryPool();
    const uint64_t before = pool.inUse();
    {
        const pixmorph::DecodedImage image((kData / "jpg/pillow/iptc.jpg").string());
        EXPECT_GE(pool.inUse(), before + 640u * 480u * 2u); // 4:2:2 planes: two bytes a pixel
    }
    EXPECT_EQ(pool.inUse(), before);
}

} // namespace
