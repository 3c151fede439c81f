#pragma once
// Opens addresses and files with the desktop's default programs (QDesktopServices).

#include "launcher.h"

namespace ptgx {

class DesktopLauncher : public Launcher {
public:
    // An absolute path (or any text without a URL scheme) opens as a local file; anything
    // else is taken as an address. False when the desktop could not launch it.
    bool open(const QString& addressOrPath) override;
};

} // namespace ptgx
