// A fixed set of worker threads that take queued tasks in turn, so that the
// number of threads stays bounded whatever the user does: a hundred pans in a
// second queue a hundred jobs' bands, not a hundred threads.
//
// The process has three: Drawing() for the bands of the layers drawn on
// workers, Helpers() for the parts of one computation shared out by a task
// that waits for them (RunShared), and Freer() for letting go of large data.
// Helpers are a set apart because the caller of RunShared is often a drawing
// band whose sibling bands wait for its result: on the drawing workers, the
// helpers would queue behind them.
//
// Workers are started as work comes (at most the pool's size), through
// BackgroundThread (background priority) and live as long as their pool; the
// process's pools are never destroyed. BackgroundThread::JoinLetGo waits
// until every pool is idle too, so tests and the end of the program see
// tasks as the threads they replace.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class BackgroundThread;

class WorkerPool {
public:
    using Task = std::function<void()>;

    // A pool of at most `workers` threads (clamped to 1..64), named `name`
    // (at most 15 characters are shown by the system).
    WorkerPool(int workers, const char* name);
    // Drops the queued tasks, waits for the running ones and ends the
    // workers: for pools of a test's own.
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    // The process's pools (made on first use, never destroyed). Drawing and
    // Helpers have a worker per hardware thread, 1..8; Freer has one.
    static WorkerPool& Drawing();
    static WorkerPool& Helpers();
    static WorkerPool& Freer();

    // Queues `task` under `group` (any address that names the caller's
    // tasks; null: none) and starts a worker for it when none is idle and
    // the pool is not full. False when no worker runs and none could be
    // started (the system's thread limit): `task` is then destroyed
    // uncalled, and the caller does the work itself. A task must not throw.
    // Never throws.
    bool Post(Task task, const void* group = nullptr) noexcept;
    // Removes the tasks of `group` not started yet, destroying them on the
    // calling thread, and returns how many. Tasks already running go on.
    std::size_t Drop(const void* group) noexcept;

    // Runs fn(0) .. fn(n - 1), each once, on the calling thread and on
    // this pool's workers that are idle meanwhile; returns when every call
    // has returned. The caller takes every call no worker has started, so
    // it never waits for a queued task (safe from a worker of any pool). An
    // exception thrown by a call is rethrown here once the others are done.
    void RunShared(int n, const std::function<void(int)>& fn);

    // The calling thread's number among this pool's workers, 0 .. size - 1;
    // -1 on any other thread.
    int WorkerIndex() const noexcept;
    int Size() const noexcept { return size_; }
    // Workers started so far (they stay until the pool goes).
    int Started() const noexcept;
    // Waits until no task is queued or running, or `timeout` passes; true
    // when idle.
    bool WaitIdle(std::chrono::milliseconds timeout) noexcept;

    // Every pool of the process (those made and not destroyed): waits until
    // all are idle, or `deadline` passes; true when idle.
    static bool WaitAllIdle(std::chrono::steady_clock::time_point deadline) noexcept;
    // True when every pool is idle now.
    static bool AllIdle() noexcept;
    // Workers started by every pool alive: threads that stay.
    static int AllStarted() noexcept;

private:
    struct Entry {
        Task task;
        const void* group;
    };
    void Loop(int index);

    const int size_;
    const char* name_;
    mutable std::mutex mutex_;
    std::condition_variable wake_, idle_;
    std::deque<Entry> queue_;
    std::vector<std::unique_ptr<BackgroundThread>> workers_;
    int idleWorkers_ = 0;
    int running_ = 0;
    bool stopping_ = false;
};
