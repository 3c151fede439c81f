#include "cli/cli_host.h"

#include "cli/cli_commands.h"
#include "cli/interrupt.h"
#include "cli/terminal_text.h"

#include <cerrno>
#include <cstring>
#include <utility>

namespace ptgx::cli {

CliHost::CliHost(const CliIo& io, OverwritePolicy policy) : io_(io), prompts_(io, policy)
{
    // Anything else written to the terminal first takes the progress line away, and a
    // question keeps it away until it is answered.
    prompts_.setTerminalInUse([this](bool inUse) {
        if (!progress_)
            return;
        if (inUse)
            progress_->erase();
        progress_->hold(inUse);
    });
}

CliHost::~CliHost()
{
    // A report whose last line has no line end still gets it written.
    if (!heldLine_.isEmpty() && textReport_) {
        const QString rest = std::exchange(heldLine_, QString());
        writeReportText(rest);
    }
}

void CliHost::showProgressLine(int conversions)
{
    if (!io_.progressLine || progress_)
        return;
    progress_ = std::make_unique<ProgressLine>(io_.err);
    countsConversions_ = conversions > 0;
    conversionsPlanned_ = conversions;
    if (countsConversions_)
        progress_->setCounts(0, conversions);
}

void CliHost::showConvertingFile(const QString& caption)
{
    if (progress_)
        progress_->setCurrent(caption);
}

void CliHost::hideConvertingFile()
{
    if (progress_ && countsConversions_)
        progress_->setCounts(++conversionsDone_, conversionsPlanned_);
}

void CliHost::progress(int done, int total)
{
    if (progress_ && !countsConversions_)
        progress_->setCounts(done, total);
}

void CliHost::reportWriteFailed(int error, const QString& lost)
{
    reportFailed_ = true;
    if (progress_)
        progress_->erase();
    WriteText(io_.err,
        QStringLiteral("pantoglyph-cli: cannot write the report to standard output: %1. "
                       "Stopping after the files in hand; the rest of the report follows here.\n")
            .arg(QString::fromLocal8Bit(std::strerror(error))));
    const QByteArray bytes = (io_.errIsTerminal ? TerminalSafeLines(lost) : lost).toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), io_.err);
    std::fflush(io_.err);
}

void CliHost::writeRecord(const QByteArray& line)
{
    wroteReport_ = true;
    const QByteArray bytes = line + '\n';
    if (reportFailed_) {
        std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), io_.err);
        std::fflush(io_.err);
        return;
    }
    errno = 0;
    const size_t written = std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), io_.out);
    if (written != static_cast<size_t>(bytes.size()) || std::fflush(io_.out) != 0) {
        const int error = errno != 0 ? errno : EIO;
        std::clearerr(io_.out);
        reportWriteFailed(error, QString::fromLatin1(bytes));
    }
}

void CliHost::appendReport(const QString& text)
{
    if (text.isEmpty() || !textReport_)
        return;
    wroteReport_ = true;
    qsizetype i = 0;
    if (pendingCr_ && text.startsWith(QLatin1Char('\n')))
        i = 1; // the CR before it was already written as a line end
    pendingCr_ = false;
    QString chunk;
    chunk.reserve(text.size());
    for (; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == QLatin1Char('\r')) {
            chunk += QLatin1Char('\n');
            if (i + 1 < text.size() && text[i + 1] == QLatin1Char('\n'))
                ++i;
            else if (i + 1 == text.size())
                pendingCr_ = true;
        } else {
            chunk += c;
        }
    }
    // Whole lines only: a line begun (a file's name) waits for its end, so that a
    // question or message written meanwhile never runs into it, on a terminal or in a
    // pipe that a reader shows on one.
    heldLine_ += chunk;
    const qsizetype end = heldLine_.lastIndexOf(QLatin1Char('\n')) + 1;
    if (end == 0)
        return;
    const QString lines = heldLine_.left(end);
    heldLine_.remove(0, end);
    writeReportText(lines);
}

void CliHost::writeReportText(const QString& text)
{
    QByteArray bytes;
    if (reportFailed_) {
        if (progress_)
            progress_->erase();
        bytes = (io_.errIsTerminal ? TerminalSafeLines(text) : text).toUtf8();
        std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), io_.err);
        std::fflush(io_.err);
        return;
    }
    bytes = (io_.outIsTerminal ? TerminalSafeLines(text) : text).toUtf8();
    bool failed = false;
    int error = 0;
    const auto write = [&] {
        errno = 0;
        const size_t written =
            std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), io_.out);
        if (written != static_cast<size_t>(bytes.size()) || std::fflush(io_.out) != 0) {
            failed = true;
            error = errno != 0 ? errno : EIO;
            std::clearerr(io_.out);
        }
    };
    // On the progress line's own terminal the lines go above it.
    if (progress_ && io_.reportSharesTerminal)
        progress_->writeAbove(write);
    else
        write();
    if (failed)
        reportWriteFailed(error, text);
}

bool CliHost::stopRequested() const
{
    return InterruptRequested() || reportFailed_;
}

} // namespace ptgx::cli
