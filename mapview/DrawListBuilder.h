// Draw lists built on worker threads: the UI thread hands a list over and
// takes the finished layers later, so it never waits for a long build.
//
// One build per data set (a slot) counts at a time. A newer Start of a slot
// cancels the older build; its result is dropped and never taken. A worker
// owns its list from Start until its result is taken: nothing else reads or
// changes it meanwhile. Nobody waits for a worker: a cancelled one is let
// go and ends on its own. Windowless; the scene (FlatMapScene) drives it on
// its own thread.
#pragma once

#include "FlatMapScene.h"
#include "FrameCaches.h"
#include "LayerSnapshots.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <vector>

class DrawListBuilder {
public:
    // What a build hands back: the list it was given and its two layers.
    struct Built {
        Plotbook source;
        LinesLayer lines;
        Plotbook labels;
        // The labels as the kept layers' workers draw them, made on the
        // worker too (its stamp is that of `labels`).
        std::shared_ptr<PointSnapshot> labelsSnapshot;
        // The labelled records of that snapshot, found on the worker too
        // when Start was given labelAll (the frame would else find them).
        std::optional<LabelIndex> labelIndex;
        bool labelAll = false;
        bool outOfMemory = false;  // the build ran out of memory: both layers empty
    };

    // slots: number of data sets (at least 1). ready is called on the worker
    // thread when a current result can be taken; never after Stop() has
    // begun. It must be cheap and must not call back into the builder.
    DrawListBuilder(int slots, std::function<void()> ready);
    // Stop().
    ~DrawListBuilder();
    DrawListBuilder(const DrawListBuilder&) = delete;
    DrawListBuilder& operator=(const DrawListBuilder&) = delete;

    // Starts building `source` (taken over) for slot 0..slots-1 on a worker
    // of its own; the slot's earlier build is cancelled and its result, taken
    // or not, dropped. Returns the build's number, rising per slot. When no
    // thread can be started the build runs here, on the caller's thread.
    // After Stop() nothing is started and 0 is returned. Out-of-range slots
    // do nothing and return 0.
    // With labelAll given, the labels' labelled records are found as well
    // (LabelIndex::Build with that labelAll).
    std::uint64_t Start(int slot, Plotbook&& source, std::optional<bool> labelAll = std::nullopt);
    // Cancels the slot's build, running or finished; its result is never
    // taken. Nothing when there is none.
    void Cancel(int slot);
    // True from Start until the result is taken or the build cancelled.
    bool Pending(int slot) const;
    // Moves the slot's finished current result into `out`; false (out
    // untouched) when there is none yet.
    bool Take(int slot, Built& out);
    // Waits until the slot's current build has a result or timeout passes;
    // true when one is there (for tests and the headless use).
    bool WaitReady(int slot, std::chrono::milliseconds timeout);
    // Cancels every build and lets the workers go (they end on their own,
    // soon: they look at their token every few thousand records); after it
    // returns `ready` is never called again. Safe to call twice.
    void Stop();

    // Workers still running, cancelled ones included (for tests).
    int RunningWorkers() const;

private:
    struct Slot {
        std::uint64_t generation = 0;  // of the current build; 0 for none
        bool pending = false;          // current build started, result not taken
        bool haveResult = false;
        Built result;
        std::stop_source stop;
    };
    // What the workers share with the builder, which may go before them.
    struct State {
        mutable std::mutex mutex;
        std::condition_variable resultReady;
        std::vector<Slot> slots;
        std::function<void()> ready;
        bool stopped = false;
        int running = 0;  // workers whose bodies have not returned
    };

    static void Run(const std::shared_ptr<State>& state, int slot, std::uint64_t generation,
                    std::unique_ptr<Plotbook> job, std::optional<bool> labelAll, std::stop_token stop);

    std::shared_ptr<State> state_;
};
