/*
 * Parses a program-text file into a map from text number to text. load opens the path without
 * blocking, accepts only a regular file, reads it in chunks up to just past the size limit and
 * hands the bytes to parse. parse checks the whole content as UTF-8 first, then splits it into
 * lines and reads each line's number and text. Every path through load and parse clears the map
 * first and again on any error, so the store holds either a whole file or nothing. find returns a
 * pointer into the map, which the next load clears.
 */
#include "text_store.h"

#include "ptgx_textstore.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <new>

namespace ptgx {

namespace {

constexpr std::int32_t kNoText = 0;
constexpr std::int32_t kCannotOpen = -1;
constexpr std::int32_t kTooMuchText = -3;
constexpr std::int32_t kNotText = -4;
constexpr std::int32_t kEmptyFile = -6;
constexpr std::int32_t kReadError = -7;
constexpr std::int32_t kOutOfMemory = -8;
constexpr std::int32_t kMissingTextBase = -500;
constexpr std::int32_t kTooLongBase = -1000;
constexpr std::int32_t kDuplicateBase = -1500;

// Length of the valid UTF-8 sequence at s[i], or 0 when it is not valid.
std::size_t Utf8SequenceLength(std::string_view s, std::size_t i)
{
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char lead = byte(i);
    std::size_t length = 0;
    std::uint32_t minimum = 0;
    std::uint32_t code = 0;
    // A single ASCII byte.
    if (lead < 0x80)
        return 1;
    // C0 and C1 are excluded because they can only start overlong two-byte forms.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        minimum = 0x80;
        code = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        minimum = 0x800;
        code = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        minimum = 0x10000;
        code = lead & 0x07;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the content is invalid.
    if (i + length > s.size())
        return 0;
    for (std::size_t k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80)
            return 0;
        code = (code << 6) | (byte(i + k) & 0x3F);
    }
    // Rejects overlong forms (E0 80 80 decodes to 0, below 0x800), values past U+10FFFF (F4 90 80
    // 80 gives 0x110000) and UTF-16 surrogates.
    if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return 0;
    return length;
}

bool IsUtf8Text(std::string_view s)
{
    for (std::size_t i = 0; i < s.size();) {
        // A zero byte is valid UTF-8 but is refused as text.
        if (s[i] == '\0')
            return false;
        const std::size_t length = Utf8SequenceLength(s, i);
        if (length == 0)
            return false;
        i += length;
    }
    return true;
}

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

} // namespace

std::int32_t TextStore::parse(std::string_view content)
{
    // Cleared first, so an early return leaves an empty store.
    texts_.clear();
    try {
        // Some editors open a UTF-8 file with a byte-order mark; it is no part of the text.
        constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
        if (content.substr(0, kByteOrderMark.size()) == kByteOrderMark)
            content.remove_prefix(kByteOrderMark.size());
        // A file holding only a byte-order mark counts as empty.
        if (content.empty())
            return kEmptyFile;
        if (content.size() > PTGX_TEXT_MAX_FILE_BYTES)
            return kTooMuchText;
        // Only one final LF is dropped: "5 a\n\n" keeps an empty last line, which is then skipped
        // as blank.
        if (content.back() == '\n')
            content.remove_suffix(1); // a final line end does not open another line
        if (!IsUtf8Text(content))
            return kNotText;

        std::int32_t lineNumber = 0;
        std::size_t start = 0;
        // The "<=" reads a last line that has no LF; after it, start passes the end and the loop
        // stops.
        while (start <= content.size()) {
            std::size_t end = content.find('\n', start);
            if (end == std::string_view::npos)
                end = content.size();
            std::string_view line = content.substr(start, end - start);
            start = end + 1;
            ++lineNumber;
            // Blank and comment lines count toward the limit, since this test comes before they
            // are skipped.
            if (lineNumber > PTGX_TEXT_MAX_LINES) {
                texts_.clear();
                return kTooMuchText;
            }
            // The CR is removed before the blank test, so a line holding only "\r" is blank.
            if (!line.empty() && line.back() == '\r')
                line.remove_suffix(1);

            std::size_t i = 0;
            while (i < line.size() && IsBlank(line[i]))
                ++i;
            if (i == line.size() || line[i] == '#')
                continue;

            // The text number: an optional sign and at most six digits, within 16 bits.
            const bool negative = line[i] == '-';
            if (line[i] == '-' || line[i] == '+')
                ++i;
            const std::size_t digitsStart = i;
            std::int32_t number = 0;
            // At most six digits keep the value within int32. "1234567 x" stops at the seventh
            // digit, which is not a blank, so the line is rejected; "40000 x" fails the 16-bit
            // range.
            while (i < line.size() && line[i] >= '0' && line[i] <= '9' && i - digitsStart < 6)
                number = number * 10 + (line[i++] - '0');
            if (negative)
                number = -number;
            const bool numberEnds = i == line.size() || IsBlank(line[i]);
            // A sign with no digits, as in "- x", or a number joined to its text, as in "5x", is
            // not a valid line.
            if (i == digitsStart || !numberEnds || number < -32768 || number > 32767) {
                texts_.clear();
                return kNotText;
            }

            while (i < line.size() && IsBlank(line[i]))
                ++i;
            // Blanks between number and text are dropped; trailing blanks stay part of the text.
            const std::string_view text = line.substr(i);
            if (text.empty()) {
                texts_.clear();
                return kMissingTextBase - lineNumber;
            }
            if (text.size() > PTGX_TEXT_MAX_BYTES) {
                texts_.clear();
                return kTooLongBase - lineNumber;
            }
            // emplace never replaces, so "+5" and "005" on later lines both collide with an
            // earlier 5.
            if (!texts_.emplace(number, std::string(text)).second) {
                texts_.clear();
                return kDuplicateBase - lineNumber;
            }
        }
        // A file of only comments and blank lines gives 0.
        return texts_.empty() ? kNoText : static_cast<std::int32_t>(texts_.size());
    } catch (const std::bad_alloc&) {
        texts_.clear();
        return kOutOfMemory;
    }
}

std::int32_t TextStore::load(const char* path)
{
    texts_.clear();
    if (path == nullptr || *path == '\0')
        return kCannotOpen;
    // Opened without waiting, so that a FIFO or a device of that name cannot hold the
    // program at start-up; only a regular file is read.
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return kCannotOpen;
    // Closes the descriptor on every return from here on.
    struct FdCloser {
        int fd;
        ~FdCloser() { ::close(fd); }
    } closer {fd};
    struct stat st { };
    // A folder opens read-only without error but is refused here, giving -7.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        return kReadError;

    // Read at most one byte more than the limit: enough to tell "too much" without
    // reading an enormous file whole.
    std::string content;
    try {
        // 64 KiB on the stack, so the heap holds only the content.
        char chunk[65536];
        for (;;) {
            const ssize_t got = ::read(fd, chunk, sizeof chunk);
            if (got < 0) {
                // A read interrupted by a signal is retried.
                if (errno == EINTR)
                    continue;
                return kReadError;
            }
            if (got == 0)
                break;
            content.append(chunk, static_cast<std::size_t>(got));
            if (content.size() > PTGX_TEXT_MAX_FILE_BYTES)
                return kTooMuchText;
        }
    } catch (const std::bad_alloc&) {
        return kOutOfMemory;
    }
    // The content still holds any byte-order mark; parse removes it.
    return parse(content);
}

const std::string* TextStore::find(std::int32_t number) const
{
    const auto it = texts_.find(number);
    // An unknown number gives nullptr, which ptgx_gt turns into 0.
    return it == texts_.end() ? nullptr : &it->second;
}

} // namespace ptgx
