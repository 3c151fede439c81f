#pragma once
// Switches bold off in the fonts of a window's labels, buttons, check boxes, text
// boxes, option buttons and drop-down lists; other widgets keep their fonts.

class QWidget;

namespace ptgx {

void UseNormalFonts(QWidget* window);

} // namespace ptgx
