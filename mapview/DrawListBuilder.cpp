#include "DrawListBuilder.h"

#include <ColourPalette.h>
#include <ThreadPriority.h>

#include <new>
#include <optional>
#include <system_error>
#include <utility>

namespace {

// A toolkit colour shares its data by a count that is not atomic. Every
// record built anywhere copies the two palette colours below (the default
// record is black, a break white), so a worker and the UI thread may count
// the same data at once. Extra references taken once, before any worker
// runs, keep a count that lost an update from ever reaching zero.
// The pinned data is held here too, so that it stays reachable once the
// palette itself is gone at exit (it is never freed, by design).
wxObjectRefData* volatile pinnedColourData[2] = {};

void PinSharedColours()
{
    static std::once_flag once;
    std::call_once(once, [] {
        int k = 0;
        for (const wxColour* c : {&PALETTE_BLACK, &PALETTE_WHITE}) {
            wxObjectRefData* data = c->GetRefData();
            pinnedColourData[k++] = data;
            if (data)
                for (int i = 0; i < (1 << 20); ++i) data->IncRef();
        }
    });
}

}  // namespace

void DetachColours(Plotbook& list)
{
    // Few distinct colours in a list: the last one found is tried first.
    std::vector<wxColour> own;
    std::size_t last = 0;
    const auto ownCopy = [&](const wxColour& c) -> const wxColour& {
        const wxUint32 rgba = c.IsOk() ? c.GetRGBA() : 0;
        if (last < own.size() && own[last].IsOk() == c.IsOk() && (!c.IsOk() || own[last].GetRGBA() == rgba))
            return own[last];
        for (std::size_t i = 0; i < own.size(); ++i)
            if (own[i].IsOk() == c.IsOk() && (!c.IsOk() || own[i].GetRGBA() == rgba)) return own[last = i];
        own.push_back(c.IsOk() ? wxColour(c.Red(), c.Green(), c.Blue(), c.Alpha()) : wxColour());
        return own[last = own.size() - 1];
    };
    for (MapPoint& r : list) r.colour = ownCopy(r.colour);
    list.defaultColour = ownCopy(list.defaultColour);
    list.currentColour = ownCopy(list.currentColour);
    list.spokeCentre.colour = ownCopy(list.spokeCentre.colour);
}

DrawListBuilder::DrawListBuilder(int slots, std::function<void()> ready)
    : slots_(static_cast<std::size_t>(slots < 1 ? 1 : slots)), ready_(std::move(ready))
{
    PinSharedColours();
}

DrawListBuilder::~DrawListBuilder() { Stop(); }

std::uint64_t DrawListBuilder::Start(int slot, Plotbook&& source)
{
    if (slot < 0 || static_cast<std::size_t>(slot) >= slots_.size()) return 0;
    // Owned here until a thread has it, so that it is still at hand when no
    // thread starts.
    auto job = std::make_unique<Plotbook>(std::move(source));
    DetachColours(*job);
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
