/*
 * Turns a point list into line and label layers on a worker thread and keeps the result in a slot
 * until the caller takes it. Start moves the list into a job, Run builds it and publishes under
 * the shared mutex, and Take moves the result out. The shared state is held by shared_ptr, so a
 * worker that was let go can finish after the builder is gone. A worker's result counts only while
 * its stop token is quiet and its generation is still the slot's.
 */
#include "DrawListBuilder.h"

#include <BackgroundThread.h>

#include <new>
#include <optional>
#include <utility>

DrawListBuilder::DrawListBuilder(int slots, std::function<void()> ready) : state_(std::make_shared<State>())
{
    state_->slots.resize(static_cast<std::size_t>(slots < 1 ? 1 : slots));
    state_->ready = std::move(ready);
}

DrawListBuilder::~DrawListBuilder() { Stop(); }

namespace {

// Both layers of `list`, the labels' snapshot and, with labelAll, its
// labelled records.
void Build(const Plotbook& list, std::optional<bool> labelAll, DrawListBuilder::Built& built,
           const std::function<bool()>& cancelled = {})
{
    // A cancelled build may leave partial layers in built; that does no harm, since Run drops the
    // result once its token is stopped.
    FlatMapScene::MakeDrawLists(list, built.lines, built.labels, cancelled);
    if (cancelled && cancelled()) return;
    built.labelsSnapshot = PointSnapshot::Of(built.labels);
    if (!labelAll || (cancelled && cancelled())) return;
    built.labelIndex.emplace();
    built.labelIndex->Build(built.labelsSnapshot, *labelAll);
    built.labelAll = *labelAll;
}

}  // namespace

std::uint64_t DrawListBuilder::Start(int slot, Plotbook&& source, std::optional<bool> labelAll)
{
    State& st = *state_;
    if (slot < 0 || static_cast<std::size_t>(slot) >= st.slots.size()) return 0;
    // Owned here until a thread has it, so that it is still at hand when no
    // thread starts.
    auto job = std::make_unique<Plotbook>(std::move(source));
    // Declared before the lock, so it is destroyed after the lock is released and freeing a large
    // result holds up no worker.
    Built stale;  // a result no longer wanted, freed outside the lock
    std::unique_lock lock(st.mutex);
    if (st.stopped) return 0;
    Slot& s = st.slots[static_cast<std::size_t>(slot)];
    s.stop.request_stop();
    // A stop request cannot be withdrawn, so the new build needs a fresh source; the older worker
    // keeps its token of the stopped one.
    s.stop = std::stop_source();
    // For example, build 1 is running when a second Start makes the generation 2: worker 1 then
    // finds 2 instead of 1 and publishes nothing.
    const std::uint64_t generation = ++s.generation;
    s.pending = true;
    if (s.haveResult) stale = std::move(s.result);
    s.haveResult = false;
    s.result = Built();

    Plotbook* list = job.get();
    ++st.running;
    BackgroundThread worker;
    if (worker.Start([state = state_, slot, generation, list, labelAll, token = s.stop.get_token()] {
            Run(state, slot, generation, std::unique_ptr<Plotbook>(list), labelAll, token);
        })) {
        // Gives up the pointer without touching the list, which the worker now owns and may
        // already have freed.
        job.release();
        worker.LetGo();
        return generation;
    }
    --st.running;
    // No thread to be had: built here, as the setters do.
    Built built;
    Build(*job, labelAll, built);
    built.source = std::move(*job);
    // The result is there when Start returns, so ready is not called for a build made here.
    s.result = std::move(built);
    s.haveResult = true;
    st.resultReady.notify_all();
    return generation;
}

void DrawListBuilder::Run(const std::shared_ptr<State>& state, int slot, std::uint64_t generation,
                          std::unique_ptr<Plotbook> job, std::optional<bool> labelAll, std::stop_token stop)
{
    State& st = *state;
    {
        std::optional<Built> built(std::in_place);
        try {
            Build(*job, labelAll, *built, [&stop] { return stop.stop_requested(); });
        } catch (const std::bad_alloc&) {
            // Half-built layers are replaced by empty ones, but the source list still goes back
            // with the result.
            built->lines = LinesLayer();
            built->labels = Plotbook();
            built->labelsSnapshot.reset();
            built->labelIndex.reset();
            built->outOfMemory = true;
        }
        built->source = std::move(*job);
        job.reset();
        // Taken after built is declared, so it is released first and an unwanted result is freed
        // without the lock.
        std::lock_guard lock(st.mutex);
        Slot& s = st.slots[static_cast<std::size_t>(slot)];
        if (!st.stopped && !stop.stop_requested() && s.generation == generation) {
            s.result = std::move(*built);
            // The emptied shell shares colour data with the result: it goes
            // before the UI thread can take the result.
            built.reset();
            s.haveResult = true;
            st.resultReady.notify_all();
            // Called with the mutex held: Stop cannot return while ready runs, and a call back
            // into the builder from ready would deadlock.
            if (st.ready) st.ready();
        }
        // A result not wanted is freed here, on this thread, after the lock.
    }
    // Counted down only after the inner block has freed what the worker held.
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
    // The reference stays valid while the wait releases the mutex, because the slots are sized
    // once in the constructor.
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
