#pragma once
// Opens addresses and files with the desktop's default programs, through xdg-open started
// here: QDesktopServices::openUrl said "done" as soon as xdg-open had started, and when
// xdg-open then failed (no browser configured) nothing was shown and nothing said.

#include "launcher.h"

namespace ptgx {

class DesktopLauncher : public Launcher {
public:
    // An absolute path (or any text without a URL scheme) opens as a local file; anything
    // else is taken as an address. False when the desktop could not launch it.
    bool open(const QString& addressOrPath) override;
    // False when xdg-open cannot be started; `failedLater` when it ends with an error.
    bool open(const QString& addressOrPath, std::function<void()> failedLater) override;
};

} // namespace ptgx
