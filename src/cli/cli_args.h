#pragma once
// A small parser for "--name value", "--name=value" and "--flag" options and positional
// arguments, shared by the subcommands.

#include "support/image_format.h"

#include <QString>
#include <QStringList>

#include <map>
#include <optional>
#include <set>

namespace ptgx::cli {

struct ParsedArgs {
    std::map<QString, QString> values; // option name without "--" -> value
    std::set<QString> flags;
    QStringList positional;
    QString error; // why the command line was refused; "" when fine

    std::optional<QString> value(const QString& name) const;
    bool flag(const QString& name) const { return flags.count(name) > 0; }
};

// valueOptions take a value, flagOptions none; anything else starting with "--" is refused.
// An option given again takes its last value, as conventional command lines do, so a
// wrapper may set a default that the user's own option then overrides.
ParsedArgs ParseArgs(
    const QStringList& args, const std::set<QString>& valueOptions, const std::set<QString>& flagOptions);

// Position of a format name in the input list (BMP, PNG, JPG, GIF, WEBP, AVIF, TIFF, HEIC:
// 1..8) or the output list (BMP, PNG, JPG, WEBP, AVIF, TIFF: 1..6); 0 when it is not in the
// list. A format is named by its name or one of its extensions, in any case ("tif", "HEIF").
int InputFormatPosition(const QString& name);
int OutputFormatPosition(const QString& name);
// The format a word names: its name or one of its extensions, in any case.
std::optional<ImageFormat> FormatOfWord(const QString& word);
// Why a word is no format of the list, for messages: " (did you mean WEBP?)" for a near
// miss, " (HEIC is read, never written)" for a format the list does not offer, or "".
QString FormatHint(FormatList list, const QString& word);
// A value given as a plain decimal number (digits only, no sign, blank, exponent or other
// character) from `min` to `max`; none otherwise. The window's quality box filters what
// is typed; a command line takes a value whole or refuses it.
std::optional<int> PlainNumberIn(const QString& text, int min, int max);

// "BMP, PNG, JPG, GIF, ... or HEIC": the formats a list offers, for messages.
QString FormatChoicesText(FormatList list);

// Takes --from and --to, when given, into the two list positions; a given name outside its
// list is refused with the reason (""; the positions of options not given stay as they are).
QString TakeFormatOptions(const ParsedArgs& parsed, int& inputFormatPosition, int& outputFormatPosition);

} // namespace ptgx::cli
