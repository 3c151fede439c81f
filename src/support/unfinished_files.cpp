#include "support/unfinished_files.h"

#include "engine/include/pixmorph.h"

#include <algorithm>
#include <climits>
#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

namespace ptgx {
namespace {

// Descriptors above this are not looked at (the process opens a handful).
constexpr long kHighestDescriptor = 65535;

bool SameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// "/proc/self/fd/N" without snprintf (not async-signal-safe).
void DescriptorLink(int fd, char (&link)[32])
{
    constexpr char prefix[] = "/proc/self/fd/";
    char digits[12];
    int count = 0;
    do {
        digits[count++] = static_cast<char>('0' + fd % 10);
        fd /= 10;
    } while (fd > 0);
    int at = 0;
    for (const char c : std::string_view(prefix))
        link[at++] = c;
    while (count > 0)
        link[at++] = digits[--count];
    link[at] = '\0';
}

// Calls `visit` with the name of each entry of the open folder `directory`, then closes
// it. System calls and stack memory only, as the callers need.
template <typename Visit> void ForEachEntryThenClose(int directory, Visit visit)
{
    alignas(struct dirent64) char entries[4096];
    for (;;) {
        const long length = syscall(SYS_getdents64, directory, entries, sizeof entries);
        if (length <= 0)
            break;
        for (long at = 0; at < length;) {
            const auto* entry = reinterpret_cast<const struct dirent64*>(entries + at);
            at += entry->d_reclen;
            visit(entry->d_name);
        }
    }
    ::close(directory);
}

// An unnamed file (O_TMPFILE) reads as "FOLDER/#INODE (deleted)" even once it has been
// given a name. An output that replaces its target is first linked under a hidden
// temporary name in its folder, then renamed over the target: held between the two, that
// hidden name is found in the folder by the file's identity and removed. Only system
// calls and stack memory, as the caller needs.
int RemoveHiddenNameOf(const struct stat& open, std::string_view path)
{
    constexpr std::string_view deleted = " (deleted)";
    if (open.st_nlink == 0 || path.size() <= deleted.size()
        || path.substr(path.size() - deleted.size()) != deleted)
        return 0;
    const size_t slash = path.find_last_of('/');
    if (slash == std::string_view::npos || slash + 1 >= PATH_MAX)
        return 0;
    char folder[PATH_MAX];
    const size_t folderLength = slash == 0 ? 1 : slash;
    for (size_t i = 0; i < folderLength; ++i)
        folder[i] = path[i];
    folder[folderLength] = '\0';
    const int directory = ::open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (directory < 0)
        return 0;
    int removed = 0;
    ForEachEntryThenClose(directory, [&](const char* name) {
        struct stat named { };
        if (IsUnfinishedFileName(name) && fstatat(directory, name, &named, AT_SYMLINK_NOFOLLOW) == 0
            && SameFile(named, open) && unlinkat(directory, name, 0) == 0)
            ++removed;
    });
    return removed;
}

long HighestDescriptor()
{
    struct rlimit limit { };
    long highest = kHighestDescriptor;
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY
        && static_cast<long>(limit.rlim_cur) - 1 < highest)
        highest = static_cast<long>(limit.rlim_cur) - 1;
    return highest;
}

// The highest descriptor open now, read from /proc/self/fd (which takes one descriptor
// while it is read), or the highest allowed when that cannot be read.
long HighestOpenDescriptor()
{
    const int directory = ::open("/proc/self/fd", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (directory < 0)
        return HighestDescriptor();
    long highest = STDERR_FILENO;
    ForEachEntryThenClose(directory, [&](const char* name) {
        long fd = 0;
        for (const char* c = name; *c >= '0' && *c <= '9'; ++c)
            fd = fd * 10 + (*c - '0');
        highest = std::max(highest, fd);
    });
    return highest;
}

// One pass over the descriptors up to `highest`; returns how many names it removed.
int RemovePass(long highest)
{
    int removed = 0;
    struct stat out {
    }, err {};
    const bool haveOut = fstat(STDOUT_FILENO, &out) == 0;
    const bool haveErr = fstat(STDERR_FILENO, &err) == 0;

    for (int fd = STDERR_FILENO + 1; fd <= highest; ++fd) {
        const int flags = fcntl(fd, F_GETFL);
        if (flags < 0 || (flags & O_ACCMODE) == O_RDONLY)
            continue;
        struct stat open { };
        if (fstat(fd, &open) != 0 || !S_ISREG(open.st_mode))
            continue;
        if ((haveOut && SameFile(open, out)) || (haveErr && SameFile(open, err)))
            continue;

        char link[32];
        DescriptorLink(fd, link);
        char path[PATH_MAX];
        const ssize_t length = readlink(link, path, sizeof path - 1);
        if (length <= 0 || length >= static_cast<ssize_t>(sizeof path - 1))
            continue;
        path[length] = '\0';
        const std::string_view whole(path, static_cast<size_t>(length));
        removed += RemoveHiddenNameOf(open, whole);
        const size_t slash = whole.find_last_of('/');
        if (slash == std::string_view::npos || !IsUnfinishedFileName(whole.substr(slash + 1)))
            continue;
        // Only the very file we hold: an unnamed or already removed file reads as
        // "... (deleted)" and fails the name test; one renamed since fails this one.
        struct stat named { };
        if (lstat(path, &named) != 0 || !SameFile(named, open))
            continue;
        if (unlink(path) == 0)
            ++removed;
    }
    return removed;
}

} // namespace

bool IsUnfinishedFileName(std::string_view name) noexcept
{
    // .NAME.RANDOM.part, NAME not empty
    constexpr std::string_view part = PIXMORPH_UNFINISHED_SUFFIX;
    constexpr size_t kRandom = PIXMORPH_UNFINISHED_RANDOM_LENGTH;
    if (name.size() < 1 + 1 + 1 + kRandom + part.size() || name.front() != '.')
        return false;
    if (name.substr(name.size() - part.size()) != part)
        return false;
    const size_t dot = name.size() - part.size() - kRandom - 1;
    if (name[dot] != '.')
        return false;
    for (size_t i = dot + 1; i < dot + 1 + kRandom; ++i)
        if (name[i] == '/' || name[i] == '.')
            return false;
    return true;
}

void RemoveUnfinishedFiles() noexcept
{
    RemovePass(HighestDescriptor());
}

void RemoveUnfinishedFilesBeforeExit() noexcept
{
    // Descriptors are handed out lowest first, so those opened before the limit falls lie
    // below this; the passes need not try every possible one (they are quick, and the
    // process ends sooner).
    const long highest = std::min(HighestDescriptor(), HighestOpenDescriptor() + 256);
    int removed = RemovePass(highest);
    // From here on no thread can open a file: every new descriptor is refused (EMFILE)
    // before a file is made for it. The other threads run on until the process ends,
    // and a single pass used to miss the temporary files they made behind it (a slow
    // file system, many workers). The passes without descriptors still find named
    // temporary files; hidden names of unnamed files need the first pass's folder reads.
    struct rlimit none { };
    if (getrlimit(RLIMIT_NOFILE, &none) == 0) {
        none.rlim_cur = 0;
        setrlimit(RLIMIT_NOFILE, &none);
    }
    removed += RemovePass(highest);
    // Where outputs have named temporary files (no unnamed files on this file system),
    // an open under way when the limit fell shows a moment later: passes go on until
    // one after a pause finds nothing (a second at most). Elsewhere the process ends at
    // once, so that no output in hand is put in place meanwhile.
    if (removed == 0)
        return;
    const struct timespec pause {
        0, 20 * 1000 * 1000
    };
    for (int pass = 0; pass < 50; ++pass) {
        nanosleep(&pause, nullptr);
        if (RemovePass(highest) == 0)
            break;
    }
}

} // namespace ptgx
