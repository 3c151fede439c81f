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
    return QString::fromUtf8(bytes);
}

QString ShownText(const QByteArray& bytes)
{
    return ShownText(DisplayText(bytes));
}

QString ShownText(const QString& text)
{
    const auto needsEscape = [](char16_t c) {
        return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029
            || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
    };
    if (std::none_of(text.cbegin(), text.cend(), [&](QChar c) { return needsEscape(c.unicode()); }))
        return text;
    QString shown;
    shown.reserve(text.size() + 16);
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (!needsEscape(u))
            shown += c;
        else if (u < 0x80)
            shown += QLatin1String("\\x") + QLatin1Char(kHexDigits[u >> 4]) + QLatin1Char(kHexDigits[u & 15]);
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

QByteArray PathBytes(const QString& text)
{
    return QFile::encodeName(text);
}

QByteArray LowerFileName(const QByteArray& name)
{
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
    return !error && std::filesystem::exists(status) && !std::filesystem::is_directory(status);
}

std::optional<qint64> FileSizeAt(const QByteArray& path)
{
    // One stat gives both answers (a batch asks this twice for every file).
    struct stat st { };
    if (::stat(path.constData(), &st) != 0)
        return std::nullopt;
    if (!S_ISREG(st.st_mode))
        return 0;
    return static_cast<qint64>(st.st_size);
}

bool SameFileAt(const QByteArray& a, const QByteArray& b)
{
    std::error_code error;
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
