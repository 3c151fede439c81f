#pragma once
// SIGTERM, SIGHUP and SIGINT (Ctrl-C in the terminal the window was started from).
//
// During a run (a conversion or a listing in hand) the program quits at once, as
// pantoglyph-cli does: the files still being written are removed first (an unnamed
// output or viewer page goes by itself; a hidden temporary one is found among the files
// held open, see support/unfinished_files.h), a line on standard error says so, and the
// status is 130 for SIGINT, 128 + the signal's number for the others (143, 129).
// Outside a run the windows close as if the user had closed them, and the program ends
// as after a normal close; should anything hold it, a second signal quits at once.
// SIGPIPE and SIGXFSZ do nothing, so a closed pipe or the file-size limit shows as a
// write error where it happens instead of ending the program without a word (they are
// caught rather than ignored, so that programs started from here get the default).
//
// The handler only writes the signal's number into a pipe; what follows runs on the
// event loop, which turns during a run as well (the engine works on its own thread).

#include <QObject>

#include <functional>
#include <memory>

class QSocketNotifier;

namespace ptgx {

class QuitSignals : public QObject {
public:
    using RunInHand = std::function<bool()>;
    using CloseWindows = std::function<void()>;

    // One at a time; needs the application object.
    QuitSignals(RunInHand runInHand, CloseWindows closeWindows);
    ~QuitSignals() override; // the signals get their default actions back
    QuitSignals(const QuitSignals&) = delete;
    QuitSignals& operator=(const QuitSignals&) = delete;

private:
    void take();
    [[noreturn]] static void quitAtOnce(int signal);

    RunInHand runInHand_;
    CloseWindows closeWindows_;
    std::unique_ptr<QSocketNotifier> notifier_;
    bool closing_ = false;
};

} // namespace ptgx
