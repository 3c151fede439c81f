/*
 * Converts between file-name bytes and text, and answers questions about files by their byte
 * paths. PathText and PathBytes are inverses: each byte that is not part of valid UTF-8 becomes a
 * lone low surrogate U+DC80..U+DCFF, so no byte is lost, and PathBytes turns it back into that
 * byte. ShownText makes such escapes and invisible control characters readable, and
 * PercentEncodedBytes writes raw bytes into a file address.
 */
#include "support/file_name.h"

#include <QFile>
#include <QStringDecoder>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace ptgx {
namespace {

std::filesystem::path FsPath(const QByteArray& bytes)
{
    // The bytes go into the path unchanged, so names that are not UTF-8 still reach the system as
    // they are.
    return std::filesystem::path(bytes.toStdString());
}

constexpr char kHexDigits[] = "0123456789ABCDEF";

char LowerAscii(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

} // namespace

QString DisplayText(const QByteArray& bytes)
{
    // Bytes that are not valid UTF-8 come out as replacement characters; PathText keeps them
    // instead.
    return QString::fromUtf8(bytes);
}

namespace {

constexpr char16_t kFirstEscapedByte = 0xDC80;
constexpr char16_t kLastEscapedByte = 0xDCFF;

bool IsEscapedByte(const QString& text, qsizetype at)
{
    const char16_t c = text[at].unicode();
    // A low surrogate right after a high one is half of a real character, not a kept byte.
    return c >= kFirstEscapedByte && c <= kLastEscapedByte && (at == 0 || !text[at - 1].isHighSurrogate());
}

// The length of the valid UTF-8 sequence at the start of `bytes`, 0 when there is none.
qsizetype Utf8SequenceLength(QByteArrayView bytes)
{
    const auto byte = [&](qsizetype i) { return static_cast<unsigned char>(bytes[i]); };
    // Callers pass at least one byte; an empty view would be read out of range.
    const unsigned char lead = byte(0);
    if (lead < 0x80)
        return 1;
    qsizetype length = 0;
    char32_t least = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        least = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        least = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        least = 0x10000;
    } else {
        return 0;
    }
    if (bytes.size() < length)
        return 0;
    // The lead byte's payload bits: 0x1F for two bytes, 0x0F for three, 0x07 for four. For C3 A9
    // this gives 0x03, then 0x03 << 6 | 0x29 = 0xE9, which is at least 0x80, so the length is 2.
    char32_t code = lead & (0x7F >> length);
    for (qsizetype i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80)
            return 0;
        code = (code << 6) | (byte(i) & 0x3F);
    }
    const bool surrogate = code >= 0xD800 && code <= 0xDFFF;
    // Overlong forms (below `least`), values past U+10FFFF and encoded surrogates such as ED A0 80
    // count as invalid.
    return code >= least && code <= 0x10FFFF && !surrogate ? length : 0;
}

} // namespace

QString ShownText(const QByteArray& bytes)
{
    return ShownText(DisplayText(bytes));
}

QString ShownText(const QString& text)
{
    const auto needsEscape = [&text](qsizetype at) {
        const char16_t c = text[at].unicode();
        // C0 and C1 controls, line and paragraph separators, bidirectional embedding and isolate
        // controls, and kept bytes are all shown as escapes.
        return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029
            || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069) || IsEscapedByte(text, at);
    };
    qsizetype first = 0;
    // Text with nothing to escape is returned as it is, with no copy.
    while (first < text.size() && !needsEscape(first))
        ++first;
    if (first == text.size())
        return text;
    QString shown = text.left(first);
    shown.reserve(text.size() + 16);
    for (qsizetype at = first; at < text.size(); ++at) {
        const char16_t u = text[at].unicode();
        if (!needsEscape(at))
            shown += text[at];
        else if (u < 0x80 || IsEscapedByte(text, at)) // a control character or a byte kept
            shown += QLatin1String("\\x") + QLatin1Char(kHexDigits[(u >> 4) & 15])
                + QLatin1Char(kHexDigits[u & 15]);
        else {
            shown += QLatin1String("\\u");
            for (int shift = 12; shift >= 0; shift -= 4)
                shown += QLatin1Char(kHexDigits[(u >> shift) & 15]);
        }
    }
    return shown;
}

bool IsValidUtf8(const QByteArray& bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(bytes);
    return !decoder.hasError();
}

QString PathText(QByteArrayView bytes)
{
    QString text;
    text.reserve(bytes.size());
    qsizetype validFrom = 0;
    for (qsizetype at = 0; at < bytes.size();) {
        const qsizetype length = Utf8SequenceLength(bytes.sliced(at));
        if (length > 0) {
            at += length;
            continue;
        }
        text += QString::fromUtf8(bytes.sliced(validFrom, at - validFrom));
        // Only bytes of 0x80 and above reach here, because every byte below 0x80 is a valid
        // sequence of length 1.
        text += QChar(static_cast<char16_t>(0xDC00 + static_cast<unsigned char>(bytes[at])));
        validFrom = ++at;
    }
    text += QString::fromUtf8(bytes.sliced(validFrom));
    return text;
}

QByteArray PathBytes(const QString& text)
{
    QByteArray bytes;
    bytes.reserve(text.size());
    qsizetype plainFrom = 0;
    for (qsizetype at = 0; at < text.size(); ++at) {
        if (!IsEscapedByte(text, at))
            continue;
        bytes += QStringView(text).sliced(plainFrom, at - plainFrom).toUtf8();
        bytes += static_cast<char>(text[at].unicode() - 0xDC00);
        plainFrom = at + 1;
    }
    bytes += QStringView(text).sliced(plainFrom).toUtf8();
    return bytes;
}

QByteArray LowerFileName(const QByteArray& name)
{
    // Valid UTF-8 is lowered by Unicode rules. Otherwise only ASCII letters change, so the kept
    // bytes stay the same.
    if (IsValidUtf8(name))
        return QString::fromUtf8(name).toLower().toUtf8();
    QByteArray lower = name;
    for (char& c : lower)
        c = LowerAscii(c);
    return lower;
}

bool MatchesNameMask(const QByteArray& name, QByteArrayView mask)
{
    const bool anyStart = mask.startsWith('*');
    const QByteArrayView literal = anyStart ? mask.sliced(1) : mask;
    // Only a leading '*' is special: "*.jpg" matches any name ending in ".jpg", ignoring ASCII
    // case. Without the star the whole name must match.
    if (name.size() < literal.size() || (!anyStart && name.size() != literal.size()))
        return false;
    const QByteArrayView tail = QByteArrayView(name).last(literal.size());
    for (qsizetype i = 0; i < literal.size(); ++i)
        if (LowerAscii(tail[i]) != LowerAscii(literal[i]))
            return false;
    return true;
}

bool FileExistsAt(const QByteArray& path)
{
    std::error_code error;
    const auto status = std::filesystem::status(FsPath(path), error);
    // Follows symbolic links, and is also true for a FIFO or device, since only directories are
    // excluded.
    return !error && std::filesystem::exists(status) && !std::filesystem::is_directory(status);
}

std::optional<qint64> FileSizeAt(const QByteArray& path)
{
    // One stat gives both answers (a batch asks this twice for every file).
    struct stat st { };
    if (::stat(path.constData(), &st) != 0)
        return std::nullopt;
    // Anything that is not a regular file counts as size 0; nullopt means the stat failed.
    if (!S_ISREG(st.st_mode))
        return 0;
    return static_cast<qint64>(st.st_size);
}

bool SameFileAt(const QByteArray& a, const QByteArray& b)
{
    std::error_code error;
    // An error, such as a path that is missing, gives false.
    return std::filesystem::equivalent(FsPath(a), FsPath(b), error) && !error;
}

size_t qHash(const FileIdentity& identity, size_t seed) noexcept
{
    return qHashMulti(seed, identity.device, identity.inode);
}

std::optional<FileIdentity> FileIdentityAt(const QByteArray& path)
{
    struct stat status { };
    if (::stat(path.constData(), &status) != 0)
        return std::nullopt;
    return FileIdentity {static_cast<quint64>(status.st_dev), static_cast<quint64>(status.st_ino)};
}

QByteArray PercentEncodedBytes(const QByteArray& bytes, QByteArrayView keep)
{
    QByteArray encoded;
    encoded.reserve(bytes.size() * 3);
    for (const char c : bytes) {
        const auto u = static_cast<unsigned char>(c);
        // Unreserved characters and those in `keep` stay as they are; every other byte becomes
        // %XX, for example a space becomes %20 and byte 0xE9 becomes %E9.
        const bool plain = (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9')
            || u == '-' || u == '.' || u == '_' || u == '~' || keep.contains(c);
        if (plain) {
            encoded += c;
        } else {
            encoded += '%';
            encoded += kHexDigits[u >> 4];
            encoded += kHexDigits[u & 15];
        }
    }
    return encoded;
}

} // namespace ptgx
