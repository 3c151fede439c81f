#pragma once
// Small routines the windows share that need no widgets.

#include <QString>

namespace ptgx {

class Prompts;

// A message box with the text, an OK button, no icon and an empty title.
void ShowPlainMessage(Prompts& prompts, const QString& text);

// "5.97": the major and minor version and the fixed digit 7.
QString VersionString();

// The main window's caption: the product name, a blank and the version string.
QString MainWindowCaption(const QString& productName);

} // namespace ptgx
