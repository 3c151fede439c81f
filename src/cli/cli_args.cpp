/*
 * Splits a subcommand's arguments into value options, flags and positional words, refusing unknown
 * options with a closest-name hint. It also turns format words from --from and --to into positions
 * in the input or output format list, and builds the messages that list the accepted formats. A
 * refusal is reported as text so each command can pass it to UsageError.
 */
#include "cli/cli_args.h"

#include "cli/suggestion.h"
#include "support/image_format.h"

#include <algorithm>

namespace ptgx::cli {

std::optional<QString> ParsedArgs::value(const QString& name) const
{
    // An absent option gives none, while "--x=" gives an empty string that still counts as given.
    const auto it = values.find(name);
    if (it == values.end())
        return std::nullopt;
    return it->second;
}

ParsedArgs ParseArgs(
    const QStringList& args, const std::set<QString>& valueOptions, const std::set<QString>& flagOptions)
{
    ParsedArgs parsed;
    bool optionsEnded = false;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& arg = args[i];
        // After "--", and for any word not starting with "--" (including "-" and "-v"), the
        // argument is positional.
        if (optionsEnded || !arg.startsWith(QLatin1String("--"))) {
            parsed.positional.push_back(arg);
            continue;
        }
        if (arg == QLatin1String("--")) {
            optionsEnded = true;
            continue;
        }
        QString name = arg.mid(2);
        std::optional<QString> inlineValue;
        // Only the first '=' splits the argument, so "--to=a=b" gives option "to" with value
        // "a=b".
        if (const qsizetype eq = name.indexOf(QLatin1Char('=')); eq >= 0) {
            inlineValue = name.mid(eq + 1);
            name = name.left(eq);
        }
        if (valueOptions.count(name)) {
            if (inlineValue) {
                parsed.values[name] = *inlineValue;
            } else if (i + 1 < args.size()) {
                // The next argument is consumed whatever it is, so "--output --view" sets the
                // output to "--view".
                parsed.values[name] = args[++i];
            } else {
                // The first error stops parsing; values and flags already taken stay in the result
                // but are ignored by callers that test error.
                parsed.error = QStringLiteral("option --%1 needs a value").arg(name);
                return parsed;
            }
        } else if (flagOptions.count(name) && !inlineValue) {
            parsed.flags.insert(name);
        } else {
            parsed.error = QStringLiteral("unknown option %1").arg(arg);
            QStringList known;
            // Suggestions come from both sets together, so a mistyped flag can be matched to a
            // value option and the other way round.
            for (const std::set<QString>* names : {&valueOptions, &flagOptions})
                known += QStringList(names->begin(), names->end());
            if (const QString closest = ClosestName(name, known); !closest.isEmpty())
                parsed.error += QStringLiteral(" (did you mean --%1?)").arg(closest);
            return parsed;
        }
    }
    return parsed;
}

std::optional<int> PlainNumberIn(const QString& text, int min, int max)
{
    // At most 9 digits keeps toInt within int. Leading zeros are accepted, so "080" is 80.
    if (text.isEmpty() || text.size() > 9
        || !std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
        return std::nullopt;
    const int value = text.toInt();
    if (value < min || value > max)
        return std::nullopt;
    return value;
}

std::optional<ImageFormat> FormatOfWord(const QString& word)
{
    // The format name is tried before the extensions; extensions are looked up by the word's UTF-8
    // bytes.
    if (const auto named = FormatOfName(word))
        return named;
    return FormatOfExtension(word.toUtf8());
}

int InputFormatPosition(const QString& name)
{
    return PositionOfFormat(FormatList::Input, FormatOfWord(name));
}
int OutputFormatPosition(const QString& name)
{
    return PositionOfFormat(FormatList::Output, FormatOfWord(name));
}

QString FormatHint(FormatList list, const QString& word)
{
    if (const auto format = FormatOfWord(word)) {
        // A format found in the list needs no hint. One missing from the output list is read-only.
        // One missing from the input list gets no hint.
        if (PositionOfFormat(list, format) != 0)
            return {};
        return list == FormatList::Output
            ? QStringLiteral(" (%1 is read, never written)").arg(FormatName(*format))
            : QString();
    }
    QStringList names = FormatListEntries(list);
    names.removeFirst(); // "Select"
    // A word that names no format at all is matched, without its surrounding blanks, against the
    // list's entry names.
    if (const QString closest = ClosestName(word.trimmed(), names); !closest.isEmpty())
        return QStringLiteral(" (did you mean %1?)").arg(closest);
    return {};
}

QString FormatChoicesText(FormatList list)
{
    QStringList names = FormatListEntries(list);
    names.removeFirst(); // "Select"
    // ["BMP", "PNG", "JPG"] gives "BMP, PNG or JPG"; a single entry gives just its name.
    const QString last = names.takeLast();
    return names.isEmpty() ? last : names.join(QStringLiteral(", ")) + QStringLiteral(" or ") + last;
}

QString TakeFormatOptions(const ParsedArgs& parsed, int& inputFormatPosition, int& outputFormatPosition)
{
    // --from is checked first and a failure returns at once, so a bad --to is reported only after
    // --from is fine.
    if (const auto from = parsed.value("from")) {
        inputFormatPosition = InputFormatPosition(*from);
        if (inputFormatPosition == 0)
            return QStringLiteral("--from must be ") + FormatChoicesText(FormatList::Input)
                + FormatHint(FormatList::Input, *from);
    }
    if (const auto to = parsed.value("to")) {
        outputFormatPosition = OutputFormatPosition(*to);
        if (outputFormatPosition == 0)
            return QStringLiteral("--to must be ") + FormatChoicesText(FormatList::Output)
                + FormatHint(FormatList::Output, *to);
    }
    return {};
}

} // namespace ptgx::cli
