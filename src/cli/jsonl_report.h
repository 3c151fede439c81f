#pragma once
// The report of a batch run for programs (--report jsonl): one JSON object per line on
// standard output, one for each file as it is finished, in listing order, and one closing
// summary. Every line is plain ASCII: characters outside it are written as \uXXXX, so a
// line is valid JSON and safe on a terminal whatever a name holds. A path whose bytes are
// not UTF-8 is given as text with U+FFFD for those bytes, and byte for byte in a field of
// the same name with "_base64" appended.
//
//   {"type":"file","input":"2019/a.bmp","output":"2019/a.png","result":"converted",
//    "side":null,"message":"","output_bytes":1234,"milliseconds":12}
//   {"type":"summary","format":"BMP","converted":5,"kept":1,"input":7,"shard":"1/3",...,
//    "all_converted":false,"complete":false,...}
//
// result: "converted", "kept" (the output was already there and stays: --overwrite skip,
// or it appeared while the file was converted), "failed" (side "read" or "write", message
// the engine's), "skipped" (not converted for another reason: message says why) or
// "error" (the input vanished; the walk ends there). The summary's "complete" is true
// when every file of the run (of the shard) was converted or kept.

#include "batch/process_files.h"
#include "convert/conversion_run.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace ptgx::cli {

// The line (without its line end) for a finished file. Paths are given relative to the
// input and the output folder when they lie in them.
QByteArray JsonFileRecord(const FileJob& job, const QByteArray& inputFolder, const QByteArray& outputFolder);

struct JsonSummary {
    QString inputFormat;
    WalkResult walk;
    std::optional<Shard> shard;
    QString viewerPage; // "" when there is none
    int jobs = 1; // files converted at once
};
QByteArray JsonSummaryRecord(const JsonSummary& summary);

// A JSON string literal of the text, ASCII only.
QByteArray JsonString(const QString& text);

} // namespace ptgx::cli
