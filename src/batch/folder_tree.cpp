/*
 * Walks a folder tree through POSIX descriptors, gathering the relative paths of its regular files
 * and marking subfolders it cannot read. ReadFolderTree takes the top folder's files and error
 * from ReadFolderListing, then descends depth first. An explicit stack of Level entries holds each
 * open folder and its subfolders still to read. ReadEntries splits one open folder into sorted
 * files and subfolders, leaving out the skipped folder.
 */
#include "batch/folder_tree.h"

#include "support/file_name.h"

#include <cerrno>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ptgx {
namespace {

struct Identity {
    dev_t device = 0;
    ino_t inode = 0;
};

// A path that cannot be stat'ed, or that is not a folder, gives no identity, so nothing is
// skipped.
std::optional<Identity> IdentityOf(const QByteArray& path)
{
    struct stat st { };
    if (::stat(path.constData(), &st) != 0 || !S_ISDIR(st.st_mode))
        return std::nullopt;
    return Identity {st.st_dev, st.st_ino};
}

// A folder's descriptor, closed when it goes.
class HeldFolder {
public:
    explicit HeldFolder(int fd) : fd_(fd) { }
    HeldFolder(HeldFolder&& other) noexcept : fd_(std::exchange(other.fd_, -1)) { }
    // Swapping hands this object's old descriptor to the moved-from one, whose destructor closes
    // it.
    HeldFolder& operator=(HeldFolder&& other) noexcept
    {
        std::swap(fd_, other.fd_);
        return *this;
    }
    ~HeldFolder()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    int fd() const { return fd_; }

private:
    int fd_;
};

struct Entries {
    QList<QByteArray> files;
    QList<QByteArray> subfolders;
    int error = 0;
};

// The files (regular, or links to regular files) and the subfolders (not links) of an open
// folder, each sorted; an errno value when the folder cannot be read.
Entries ReadEntries(int folder, const std::optional<Identity>& skip)
{
    Entries entries;
    // An O_PATH descriptor cannot be read, so "." is opened again readable; fdopendir then owns
    // that descriptor and closedir closes it.
    const int readFd = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* dir = readFd < 0 ? nullptr : ::fdopendir(readFd);
    if (!dir) {
        entries.error = errno;
        if (readFd >= 0)
            ::close(readFd);
        return entries;
    }
    for (;;) {
        // readdir returns null both at the end and on error, so errno is cleared first and only a
        // set errno marks an error.
        errno = 0;
        const dirent* entry = ::readdir(dir);
        if (!entry) {
            entries.error = errno;
            break;
        }
        const QByteArray name(entry->d_name);
        if (name == "." || name == "..")
            continue;
        struct stat st { };
        // When the file system gives no type, fstatat without following links decides, so a link
        // to a folder never counts as a subfolder.
        const bool folderType = entry->d_type == DT_DIR
            || (entry->d_type == DT_UNKNOWN && ::fstatat(folder, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0
                && S_ISDIR(st.st_mode));
        if (folderType) {
            // The skipped folder is matched by device and inode, so it is left out however its
            // path was written.
            if (skip && ::fstatat(folder, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0
                && st.st_dev == skip->device && st.st_ino == skip->inode)
                continue;
            entries.subfolders.push_back(name);
        } else if (::fstatat(folder, entry->d_name, &st, 0) == 0 && S_ISREG(st.st_mode)) {
            entries.files.push_back(name);
        }
    }
    ::closedir(dir);
    // A read error drops both lists, so a folder is read whole or not at all.
    if (entries.error) {
        entries.files.clear();
        entries.subfolders.clear();
        return entries;
    }
    SortFileNames(entries.files);
    SortFileNames(entries.subfolders);
    return entries;
}

QString Unreadable(int error)
{
    return QStringLiteral("Cannot read the folder: %1.").arg(QString::fromLocal8Bit(std::strerror(error)));
}

} // namespace

FolderListing ReadFolderTree(const QString& folder, const QString& skipFolder, const BeforeOpeningFolder& beforeOpening)
{
    // The top folder's files and its error as a one-folder listing has them.
    FolderListing listing = ReadFolderListing(folder);
    if (!listing.ok())
        return listing;
    const std::optional<Identity> skip =
        skipFolder.isEmpty() ? std::nullopt : IdentityOf(PathBytes(skipFolder));
    HeldFolder top(::open(PathBytes(folder).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    const Entries topEntries = top.fd() < 0 ? Entries {{}, {}, errno} : ReadEntries(top.fd(), skip);
    if (topEntries.error) {
        // The one-folder listing succeeded, but reading through the descriptor failed, so the
        // whole reading fails with no names.
        listing.names.clear();
        listing.error = QStringLiteral("Cannot read the folder %1: %2")
                            .arg(folder, QString::fromLocal8Bit(std::strerror(topEntries.error)));
        return listing;
    }

    // Depth first, each folder's subfolders in their sorted order: the folders on the way
    // down, each held with the subfolders still to read in it.
    struct Level {
        QByteArray relative; // "" for the top folder, else "a/b/"
        HeldFolder folder;
        QList<QByteArray> subfolders;
        qsizetype next = 0;
    };
    std::vector<Level> levels;
    levels.push_back({QByteArray(), std::move(top), topEntries.subfolders, 0});
    while (!levels.empty()) {
        Level& level = levels.back();
        if (level.next >= level.subfolders.size()) {
            levels.pop_back();
            continue;
        }
        // The counter moves before the push at the end of this step, which may reallocate levels;
        // level and name are not used after it.
        const QByteArray& name = level.subfolders[level.next++];
        const QByteArray relative = level.relative + name + '/';
        if (beforeOpening)
            beforeOpening(relative);
        HeldFolder sub(
            ::openat(level.folder.fd(), name.constData(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        Entries entries;
        if (sub.fd() < 0)
            entries.error = errno == ELOOP ? ENOTDIR : errno;
        else
            entries = ReadEntries(sub.fd(), skip);
        if (entries.error) {
            // The unreadable folder's path, ending in '/', is listed where its files would be,
            // with the reason kept in unreadable.
            listing.names.push_back(relative);
            listing.unreadable.insert(relative, Unreadable(entries.error));
            continue;
        }
        for (const QByteArray& file : entries.files)
            listing.names.push_back(relative + file);
        // Pushing the new level makes it the next one read, which gives the depth-first order: a
        // folder's files, then each subfolder with all it holds.
        levels.push_back({relative, std::move(sub), std::move(entries.subfolders), 0});
    }
    return listing;
}

} // namespace ptgx
