/*
 * Validates the single-file dialog's entries without widgets. At least one output format must be
 * checked. When JPG, WEBP or AVIF is checked, both quality texts are cleaned, an empty one is
 * copied from the other, and both must lie in the allowed range. The step then takes the direction
 * of the range. A failure returns the message box's title, text and icon, while the helpers supply
 * the format names used in messages and exclusions.
 */
#include "single/single_file_checks.h"

#include "support/image_format.h"
#include "support/paths.h"

namespace ptgx {

namespace {

const QString kInputErrorTitle = QStringLiteral("Input error");

// Every failure shares the "Input error" title and leaves passed false.
SingleFileCheckResult Failure(const QString& text, MessageIcon icon)
{
    SingleFileCheckResult result;
    result.title = kInputErrorTitle;
    result.text = text;
    result.icon = icon;
    return result;
}

// The boxes hold at most three characters; a lone "+" counts as 0.
int QualityValue(const QString& cleaned)
{
    bool ok = false;
    const int value = cleaned.toInt(&ok);
    // A text that does not parse gives 0, which the range check rejects whenever minQuality is
    // above 0.
    return ok ? value : 0;
}

} // namespace

QString OwnFormatOfPath(const QString& path)
{
    // Only the last three characters count here, so "photo.Png" and even a dotless name ending in
    // "bmp" both give a format.
    const QString ending = path.right(3).toUpper();
    if (ending == QLatin1String("BMP") || ending == QLatin1String("PNG"))
        return ending;
    // The formats after the first four, by their extensions: one written losslessly
    // gains nothing from being written again.
    const qsizetype point = path.lastIndexOf(u'.');
    // The dot must follow the last separator, so in "a.b/file" the folder's dot is not taken as an
    // extension.
    if (point >= 0 && point > LastSeparator(path)) {
        const std::optional<ImageFormat> format = FormatOfExtension(path.mid(point + 1).toUtf8());
        if (format && *format > ImageFormat::Gif && TraitsOf(*format).writable
            && !TraitsOf(*format).takesQuality)
            return FormatName(*format);
    }
    return {};
}

QString QualityRangeMessage(int minQuality, int maxQuality, const QString& formatName)
{
    return QStringLiteral("For conversion to %1 the quality must be in the range %2 through %3.")
        .arg(formatName)
        .arg(minQuality)
        .arg(maxQuality);
}

QString QualityFormatName(const SingleFileEntries& entries)
{
    if (entries.jpg)
        return QStringLiteral("JPG");
    if (entries.webp)
        return QStringLiteral("WEBP");
    if (entries.avif)
        return QStringLiteral("AVIF");
    return {};
}

SingleFileCheckResult CheckSingleFileEntries(SingleFileEntries& entries, int minQuality, int maxQuality)
{
    if (!entries.bmp && !entries.png && !entries.jpg && !entries.webp && !entries.avif && !entries.tiff)
        return Failure(QStringLiteral("No file format selected."), MessageIcon::Exclamation);

    // The range serves every checked format that takes a quality.
    const QString qualityFormat = QualityFormatName(entries);
    SingleFileCheckResult result;
    if (!qualityFormat.isEmpty()) {
        KeepDigits(entries.qualityFromText);
        KeepDigits(entries.qualityToText);
        if (entries.qualityFromText.isEmpty() && entries.qualityToText.isEmpty())
            return Failure(QStringLiteral("No qualitiy specified."), MessageIcon::Exclamation);
        // Example: from "50", to "" becomes 50 through 50, a single value.
        if (entries.qualityToText.isEmpty())
            entries.qualityToText = entries.qualityFromText;
        else if (entries.qualityFromText.isEmpty())
            entries.qualityFromText = entries.qualityToText;

        const int from = QualityValue(entries.qualityFromText);
        const int to = QualityValue(entries.qualityToText);
        const auto outside = [&](int q) { return q < minQuality || q > maxQuality; };
        // The message names the first checked format in the order JPG, WEBP, AVIF.
        if (outside(from) || outside(to))
            return Failure(QualityRangeMessage(minQuality, maxQuality, qualityFormat), MessageIcon::None);

        result.qualityFrom = from;
        result.qualityTo = to;
        // Example: from 90 to 30 with step 10 gives -10; from 30 to 90 keeps +10.
        result.qualityStep = to < from ? -entries.step : entries.step;
    }
    result.passed = true;
    return result;
}

} // namespace ptgx
