#pragma once
// The files of a run (a folder's files, the outputs of one file, or one file) converted on
// worker threads and reported in their order, so that a run on several cores reads exactly
// as one converting a file after the other; with one worker it is that run:
// - Files are prepared (report name, overwrite question, viewer page) and finished
//   (report, viewer blocks) on the calling thread in their order; only the engine call
//   runs on a worker.
// - A file's report is held while an earlier file is unfinished and written as soon as
//   every earlier file is reported, so a question follows its file's name.
// - Workers begin files strictly in their order. After Stop they begin none that the
//   report has not named yet: at most one file per worker finishes after it, and the
//   files prepared but never begun are dropped without a word, as a run converting one
//   file after the other never reached them.
// - The "Converting" caption names a file being converted. A file handed out while no
//   other is in hand has its caption shown, and the front end its events handled, before
//   its engine call begins.
// What differs between runs (which file comes next, what it must wait for, how it is
// converted, what its result means for the run) is the source's.

#include "convert/conversion_run.h"

#include <QHash>
#include <condition_variable>
#include <deque>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace ptgx {

class WorkWaiter;

// The files in hand as a source sees them when it decides about its next file.
class FilesInHand {
public:
    virtual ~FilesInHand() = default;
    virtual bool empty() const = 0;
    // An input or output path of a file in hand.
    virtual bool holdsPath(const QByteArray& path) const = 0;
    virtual bool any(const std::function<bool(const FileJob&)>& test) const = 0;
};

// Whether the next file may be prepared now.
enum class NextFile {
    None, // the source has no more files
    Now,
    AfterEarlier, // once every file in hand is finished
};

// What a finished file means for the rest of the run.
enum class AfterFinish {
    Continue,
    NoMoreFiles, // finish those in hand, hand out no more
    // The run ends here (an error, or a result that ends the run): nothing after this file
    // is reported, what is not begun is not converted, and what was converted meanwhile
    // is taken back, as a run converting one file after the other never reached it.
    EndNow,
};

class OrderedSource {
public:
    virtual ~OrderedSource() = default;
    virtual NextFile next(const FilesInHand& hand) = 0;
    // Prepares the next file; `reportHeld` while an earlier file is unfinished.
    virtual FileJob prepare(bool reportHeld) = 0;
    // The engine call; on a worker thread, touching nothing but the job.
    virtual void convert(FileJob& job) = 0;
    // Reports the file; on the calling thread, in order.
    virtual AfterFinish finish(FileJob& job) = 0;
    // A file converted after the run ended at an earlier one (AfterFinish::EndNow); it is
    // never reported. On the calling thread.
    virtual void takeBack(FileJob& /*job*/) { }
};

// How far the calling thread prepares ahead of the report.
struct LookAhead {
    size_t files = 1; // files in hand at most
    // Input bytes in hand at most, once every worker has a file.
    qint64 bytes = std::numeric_limits<qint64>::max();
    // Whether converted files waiting for an earlier one count against `files`; when
    // not, a slow file at the front never leaves the other workers idle.
    bool countConverted = true;
    // Files finished together after one wait, at most: the calling thread is woken for a
    // batch of small files rather than for each (a wake-up costs more than converting
    // a small file gains from the second core). Batches grow from one file, so the first
    // files are reported as soon as they are converted.
    size_t reportBatch = 1;
};

enum class OrderedEnding { Completed, Stopped, EndedByFile };

class OrderedConversions : private FilesInHand {
public:
    OrderedConversions(ConversionRun& run, int workers, LookAhead lookAhead);
    // Drops what is not begun and waits for the workers: none outlives the run.
    ~OrderedConversions() override;
    OrderedConversions(const OrderedConversions&) = delete;
    OrderedConversions& operator=(const OrderedConversions&) = delete;

    // Runs the source to its end, to Stop, or to a file that ends the run; the caption
    // is hidden when it returns.
    OrderedEnding run(OrderedSource& source);

    // Wakes the calling thread to look at its next file again (another thread learnt
    // something the source's next() depends on). Safe on any thread.
    void wake();

    // Called by a worker at the start of each engine call (tests).
    void setBeginObserver(std::function<void(const FileJob&)> observer)
    {
        beginObserver_ = std::move(observer);
    }

private:
    enum class State { Prepared, Queued, Converting, Converted, Dropped };
    struct Slot {
        FileJob job;
        State state = State::Prepared; // guarded by mutex_
        bool named = false; // its report is released: it is converted even after Stop
    };

    bool empty() const override { return hand_.empty(); }
    bool holdsPath(const QByteArray& path) const override { return paths_.contains(path); }
    bool any(const std::function<bool(const FileJob&)>& test) const override;

    bool roomInHand() const;
    void handOut(bool& handingOut, bool& blocked);
    void enqueue(Slot& slot);
    void name(Slot& slot);
    void popFront();
    bool noteStop(bool& handingOut);
    void dropUnbegun();
    void waitForFront();
    void showCaption();
    void showCaptionOf(const FileJob& job);
    State stateOf(const Slot& slot) const;
    void work();
    void stopWorkers();

    ConversionRun& run_;
    RunHost& host_;
    const StopToken& stop_;
    const LookAhead lookAhead_;
    const size_t lowWater_;
    OrderedSource* source_ = nullptr;
    std::unique_ptr<WorkWaiter> ownWaiter_;
    WorkWaiter* waiter_;
    std::function<void(const FileJob&)> beginObserver_;

    // The calling thread's.
    std::deque<std::unique_ptr<Slot>> hand_;
    QHash<QByteArray, int> paths_; // input and output paths in hand, with their counts
    qint64 bytesInHand_ = 0;
    size_t batch_ = 1;
    QString caption_; // shown now; empty when hidden
    bool stopped_ = false;
    bool preparedAny_ = false;

    mutable std::mutex mutex_;
    std::condition_variable queued_;
    std::deque<Slot*> queue_; // guarded by mutex_: queued slots in order
    bool closing_ = false; // guarded by mutex_
    Slot* awaited_ = nullptr; // guarded by mutex_: its conversion ends the caller's wait
    bool wakeOnBegin_ = false; // guarded by mutex_: the caller waits to name a caption

    std::vector<std::thread> workers_;
};

} // namespace ptgx
