#pragma once
// The subcommands of pantoglyph-cli. Each lives in its own file and is listed once in the
// table of cli_main.cpp with its lines of the usage text.

#include "cli/cli_io.h"

#include <QString>
#include <QStringList>

namespace ptgx {
class EngineCallObserver;
}

namespace ptgx::cli {

struct CliCommand {
    const char* name;
    const char* synopsis; // its lines of the usage text, after "pantoglyph-cli "
    int (*run)(const QStringList& args, const CliIo& io);
};

// The command of that name, or nullptr.
const CliCommand* FindCommand(const QString& name);
// The usage text of every command.
QString UsageText();
// The usage text of one command.
QString CommandUsage(const CliCommand& command);
// The names of the commands, in the order of the usage text.
QStringList CommandNames();
// "pantoglyph-cli: <why>" and the usage text on standard error; returns kExitUsage.
int UsageError(const CliIo& io, const QString& why);
// Writes text as UTF-8 to a stream and flushes it.
void WriteText(std::FILE* stream, const QString& text);

// batch --input DIR --output DIR --from F --to F [--quality N] [--view|--no-view]
//       [--overwrite ask|yes|skip] [--jobs N] [--state FILE]
// A state file is restored first; the options given override it.
int RunBatchCommand(const QStringList& args, const CliIo& io);
// The same with an observer of every engine call (tests).
int RunBatchCommand(const QStringList& args, const CliIo& io, EngineCallObserver* observer);

// list DIR [--format F]
int RunListCommand(const QStringList& args, const CliIo& io);

// single FILE --to FMT[,FMT...] [--quality FROM[:TO[:STEP]]] [--view] [--overwrite ask|yes|skip]
int RunSingleCommand(const QStringList& args, const CliIo& io);

// save-state FILE [--input DIR] [--output DIR] [--from F] [--to F]
//            [--overwrite ask|yes|skip] [--view] [--replace]
// An existing FILE is replaced only with --replace or a Yes on a terminal.
int RunSaveStateCommand(const QStringList& args, const CliIo& io);

// summarize REPORT...
// Folds the JSON-lines reports of a sharded run and its retries into one verdict (see
// cli/report_fold.h); 0 only when the set is complete.
int RunSummarizeCommand(const QStringList& args, const CliIo& io);

} // namespace ptgx::cli
