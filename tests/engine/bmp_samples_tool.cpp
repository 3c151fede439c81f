// Writes the generated BMP samples into a folder, one file per variant, named after it:
// readable ones as NAME.bmp, damaged ones as malformed_NAME.bmp, RLE streams that write
// outside the bitmap as overrunning_NAME.bmp and unsupported ones as unsupported_NAME.bmp. The fuzz runs use
// them as seeds.
//
//   bmp-samples FOLDER
#include "bmp_samples.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace {

bool write_all(const std::filesystem::path& folder, const std::string& prefix,
    const std::vector<bmp_samples::Sample>& samples)
{
    for (const auto& sample : samples) {
        std::ofstream out(folder / (prefix + sample.name + ".bmp"), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(sample.bytes.data()),
            static_cast<std::streamsize>(sample.bytes.size()));
        if (!out)
            return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    const std::filesystem::path folder(argv[1]);
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error || !write_all(folder, "", bmp_samples::readable_samples())
        || !write_all(folder, "malformed_", bmp_samples::malformed_samples())
        || !write_all(folder, "overrunning_", bmp_samples::overrunning_rle_samples())
        || !write_all(folder, "unsupported_", bmp_samples::unsupported_samples())) {
        std::fprintf(stderr, "cannot write the samples into %s\n", argv[1]);
        return 1;
    }
    return 0;
}
