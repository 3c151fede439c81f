#pragma once
// The user manual shown in the help window. Paragraphs end in CR LF CR LF; the library
// lines at the end each end in one CR LF.

#include <QString>

namespace ptgx {

QString BuildHelpText(const QString& onlineManualAddress);

} // namespace ptgx
