// The C calls over one process-wide TextStore. A C interface with "load, then get by
// number" needs a store that outlives the calls; it lives here and only here, behind
// a mutex.
#include "ptgx_textstore.h"

#include "text_store.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::mutex& StoreMutex()
{
    static std::mutex mutex;
    return mutex;
}

ptgx::TextStore& Store()
{
    static ptgx::TextStore store;
    return store;
}

// Bytes of text that fit into `room` bytes without cutting a UTF-8 sequence.
std::size_t FitAtCharacterBoundary(const std::string& text, std::size_t room)
{
    if (text.size() <= room)
        return text.size();
    std::size_t n = room;
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80)
        --n;
    return n;
}

} // namespace

extern "C" int32_t ptgx_lt(const char* path, int32_t /*reserved*/)
{
    try {
        std::lock_guard lock(StoreMutex());
        return Store().load(path);
    } catch (...) {
        return -8;
    }
}

extern "C" int32_t ptgx_gt(
    int32_t number, int32_t /*language*/, char* buffer, int32_t capacity, int32_t /*startup_flag*/)
{
    if (buffer == nullptr || capacity < 1)
        return 0;
    buffer[0] = '\0';
    if (capacity < 2)
        return 0;
    try {
        std::lock_guard lock(StoreMutex());
        const std::string* text = Store().find(number);
        if (text == nullptr)
            return 0;
        const std::size_t n = FitAtCharacterBoundary(*text, static_cast<std::size_t>(capacity) - 1);
        std::memcpy(buffer, text->data(), n);
        buffer[n] = '\0';
        return static_cast<int32_t>(n);
    } catch (...) {
        return 0;
    }
}

extern "C" int32_t ptgx_new_file_creatable(const char* path)
{
    try {
        if (path == nullptr || *path == '\0')
            return 0;
        const std::string full(path);
        const std::size_t slash = full.rfind('/');
        const std::string name = slash == std::string::npos ? full : full.substr(slash + 1);
        if (name.empty() || name == "." || name == ".." || name.size() > NAME_MAX)
            return 0;
        const std::string folder = slash == std::string::npos ? std::string(".")
            : slash == 0                                      ? std::string("/")
                                                              : full.substr(0, slash);

        struct stat info { };
        if (::lstat(path, &info) == 0 || errno != ENOENT)
            return 0; // something stands there, or the path cannot be examined
        if (::stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
            return 0;
        if (::access(folder.c_str(), W_OK | X_OK) != 0)
            return 0;
        return 1;
    } catch (...) {
        return 0;
    }
}
