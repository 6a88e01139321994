#include "DrawListBuilder.h"

#include <ColourPalette.h>
#include <BackgroundThread.h>

#include <new>
#include <optional>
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

DrawListBuilder::DrawListBuilder(int slots, std::function<void()> ready) : state_(std::make_shared<State>())
{
    state_->slots.resize(static_cast<std::size_t>(slots < 1 ? 1 : slots));
    state_->ready = std::move(ready);
    PinSharedColours();
}

DrawListBuilder::~DrawListBuilder() { Stop(); }

namespace {

// Both layers of `list`, and the labels' snapshot.
void Build(const Plotbook& list, DrawListBuilder::Built& built, const std::function<bool()>& cancelled = {})
{
    FlatMapScene::MakeDrawLists(list, built.lines, built.labels, cancelled);
    if (cancelled && cancelled()) return;
    built.labelsSnapshot = PointSnapshot::Of(built.labels);
}

}  // namespace

std::uint64_t DrawListBuilder::Start(int slot, Plotbook&& source)
{
    State& st = *state_;
    if (slot < 0 || static_cast<std::size_t>(slot) >= st.slots.size()) return 0;
    // Owned here until a thread has it, so that it is still at hand when no
    // thread starts.
    auto job = std::make_unique<Plotbook>(std::move(source));
    DetachColours(*job);
    Built stale;  // a result no longer wanted, freed outside the lock
    std::unique_lock lock(st.mutex);
    if (st.stopped) return 0;
    Slot& s = st.slots[static_cast<std::size_t>(slot)];
    s.stop.request_stop();
    s.stop = std::stop_source();
    const std::uint64_t generation = ++s.generation;
    s.pending = true;
    if (s.haveResult) stale = std::move(s.result);
    s.haveResult = false;
    s.result = Built();

    Plotbook* list = job.get();
    ++st.running;
    BackgroundThread worker;
    if (worker.Start([state = state_, slot, generation, list, token = s.stop.get_token()] {
            Run(state, slot, generation, std::unique_ptr<Plotbook>(list), token);
        })) {
        job.release();
        worker.LetGo();
        return generation;
    }
    --st.running;
    // No thread to be had: built here, as the setters do.
    Built built;
    Build(*job, built);
    built.source = std::move(*job);
    s.result = std::move(built);
    s.haveResult = true;
    st.resultReady.notify_all();
    return generation;
}

void DrawListBuilder::Run(const std::shared_ptr<State>& state, int slot, std::uint64_t generation,
                          std::unique_ptr<Plotbook> job, std::stop_token stop)
{
    State& st = *state;
    {
        std::optional<Built> built(std::in_place);
        try {
            Build(*job, *built, [&stop] { return stop.stop_requested(); });
        } catch (const std::bad_alloc&) {
            built->lines = LinesLayer();
            built->labels = Plotbook();
            built->labelsSnapshot.reset();
            built->outOfMemory = true;
        }
        built->source = std::move(*job);
        job.reset();
        std::lock_guard lock(st.mutex);
        Slot& s = st.slots[static_cast<std::size_t>(slot)];
        if (!st.stopped && !stop.stop_requested() && s.generation == generation) {
            s.result = std::move(*built);
            // The emptied shell shares colour data with the result: it goes
            // before the UI thread can take the result.
            built.reset();
            s.haveResult = true;
            st.resultReady.notify_all();
            if (st.ready) st.ready();
        }
        // A result not wanted is freed here, on this thread, after the lock.
    }
    std::lock_guard lock(st.mutex);
    --st.running;
}

void DrawListBuilder::Cancel(int slot)
{
    State& st = *state_;
    if (slot < 0 || static_cast<std::size_t>(slot) >= st.slots.size()) return;
    Built stale;
    std::unique_lock lock(st.mutex);
    Slot& s = st.slots[static_cast<std::size_t>(slot)];
    s.stop.request_stop();
    s.stop = std::stop_source();
    ++s.generation;  // a result on its way is no longer current
    s.pending = false;
    if (s.haveResult) stale = std::move(s.result);
    s.haveResult = false;
    s.result = Built();
}

bool DrawListBuilder::Pending(int slot) const
{
    const State& st = *state_;
    if (slot < 0 || static_cast<std::size_t>(slot) >= st.slots.size()) return false;
    std::lock_guard lock(st.mutex);
    return st.slots[static_cast<std::size_t>(slot)].pending;
}

bool DrawListBuilder::Take(int slot, Built& out)
{
    State& st = *state_;
    if (slot < 0 || static_cast<std::size_t>(slot) >= st.slots.size()) return false;
    std::unique_lock lock(st.mutex);
    Slot& s = st.slots[static_cast<std::size_t>(slot)];
    if (!s.haveResult) return false;
    out = std::move(s.result);
    s.result = Built();
    s.haveResult = false;
    s.pending = false;
    return true;
}

bool DrawListBuilder::WaitReady(int slot, std::chrono::milliseconds timeout)
{
    State& st = *state_;
    if (slot < 0 || static_cast<std::size_t>(slot) >= st.slots.size()) return false;
    std::unique_lock lock(st.mutex);
    const Slot& s = st.slots[static_cast<std::size_t>(slot)];
    return st.resultReady.wait_for(lock, timeout, [&s] { return s.haveResult; });
}

void DrawListBuilder::Stop()
{
    State& st = *state_;
    std::vector<Built> stale;  // freed outside the lock
    std::lock_guard lock(st.mutex);
    st.stopped = true;
    for (Slot& s : st.slots) {
        s.stop.request_stop();
        s.pending = false;
        if (s.haveResult) stale.push_back(std::move(s.result));
        s.haveResult = false;
    }
}

int DrawListBuilder::RunningWorkers() const
{
    std::lock_guard lock(state_->mutex);
    return state_->running;
}
