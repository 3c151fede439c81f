#pragma once
// The viewer page of a run: an HTML file viewerNN.htm (01..99, the first free name) in
// the folder of the run's first input file, showing every input image beside the
// images made from it, with paths and sizes, on a black background.
//
// The page is written into a file without a name (see support/pending_file.h) and gets
// its name only when it is complete: the first free one at that moment, taken without
// ever replacing a file that appeared under it meanwhile. The folder is held open from
// the start (see support/folder_handle.h): the page is named in the folder it was begun
// in, even when that folder's path is swapped for a link to another one meanwhile. So no page is ever seen
// with a head and no end, whatever becomes of the run. Its title names the page, so the head is rewritten for
// the name it gets (every name has the same length).
//
// The page is pure ASCII with CR LF line ends: paths and names written as text are
// HTML-escaped and every character outside ASCII is a numeric character reference.
// Output images are referred to by file://localhost URLs of their absolute paths, the
// input image by its bare name (the page lies in its folder), both percent-encoded. A file
// of a format browsers do not show (TIFF, HEIC) gets a framed line saying so instead of
// an image that would show broken; its path and size are listed as for any other.

#include "support/error.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>

class QIODevice;

namespace ptgx {

class FolderHandle;

class ViewerPage {
public:
    // Opens the device the page is written into until it is complete, in `folder`; tests
    // swap it to make a write fail for real. The default makes a PendingFile, the only
    // kind of device that can then be given the page's name.
    using Opener = std::function<std::unique_ptr<QIODevice>(std::shared_ptr<const FolderHandle> folder)>;

    explicit ViewerPage(Opener opener = {});
    ~ViewerPage(); // discards a page that is still open
    ViewerPage(const ViewerPage&) = delete;
    ViewerPage& operator=(const ViewerPage&) = delete;

    // Starts a page beside inputPath and writes its head, for the name that is free now.
    // ErrorCode::NoFreeName: viewer01.htm to viewer99.htm are all taken (or the folder
    // cannot take a file); otherwise the page could not be made. Nothing is left open then.
    Result<> open(const QString& inputPath);
    bool isOpen() const;
    // The name the page would get now; once close() succeeded, the name it has.
    const QString& filePath() const { return path_; }

    // Paths and names are the file system's bytes: shown as text, linked byte for byte.
    Result<> writeInputBlock(
        const QByteArray& inputPath, const QString& sizeText, const QByteArray& fileName);
    Result<> writeOutputBlock(
        const QByteArray& outputPath, const QString& sizeText, const QByteArray& fileName);
    // Writes the tail and gives the page its name, the first one free now; when that
    // fails nothing of the page is left.
    Result<> close();
    // Drops the page without naming it; nothing of it is left.
    void discard();

    // The page's parts, exactly as written.
    static QString headText(const QString& pagePath);
    static QString tailText();
    // The blocks of one file, for names as the file system gives them.
    static QString inputBlockOfBytes(
        const QByteArray& inputPath, const QString& sizeText, const QByteArray& fileName);
    static QString outputBlockOfBytes(
        const QByteArray& outputPath, const QString& sizeText, const QByteArray& fileName);

private:
    Result<> write(const QString& text);
    Result<> giveName();
    Result<> rewriteHead(const QString& pagePath);

    Opener opener_;
    std::shared_ptr<const FolderHandle> folder_;
    std::unique_ptr<QIODevice> device_;
    QString path_;
    QString headPath_; // the page path the head written names
};

// Text for HTML: & < > " escaped, characters outside ASCII as &#N; references.
QString HtmlText(const QString& text);
// file://localhost/... for an absolute path, percent-encoded, ASCII only.
QString FileUrlOfPath(const QString& path);
QString FileUrlOfPath(const QByteArray& path);
// A bare file name as a relative URL, percent-encoded, ASCII only.
QString RelativeUrlOfName(const QByteArray& name);

} // namespace ptgx
