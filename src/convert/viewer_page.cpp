#include "convert/viewer_page.h"

#include "support/file_name.h"
#include "support/folder_handle.h"
#include "support/image_format.h"
#include "support/paths.h"
#include "support/pending_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>

namespace ptgx {

namespace {

const QString kLineEnd = QStringLiteral("\r\n");

constexpr int kLastPageNumber = 99;

std::unique_ptr<QIODevice> OpenPendingPage(std::shared_ptr<const FolderHandle> folder)
{
    auto file = std::make_unique<PendingFile>();
    file->create(std::move(folder), QStringLiteral("viewer"));
    return file;
}

Error WriteError(const QString& text)
{
    return Error(ErrorCode::WriteFailed, text);
}

QByteArray PageName(int number)
{
    return QStringLiteral("viewer%1.htm").arg(number, 2, 10, QChar(u'0')).toLatin1();
}

QString ImageLine(const QString& source)
{
    return QStringLiteral("<IMG SRC=\"") + source + QStringLiteral("\" BORDER=\"1\"><P>") + kLineEnd
        + kLineEnd;
}

// The picture of a file: an image, or, for a format web browsers do not show (TIFF,
// HEIC), a framed line that says so where a broken image would stand. A name of no
// known format keeps its image: its content may well be one the browser shows.
QString PictureLine(const QByteArray& name, const QString& source)
{
    const std::optional<ImageFormat> format = FormatOfFileName(name);
    if (!format || TraitsOf(*format).browserShows)
        return ImageLine(source);
    return QStringLiteral("<TABLE BORDER=\"1\" CELLPADDING=\"8\"><TR><TD>") + FormatName(*format)
        + QStringLiteral(" file, not shown by web browsers</TD></TR></TABLE><P>") + kLineEnd + kLineEnd;
}

} // namespace

QString HtmlText(const QString& text)
{
    QString html;
    html.reserve(text.size());
    for (const char32_t c : text.toUcs4()) {
        switch (c) {
        case U'&': html += QStringLiteral("&amp;"); break;
        case U'<': html += QStringLiteral("&lt;"); break;
        case U'>': html += QStringLiteral("&gt;"); break;
        case U'"': html += QStringLiteral("&quot;"); break;
        default:
            if (c < 0x80)
                html += QChar(static_cast<char16_t>(c));
            else
                html += QStringLiteral("&#%1;").arg(static_cast<quint32>(c));
        }
    }
    return html;
}

QString FileUrlOfPath(const QString& path)
{
    QUrl url = QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath());
    url.setHost(QStringLiteral("localhost"));
    // The encoded URL is ASCII; & still needs its HTML escape inside the attribute.
    return HtmlText(QString::fromLatin1(url.toEncoded(QUrl::FullyEncoded)));
}

QString FileUrlOfPath(const QByteArray& path)
{
    if (IsValidUtf8(path))
        return FileUrlOfPath(QString::fromUtf8(path));
    // Bytes that are no UTF-8 go into the address as they are, each as %XX.
    QByteArray absolute = path;
    if (!absolute.startsWith('/'))
        absolute = PathBytes(CurrentFolderPath()) + '/' + absolute;
    return HtmlText(QStringLiteral("file://localhost")
        + QString::fromLatin1(PercentEncodedBytes(absolute, "/!$&'()*+,;=:@")));
}

QString RelativeUrlOfName(const QByteArray& name)
{
    // A path below the page's folder (a run over a tree) keeps its separators.
    return HtmlText(QString::fromLatin1(PercentEncodedBytes(name, "/")));
}

ViewerPage::ViewerPage(Opener opener) : opener_(opener ? std::move(opener) : Opener(OpenPendingPage))
{ }

ViewerPage::~ViewerPage()
{
    // A page still open was never finished (the run did not get to its end): it goes.
    if (isOpen())
        discard();
}

bool ViewerPage::isOpen() const
{
    return device_ && device_->isOpen();
}

QString ViewerPage::headText(const QString& pagePath)
{
    return QStringLiteral("<HTML><HEAD><TITLE>") + HtmlText(pagePath) + QStringLiteral("</TITLE></HEAD>")
        + kLineEnd + kLineEnd + QStringLiteral("<BODY BGCOLOR=\"#000000\" TEXT=\"#FFFFFF\"><CENTER>")
        + kLineEnd + kLineEnd;
}

QString ViewerPage::inputBlockOfBytes(
    const QByteArray& inputPath, const QString& sizeText, const QByteArray& fileName)
{
    return HtmlText(ShownText(inputPath)) + QStringLiteral(", ") + HtmlText(sizeText) + QStringLiteral("<BR>")
        + kLineEnd + PictureLine(fileName, RelativeUrlOfName(fileName));
}

QString ViewerPage::outputBlockOfBytes(
    const QByteArray& outputPath, const QString& sizeText, const QByteArray& fileName)
{
    return HtmlText(ShownText(outputPath)) + QStringLiteral(", ") + HtmlText(sizeText)
        + QStringLiteral(" (from ") + HtmlText(ShownText(fileName)) + QStringLiteral(")<BR>") + kLineEnd
        + PictureLine(outputPath, FileUrlOfPath(outputPath));
}

QString ViewerPage::tailText()
{
    return QStringLiteral("</CENTER></BODY></HTML>") + kLineEnd + kLineEnd;
}

Result<> ViewerPage::open(const QString& inputPath)
{
    device_.reset();
    const QString folder = GetFolder(inputPath);
    folder_ = folder.isEmpty() ? nullptr : FolderHandle::Open(PathBytes(folder));
    path_ =
        folder_ ? MakeNumberedFileName(folder, QStringLiteral("viewer"), QStringLiteral("htm")) : QString();
    if (path_.isEmpty())
        return Error(ErrorCode::NoFreeName,
            QStringLiteral("No viewer page can be created in %1: viewer01.htm to viewer99.htm are all "
                           "taken, or the folder takes no new file.")
                .arg(ShownText(GetFolder(inputPath))));

    device_ = opener_(folder_);
    if (!device_ || !device_->isOpen()) {
        Error error =
            WriteError(device_ ? device_->errorString() : QStringLiteral("Cannot create the file."));
        device_.reset();
        return error;
    }
    headPath_ = path_;
    if (Result<> head = write(headText(path_)); !head) {
        discard();
        return head;
    }
    return {};
}

Result<> ViewerPage::write(const QString& text)
{
    if (!isOpen())
        return WriteError(QStringLiteral("The page is not open."));
    const QByteArray bytes = text.toLatin1(); // the parts are ASCII by construction
    bool written = device_->write(bytes) == bytes.size();
    // Push every part to the file now, so that a full disk shows at the part that
    // did not fit rather than at the close.
    if (written) {
        if (auto* file = qobject_cast<QFile*>(device_.get()))
            written = file->flush();
    }
    if (!written)
        return WriteError(device_->errorString());
    return {};
}

Result<> ViewerPage::writeInputBlock(
    const QByteArray& inputPath, const QString& sizeText, const QByteArray& fileName)
{
    return write(inputBlockOfBytes(inputPath, sizeText, fileName));
}

Result<> ViewerPage::writeOutputBlock(
    const QByteArray& outputPath, const QString& sizeText, const QByteArray& fileName)
{
    return write(outputBlockOfBytes(outputPath, sizeText, fileName));
}

Result<> ViewerPage::close()
{
    Result<> named = write(tailText());
    if (named)
        named = giveName();
    if (!named) {
        discard();
        return named;
    }
    device_->close();
    device_.reset();
    return {};
}

Result<> ViewerPage::giveName()
{
    auto* file = dynamic_cast<PendingFile*>(device_.get());
    if (file == nullptr)
        return WriteError(QStringLiteral("The page has no file that can be named."));
    // The first free name now: a file that took the name chosen at the start stays.
    const QString folder = path_.left(LastSeparator(path_) + 1);
    for (int number = 1; number <= kLastPageNumber; ++number) {
        const QByteArray name = PageName(number);
        const QString candidate = folder + QLatin1StringView(name);
        // A name plainly taken is passed over without touching the head; the link below
        // is what decides.
        struct stat standing { };
        if (::fstatat(folder_->descriptor(), name.constData(), &standing, AT_SYMLINK_NOFOLLOW) == 0)
            continue;
        if (candidate != headPath_)
            if (Result<> rewritten = rewriteHead(candidate); !rewritten)
                return rewritten;
        const int error = file->linkAs(name);
        if (error == 0) {
            path_ = candidate;
            return {};
        }
        if (error != EEXIST)
            return WriteError(
                ShownText(candidate) + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(error)));
    }
    return Error(ErrorCode::NoFreeName,
        QStringLiteral("No free name for the page: viewer01.htm to viewer99.htm are all taken in ") + folder);
}

Result<> ViewerPage::rewriteHead(const QString& pagePath)
{
    const QString head = headText(pagePath);
    // Every page name has the same length, so the new head covers the old one exactly.
    if (head.size() != headText(headPath_).size() || !device_->seek(0))
        return WriteError(QStringLiteral("Cannot rewrite the head of the page."));
    if (Result<> written = write(head); !written)
        return written;
    headPath_ = pagePath;
    if (!device_->seek(device_->size()))
        return WriteError(QStringLiteral("Cannot rewrite the head of the page."));
    return {};
}

void ViewerPage::discard()
{
    // An unnamed page goes with its device; the fallback's hidden name is removed too.
    device_.reset();
}

} // namespace ptgx
