// Writes the generated hostile images into a folder, one file per sample, named after
// it. The benchmark and the fuzz runs use them.
//
//   hostile-samples FOLDER
#include "hostile_samples.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    const std::filesystem::path folder(argv[1]);
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    for (const auto& sample : hostile_samples::all_samples()) {
        std::ofstream out(folder / (sample.name + sample.extension), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(sample.bytes.data()),
            static_cast<std::streamsize>(sample.bytes.size()));
        if (!out) {
            std::fprintf(stderr, "cannot write %s into %s\n", sample.name.c_str(), argv[1]);
            return 1;
        }
    }
    return 0;
}
