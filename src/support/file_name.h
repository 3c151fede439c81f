#pragma once
// File names as the file system gives them: bytes, which need not be valid UTF-8 (names
// written by other systems, archives). Listing, matching, the output names and every
// check on the disk work on the bytes; text is made of them only to show them, with
// each byte that is not UTF-8 shown as U+FFFD.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>

namespace ptgx {

// The name or path as text for the user; undecodable bytes become U+FFFD.
QString DisplayText(const QByteArray& bytes);
// The same, safe to show in a line of text: control characters and the bidirectional
// embeddings, overrides and isolates are written as escapes (a line feed as \x0A, U+202E
// as \u202E), so a name can neither start a line of its own nor reorder what follows.
QString ShownText(const QByteArray& bytes);
QString ShownText(const QString& text);
// True when the bytes are valid UTF-8 (then DisplayText loses nothing).
bool IsValidUtf8(const QByteArray& bytes);
// A path given as bytes (a program argument, the working folder) as text that keeps
// every byte: UTF-8 is decoded, and each byte that is not UTF-8 is held as the lone
// surrogate U+DC80-U+DCFF (as Python's "surrogateescape" does), which PathBytes turns back
// into the byte and ShownText shows as \xNN.
QString PathText(QByteArrayView bytes);
// The bytes of a path typed or chosen as text, or made by PathText.
QByteArray PathBytes(const QString& text);

// Lower-cased: a valid UTF-8 name as text, any other name in its ASCII letters only.
QByteArray LowerFileName(const QByteArray& name);

// A mask is a leading '*' (any start, also none) and the rest taken literally, ASCII
// letters in any case: "*.jpg" matches "Why?.JPG", "star*.jpg" and "[x].jpg". A mask
// without the leading '*' matches the name itself only.
bool MatchesNameMask(const QByteArray& name, QByteArrayView mask);

// Something other than a folder stands at the path.
bool FileExistsAt(const QByteArray& path);
// The size of what stands at the path (0 for a folder), or none when nothing does.
std::optional<qint64> FileSizeAt(const QByteArray& path);
// Both paths name one existing file (also through links or another spelling).
bool SameFileAt(const QByteArray& a, const QByteArray& b);

// Which file stands at a path, whatever the spelling of the path.
struct FileIdentity {
    quint64 device = 0;
    quint64 inode = 0;
    friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};
size_t qHash(const FileIdentity& identity, size_t seed = 0) noexcept;
// The file at the path, links followed; none when nothing stands there.
std::optional<FileIdentity> FileIdentityAt(const QByteArray& path);

// %XX for every byte except ASCII letters, digits, "-._~" and the bytes in `keep`.
QByteArray PercentEncodedBytes(const QByteArray& bytes, QByteArrayView keep = {});

} // namespace ptgx
