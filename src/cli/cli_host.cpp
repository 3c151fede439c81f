#include "cli/cli_host.h"

#include "cli/interrupt.h"

namespace ptgx::cli {

CliHost::CliHost(const CliIo& io, OverwritePolicy policy)
    : io_(io), prompts_(io, policy)
{
}

void CliHost::appendReport(const QString& text)
{
    if (text.isEmpty())
        return;
    wroteReport_ = true;
    QByteArray bytes;
    bytes.reserve(text.size());
    qsizetype i = 0;
    if (pendingCr_ && text.startsWith(QLatin1Char('\n')))
        i = 1;   // the CR before it was already written as a line end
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
    bytes = chunk.toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), io_.out);
    std::fflush(io_.out);
}

bool CliHost::stopRequested()
{
    return InterruptRequested();
}

} // namespace ptgx::cli
