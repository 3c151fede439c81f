/*
 * Decides which outputs a run must not write. One is an output that would replace another of the
 * run's inputs, found by its relative or bare name and then checked by file identity. The other is
 * one whose file identity matches an output this run already wrote.
 */
#include "convert/protected_targets.h"

#include "support/folder_handle.h"

namespace ptgx {

bool ProtectedTargets::isAnotherInput(
    const FileTarget& target, const QByteArray& inputFolder, const QByteArray& outputFolder) const
{
    if (runInputs_.isEmpty())
        return false;
    // The target by its path below the output folder when an input of a tree has that
    // path, else by its bare name.
    const QByteArray& outputPath = target.outputPath;
    QByteArray targetName = outputPath.mid(outputPath.lastIndexOf('/') + 1);
    // When the output lies under the output folder and that relative path is an input of the tree,
    // the relative path is used. For example, /out/2019/fig.jpg is checked as 2019/fig.jpg.
    if (outputPath.startsWith(outputFolder) && runInputs_.contains(outputPath.mid(outputFolder.size())))
        targetName = outputPath.mid(outputFolder.size());
    // An output that is the job's own input is not another input.
    if (!runInputs_.contains(targetName) || SameFileAt(outputPath, target.inputPath))
        return false;
    return SameFileAt(outputPath, inputFolder + targetName);
}

std::optional<FileIdentity> OutputIdentity(const FileTarget& target)
{
    // The held folder is used only when it resolves the output's name; otherwise the lookup goes
    // by path.
    if (target.outputFolder)
        if (const auto name = target.outputFolder->nameOf(target.outputPath))
            return target.outputFolder->fileIdentity(*name);
    return FileIdentityAt(target.outputPath);
}

void ProtectedTargets::noteWritten(const FileTarget& target)
{
    if (const auto written = OutputIdentity(target))
        outputsWritten_.insert(*written);
}

bool ProtectedTargets::isOutputOfThisRun(const FileTarget& target) const
{
    if (outputsWritten_.isEmpty())
        return false;
    const auto identity = OutputIdentity(target);
    return identity && outputsWritten_.contains(*identity);
}

} // namespace ptgx
