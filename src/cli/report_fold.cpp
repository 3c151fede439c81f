/*
 * Each addLine call parses one report line: a "file" record replaces that file's state, keyed by
 * its input bytes; a "summary" record replaces the state of its shard index and notes its shard
 * count. Lines must come in attempt order, since the later record always wins. verdict() counts
 * files by their last result and checks that one shard count was seen and that each shard 1..N has
 * a complete summary; VerdictText writes that out one fact a line.
 */
#include "cli/report_fold.h"

#include "batch/shard.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace ptgx::cli {
namespace {


// The set is ordered, so {3, 1, 2} gives "1, 2, 3"; an empty set gives "".
QString Numbers(const std::set<int>& numbers)
{
    QStringList texts;
    for (const int n : numbers)
        texts << QString::number(n);
    return texts.join(QStringLiteral(", "));
}

} // namespace

void ReportFold::addLine(const QByteArray& line)
{
    // Trimming drops the newline that getline leaves; a blank line is skipped without counting as
    // ignored.
    const QByteArray trimmed = line.trimmed();
    if (trimmed.isEmpty())
        return;
    QJsonParseError error {};
    const QJsonDocument document = QJsonDocument::fromJson(trimmed, &error);
    // object() of a non-object document is empty, so type is "" there and the check below counts
    // the line as ignored.
    const QJsonObject record = document.object();
    const QString type = record.value(QLatin1String("type")).toString();
    if (error.error != QJsonParseError::NoError || !document.isObject()
        || (type != QLatin1String("file") && type != QLatin1String("summary"))) {
        ++ignoredLines_;
        return;
    }
    if (type == QLatin1String("file")) {
        const QString input = record.value(QLatin1String("input")).toString();
        // Keyed by input_base64 when present, so paths whose bytes are not UTF-8 stay apart;
        // otherwise by the UTF-8 of input.
        const QByteArray key = record.contains(QLatin1String("input_base64"))
            ? QByteArray::fromBase64(record.value(QLatin1String("input_base64")).toString().toLatin1())
            : input.toUtf8();
        FileState& file = files_[key];
        // Read before result is overwritten, so it sees the previous attempt: converted then kept
        // sets it, and once set it stays set.
        file.convertedBefore = file.convertedBefore || file.result == QLatin1String("converted");
        file.shown = input;
        file.result = record.value(QLatin1String("result")).toString();
        file.message = record.value(QLatin1String("message")).toString();
        return;
    }
    // "3/8" as batch --shard takes it (so no count beyond what a run can have); an
    // unsharded run is shard 1 of 1.
    Shard shard;
    const QJsonValue shardValue = record.value(QLatin1String("shard"));
    // A null shard keeps the default; any other value must parse, or the whole summary line is
    // counted as ignored.
    if (!shardValue.isNull()) {
        const std::optional<Shard> parsed = ParseShard(shardValue.toString());
        if (!parsed) {
            ++ignoredLines_;
            return;
        }
        shard = *parsed;
    }
    const int index = shard.index, count = shard.count;
    counts_.insert(count);
    // A run before "complete" was reported: all converted is complete.
    const bool complete = record.contains(QLatin1String("complete"))
        ? record.value(QLatin1String("complete")).toBool()
        : record.value(QLatin1String("all_converted")).toBool();
    // Replaces any earlier summary of this index, so a retry that completes shard 3 clears an
    // earlier incomplete one.
    shards_[index] = {complete};
}

FoldVerdict ReportFold::verdict() const
{
    FoldVerdict verdict;
    verdict.ignoredLines = ignoredLines_;
    for (const auto& [key, file] : files_) {
        // A file that ends as kept after an earlier conversion counts as converted; any result
        // other than converted, kept, failed or error, an empty one too, lands in notConverted.
        if (file.result == QLatin1String("converted")
            || (file.result == QLatin1String("kept") && file.convertedBefore))
            ++verdict.converted;
        else if (file.result == QLatin1String("kept"))
            ++verdict.kept;
        else if (file.result == QLatin1String("failed") || file.result == QLatin1String("error"))
            verdict.failed << file.shown + QStringLiteral(": ") + file.message;
        else
            verdict.notConverted << file.shown + QStringLiteral(": ") + file.message;
    }
    // With mixed counts shards stays 0 and no shard is checked, so the set cannot be complete.
    if (counts_.size() > 1) {
        verdict.problems << QStringLiteral("The reports come from runs of different shard counts (%1).")
                                .arg(Numbers(counts_));
    } else if (counts_.size() == 1) {
        verdict.shards = *counts_.begin();
        // Only 1..N is walked, so a summary for an index above N is neither reported nor counted;
        // for N=3 with summaries for 1 and 3, shard 2 is missing.
        for (int k = 1; k <= verdict.shards; ++k) {
            const auto shard = shards_.find(k);
            if (shard == shards_.end())
                verdict.missingShards.insert(k);
            else {
                verdict.reportedShards.insert(k);
                if (!shard->second.complete)
                    verdict.incompleteShards.insert(k);
            }
        }
    }
    verdict.complete = verdict.problems.isEmpty() && verdict.shards > 0 && verdict.missingShards.empty()
        && verdict.incompleteShards.empty() && verdict.failed.isEmpty() && verdict.notConverted.isEmpty();
    return verdict;
}

QString VerdictText(const FoldVerdict& verdict)
{
    QString text;
    text += QStringLiteral("Files converted: %1\n").arg(verdict.converted);
    text += QStringLiteral("Files kept: %1\n").arg(verdict.kept);
    text += QStringLiteral("Files failed: %1\n").arg(verdict.failed.size());
    for (const QString& file : verdict.failed)
        text += QStringLiteral("  ") + file + u'\n';
    if (!verdict.notConverted.isEmpty()) {
        text += QStringLiteral("Files not converted: %1\n").arg(verdict.notConverted.size());
        for (const QString& file : verdict.notConverted)
            text += QStringLiteral("  ") + file + u'\n';
    }
    // Only when no summary was folded and no count conflict was found, which is what leaves shards
    // at 0.
    if (verdict.shards == 0 && verdict.problems.isEmpty())
        text += QStringLiteral("No summary found: no run of the set has finished.\n");
    if (verdict.shards > 0) {
        text += QStringLiteral("Shards reported: %1 of %2\n").arg(verdict.reportedShards.size()).arg(verdict.shards);
        if (!verdict.missingShards.empty())
            text += QStringLiteral("Shards missing: %1\n").arg(Numbers(verdict.missingShards));
        if (!verdict.incompleteShards.empty())
            text += QStringLiteral("Shards not complete: %1\n").arg(Numbers(verdict.incompleteShards));
    }
    for (const QString& problem : verdict.problems)
        text += problem + u'\n';
    if (verdict.ignoredLines > 0)
        text += QStringLiteral("Lines that are no report record, left out: %1\n").arg(verdict.ignoredLines);
    text += verdict.complete ? QStringLiteral("The set is complete.\n") : QStringLiteral("The set is not complete.\n");
    return text;
}

} // namespace ptgx::cli
