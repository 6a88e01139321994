// The one way the program starts a thread of its own: at background
// priority, with a plain answer when no thread can be made (the system's
// thread limit, no memory), and a join that need not happen on the caller's
// thread.
//
// Every thread the program starts (readers, the worker pools of the drawing
// bands, the line reducer's helpers and the freer, the contour tracer) goes
// through here, so
// that none ends the program with an uncaught std::system_error and none is
// left unjoined at exit.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <stop_token>
#include <thread>
#include <type_traits>
#include <utility>

class BackgroundThread {
public:
    BackgroundThread() noexcept = default;
    BackgroundThread(BackgroundThread&&) noexcept = default;
    // Waits for the thread held before, if any, then takes the other's.
    BackgroundThread& operator=(BackgroundThread&& other) noexcept;
    BackgroundThread(const BackgroundThread&) = delete;
    BackgroundThread& operator=(const BackgroundThread&) = delete;
    // Asks a running thread to stop and joins it: waits. Where the owner
    // must not wait (the UI thread), call LetGo() first.
    ~BackgroundThread();

    // Starts work(std::stop_token) -- or work() when it takes no token -- on
    // a new thread lowered to background priority (ThreadPriority.h). Any
    // thread held before is waited for first (Join). False when no thread could be
    // made: nothing runs and `work` is destroyed uncalled; the caller does
    // the work itself or reports. Never throws. The work may end this
    // object only after Start has returned.
    template <typename Work>
    bool Start(Work&& work) noexcept;

    // As Start, but when no thread can be made `work` runs here, on the
    // calling thread, with a token that is never stopped, before this
    // returns. True when it runs on a thread of its own.
    template <typename Work>
    bool StartOrRunHere(Work&& work);

    // True from a successful Start until Join or LetGo (the work may have
    // ended meanwhile).
    bool Joinable() const noexcept { return thread_.joinable(); }
    // Asks the work to stop through its token; returns at once.
    void RequestStop() noexcept;
    // Waits until the work has returned (nothing to do when no thread is
    // held); does not ask it to stop. Called on the thread itself, it hands
    // the thread to the reaper instead.
    void Join() noexcept;
    // Asks the work to stop and hands its thread to the process's reaper,
    // which joins it on a thread of its own: returns at once, and this holds
    // no thread afterwards. The work must own what it reads (it may outlive
    // whoever let it go).
    void LetGo() noexcept;

    // Waits until every thread let go has been joined and every worker pool
    // is idle, or `timeout` passes; true when none is left. For the end of
    // the program and for tests.
    static bool JoinLetGo(std::chrono::milliseconds timeout) noexcept;
    // Threads let go and not joined yet.
    static int LetGoPending() noexcept;
    // Threads that stay once started: the reaper's and the worker pools'
    // (WorkerPool.h). For tests that count the process's threads.
    static int ThreadsKept() noexcept;

    // Tests: the next `count` starts fail as if the system refused them.
    static void FailNextStartsForTesting(int count) noexcept;
    // True when a start is to fail for a test (and counts it): the worker
    // pools ask it at every task they are given, as for a thread.
    static bool RefuseStartForTesting() noexcept;

private:
    // Joins any thread held, then starts `body` (taken) on a new one; false
    // when none could be made.
    bool Launch(std::function<void(std::stop_token)>&& body) noexcept;

    template <typename Work>
    static void Call(Work& work, std::stop_token token)
    {
        if constexpr (std::is_invocable_v<Work&, std::stop_token>)
            work(std::move(token));
        else
            work();
    }

    std::jthread thread_;
};

template <typename Work>
bool BackgroundThread::Start(Work&& work) noexcept
{
    try {
        std::function<void(std::stop_token)> body = [w = std::forward<Work>(work)](std::stop_token token) mutable {
            Call(w, std::move(token));
        };
        return Launch(std::move(body));
    } catch (...) {
        return false;  // no memory for the closure
    }
}

template <typename Work>
bool BackgroundThread::StartOrRunHere(Work&& work)
{
    // Held apart from the closure so that it is still at hand when no
    // thread can be made.
    std::shared_ptr<std::decay_t<Work>> held;
    try {
        held = std::make_shared<std::decay_t<Work>>(std::forward<Work>(work));
    } catch (const std::bad_alloc&) {
        Join();
        Call(work, std::stop_token());
        return false;
    }
    std::function<void(std::stop_token)> body;
    try {
        body = [held](std::stop_token token) { Call(*held, std::move(token)); };
    } catch (const std::bad_alloc&) {
    }
    if (body && Launch(std::move(body))) return true;
    Call(*held, std::stop_token());
    return false;
}
