#include "cli/cli_host.h"

#include "cli/cli_commands.h"
#include "cli/interrupt.h"
#include "cli/terminal_text.h"

#include <cerrno>
#include <cstring>

namespace ptgx::cli {

CliHost::CliHost(const CliIo& io, OverwritePolicy policy) : io_(io), prompts_(io, policy)
{
    // Anything else written to the terminal first takes the progress line away.
    prompts_.setBeforeWrite([this] {
        if (progress_)
            progress_->erase();
    });
}

CliHost::~CliHost() = default;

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
    QByteArray bytes;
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
    if (reportFailed_) {
        if (progress_)
            progress_->erase();
        bytes = (io_.errIsTerminal ? TerminalSafeLines(chunk) : chunk).toUtf8();
        std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), io_.err);
        std::fflush(io_.err);
        return;
    }
    bytes = (io_.outIsTerminal ? TerminalSafeLines(chunk) : chunk).toUtf8();
    errno = 0;
    const size_t written = std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), io_.out);
    if (written != static_cast<size_t>(bytes.size()) || std::fflush(io_.out) != 0) {
        const int error = errno != 0 ? errno : EIO;
        std::clearerr(io_.out);
        reportWriteFailed(error, chunk);
    }
}

bool CliHost::stopRequested() const
{
    return InterruptRequested() || reportFailed_;
}

} // namespace ptgx::cli
