#pragma once
// What the report says of one file: the texts of its block, and the rules that give the
// file's result from its conversion's outcome. Every line ends in CR LF.

#include "convert/file_job.h"

#include <QByteArray>
#include <QString>

namespace ptgx {

inline const QString kReportLineEnd = QStringLiteral("\r\n");

// "1,234 bytes": whole number with the user's digit grouping.
QString SizeText(qint64 size);

// How the report names a file at the start of its block: its name lower-cased; a file
// below the input folder (a run over a tree) by its path there, the folders as they are.
QString ReportedName(const QByteArray& fileName);

// A listed file's size after its name: "  1,234 bytes" and the line end.
QString ListedSizeText(qint64 size);

// Why a walk ends at a file that is no longer there.
Error FileNotFound(const QByteArray& path);

// The note of a file whose existing output was kept: "Existing PNG file not overwritten."
QString NotOverwrittenNote(std::optional<ImageFormat> outputFormat);
// The note of a file refused because its output would replace `what` ("another input
// file", "an output of this run").
QString RefusedNote(const QString& what, const QString& outputName);
// The block's text after the name for a file not converted, with its note.
QString NotConvertedText(const QString& note);
// What the report adds when the user cancelled the whole run.
QString CancelledText();

// Works out the report text of the job's outcome and the file's result from it. Reads
// only the job and the disk (the output's size), so a worker thread may call it.
void DescribeOutcome(FileJob& job);

// A single-file conversion wrote a format that takes a quality: the window's quality
// box shows the quality it was written with.
bool ShowsQuality(const FileJob& job);

} // namespace ptgx
