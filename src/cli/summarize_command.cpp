// summarize REPORT...: folds the JSON-lines reports of a sharded run and of its retries
// (batch --report jsonl, one per worker or attempt) into one verdict on the whole set.

#include "cli/cli_args.h"
#include "cli/cli_commands.h"
#include "cli/report_fold.h"
#include "support/file_name.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace ptgx::cli {
namespace {

struct Report {
    // An empty path marks standard input, both for the sort order and for the reading loop.
    QByteArray path; // empty: standard input ("-")
    QString name;
    // Left zero for standard input, which the sort places by its empty path instead.
    struct timespec modified { };
};

bool Older(const struct timespec& a, const struct timespec& b)
{
    // Seconds first, then nanoseconds within the same second.
    return a.tv_sec != b.tv_sec ? a.tv_sec < b.tv_sec : a.tv_nsec < b.tv_nsec;
}

void ReadLines(std::FILE* stream, ReportFold& fold)
{
    char* line = nullptr;
    size_t capacity = 0;
    ssize_t length = 0;
    // getline grows the one buffer as needed and returns the length read, newline included, so a
    // line of any length or with NUL bytes reaches addLine whole.
    while ((length = getline(&line, &capacity, stream)) >= 0)
        fold.addLine(QByteArray(line, static_cast<qsizetype>(length)));
    std::free(line);
}

} // namespace

int RunSummarizeCommand(const QStringList& args, const CliIo& io)
{
    const ParsedArgs parsed = ParseArgs(args, {}, {});
    if (!parsed.error.isEmpty())
        return UsageError(io, parsed.error);
    if (parsed.positional.isEmpty())
        return UsageError(io, QStringLiteral("summarize needs the reports to read"));

    std::vector<Report> reports;
    for (const QString& name : parsed.positional) {
        Report report;
        report.name = name;
        if (name != QLatin1String("-")) {
            report.path = PathBytes(name);
            struct stat st { };
            // Every name is checked before any is read, so a bad one ends the command before any
            // verdict is written.
            if (::stat(report.path.constData(), &st) != 0)
                return UsageError(io,
                    QStringLiteral("cannot read the report %1: %2")
                        .arg(name, QString::fromLocal8Bit(std::strerror(errno))));
            if (!S_ISREG(st.st_mode))
                return UsageError(io, QStringLiteral("cannot read the report %1: not a file").arg(name));
            report.modified = st.st_mtim;
        }
        reports.push_back(report);
    }
    // Oldest first, so the last attempt at a file is the one that counts; standard input
    // after the files.
    std::stable_sort(reports.begin(), reports.end(), [](const Report& a, const Report& b) {
        // Standard input goes after every file; among files the stable sort keeps the command-line
        // order for equal times. With a at time 10, "-", and b at time 5, the order is b, a, then
        // standard input.
        if (a.path.isEmpty() != b.path.isEmpty())
            return b.path.isEmpty();
        return Older(a.modified, b.modified);
    });

    ReportFold fold;
    for (const Report& report : reports) {
        if (report.path.isEmpty()) {
            ReadLines(io.in, fold);
            continue;
        }
        std::FILE* stream = std::fopen(report.path.constData(), "rb");
        if (!stream)
            return UsageError(io,
                QStringLiteral("cannot read the report %1: %2")
                    .arg(report.name, QString::fromLocal8Bit(std::strerror(errno))));
        ReadLines(stream, fold);
        std::fclose(stream);
    }
    const FoldVerdict verdict = fold.verdict();
    WriteText(io.out, VerdictText(verdict));
    // Only verdict.complete decides the exit status; ignored lines are reported but do not change
    // it.
    return verdict.complete ? kExitAllDone : kExitNotAllDone;
}

} // namespace ptgx::cli
