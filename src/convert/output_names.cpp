/*
 * Builds output names from an input's name or its path below the input folder. The stem before the
 * last dot is kept, a quality suffix is added, and the result is lower-cased with the output
 * format's extension; any folders are kept as they are.
 */
#include "convert/output_names.h"

#include "support/file_name.h"

namespace ptgx {

QByteArray OutputNameFor(const QByteArray& fileName, ImageFormat outputFormat, const QString& suffix)
{
    const qsizetype point = fileName.lastIndexOf('.');
    // A name with no dot keeps its whole name as the stem.
    QByteArray stem = point < 0 ? fileName : fileName.left(point);
    if (!suffix.isEmpty())
        stem += "_q" + suffix.toUtf8();
    return LowerFileName(stem + '.' + OutputExtension(outputFormat));
}

std::pair<QByteArray, QByteArray> SplitSubfolder(const QByteArray& relativePath)
{
    const qsizetype slash = relativePath.lastIndexOf('/');
    // With no slash, lastIndexOf gives -1, so the folder is left(0), which is empty, and the name
    // is the whole path.
    return {relativePath.left(slash + 1), relativePath.mid(slash + 1)};
}

QByteArray OutputRelativeName(const QByteArray& relativePath, ImageFormat outputFormat, const QString& suffix)
{
    const auto [folder, name] = SplitSubfolder(relativePath);
    return folder + OutputNameFor(name, outputFormat, suffix);
}

} // namespace ptgx
