#pragma once
// A new file that gets its name only once it is complete. It is written as an unnamed
// file in its folder (O_TMPFILE): nothing of it shows there before, and however the
// process ends, a kill -9 included, nothing of it stays. Where the file system has no
// unnamed files it is a hidden ".STEM.XXXXXX.part" file instead, removed again on every
// way out that runs code (this object's end; the signal handlers of both programs find
// it among the files held open for writing). Naming it never replaces what stands there.
// The folder is held open from the start (see folder_handle.h): the file is made and
// named in the folder it was created for, even when that folder's path is swapped for a
// link to another one meanwhile.

#include <QFile>
#include <QString>

#include <memory>

namespace ptgx {

class FolderHandle;

class PendingFile : public QFile {
public:
    enum class Kind {
        UnnamedWherePossible,
        Named, // the fallback, chosen by tests
    };

    PendingFile() = default;
    ~PendingFile() override; // closes; a temporary name still held goes
    PendingFile(const PendingFile&) = delete;
    PendingFile& operator=(const PendingFile&) = delete;

    // Opens the file for writing in `folder`, with the permissions a newly created file
    // gets. False with errorString() saying why.
    bool create(std::shared_ptr<const FolderHandle> folder, const QString& stem,
        Kind kind = Kind::UnnamedWherePossible);
    // The same for the folder at `folder`, held from now on.
    bool create(const QString& folder, const QString& stem, Kind kind = Kind::UnnamedWherePossible);
    bool isUnnamed() const { return isOpen() && temporaryName_.isEmpty(); }
    // The hidden path of the fallback while the file has no name of its own; "" otherwise.
    QString temporaryPath() const;

    // Flushes what is written and gives the file the name `name` in its folder, unless
    // something stands there. 0, or the errno of the failure (EEXIST: the name is taken;
    // EINVAL: `name` is no plain name). The file stays open (and may still be written)
    // until close().
    int linkAs(const QByteArray& name);

private:
    int descriptor_ = -1;
    std::shared_ptr<const FolderHandle> folder_;
    QByteArray temporaryName_;
};

} // namespace ptgx
