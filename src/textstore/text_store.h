#pragma once
// The loaded program texts and the parser of the program-text file. Plain value type:
// the C calls keep one instance behind a mutex; tests may use their own.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace ptgx {

class TextStore {
public:
    // Parses a whole file's content; returns the ptgx_lt result code (texts loaded, or
    // the failure code). On failure the store is left empty.
    std::int32_t parse(std::string_view content);
    // Reads and parses the file at path.
    std::int32_t load(const char* path);

    // The text, or nullptr when there is none.
    const std::string* find(std::int32_t number) const;
    std::size_t size() const { return texts_.size(); }
    void clear() { texts_.clear(); }

private:
    std::map<std::int32_t, std::string> texts_;
};

} // namespace ptgx
