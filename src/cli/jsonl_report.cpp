/*
 * Builds the ASCII-only JSON lines of the jsonl report by hand. JsonString escapes text,
 * PathFields adds a base64 copy of any path that is not valid UTF-8, and Below strips a folder
 * prefix. JsonFileRecord derives result, side and message from a FileJob's result, its kept flag
 * and its engine outcome. JsonSummaryRecord flattens a WalkResult and the run's settings. Nothing
 * here writes; callers add the line end.
 */
#include "cli/jsonl_report.h"

#include "support/file_name.h"

#include <cstdio>

namespace ptgx::cli {
namespace {

// "name":"text" and, for bytes that are no UTF-8, "name_base64":"...".
QByteArray PathFields(const char* name, const QByteArray& path)
{
    QByteArray fields = QByteArray("\"") + name + "\":" + JsonString(DisplayText(path));
    if (!IsValidUtf8(path))
        fields += QByteArray(",\"") + name + "_base64\":\"" + path.toBase64() + '"';
    return fields;
}

// Only a plain byte prefix is removed: with folder "/in/", the path "/in/2019/a.bmp" gives
// "2019/a.bmp". An empty folder, a path outside the folder, or a path no longer than the folder is
// returned unchanged.
QByteArray Below(const QByteArray& path, const QByteArray& folder)
{
    return !folder.isEmpty() && path.startsWith(folder) && path.size() > folder.size()
        ? path.mid(folder.size())
        : path;
}

const char* ResultWord(const FileJob& job)
{
    // Done and Error decide alone; NotDone and StopRun fall through to kept, then to "failed" when
    // the engine gave an outcome that did not succeed, and otherwise to "skipped".
    switch (job.result) {
    case FileResult::Done: return "converted";
    case FileResult::Error: return "error";
    case FileResult::NotDone:
    case FileResult::StopRun: break;
    }
    if (job.kept)
        return "kept";
    return job.hasOutcome() && !job.outcome.succeeded() ? "failed" : "skipped";
}

QByteArray SideValue(const FileJob& job)
{
    // A side is given only for an outcome that exists, failed, and was not kept, which matches
    // when ResultWord says "failed"; every other case is null.
    if (!job.hasOutcome() || job.outcome.succeeded() || job.kept)
        return "null";
    switch (job.outcome.side) {
    case FailedSide::Read: return "\"read\"";
    case FailedSide::Write: return "\"write\"";
    case FailedSide::None: break;
    }
    return "null";
}

} // namespace

QByteArray JsonString(const QString& text)
{
    QByteArray out;
    // Room for the common all-ASCII case: the text plus its two quotes.
    out.reserve(text.size() + 2);
    out += '"';
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        // The quote and the backslash are the only printable ASCII characters that need a
        // backslash.
        if (u == u'"' || u == u'\\') {
            out += '\\';
            out += static_cast<char>(u);
        } else if (u >= 0x20 && u < 0x7F) {
            out += static_cast<char>(u);
        } else {
            // Control characters and everything outside ASCII (surrogate pairs stay pairs).
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(u));
            out += escaped;
        }
    }
    out += '"';
    return out;
}

QByteArray JsonFileRecord(const FileJob& job, const QByteArray& inputFolder, const QByteArray& outputFolder)
{
    // The message follows the order ResultWord uses: the error's text for "error", the engine's
    // message for "failed", the job's note for "kept" or "skipped", and "" for "converted".
    QString message;
    if (job.result == FileResult::Error)
        message = job.error->text();
    else if (job.hasOutcome() && !job.outcome.succeeded() && !job.kept)
        message = job.outcome.message;
    else if (job.result != FileResult::Done)
        message = job.note;
    QByteArray line = "{\"type\":\"file\"," + PathFields("input", Below(job.target.inputPath, inputFolder));
    line += ',' + PathFields("output", Below(job.target.outputPath, outputFolder));
    line += QByteArray(",\"result\":\"") + ResultWord(job) + '"';
    line += ",\"side\":" + SideValue(job);
    line += ",\"message\":" + JsonString(message);
    // A negative size means none is known, and it is written as null.
    line += ",\"output_bytes\":" + (job.outputSize() >= 0 ? QByteArray::number(job.outputSize()) : "null");
    line += ",\"milliseconds\":" + QByteArray::number(job.milliseconds) + '}';
    return line;
}

QByteArray JsonSummaryRecord(const JsonSummary& summary)
{
    const WalkResult& walk = summary.walk;
    QByteArray line = "{\"type\":\"summary\",\"format\":" + JsonString(summary.inputFormat);
    line += ",\"converted\":" + QByteArray::number(walk.done);
    line += ",\"kept\":" + QByteArray::number(walk.kept);
    line += ",\"input\":" + QByteArray::number(walk.found);
    // The shard is written as a string such as "1/3", or as null without sharding.
    line += ",\"shard\":"
        + (summary.shard
                ? JsonString(QStringLiteral("%1/%2").arg(summary.shard->index).arg(summary.shard->count))
                : QByteArray("null"));
    line += QByteArray(",\"stopped\":") + (walk.stopped ? "true" : "false");
    line += QByteArray(",\"ended_by_error\":") + (walk.endedByError ? "true" : "false");
    line += QByteArray(",\"all_converted\":") + (walk.allDone() ? "true" : "false");
    line += QByteArray(",\"complete\":") + (walk.complete() ? "true" : "false");
    line += ",\"jobs\":" + QByteArray::number(summary.jobs);
    line +=
        ",\"viewer\":" + (summary.viewerPage.isEmpty() ? QByteArray("null") : JsonString(summary.viewerPage));
    return line + '}';
}

} // namespace ptgx::cli
