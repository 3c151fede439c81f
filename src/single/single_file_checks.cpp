#include "single/single_file_checks.h"

#include "support/paths.h"

namespace ptgx {

namespace {

const QString kInputErrorTitle = QStringLiteral("Input error");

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
    return ok ? value : 0;
}

} // namespace

QString OwnFormatOfPath(const QString& path)
{
    const QString ending = path.right(3).toUpper();
    if (ending == QLatin1String("BMP") || ending == QLatin1String("PNG"))
        return ending;
    return {};
}

QString QualityRangeMessage(int minQuality, int maxQuality)
{
    return QStringLiteral("For conversion to JPG the quality must be in the range %1 through %2.")
        .arg(minQuality)
        .arg(maxQuality);
}

SingleFileCheckResult CheckSingleFileEntries(SingleFileEntries& entries, int minQuality, int maxQuality)
{
    if (!entries.bmp && !entries.png && !entries.jpg)
        return Failure(QStringLiteral("No file format selected."), MessageIcon::Exclamation);

    SingleFileCheckResult result;
    if (entries.jpg) {
        KeepDigits(entries.qualityFromText);
        KeepDigits(entries.qualityToText);
        if (entries.qualityFromText.isEmpty() && entries.qualityToText.isEmpty())
            return Failure(QStringLiteral("No qualitiy specified."), MessageIcon::Exclamation);
        if (entries.qualityToText.isEmpty())
            entries.qualityToText = entries.qualityFromText;
        else if (entries.qualityFromText.isEmpty())
            entries.qualityFromText = entries.qualityToText;

        const int from = QualityValue(entries.qualityFromText);
        const int to = QualityValue(entries.qualityToText);
        const auto outside = [&](int q) { return q < minQuality || q > maxQuality; };
        if (outside(from) || outside(to))
            return Failure(QualityRangeMessage(minQuality, maxQuality), MessageIcon::None);

        result.qualityFrom = from;
        result.qualityTo = to;
        result.qualityStep = to < from ? -entries.step : entries.step;
    }
    result.passed = true;
    return result;
}

} // namespace ptgx
