#pragma once
// A new file that gets its name only once it is complete. It is written as an unnamed
// file in its folder (O_TMPFILE): nothing of it shows there before, and however the
// process ends, a kill -9 included, nothing of it stays. Where the file system has no
// unnamed files it is a hidden ".STEM.XXXXXX.part" file instead, removed again on every
// way out that runs code (this object's end; the signal handlers of both programs find
// it among the files held open for writing). Naming it never replaces what stands there.

#include <QFile>
#include <QString>

namespace ptgx {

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
    bool create(const QString& folder, const QString& stem, Kind kind = Kind::UnnamedWherePossible);
    bool isUnnamed() const { return isOpen() && temporaryPath_.isEmpty(); }
    // The hidden name of the fallback while the file has no name of its own; "" otherwise.
    const QString& temporaryPath() const { return temporaryPath_; }

    // Flushes what is written and gives the file the name `path`, unless something
    // stands there. 0, or the errno of the failure (EEXIST: the name is taken). The file
    // stays open (and may still be written) until close().
    int linkAs(const QString& path);

private:
    int descriptor_ = -1;
    QString temporaryPath_;
};

} // namespace ptgx
