#include "batch/batch_input.h"

#include "convert/run_state.h"
#include "support/file_formats.h"
#include "support/paths.h"

#include <algorithm>

namespace ptgx {
namespace {

InputProblem NeedMoreInput(const char* text, int focus)
{
    return {{QStringLiteral("Need more input"), QString::fromLatin1(text), MessageIcon::None}, focus};
}

QString FormatAt(int position)
{
    return position > 0 && position <= FormatNames().size() ? FormatNames()[position - 1]
                                                            : QString();
}

} // namespace

std::optional<InputProblem> CheckBatchInput(RunState& state)
{
    if (state.inputFolder.isEmpty())
        return NeedMoreInput("Please specify the folder for the input images.", 0);
    if (state.outputFolder.isEmpty())
        return NeedMoreInput("Please specify the folder for the output images.", 1);
    if (state.inputFormatPosition == 0)
        return NeedMoreInput("Please specify the file format for the input images.", 0);
    if (state.outputFormatPosition == 0)
        return NeedMoreInput("Please specify the file format for the output images.", 1);

    state.inputFormat = FormatAt(state.inputFormatPosition);
    state.outputFormat = FormatAt(state.outputFormatPosition);

    if (state.outputFormat == QLatin1String("JPG")) {
        KeepDigits(state.qualityText);
        bool ok = false;
        const long long value = state.qualityText.toLongLong(&ok);
        // Digits beyond any sensible quality count as out of range, not as a wrapped number.
        state.quality = !ok ? (state.qualityText.isEmpty() ? 0 : state.maxQuality + 1)
                            : static_cast<int>(std::min<long long>(value, state.maxQuality + 1LL));
        if (state.quality < state.minQuality || state.quality > state.maxQuality)
            return InputProblem{{QStringLiteral("Input error"),
                                 QStringLiteral("For conversion to JPG the quality must be in the "
                                                "range %1 through %2.")
                                     .arg(state.minQuality)
                                     .arg(state.maxQuality),
                                 MessageIcon::None},
                                -1};
    }

    if (state.inputFormat == state.outputFormat && state.inputFormat != QLatin1String("JPG"))
        return InputProblem{{QStringLiteral("Input error"),
                             QStringLiteral("The output file format must be different from the "
                                            "input file format."),
                             MessageIcon::Exclamation},
                            -1};
    return std::nullopt;
}

std::optional<InputProblem> CheckListFolder(int index, const RunState& state)
{
    const QString& folder = index == 0 ? state.inputFolder : state.outputFolder;
    if (!folder.isEmpty())
        return std::nullopt;
    return NeedMoreInput(index == 0 ? "Please specify folder for input images."
                                    : "Please specify folder for output images.",
                         index);
}

BoxMessage ListAllFilesQuestion(int index)
{
    return {QStringLiteral("List all files?"),
            index == 0 ? QStringLiteral("List all files in the input folder?")
                       : QStringLiteral("List all files in the output folder?"),
            MessageIcon::None};
}

void SetListingFormats(RunState& state)
{
    state.inputFormat = state.inputFormatPosition == 0 ? QStringLiteral("*")
                                                       : FormatAt(state.inputFormatPosition);
    state.outputFormat = state.outputFormatPosition == 0 ? QStringLiteral("*")
                                                         : FormatAt(state.outputFormatPosition);
}

} // namespace ptgx
