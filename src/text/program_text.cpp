/*
 * Finds and loads the program-text file through ptgx_lt, turns a failing load result into a
 * message shown with a stop icon, and copies texts out by number through ptgx_gt into a stack
 * buffer. Until a load has succeeded, every lookup yields an empty string.
 */
#include "program_text.h"

#include "ptgx_textstore.h"
#include "support/paths.h"
#include "support/prompts.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <array>
#include <atomic>

namespace ptgx {

namespace {

// Atomic, so any thread may set or read it without a lock.
std::atomic<bool> g_startupCompleted {false};

// Decimal with one leading blank when not negative, as messages write numbers.
QString Spaced(std::int32_t value)
{
    // For example, 12 gives " 12" and -3 gives "-3".
    return value >= 0 ? u' ' + QString::number(value) : QString::number(value);
}

} // namespace

QString ProgramTextPath(const QString& programFolder, const QString& fileName)
{
    // A folder that already ends in a separator, such as the root "/", gets no second one; an
    // empty folder gives "/" followed by the name.
    if (!programFolder.isEmpty() && LastSeparator(programFolder) == programFolder.size() - 1)
        return programFolder + fileName;
    return programFolder + u'/' + fileName;
}

QString ProgramTextLoadMessage(std::int32_t result, const QString& path)
{
    switch (result) {
    case 0: return QStringLiteral("No program text was read.");
    case -1: return QStringLiteral("Cannot open file containing program text.\r\n") + path;
    case -2: return QStringLiteral("Particular memory allocation error.");
    case -3: return QStringLiteral("Too much program text.");
    case -4: return QStringLiteral("Text not recovered.");
    case -6: return QStringLiteral("File is empty.");
    case -7: return QStringLiteral("Error reading file.");
    case -8: return QStringLiteral("General memory allocation error.");
    default: break;
    }
    // A positive result is the count of texts loaded, so there is nothing to report.
    if (result > 0)
        return QString();
    if (result <= -1501)
        return QStringLiteral("Duplicate in program text at line") + Spaced(-result - 1500) + u'.';
    if (result <= -1001)
        return QStringLiteral("String too long at line") + Spaced(-result - 1000) + u'.';
    if (result <= -501)
        return QStringLiteral("Missing string at line") + Spaced(-result - 500) + u'.';
    // Codes with no case of their own, such as -5 or -20, end here as "Error -5".
    return QStringLiteral("Error ") + Spaced(result);
}

bool LoadProgramText(Prompts& prompts, const QString& fileName, const QString& programFolder)
{
    const QString folder = programFolder.isEmpty() ? QCoreApplication::applicationDirPath() : programFolder;
    // Beside the program first (the build tree, a portable copy), then where an installed
    // program's data is (bin/../share/pantoglyph); a failure names the first place.
    QString path = ProgramTextPath(folder, fileName);
    // The installed place is tried only when the first is missing; if neither exists, the path
    // stays the first one, so the message names it.
    if (!QFileInfo::exists(path)) {
        const QString installed =
            QDir::cleanPath(ProgramTextPath(folder, QStringLiteral("../share/pantoglyph/")) + fileName);
        if (QFileInfo::exists(installed))
            path = installed;
    }
    const std::int32_t result = ptgx_lt(path.toUtf8().constData(), 0);
    if (result > 0)
        return true;
    prompts.message(QString(), ProgramTextLoadMessage(result, path), MessageIcon::Stop, MessageButtons::Ok);
    return false;
}

QString GetProgramText(int number)
{
    std::array<char, kProgramTextBufferSize> buffer {};
    const std::int32_t n =
        ptgx_gt(number, 0, buffer.data(), kProgramTextBufferSize, g_startupCompleted.load() ? 1 : 0);
    if (n <= 0)
        return QString();
    // The count excludes the closing zero; the min keeps the read inside the buffer.
    return QString::fromUtf8(buffer.data(), std::min<std::int32_t>(n, kProgramTextBufferSize));
}

void SetStartupCompleted(bool completed)
{
    g_startupCompleted.store(completed);
}

bool StartupCompleted()
{
    return g_startupCompleted.load();
}

} // namespace ptgx
