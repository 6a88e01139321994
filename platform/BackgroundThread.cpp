#include "BackgroundThread.h"

#include "ThreadPriority.h"
#include "WorkerPool.h"

#include <atomic>
#include <condition_variable>
#include <algorithm>
#include <deque>
#include <mutex>

namespace {

std::atomic<int> failNextStarts{0};

// Joins the threads let go, one at a time, on a thread of its own. Made on
// first use and never destroyed, so that it outlives every owner that lets
// a thread go during the program's exit.
class Reaper {
public:
    static Reaper& Get()
    {
        static Reaper* reaper = new Reaper;
        return *reaper;
    }

    void Take(std::jthread thread) noexcept
    {
        std::unique_lock lock(mutex_);
        try {
            queue_.push_back(std::move(thread));
        } catch (...) {
            // No room to queue it: joined here, which is what queueing avoids,
            // but nothing is left running unowned.
            lock.unlock();
            if (thread.joinable()) thread.join();
            return;
        }
        ++pending_;
        if (!joiner_.joinable()) {
            try {
                joiner_ = std::thread([this] {
                    LowerThisThreadPriority();
                    Loop();
                });
            } catch (...) {
                // No thread for the joiner: the queue waits for the next
                // hand-over or for JoinAll.
            }
        }
        wake_.notify_all();
    }

    bool JoinAll(std::chrono::milliseconds timeout) noexcept
    {
        std::unique_lock lock(mutex_);
        if (!joiner_.joinable()) {
            // Nobody joins them: done here.
            while (!queue_.empty()) {
                std::jthread t = std::move(queue_.front());
                queue_.pop_front();
                lock.unlock();
                if (t.joinable()) t.join();
                lock.lock();
                --pending_;
            }
            idle_.notify_all();
            return true;
        }
        return idle_.wait_for(lock, timeout, [this] { return pending_ == 0; });
    }

    int Pending() noexcept
    {
        std::lock_guard lock(mutex_);
        return pending_;
    }

    int Joiners() noexcept
    {
        std::lock_guard lock(mutex_);
        return joiner_.joinable() ? 1 : 0;
    }

private:
    void Loop()
    {
        std::unique_lock lock(mutex_);
        for (;;) {
            wake_.wait(lock, [this] { return !queue_.empty(); });
            std::jthread t = std::move(queue_.front());
            queue_.pop_front();
            lock.unlock();
            if (t.joinable()) t.join();
            t = std::jthread();
            lock.lock();
            if (--pending_ == 0) idle_.notify_all();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_, idle_;
    std::deque<std::jthread> queue_;
    int pending_ = 0;  // queued or being joined
    std::thread joiner_;
};

}  // namespace

BackgroundThread& BackgroundThread::operator=(BackgroundThread&& other) noexcept
{
    if (this != &other) {
        Join();
        thread_ = std::move(other.thread_);
    }
    return *this;
}

BackgroundThread::~BackgroundThread()
{
    RequestStop();
    Join();
}

bool BackgroundThread::Launch(std::function<void(std::stop_token)>&& body) noexcept
{
    Join();
    if (RefuseStartForTesting()) return false;
    try {
        thread_ = std::jthread([body = std::move(body)](std::stop_token token) {
            LowerThisThreadPriority();
            body(std::move(token));
        });
        return true;
    } catch (...) {
        return false;  // std::system_error: the system made no thread
    }
}

void BackgroundThread::RequestStop() noexcept
{
    if (thread_.joinable()) thread_.request_stop();
}

void BackgroundThread::Join() noexcept
{
    if (!thread_.joinable()) return;
    if (thread_.get_id() == std::this_thread::get_id()) {
        // The work ends its own owner: the thread cannot join itself.
        Reaper::Get().Take(std::move(thread_));
        return;
    }
    thread_.join();
}

void BackgroundThread::LetGo() noexcept
{
    if (!thread_.joinable()) return;
    thread_.request_stop();
    Reaper::Get().Take(std::move(thread_));
}

bool BackgroundThread::JoinLetGo(std::chrono::milliseconds timeout) noexcept
{
    // A pool's task may let a thread go, and a thread let go may post to a
    // pool: looked through until both are idle at once.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (!Reaper::Get().JoinAll(std::max(left, std::chrono::milliseconds(0)))) return false;
        if (!WorkerPool::WaitAllIdle(deadline)) return false;
        if (Reaper::Get().Pending() == 0 && WorkerPool::AllIdle()) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
    }
}

int BackgroundThread::ThreadsKept() noexcept { return Reaper::Get().Joiners() + WorkerPool::AllStarted(); }

int BackgroundThread::LetGoPending() noexcept { return Reaper::Get().Pending(); }

void BackgroundThread::FailNextStartsForTesting(int count) noexcept { failNextStarts = count; }

bool BackgroundThread::RefuseStartForTesting() noexcept
{
    for (int n = failNextStarts.load(); n > 0;)
        if (failNextStarts.compare_exchange_weak(n, n - 1)) return true;
    return false;
}
