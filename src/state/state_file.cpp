#include "state/state_file.h"

#include "support/regular_file.h"

#include <QBuffer>
#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include <unistd.h>

namespace ptgx {

namespace {

constexpr char kQuote = '"';

QByteArray QuotedLine(const QByteArray& value)
{
    return kQuote + value + kQuote + QByteArray("\r\n");
}

// A list position as written: one leading blank when it is not negative.
QByteArray PositionText(int position)
{
    const QByteArray digits = QByteArray::number(position);
    return position >= 0 ? ' ' + digits : digits;
}

QByteArray FlagText(bool checked)
{
    return checked ? "1" : "0";
}

// Windows-1252 bytes 0x80..0x9F; the five bytes it leaves undefined map to the control
// characters of the same value, as Windows itself reads them.
constexpr std::array<char16_t, 32> kWindows1252High = {
    0x20AC,
    0x0081,
    0x201A,
    0x0192,
    0x201E,
    0x2026,
    0x2020,
    0x2021,
    0x02C6,
    0x2030,
    0x0160,
    0x2039,
    0x0152,
    0x008D,
    0x017D,
    0x008F,
    0x0090,
    0x2018,
    0x2019,
    0x201C,
    0x201D,
    0x2022,
    0x2013,
    0x2014,
    0x02DC,
    0x2122,
    0x0161,
    0x203A,
    0x0153,
    0x009D,
    0x017E,
    0x0178,
};

QString DecodeWindows1252(const QByteArray& bytes)
{
    QString text;
    text.reserve(bytes.size());
    for (const char byte : bytes) {
        const auto code = static_cast<unsigned char>(byte);
        text.append(code >= 0x80 && code <= 0x9F ? QChar(kWindows1252High[code - 0x80]) : QChar(code));
    }
    return text;
}

// UTF-8 when the bytes are valid UTF-8, otherwise Windows-1252 (files of older versions).
QString DecodeField(const QByteArray& bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (!utf8.hasError())
        return text;
    return DecodeWindows1252(bytes);
}

// The number at the start of a field, rounded to a whole number as a typed position
// would be: optional sign, digits, optional fraction. No number at all gives 0. Values
// far outside any list come back clamped, which is still outside every list.
int LeadingNumber(const QString& field)
{
    qsizetype i = 0;
    const qsizetype n = field.size();
    while (i < n && field[i] == u' ')
        ++i;
    bool negative = false;
    if (i < n && (field[i] == u'+' || field[i] == u'-')) {
        negative = field[i] == u'-';
        ++i;
    }
    double value = 0.0;
    while (i < n && field[i].isDigit() && field[i].unicode() < 0x80) {
        value = std::min(value * 10.0 + (field[i].unicode() - u'0'), 1.0e9);
        ++i;
    }
    if (i < n && field[i] == u'.') {
        ++i;
        double scale = 0.1;
        while (i < n && field[i].isDigit() && field[i].unicode() < 0x80) {
            value += (field[i].unicode() - u'0') * scale;
            scale /= 10.0;
            ++i;
        }
    }
    // Halves go to the even neighbour, as the conversion of a typed number always has.
    const double rounded = std::nearbyint(value);
    const int whole = static_cast<int>(rounded);
    return negative ? -whole : whole;
}

enum class FieldStatus { Read, EndOfFile, TooLong };

// Reads the fields of a state file one at a time, never holding more than one field.
class FieldReader {
public:
    explicit FieldReader(QIODevice& device) : device_(device) { }

    FieldStatus next(QByteArray& value)
    {
        value.clear();
        consumed_ = 0;
        char c = 0;
        do {
            if (!get(c))
                return FieldStatus::EndOfFile;
            if (consumed_ > kMaxConsumed)
                return FieldStatus::TooLong;
        } while (c == ' ');

        if (c == kQuote) {
            // Runs to the next quote; a quote left open closes at the end of its line.
            while (get(c) && c != kQuote && !isLineEnd(c)) {
                if (value.size() >= kMaxStateFieldBytes)
                    return FieldStatus::TooLong;
                value.append(c);
            }
            if (c == kQuote)
                return skipToDelimiter();
            return FieldStatus::Read;
        }

        // Unquoted: to the next comma or line end, trailing blanks dropped.
        while (c != ',' && !isLineEnd(c)) {
            if (value.size() >= kMaxStateFieldBytes)
                return FieldStatus::TooLong;
            value.append(c);
            if (!get(c))
                break;
        }
        while (value.endsWith(' '))
            value.chop(1);
        return FieldStatus::Read;
    }

private:
    // Leading blanks and what follows a closing quote are skipped, but not without end.
    static constexpr qsizetype kMaxConsumed = 2 * kMaxStateFieldBytes;

    bool get(char& c)
    {
        if (!device_.getChar(&c))
            return false;
        ++consumed_;
        return true;
    }

    // A line ends in LF, CR LF or a lone CR; the ending is consumed.
    bool isLineEnd(char c)
    {
        if (c == '\n')
            return true;
        if (c != '\r')
            return false;
        char following = 0;
        if (device_.peek(&following, 1) == 1 && following == '\n')
            device_.getChar(&following);
        return true;
    }

    FieldStatus skipToDelimiter()
    {
        char c = 0;
        while (get(c)) {
            if (c == ',' || isLineEnd(c))
                break;
            if (consumed_ > kMaxConsumed)
                return FieldStatus::TooLong;
        }
        return FieldStatus::Read;
    }

    QIODevice& device_;
    qsizetype consumed_ = 0;
};

int RestoreFromDevice(QIODevice& device, StateApplier& applier)
{
    FieldReader reader(device);
    QByteArray raw;
    int applied = 0;
    // Each field is applied before the next one is read; the first error ends the restore.
    auto nextField = [&](QString& text) {
        if (reader.next(raw) != FieldStatus::Read)
            return false;
        text = DecodeField(raw);
        return true;
    };
    auto position = [](const QString& text, int last, int& result) {
        result = LeadingNumber(text);
        return result >= 0 && result <= last;
    };

    QString text;
    int pos = 0;
    if (!nextField(text))
        return applied;
    applier.applyInputFolder(text);
    ++applied;
    if (!nextField(text))
        return applied;
    applier.applyOutputFolder(text);
    ++applied;
    if (!nextField(text) || !position(text, kLastInputFormatPosition, pos))
        return applied;
    applier.applyInputFormatPosition(pos);
    ++applied;
    if (!nextField(text) || !position(text, kLastOutputFormatPosition, pos))
        return applied;
    applier.applyOutputFormatPosition(pos);
    ++applied;
    if (!nextField(text))
        return applied;
    applier.applyWarnOnOverwrite(text == u"1");
    ++applied;
    if (!nextField(text))
        return applied;
    applier.applyViewMultipleInBrowser(text == u"1");
    ++applied;
    if (!nextField(text))
        return applied;
    applier.applyLargeWindow(text == u"1");
    ++applied;
    return applied;
}

} // namespace

QByteArray EncodeStateFile(const SavedState& state)
{
    QByteArray content;
    content += QuotedLine(state.inputFolder.toUtf8());
    content += QuotedLine(state.outputFolder.toUtf8());
    content += QuotedLine(PositionText(state.inputFormatPosition));
    content += QuotedLine(PositionText(state.outputFormatPosition));
    content += QuotedLine(FlagText(state.warnOnOverwrite));
    content += QuotedLine(FlagText(state.viewMultipleInBrowser));
    content += QuotedLine(FlagText(state.largeWindow));
    return content;
}

QString WhyStateCannotBeHeld(const SavedState& state)
{
    SavedState readBack;
    readBack.warnOnOverwrite = !state.warnOnOverwrite; // so that every field must be read back
    SavedStateApplier applier(readBack);
    RestoreStateFromBytes(EncodeStateFile(state), applier);
    for (const auto& [written, read] : {std::pair {&state.inputFolder, &readBack.inputFolder},
             {&state.outputFolder, &readBack.outputFolder}})
        if (*written != *read)
            return QStringLiteral("a state file cannot hold the folder name %1").arg(*written);
    if (readBack.inputFormatPosition != state.inputFormatPosition
        || readBack.outputFormatPosition != state.outputFormatPosition
        || readBack.warnOnOverwrite != state.warnOnOverwrite
        || readBack.viewMultipleInBrowser != state.viewMultipleInBrowser
        || readBack.largeWindow != state.largeWindow)
        return QStringLiteral("a state file cannot hold these settings");
    return QString();
}

QString WriteStateFile(const QString& path, const SavedState& state)
{
    if (const QString why = WhyStateCannotBeHeld(state); !why.isEmpty())
        return why;
    // QSaveFile writes a temporary file in the target's folder and renames it over the
    // target on commit; until then an existing file is untouched. Unbuffered, so that a
    // short write (disk full, file size limit) is seen here: through the buffer, Qt's
    // flush drops the error of a write that was cut short and commits a truncated file.
    if (const QString why = WhyNotWritableAsRegularFile(path); !why.isEmpty())
        return why;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return file.errorString();
    const QByteArray content = EncodeStateFile(state);
    qint64 written = 0;
    while (written < content.size()) {
        const qint64 n = file.write(content.constData() + written, content.size() - written);
        if (n <= 0) {
            return file.errorString(); // the temporary file goes with `file`
        }
        written += n;
    }
    if (!file.commit())
        return file.errorString();
    return QString();
}

RestoreOutcome RestoreStateFile(const QString& path, StateApplier& applier)
{
    RestoreOutcome outcome;
    const OpenedRegularFile opened = OpenRegularFileForReading(path);
    if (opened.fd < 0) {
        outcome.openError = opened.error;
        return outcome;
    }
    QFile file;
    if (!file.open(opened.fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(opened.fd);
        outcome.openError = file.errorString();
        return outcome;
    }
    outcome.opened = true;
    outcome.fieldsApplied = RestoreFromDevice(file, applier);
    return outcome;
}

int RestoreStateFromBytes(const QByteArray& content, StateApplier& applier)
{
    QByteArray copy = content;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    return RestoreFromDevice(buffer, applier);
}

QString ConfirmOverwriteText(const QString& path)
{
    return QStringLiteral("The state file ") + path
        + QStringLiteral("\r\nalready exists and will be overwritten.  Is this OK?");
}

} // namespace ptgx
