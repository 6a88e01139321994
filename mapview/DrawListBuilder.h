// Draw lists built on worker threads: the UI thread hands a list over and
// takes the finished layers later, so it never waits for a long build.
//
// One build per data set (a slot) counts at a time. A newer Start of a slot
// cancels the older build; its result is dropped and never taken. A worker
// owns its list from Start until its result is taken: nothing else reads or
// changes it meanwhile. Windowless; the scene (FlatMapScene) drives it on its
// own thread.
#pragma once

#include "FlatMapScene.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <stop_token>
#include <thread>
#include <vector>

class DrawListBuilder {
public:
    // What a build hands back: the list it was given and its two layers.
    struct Built {
        Plotbook source;
        LinesLayer lines;
        Plotbook labels;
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
    std::uint64_t Start(int slot, Plotbook&& source);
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
    // Cancels every build and waits for every worker; after it returns no
    // worker runs and `ready` is never called again. Safe to call twice.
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
    struct Worker {
        std::jthread thread;
        bool finished = false;  // under mutex_: the body has returned
    };

    void Run(int slot, std::uint64_t generation, std::unique_ptr<Plotbook> job, std::stop_token stop,
             Worker* self);
    // Joins workers whose bodies have returned; under lock.
    void ReapFinished(std::unique_lock<std::mutex>& lock);

    mutable std::mutex mutex_;
    std::condition_variable resultReady_;
    std::vector<Slot> slots_;
    std::list<Worker> workers_;
    std::function<void()> ready_;
    bool stopped_ = false;
};
