/*
 * Wraps the engine's one conversion call so that a test gets its returned count, message and side
 * together in an EngineResult. The other functions are the file chores the tests share: a
 * temporary folder that deletes itself, whole-file byte reads and writes, test-data paths and
 * lower-cased extensions.
 */
#include "engine_call.h"

#include "engine/include/pixmorph.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>

EngineResult convert_file(
    const std::filesystem::path& input, const std::filesystem::path& output, int quality, int mode)
{
    // Zero-filled so that whatever the engine leaves unwritten still ends the message.
    std::array<char, PIXMORPH_MESSAGE_CAPACITY> buffer {};
    EngineResult result;
    result.length = convert_graphics_file_2(
        "", input.c_str(), "", output.c_str(), 0, quality, 0, mode, buffer.data(), &result.side);
    // strnlen stops at the buffer's end, so a message with no terminating zero is cut at the
    // capacity rather than read past it.
    result.message.assign(buffer.data(), strnlen(buffer.data(), buffer.size()));
    return result;
}

ScratchFolder::ScratchFolder()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "ptgx-engine-test-XXXXXX").string();
    // mkdtemp overwrites the X characters in place, so the string's own writable buffer is passed
    // in and then kept as the path.
    if (mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("cannot create a scratch folder");
    path_ = pattern;
}

ScratchFolder::~ScratchFolder()
{
    std::error_code ignored;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::filesystem::remove_all(path_, ignored);
}

std::vector<std::string> ScratchFolder::entries() const
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(path_))
        names.push_back(entry.path().filename().string());
    // Directory iteration order is unspecified, so the names are sorted to make the list
    // comparable.
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<uint8_t> read_bytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path.string());
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_bytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out)
        throw std::runtime_error("cannot write " + path.string());
}

std::filesystem::path testdata_path(const std::string& relative)
{
    return std::filesystem::path(PTGX_TESTDATA_DIR) / relative;
}

std::string lower_extension(const std::filesystem::path& path)
{
    std::string extension = path.extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
        [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension;
}
