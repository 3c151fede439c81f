#pragma once
// One line on the terminal that shows how far a long run is: the files done of those
// found and the file in hand, rewritten in place and erased at the end.
//
// The run only hands over what changed; a small thread of the line's own draws it at
// once after a quiet spell and then at most ten times a second, so ten thousand small
// files cost no terminal output worth the name, and a long conversion shows its file
// even when it began right after a drawing.

#include <QString>

#include <condition_variable>
#include <cstdio>
#include <functional>
#include <mutex>
#include <thread>

namespace ptgx::cli {

// Where a progress line may be drawn, from standard output and standard error.
enum class ProgressLinePlace {
    None, // standard error is no terminal, or the report goes into a pipe or socket
          // (tee, less), whose reader may write it to the same terminal at any moment
    Alone, // standard error is a terminal; the report goes to a file or another terminal
    SharedWithReport, // both are the same terminal: report lines are written above it
};
ProgressLinePlace ProgressLinePlaceFor(int outFd, int errFd);

class ProgressLine {
public:
    // Draws on `terminal`, which must be a terminal.
    explicit ProgressLine(std::FILE* terminal);
    ~ProgressLine(); // erases the line
    ProgressLine(const ProgressLine&) = delete;
    ProgressLine& operator=(const ProgressLine&) = delete;

    void setCounts(int done, int total);
    void setCurrent(const QString& caption); // "Converting NAME (SIZE)"

    // Erases the line, so other text can go to the terminal; it comes back at the next change.
    void erase();
    // Erases the line and writes through `write` while no drawing can come between; the
    // line comes back after its interval.
    void writeAbove(const std::function<void()>& write);
    // While held (a question waits for its answer on the terminal) nothing is drawn;
    // erase() first.
    void hold(bool held);

    // What the line says for these values (without cutting it to the terminal's width).
    static QString Text(int done, int total, const QString& caption);

private:
    void run();
    void changed(std::unique_lock<std::mutex>& lock);
    void draw(); // with mutex_ held
    void eraseLocked();
    int terminalWidth() const;

    std::FILE* terminal_;
    std::mutex mutex_;
    std::condition_variable wake_;
    int done_ = 0;
    int total_ = 0;
    QString caption_;
    bool changed_ = false;
    bool stopping_ = false;
    bool waitingForChange_ = false; // the drawer sleeps until something changes
    bool held_ = false;
    int shownColumns_ = 0; // columns of the line now on the terminal, 0 for none
    std::thread drawer_;
};

} // namespace ptgx::cli
