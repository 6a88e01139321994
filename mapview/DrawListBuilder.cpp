#include "DrawListBuilder.h"

#include <ThreadPriority.h>

#include <new>
#include <optional>
#include <system_error>
#include <utility>

DrawListBuilder::DrawListBuilder(int slots, std::function<void()> ready)
    : slots_(static_cast<std::size_t>(slots < 1 ? 1 : slots)), ready_(std::move(ready))
{
}

DrawListBuilder::~DrawListBuilder() { Stop(); }

std::uint64_t DrawListBuilder::Start(int slot, Plotbook&& source)
{
    if (slot < 0 || static_cast<std::size_t>(slot) >= slots_.size()) return 0;
    // Owned here until a thread has it, so that it is still at hand when no
    // thread starts.
    auto job = std::make_unique<Plotbook>(std::move(source));
    Built stale;  // a result no longer wanted, freed outside the lock
    std::unique_lock lock(mutex_);
    if (stopped_) return 0;
    ReapFinished(lock);
    Slot& s = slots_[static_cast<std::size_t>(slot)];
    s.stop.request_stop();
    s.stop = std::stop_source();
    const std::uint64_t generation = ++s.generation;
    s.pending = true;
    if (s.haveResult) stale = std::move(s.result);
    s.haveResult = false;
    s.result = Built();

    Plotbook* list = job.get();
    Worker& w = workers_.emplace_back();
    try {
        w.thread = std::jthread([this, slot, generation, list, token = s.stop.get_token(), self = &w] {
            LowerThisThreadPriority();
            Run(slot, generation, std::unique_ptr<Plotbook>(list), token, self);
        });
        job.release();
        return generation;
    } catch (const std::system_error&) {
        workers_.pop_back();
    }
    // No thread to be had: built here, as the setters do.
    Built built;
    FlatMapScene::MakeDrawLists(*job, built.lines, built.labels);
    built.source = std::move(*job);
    s.result = std::move(built);
    s.haveResult = true;
    resultReady_.notify_all();
    return generation;
}

void DrawListBuilder::Run(int slot, std::uint64_t generation, std::unique_ptr<Plotbook> job,
                          std::stop_token stop, Worker* self)
{
    {
        std::optional<Built> built(std::in_place);
        try {
            FlatMapScene::MakeDrawLists(*job, built->lines, built->labels,
                                        [&stop] { return stop.stop_requested(); });
        } catch (const std::bad_alloc&) {
            built->lines = LinesLayer();
            built->labels = Plotbook();
            built->outOfMemory = true;
        }
        built->source = std::move(*job);
        job.reset();
        std::lock_guard lock(mutex_);
        Slot& s = slots_[static_cast<std::size_t>(slot)];
        if (!stopped_ && !stop.stop_requested() && s.generation == generation) {
            s.result = std::move(*built);
            // The emptied shell shares colour data with the result: it goes
            // before the UI thread can take the result.
            built.reset();
            s.haveResult = true;
            resultReady_.notify_all();
            if (ready_) ready_();
        }
        // A result not wanted is freed here, on this thread, after the lock.
    }
    std::lock_guard lock(mutex_);
    self->finished = true;
}

void DrawListBuilder::ReapFinished(std::unique_lock<std::mutex>& lock)
{
    std::list<Worker> done;
    for (auto it = workers_.begin(); it != workers_.end();) {
        auto next = std::next(it);
        if (it->finished) done.splice(done.end(), workers_, it);
        it = next;
    }
    if (done.empty()) return;
    // Their bodies have returned; the joins wait only for the threads to end.
    lock.unlock();
    done.clear();
    lock.lock();
}

void DrawListBuilder::Cancel(int slot)
{
    if (slot < 0 || static_cast<std::size_t>(slot) >= slots_.size()) return;
    Built stale;
    std::unique_lock lock(mutex_);
    Slot& s = slots_[static_cast<std::size_t>(slot)];
    s.stop.request_stop();
    s.stop = std::stop_source();
    ++s.generation;  // a result on its way is no longer current
    s.pending = false;
    if (s.haveResult) stale = std::move(s.result);
    s.haveResult = false;
    s.result = Built();
    ReapFinished(lock);
}

bool DrawListBuilder::Pending(int slot) const
{
    if (slot < 0 || static_cast<std::size_t>(slot) >= slots_.size()) return false;
    std::lock_guard lock(mutex_);
    return slots_[static_cast<std::size_t>(slot)].pending;
}

bool DrawListBuilder::Take(int slot, Built& out)
{
    if (slot < 0 || static_cast<std::size_t>(slot) >= slots_.size()) return false;
    std::unique_lock lock(mutex_);
    Slot& s = slots_[static_cast<std::size_t>(slot)];
    if (!s.haveResult) return false;
    out = std::move(s.result);
    s.result = Built();
    s.haveResult = false;
    s.pending = false;
    ReapFinished(lock);
    return true;
}

bool DrawListBuilder::WaitReady(int slot, std::chrono::milliseconds timeout)
{
    if (slot < 0 || static_cast<std::size_t>(slot) >= slots_.size()) return false;
    std::unique_lock lock(mutex_);
    const Slot& s = slots_[static_cast<std::size_t>(slot)];
    return resultReady_.wait_for(lock, timeout, [&s] { return s.haveResult; });
}

void DrawListBuilder::Stop()
{
    std::list<Worker> all;
    std::vector<Built> stale;
    {
        std::lock_guard lock(mutex_);
        stopped_ = true;
        for (Slot& s : slots_) {
            s.stop.request_stop();
            s.pending = false;
            if (s.haveResult) stale.push_back(std::move(s.result));
            s.haveResult = false;
        }
        all.splice(all.end(), workers_);
    }
    all.clear();  // joins each
}

int DrawListBuilder::RunningWorkers() const
{
    std::lock_guard lock(mutex_);
    int n = 0;
    for (const Worker& w : workers_)
        if (!w.finished) ++n;
    return n;
}
