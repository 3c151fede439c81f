#pragma once
// The checks behind "Convert file" in the convert-single-file dialog, without widgets:
// at least one output format, and for JPG a range of qualities typed into two boxes
// with a step chosen from a list. The cleaned box texts are handed back so the dialog
// can show what it has understood, also when a check fails.

#include "support/prompts.h"

#include <QString>

namespace ptgx {

struct SingleFileEntries {
    bool bmp = false, png = false, jpg = false;
    bool webp = false, avif = false, tiff = false;
    QString qualityFromText; // the from box, as typed
    QString qualityToText; // the to box, as typed
    int step = 10; // the selected step, always positive
};

struct SingleFileCheckResult {
    bool passed = false;
    // When a check failed: the message box to show.
    QString title;
    QString text;
    MessageIcon icon = MessageIcon::None;
    // When passed with JPG: the range; the step is negative when the range runs down.
    int qualityFrom = 0, qualityTo = 0, qualityStep = 0;
};

// The output format a file cannot be converted to because it already is one: "BMP" or
// "PNG" by the last three characters of its path, in any case; "TIFF" for a name ending
// in .tif or .tiff; "" otherwise. A format that takes a quality (JPG, WEBP, AVIF) may be
// written again at other qualities, and a name ending in .jpeg leaves every format open.
QString OwnFormatOfPath(const QString& path);

// The range message used by every place that takes a quality, naming the format
// ("For conversion to JPG the quality must be ...").
QString QualityRangeMessage(
    int minQuality, int maxQuality, const QString& formatName = QStringLiteral("JPG"));

// The checked format that takes a quality whose name the range message gives: JPG,
// else WEBP, else AVIF; "" when none is checked.
QString QualityFormatName(const SingleFileEntries& entries);

// Runs the checks in their fixed order. Cleans both quality boxes (the from box first)
// and fills an empty one from the other; the texts in `entries` are updated in place,
// whether the checks pass or not. Without a format that takes a quality (JPG, WEBP,
// AVIF) the boxes are neither tested nor changed.
SingleFileCheckResult CheckSingleFileEntries(SingleFileEntries& entries, int minQuality, int maxQuality);

} // namespace ptgx
