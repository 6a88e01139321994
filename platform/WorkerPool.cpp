#include "WorkerPool.h"

#include "BackgroundThread.h"

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <exception>
#include <thread>

namespace {

thread_local const WorkerPool* tPool = nullptr;
thread_local int tIndex = -1;

// The pools alive, for JoinLetGo.
std::mutex& RegistryMutex()
{
    static auto* m = new std::mutex;
    return *m;
}
std::vector<WorkerPool*>& Registry()
{
    static auto* pools = new std::vector<WorkerPool*>;
    return *pools;
}

int HardwareWorkers()
{
    return static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, 8u));
}

}  // namespace

WorkerPool::WorkerPool(int workers, const char* name) : size_(std::clamp(workers, 1, 64)), name_(name)
{
    workers_.reserve(static_cast<size_t>(size_));
    const std::lock_guard hold(RegistryMutex());
    Registry().push_back(this);
}

WorkerPool::~WorkerPool()
{
    {
        const std::lock_guard hold(RegistryMutex());
        auto& pools = Registry();
        pools.erase(std::remove(pools.begin(), pools.end(), this), pools.end());
    }
    std::deque<Entry> dropped;
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
        dropped.swap(queue_);
    }
    wake_.notify_all();
    dropped.clear();
    // Each worker's BackgroundThread joins it as it goes.
    workers_.clear();
}

WorkerPool& WorkerPool::Drawing()
{
    static auto* pool = new WorkerPool(HardwareWorkers(), "pbf-draw");
    return *pool;
}

WorkerPool& WorkerPool::Helpers()
{
    static auto* pool = new WorkerPool(HardwareWorkers(), "pbf-help");
    return *pool;
}

WorkerPool& WorkerPool::Freer()
{
    static auto* pool = new WorkerPool(1, "pbf-free");
    return *pool;
}

bool WorkerPool::Post(Task task, const void* group) noexcept
{
    if (!task || BackgroundThread::RefuseStartForTesting()) return false;
    std::unique_lock lock(mutex_);
    if (stopping_) return false;
    try {
        queue_.push_back(Entry{std::move(task), group});
    } catch (...) {
        return false;  // no memory to queue it
    }
    const int started = static_cast<int>(workers_.size());
    // Queued tasks beyond the idle workers need a worker of their own, up
    // to the pool's size.
    if (static_cast<int>(queue_.size()) <= idleWorkers_ || started >= size_) {
        lock.unlock();
        wake_.notify_one();
        return true;
    }
    try {
        auto worker = std::make_unique<BackgroundThread>();
        // Started under the lock, so that the worker list and its count
        // stay one; the new worker waits for the lock before it looks.
        if (worker->Start([this, started] { Loop(started); })) {
            workers_.push_back(std::move(worker));
            lock.unlock();
            wake_.notify_one();
            return true;
        }
    } catch (...) {
    }
    if (started > 0) {
        // Fewer workers than asked for: the ones there take it in turn.
        lock.unlock();
        wake_.notify_one();
        return true;
    }
    // No worker at all: the caller does it.
    Task back = std::move(queue_.back().task);
    queue_.pop_back();
    lock.unlock();
    return false;
}

std::size_t WorkerPool::Drop(const void* group) noexcept
{
    if (!group) return 0;
    std::vector<Task> dropped;
    {
        const std::lock_guard lock(mutex_);
        for (auto it = queue_.begin(); it != queue_.end();) {
            if (it->group == group) {
                try {
                    dropped.push_back(std::move(it->task));
                } catch (...) {
                    // No room to move it out: it runs as queued.
                    ++it;
                    continue;
                }
                it = queue_.erase(it);
            } else {
                ++it;
            }
        }
        if (queue_.empty() && running_ == 0) idle_.notify_all();
    }
    // Destroyed outside the lock: a task's captures may be large.
    return dropped.size();
}

void WorkerPool::Loop(int index)
{
    tPool = this;
    tIndex = index;
    {
        const std::string name(name_);
        pthread_setname_np(pthread_self(), name.substr(0, 15).c_str());
    }
    std::unique_lock lock(mutex_);
    for (;;) {
        ++idleWorkers_;
        wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
        --idleWorkers_;
        if (stopping_) return;
        Task task = std::move(queue_.front().task);
        queue_.pop_front();
        ++running_;
        lock.unlock();
        task();
        // The task's captures go before the pool may read as idle.
        task = nullptr;
        lock.lock();
        --running_;
        if (queue_.empty() && running_ == 0) idle_.notify_all();
    }
}

void WorkerPool::RunShared(int n, const std::function<void(int)>& fn)
{
    if (n <= 0) return;
    struct Shared {
        std::mutex mutex;
        std::condition_variable finished;
        int next = 0, running = 0, n = 0;
        const std::function<void(int)>* fn = nullptr;
        std::exception_ptr error;
        // Takes calls until none is left; each is counted while it runs so
        // that the caller waits for it.
        void Take()
        {
            std::unique_lock lock(mutex);
            while (next < n) {
                const int i = next++;
                ++running;
                lock.unlock();
                std::exception_ptr thrown;
                try {
                    (*fn)(i);
                } catch (...) {
                    thrown = std::current_exception();
                }
                lock.lock();
                if (thrown && !error) error = thrown;
                if (--running == 0 && next >= n) finished.notify_all();
            }
        }
    };
    auto shared = std::make_shared<Shared>();
    shared->n = n;
    shared->fn = &fn;
    // A helper that starts after the caller took the last call finds none
    // and returns: it never touches `fn`.
    for (int i = 1; i < n; ++i)
        if (!Post([shared] { shared->Take(); }, shared.get())) break;
    shared->Take();
    Drop(shared.get());
    std::unique_lock lock(shared->mutex);
    shared->finished.wait(lock, [&] { return shared->running == 0; });
    if (shared->error) std::rethrow_exception(shared->error);
}

int WorkerPool::WorkerIndex() const noexcept { return tPool == this ? tIndex : -1; }

int WorkerPool::Started() const noexcept
{
    const std::lock_guard lock(mutex_);
    return static_cast<int>(workers_.size());
}

bool WorkerPool::WaitIdle(std::chrono::milliseconds timeout) noexcept
{
    std::unique_lock lock(mutex_);
    return idle_.wait_for(lock, timeout, [this] { return queue_.empty() && running_ == 0; });
}

bool WorkerPool::WaitAllIdle(std::chrono::steady_clock::time_point deadline) noexcept
{
    // A task may post to another pool: looked through until all are idle
    // at once.
    for (;;) {
        std::vector<WorkerPool*> pools;
        {
            const std::lock_guard hold(RegistryMutex());
            pools = Registry();
        }
        for (WorkerPool* p : pools) {
            std::unique_lock lock(p->mutex_);
            if (!p->idle_.wait_until(lock, deadline, [p] { return p->queue_.empty() && p->running_ == 0; }))
                return false;
        }
        if (AllIdle()) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
    }
}

bool WorkerPool::AllIdle() noexcept
{
    const std::lock_guard hold(RegistryMutex());
    for (WorkerPool* p : Registry()) {
        const std::lock_guard lock(p->mutex_);
        if (!p->queue_.empty() || p->running_ != 0) return false;
    }
    return true;
}

int WorkerPool::AllStarted() noexcept
{
    const std::lock_guard hold(RegistryMutex());
    int n = 0;
    for (WorkerPool* p : Registry()) n += p->Started();
    return n;
}
