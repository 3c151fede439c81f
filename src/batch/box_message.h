#pragma once
// A message box described as a value, so the checks can be plain functions and each
// front end decides how to show it (a QMessageBox, a line on standard error).

#include "support/prompts.h"

#include <QString>

namespace ptgx {

struct BoxMessage {
    QString title;
    QString text;
    MessageIcon icon = MessageIcon::None;

    friend bool operator==(const BoxMessage&, const BoxMessage&) = default;
};

inline MessageAnswer Show(Prompts& prompts, const BoxMessage& box)
{
    return prompts.message(box.title, box.text, box.icon, MessageButtons::Ok);
}

} // namespace ptgx
