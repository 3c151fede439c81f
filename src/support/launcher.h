#pragma once
// Opens a web address or a file with the system's default program.

#include <QString>

namespace ptgx {

class Prompts;

class Launcher {
public:
    virtual ~Launcher() = default;
    // Hands the target to the system; false when the launch failed.
    virtual bool open(const QString& addressOrPath) = 0;
};

// The two routines of the program: each reports a failed launch in its own message box.
void LaunchWebBrowser(Launcher& launcher, Prompts& prompts, const QString& address);
void OpenDocument(Launcher& launcher, Prompts& prompts, const QString& path);

} // namespace ptgx
