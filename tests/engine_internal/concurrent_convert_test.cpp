// Two threads converting different files at the same time get the same bytes as
// one thread converting them one after the other.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "include/pixmorph.h"

namespace {

namespace fs = std::filesystem;

// Runs one conversion with the given quality and returns only the message text; the side value is
// filled in but not used.
std::string convertOnce(const std::string& input, const std::string& output, int quality)
{
    // Zeroed, so the returned string is empty if the call writes no message.
    char message[PIXMORPH_MESSAGE_CAPACITY] = {};
    int32_t side = 0;
    convert_graphics_file_2("", input.c_str(), "", output.c_str(), 0, quality, 0, 0, message, &side);
    return message;
}

std::string contents(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

TEST(ConcurrentConvert, TwoThreadsMatchOneThread)
{
    const fs::path data = PTGX_TESTDATA_DIR;
    const std::vector<std::string> inputs = {"jpg/libjpeg-turbo/testorig.jpg", "png/pngsuite/basi6a16.png",
        "gif/giflib/treescap-interlaced.gif", "jpg/pillow/hopper_orientation_6.jpg",
        "png/pngsuite/basn3p04.png", "jpg/jpeg-decoder/mozilla/jpg-cmyk-1.jpg"};
    const std::vector<std::string> formats = {"png", "bmp", "jpg"};
    // The process id in the name keeps two test processes running at once from sharing one folder.
    const fs::path dir = fs::temp_directory_path() / ("pixmorph-threads-" + std::to_string(::getpid()));
    fs::create_directories(dir / "serial");
    fs::create_directories(dir / "parallel");

    // Converts inputs first, first+step and so on into every format, naming each output by index
    // and format, so the serial and parallel folders hold the same names.
    auto run = [&](const fs::path& out, size_t first, size_t step) {
        for (size_t i = first; i < inputs.size(); i += step)
            for (const auto& f : formats) {
                std::string msg = convertOnce(
                    (data / inputs[i]).string(), (out / (std::to_string(i) + "." + f)).string(), 70);
                EXPECT_EQ(msg, "No Error") << inputs[i] << " -> " << f;
            }
    };
    run(dir / "serial", 0, 1);
    // Thread a takes the even inputs and b the odd ones, so the two threads always convert
    // different files at the same time; each repeats three times, and the files left by the last
    // round are the ones compared.
    std::thread a([&] {
        for (int r = 0; r < 3; ++r)
            run(dir / "parallel", 0, 2);
    });
    std::thread b([&] {
        for (int r = 0; r < 3; ++r)
            run(dir / "parallel", 1, 2);
    });
    a.join();
    b.join();
    // Compares whole files byte for byte, so any difference from the one-thread run, in any
    // output, fails the test.
    for (size_t i = 0; i < inputs.size(); ++i)
        for (const auto& f : formats) {
            const std::string name = std::to_string(i) + "." + f;
            EXPECT_EQ(contents(dir / "serial" / name), contents(dir / "parallel" / name)) << name;
        }
    fs::remove_all(dir);
}

} // namespace
