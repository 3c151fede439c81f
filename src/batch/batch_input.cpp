/*
 * Checks the batch-run settings before a run and returns the first problem as a message plus the
 * control to focus: 0 for the input side, 1 for the output side, -1 for none. CheckBatchInput also
 * writes the checked quality back into the settings. CheckListFolder and ListAllFilesQuestion
 * serve listing the files of one folder, chosen by the same 0 or 1 index.
 */
#include "batch/batch_input.h"

#include "convert/run_settings.h"
#include "support/image_format.h"
#include "support/paths.h"

#include <algorithm>

namespace ptgx {
namespace {

InputProblem NeedMoreInput(const char* text, int focus)
{
    return {{QStringLiteral("Need more input"), QString::fromLatin1(text), MessageIcon::None}, focus};
}

} // namespace

std::optional<InputProblem> CheckBatchInput(RunSettings& settings, QString& qualityText)
{
    // The checks run in a fixed order, so when everything is empty the input folder message comes
    // first.
    if (settings.inputFolder.isEmpty())
        return NeedMoreInput("Please specify the folder for the input images.", 0);
    if (settings.outputFolder.isEmpty())
        return NeedMoreInput("Please specify the folder for the output images.", 1);
    if (!settings.inputFormat)
        return NeedMoreInput("Please specify the file format for the input images.", 0);
    if (!settings.outputFormat)
        return NeedMoreInput("Please specify the file format for the output images.", 1);

    const bool takesQuality = TraitsOf(*settings.outputFormat).takesQuality;
    if (takesQuality) {
        KeepDigits(qualityText);
        bool ok = false;
        // For example, "85" gives 85 and empty text gives 0; a number too long for toLongLong
        // fails and becomes kMaxQuality + 1, and a parsed value is capped at kMaxQuality + 1
        // before the int cast.
        const long long value = qualityText.toLongLong(&ok);
        // Digits beyond any sensible quality count as out of range, not as a wrapped number.
        const int quality = !ok ? (qualityText.isEmpty() ? 0 : kMaxQuality + 1)
                                : static_cast<int>(std::min<long long>(value, kMaxQuality + 1LL));
        // An out-of-range quality returns focus -1 and leaves settings.quality as it was.
        if (quality < kMinQuality || quality > kMaxQuality)
            return InputProblem {{QStringLiteral("Input error"),
                                     QStringLiteral("For conversion to %1 the quality must be in the "
                                                    "range %2 through %3.")
                                         .arg(FormatName(*settings.outputFormat))
                                         .arg(kMinQuality)
                                         .arg(kMaxQuality),
                                     MessageIcon::None},
                -1};
        // Written only for formats that take a quality, and only after the value passes the range
        // check.
        settings.quality = quality;
    }

    // A format that takes a quality may be written again at another one (JPG to JPG).
    if (settings.inputFormat == settings.outputFormat && !takesQuality)
        return InputProblem {{QStringLiteral("Input error"),
                                 QStringLiteral("The output file format must be different from the "
                                                "input file format."),
                                 MessageIcon::Exclamation},
            -1};
    // No problem: the settings are ready, including the quality when the output format takes one.
    return std::nullopt;
}

std::optional<InputProblem> CheckListFolder(int index, const RunSettings& settings)
{
    // Any index other than 0 picks the output folder.
    const QString& folder = index == 0 ? settings.inputFolder : settings.outputFolder;
    if (!folder.isEmpty())
        return std::nullopt;
    // The wording differs slightly from CheckBatchInput's, but the focus is the index that was
    // checked.
    return NeedMoreInput(
        index == 0 ? "Please specify folder for input images." : "Please specify folder for output images.",
        index);
}

BoxMessage ListAllFilesQuestion(int index)
{
    return {QStringLiteral("List all files?"),
        index == 0 ? QStringLiteral("List all files in the input folder?")
                   : QStringLiteral("List all files in the output folder?"),
        MessageIcon::None};
}

} // namespace ptgx
