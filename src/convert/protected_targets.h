#pragma once
// The outputs a run refuses to write whatever the overwrite setting: one that would replace
// another input of the run before it is read (Fig.JPG's output is fig.jpg, the other
// input, in a JPG-to-JPG run into the input folder), and one that would replace an output
// this run wrote (A.BMP and a.bmp both give a.png).

#include "convert/file_job.h"
#include "support/file_name.h"

#include <QByteArray>
#include <QSet>

#include <optional>

namespace ptgx {

// Which file stands at the target's output, looked up through the held output folder
// where the output lies in it; none when nothing does.
std::optional<FileIdentity> OutputIdentity(const FileTarget& target);

class ProtectedTargets {
public:
    // The names (below the input folder) of every input of a batch run.
    void setRunInputs(QSet<QByteArray> names) { runInputs_ = std::move(names); }
    // The job's output is another input of the run than its own.
    bool isAnotherInput(
        const FileTarget& target, const QByteArray& inputFolder, const QByteArray& outputFolder) const;

    // A file of this run was written at the target's output.
    void noteWritten(const FileTarget& target);
    // What stands at the target's output is a file this run wrote (also under another
    // spelling). Both look the file up through the held output folder where it lies in it.
    bool isOutputOfThisRun(const FileTarget& target) const;

private:
    QSet<QByteArray> runInputs_;
    QSet<FileIdentity> outputsWritten_;
};

} // namespace ptgx
