#pragma once
// Folds the JSON-lines reports of a sharded run and of its retries (batch --report jsonl)
// into one verdict: every file by its last record (a retry's record replaces an earlier
// attempt's; a file converted by one attempt and kept by a later one counts as converted),
// every shard by its last summary. The set is complete when every shard of
// the run has a summary, the last summary of each says its shard is complete, and the
// last record of every file says it was converted or kept.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <map>
#include <set>

namespace ptgx::cli {

struct FoldVerdict {
    std::int64_t converted = 0;
    std::int64_t kept = 0;
    QStringList failed; // "path: message" of each file whose last record failed
    QStringList notConverted; // "path: message" of each file skipped for another reason
    int shards = 0; // N of the run, 0 when no summary was found
    std::set<int> reportedShards;
    std::set<int> missingShards; // 1..N without a summary
    std::set<int> incompleteShards; // whose last summary is not complete
    QStringList problems; // reports that do not fit together
    std::int64_t ignoredLines = 0; // lines that are no record of a report (messages, logs)
    bool complete = false;
};

class ReportFold {
public:
    // One line of a report, in the order the attempts were made.
    void addLine(const QByteArray& line);
    FoldVerdict verdict() const;

private:
    struct FileState {
        QString shown; // the path for people
        QString result;
        QString message;
        bool convertedBefore = false; // an earlier attempt converted it
    };
    struct ShardState {
        bool complete = false;
    };
    std::map<QByteArray, FileState> files_; // by the input path's bytes
    std::map<int, ShardState> shards_; // by K; an unsharded run is shard 1 of 1
    std::set<int> counts_; // every N seen
    std::int64_t ignoredLines_ = 0;
};

// The verdict for people, one fact a line.
QString VerdictText(const FoldVerdict& verdict);

} // namespace ptgx::cli
