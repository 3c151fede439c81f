#pragma once

// Test helpers around the engine's C call: one conversion, a scratch folder, file bytes.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

struct EngineResult {
    int32_t length = -1; // the call's result
    std::string message;
    int32_t side = 0;
    bool succeeded() const { return message == "No Error"; }
};

// Calls convert_graphics_file_2 the way the program does: empty and zero unused arguments,
// a zeroed 255-byte message buffer, the side set to 0 beforehand.
// `mode` is the engine's mode argument (PIXMORPH_MODE_* bits).
EngineResult convert_file(
    const std::filesystem::path& input, const std::filesystem::path& output, int quality = 80, int mode = 0);

// A new empty folder under the system's temporary folder, removed with everything in it.
class ScratchFolder {
public:
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }
    // Names of the entries, sorted.
    std::vector<std::string> entries() const;

private:
    std::filesystem::path path_;
};

std::vector<uint8_t> read_bytes(const std::filesystem::path& path);
void write_bytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes);

std::filesystem::path testdata_path(const std::string& relative);

// Extension with its point, lower case: ".png".
std::string lower_extension(const std::filesystem::path& path);
