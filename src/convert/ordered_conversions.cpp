/*
 * Converts a run's files on worker threads and reports them in order. The calling thread's run()
 * loop hands prepared files into hand_, queues those that call the engine, names and waits on the
 * front file, then finishes and pops it. Workers take queue_ strictly from its front and run only
 * the engine call. Slot states, queue_, closing_, awaited_ and wakeOnBegin_ are shared with the
 * workers under mutex_; hand_, paths_ and the counters belong to the calling thread. Slots must
 * outlive the workers, so stopWorkers() runs before run() returns and again in the destructor.
 */
#include "convert/ordered_conversions.h"

#include "convert/run_host.h"
#include "convert/work_waiter.h"

#include <algorithm>

namespace ptgx {
namespace {

// A batch of files to report after one wait ends at this much input, so large files are
// still reported one by one as they finish.
constexpr qint64 kBatchBytes = 1024 * 1024;

} // namespace

OrderedConversions::OrderedConversions(ConversionRun& run, int workers, LookAhead lookAhead)
    : run_(run),
      host_(run.host()),
      stop_(run.progress().stop),
      lookAhead_(lookAhead),
      lowWater_(static_cast<size_t>(std::max(1, workers)))
{
    // A host without its own waiter gets a blocking one, so waiter_ is set before any worker can
    // wake it.
    if (WorkWaiter* hostWaiter = host_.workWaiter()) {
        waiter_ = hostWaiter;
    } else {
        ownWaiter_ = std::make_unique<BlockingWaiter>();
        waiter_ = ownWaiter_.get();
    }
    // At least one worker, so a run given zero or fewer still converts. The threads start last,
    // once every member they read is set.
    const int count = std::max(1, workers);
    workers_.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        workers_.emplace_back([this] { work(); });
}

OrderedConversions::~OrderedConversions()
{
    stopWorkers();
}

void OrderedConversions::stopWorkers()
{
    {
        const std::lock_guard lock(mutex_);
        closing_ = true;
        // Queued slots become Dropped, so nothing still in hand reads as waiting for a worker.
        for (Slot* slot : queue_)
            slot->state = State::Dropped;
        queue_.clear();
    }
    queued_.notify_all();
    // The joinable check makes a second call, from the destructor after run(), do nothing. A join
    // waits for an engine call in progress to end.
    for (std::thread& worker : workers_)
        if (worker.joinable())
            worker.join();
}

void OrderedConversions::wake()
{
    waiter_->wake();
}

bool OrderedConversions::any(const std::function<bool(const FileJob&)>& test) const
{
    return std::any_of(hand_.begin(), hand_.end(), [&](const auto& slot) { return test(slot->job); });
}

OrderedConversions::State OrderedConversions::stateOf(const Slot& slot) const
{
    const std::lock_guard lock(mutex_);
    return slot.state;
}

bool OrderedConversions::roomInHand() const
{
    size_t counted = hand_.size();
    // Converted files waiting behind a slow front are left out of the count here, so only files
    // queued or converting use up lookAhead_.files.
    if (!lookAhead_.countConverted) {
        const std::lock_guard lock(mutex_);
        counted = static_cast<size_t>(std::count_if(hand_.begin(), hand_.end(), [](const auto& slot) {
            return slot->state == State::Queued || slot->state == State::Converting;
        }));
    }
    // The byte limit applies only once every worker could have a file. For example, with 4 workers
    // and 50 MB in hand, a fourth file is still taken but a fifth is not. Only engine files add to
    // bytesInHand_.
    return counted < lookAhead_.files && (hand_.size() <= lowWater_ || bytesInHand_ < lookAhead_.bytes);
}

void OrderedConversions::handOut(bool& handingOut, bool& blocked)
{
    while (handingOut && !blocked && roomInHand()) {
        const NextFile next = source_->next(*this);
        if (next == NextFile::None) {
            handingOut = false;
            break;
        }
        // With nothing in hand, AfterEarlier counts as Now. Otherwise blocked holds off handing
        // out until run() pops the front.
        if (next == NextFile::AfterEarlier && !hand_.empty()) {
            blocked = true;
            break;
        }
        const bool first = hand_.empty();
        preparedAny_ = true;
        auto prepared = std::make_unique<Slot>();
        // Only the first file in hand has its report released at once, so it is named here. A
        // later file's report is held until the files before it are reported.
        prepared->job = source_->prepare(!first);
        prepared->named = first;
        Slot& slot = *prepared;
        hand_.push_back(std::move(prepared));
        const bool converts = slot.job.callsEngine();
        // The caption is shown and events handled (yield) before enqueue, so the front end shows
        // this file before its engine call can begin.
        if (converts && first)
            showCaptionOf(slot.job);
        else if (!converts
            && (slot.job.result == FileResult::StopRun || slot.job.result == FileResult::Error))
            handingOut = false;
        run_.yield();
        if (converts)
            enqueue(slot);
        if (noteStop(handingOut))
            break;
    }
}

void OrderedConversions::enqueue(Slot& slot)
{
    // Each path is counted once per file in hand. popFront() removes it at zero, so holdsPath()
    // stays true while a second file shares it.
    ++paths_[slot.job.target.inputPath];
    ++paths_[slot.job.target.outputPath];
    bytesInHand_ += slot.job.inputSize;
    {
        const std::lock_guard lock(mutex_);
        slot.state = State::Queued;
        queue_.push_back(&slot);
    }
    queued_.notify_one();
}

void OrderedConversions::name(Slot& slot)
{
    bool queued = false;
    {
        const std::lock_guard lock(mutex_);
        slot.named = true;
        queued = slot.state == State::Queued;
    }
    // After Stop the workers wait for a named file; this one is.
    if (queued)
        queued_.notify_all();
    run_.releaseReport(slot.job);
}

void OrderedConversions::popFront()
{
    const Slot& slot = *hand_.front();
    if (slot.job.callsEngine()) {
        // Only engine files were counted by enqueue(), so only they are taken back out here.
        for (const QByteArray& path : {slot.job.target.inputPath, slot.job.target.outputPath})
            if (--paths_[path] == 0)
                paths_.remove(path);
        bytesInHand_ -= slot.job.inputSize;
    }
    hand_.pop_front();
}

bool OrderedConversions::noteStop(bool& handingOut)
{
    // Stop is taken only once; after that the call just reports that the run has stopped.
    if (stopped_ || !stop_.requested())
        return stopped_;
    stopped_ = true;
    handingOut = false;
    dropUnbegun();
    return true;
}

void OrderedConversions::dropUnbegun()
{
    // The run stops after the last file begun or named; what comes after it was never
    // reached.
    const std::lock_guard lock(mutex_);
    // kept is one past the last file begun or named. For example, for states [named, Queued,
    // Converting, Queued, Prepared], kept is 3: the last two are dropped and the Queued one is
    // taken out of queue_. The Queued file at index 1 is kept and named once it reaches the front.
    size_t kept = 0;
    for (size_t i = 0; i < hand_.size(); ++i) {
        const Slot& slot = *hand_[i];
        if (slot.named || slot.state == State::Converting || slot.state == State::Converted)
            kept = i + 1;
    }
    for (size_t i = kept; i < hand_.size(); ++i) {
        Slot* slot = hand_[i].get();
        if (slot->state == State::Queued)
            queue_.erase(std::find(queue_.begin(), queue_.end(), slot));
        slot->state = State::Dropped;
    }
}

void OrderedConversions::showCaption()
{
    QString caption;
    {
        const std::lock_guard lock(mutex_);
        const auto converting = std::find_if(
            hand_.begin(), hand_.end(), [](const auto& slot) { return slot->state == State::Converting; });
        // wakeOnBegin_ makes the worker that begins the next file wake the caller, so the caption
        // can be shown then.
        if (converting == hand_.end()) {
            // Nothing is being converted yet: be woken when a worker begins.
            wakeOnBegin_ = true;
            return;
        }
        caption = (*converting)->job.convertingCaption();
    }
    // The host is only told when the caption changes, not on every wait.
    if (caption != caption_) {
        caption_ = caption;
        host_.showConvertingFile(caption_);
    }
}

void OrderedConversions::showCaptionOf(const FileJob& job)
{
    caption_ = job.convertingCaption();
    host_.showConvertingFile(caption_);
}

void OrderedConversions::waitForFront()
{
    // Wait for the last file still converting among the next batch (the front one at the
    // latest); the files before it are then mostly converted too.
    size_t batchEnd = std::min(batch_, hand_.size());
    qint64 bytes = 0;
    // The batch is cut at the first file that brings it to kBatchBytes. For example, with batch_ 4
    // and sizes 300K, 300K, 500K, it ends after the third file, so a large file is waited for on
    // its own.
    for (size_t i = 0; i < batchEnd; ++i) {
        bytes += hand_[i]->job.inputSize;
        if (bytes >= kBatchBytes) {
            batchEnd = i + 1;
            break;
        }
    }
    {
        const std::lock_guard lock(mutex_);
        const auto unconverted = [](const Slot& slot) {
            return slot.state == State::Queued || slot.state == State::Converting;
        };
        Slot* target = hand_.front().get();
        // The search goes from the batch's end down to index 1; the front is the target when none
        // of those is unconverted.
        for (size_t i = batchEnd; i-- > 1;) {
            if (unconverted(*hand_[i])) {
                target = hand_[i].get();
                break;
            }
        }
        // The front may have finished since run() read its state; returning lets the loop finish
        // it without a wait.
        if (!unconverted(*target))
            return;
        awaited_ = target;
    }
    waiter_->wait(); // the file converted, the queue ran low, a file began, or events came
    {
        const std::lock_guard lock(mutex_);
        awaited_ = nullptr;
    }
    // The batch doubles after each wait, 1, 2, 4 and so on, up to lookAhead_.reportBatch (at least
    // 1).
    batch_ = std::min(batch_ * 2, std::max<size_t>(1, lookAhead_.reportBatch));
}

OrderedEnding OrderedConversions::run(OrderedSource& source)
{
    source_ = &source;
    bool handingOut = true;
    bool blocked = false; // the next file waits for the files in hand
    OrderedEnding ending = OrderedEnding::Completed;
    for (;;) {
        // Stop is taken after a file, never before the first: a run asked to stop as it
        // starts still converts its first file, as a sequential run does.
        if (preparedAny_)
            noteStop(handingOut);
        handOut(handingOut, blocked);
        if (hand_.empty())
            break;

        Slot& front = *hand_.front();
        const State state = stateOf(front);
        if (state == State::Dropped) { // never reached by a sequential run: no word of it
            popFront();
            blocked = false;
            continue;
        }
        // The front's report is released as soon as it reaches the front, even while it is still
        // converting, so a question follows its name.
        if (!front.named)
            name(front);
        if (state == State::Queued || state == State::Converting) {
            // The waiter lets the front end handle its events meanwhile.
            showCaption();
            waitForFront();
            continue;
        }

        if (front.job.callsEngine()) {
            host_.hideConvertingFile();
            caption_.clear();
        }
        const AfterFinish after = source.finish(front.job);
        popFront();
        blocked = false;
        if (after == AfterFinish::EndNow) {
            // The workers are joined first, so no file is still converting and slot states can be
            // read here without the lock.
            stopWorkers();
            for (const auto& slot : hand_)
                if (slot->state == State::Converted)
                    source.takeBack(slot->job);
            ending = OrderedEnding::EndedByFile;
            break;
        }
        if (after == AfterFinish::NoMoreFiles)
            handingOut = false;
        run_.yield();
    }
    stopWorkers();
    if (!caption_.isEmpty()) {
        host_.hideConvertingFile();
        caption_.clear();
    }
    source_ = nullptr;
    // EndedByFile is kept even when a stop was also asked for.
    if (ending == OrderedEnding::Completed && stopped_)
        ending = OrderedEnding::Stopped;
    return ending;
}

void OrderedConversions::work()
{
    for (;;) {
        Slot* slot = nullptr;
        bool wakeCaller = false;
        {
            std::unique_lock lock(mutex_);
            // After Stop only a named file may begin.
            queued_.wait(lock, [this] {
                // After Stop, a file at the queue's front may begin only once it is named. Because
                // the queue is taken in order, no later file begins before it.
                return closing_ || (!queue_.empty() && (queue_.front()->named || !stop_.requested()));
            });
            if (closing_)
                return;
            slot = queue_.front();
            queue_.pop_front();
            slot->state = State::Converting;
            wakeCaller = std::exchange(wakeOnBegin_, false);
        }
        if (wakeCaller)
            waiter_->wake();
        if (beginObserver_)
            beginObserver_(slot->job);
        source_->convert(slot->job);
        {
            const std::lock_guard lock(mutex_);
            slot->state = State::Converted;
            // The caller is woken when the file it awaits is converted, when the queue runs low
            // enough for it to hand out more, or when a stop must be noticed.
            wakeCaller = slot == awaited_ || queue_.size() <= lowWater_ || stop_.requested();
        }
        if (wakeCaller)
            waiter_->wake();
    }
}

} // namespace ptgx
