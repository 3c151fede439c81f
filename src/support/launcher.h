#pragma once
// Opens a web address or a file with the system's default program.

#include <QString>

#include <functional>

namespace ptgx {

class Prompts;

class Launcher {
public:
    virtual ~Launcher() = default;
    // Hands the target to the system; false when the launch failed.
    virtual bool open(const QString& addressOrPath) = 0;
    // The same, where the launch may also fail later, once the opening program has
    // started and ends with an error (no browser configured): then `failedLater` is
    // called, from the event loop. By default a launch never fails later.
    virtual bool open(const QString& addressOrPath, std::function<void()> failedLater)
    {
        (void)failedLater;
        return open(addressOrPath);
    }
};

// The two routines of the program: each reports a failed launch in its own message box.
void LaunchWebBrowser(Launcher& launcher, Prompts& prompts, const QString& address);
void OpenDocument(Launcher& launcher, Prompts& prompts, const QString& path);

} // namespace ptgx
