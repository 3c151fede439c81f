#pragma once
// "Did you mean" for a mistyped command or option name.

#include <QString>
#include <QStringList>

namespace ptgx::cli {

// The known name closest to typed when it is close enough to be a slip (a few letters
// wrong, missing, extra or swapped), or "" when none is.
QString ClosestName(const QString& typed, const QStringList& known);

} // namespace ptgx::cli
