#include "BackgroundThread.h"
#include "ThreadPriority.h"
#include "WorkerPool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

namespace {

// Holds the tasks that pass it until the test opens it, and counts how many
// are inside at once.
struct Latch {
    std::mutex mutex;
    std::condition_variable changed;
    bool open = false;
    int inside = 0, most = 0, passed = 0;

    void Pass()
    {
        std::unique_lock lock(mutex);
        most = std::max(most, ++inside);
        changed.notify_all();
        changed.wait_for(lock, 120s, [this] { return open; });
        --inside;
        ++passed;
        changed.notify_all();
    }
    bool WaitInside(int n)
    {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, 120s, [&] { return inside >= n; });
    }
    void Open()
    {
        std::lock_guard lock(mutex);
        open = true;
        changed.notify_all();
    }
};

// A burst of work far beyond the pool's size: it never has more workers
// than its size, however many tasks wait, and every task runs once.
TEST(WorkerPool, ABurstOfTasksRunsOnAFixedSetOfWorkers)
{
    WorkerPool pool(3, "test-pool");
    auto latch = std::make_shared<Latch>();
    std::atomic<int> ran{0};
    std::mutex seenMutex;
    std::set<int> indexes;
    for (int i = 0; i < 200; ++i)
        ASSERT_TRUE(pool.Post([&, latch] {
            {
                std::lock_guard lock(seenMutex);
                indexes.insert(pool.WorkerIndex());
            }
            latch->Pass();
            ran.fetch_add(1);
        }));
    ASSERT_TRUE(latch->WaitInside(3));
    EXPECT_EQ(pool.Started(), 3);
    latch->Open();
    ASSERT_TRUE(pool.WaitIdle(120s));
    EXPECT_EQ(ran.load(), 200);
    EXPECT_EQ(latch->most, 3);
    EXPECT_EQ(pool.Started(), 3);
    EXPECT_EQ(indexes, (std::set<int>{0, 1, 2}));
    EXPECT_EQ(pool.WorkerIndex(), -1);
    // The workers run at background priority, as every thread of ours.
    std::atomic<int> nice{0};
    ASSERT_TRUE(pool.Post([&nice] { nice = ThisThreadNice(); }));
    ASSERT_TRUE(pool.WaitIdle(120s));
    EXPECT_GE(nice.load(), kBackgroundNice);
}

// A cancelled caller's queued tasks leave the queue, destroyed uncalled on
// the caller's thread; its running task and the others' tasks go on.
TEST(WorkerPool, DropRemovesOnlyTheGroupsQueuedTasks)
{
    WorkerPool pool(1, "test-pool");
    auto latch = std::make_shared<Latch>();
    int mine = 0, theirs = 0;
    std::atomic<int> ranMine{0}, ranTheirs{0};
    auto owned = std::make_shared<int>(7);
    const std::weak_ptr<int> watch = owned;
    ASSERT_TRUE(pool.Post([latch, &ranMine] { latch->Pass(); ranMine.fetch_add(1); }, &mine));
    ASSERT_TRUE(latch->WaitInside(1));
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(pool.Post([owned, &ranMine] { ranMine.fetch_add(1); }, &mine));
        ASSERT_TRUE(pool.Post([&ranTheirs] { ranTheirs.fetch_add(1); }, &theirs));
    }
    owned.reset();
    EXPECT_EQ(pool.Drop(&mine), 5u);
    EXPECT_TRUE(watch.expired());
    EXPECT_EQ(pool.Drop(&mine), 0u);
    EXPECT_EQ(pool.Drop(nullptr), 0u);
    latch->Open();
    ASSERT_TRUE(pool.WaitIdle(120s));
    EXPECT_EQ(ranMine.load(), 1);
    EXPECT_EQ(ranTheirs.load(), 5);
}

// Shared work: each call runs once whatever the workers are doing. With
// every worker busy (a caller that is itself one of them), the caller takes
// every call and never waits for a queued helper; a call's exception
// reaches the caller after the others have returned.
TEST(WorkerPool, RunSharedRunsEachCallOnceAndNeverWaitsForAQueuedHelper)
{
    WorkerPool pool(2, "test-pool");
    for (int n : {1, 2, 7, 64}) {
        std::vector<std::atomic<int>> calls(static_cast<size_t>(n));
        pool.RunShared(n, [&calls](int i) { calls[static_cast<size_t>(i)].fetch_add(1); });
        for (int i = 0; i < n; ++i) EXPECT_EQ(calls[static_cast<size_t>(i)].load(), 1) << n << " calls, " << i;
    }

    // Both workers busy: one held, the other running a shared computation.
    auto latch = std::make_shared<Latch>();
    ASSERT_TRUE(pool.Post([latch] { latch->Pass(); }));
    ASSERT_TRUE(latch->WaitInside(1));
    std::atomic<int> sum{0};
    auto returned = std::make_shared<std::promise<void>>();
    std::future<void> back = returned->get_future();
    ASSERT_TRUE(pool.Post([&pool, &sum, returned] {
        pool.RunShared(16, [&sum](int i) { sum.fetch_add(i); });
        returned->set_value();
    }));
    ASSERT_EQ(back.wait_for(120s), std::future_status::ready);
    EXPECT_EQ(sum.load(), 120);
    latch->Open();
    ASSERT_TRUE(pool.WaitIdle(120s));

    std::atomic<int> finished{0};
    EXPECT_THROW(pool.RunShared(8,
                                [&finished](int i) {
                                    if (i == 3) throw std::runtime_error("part 3");
                                    finished.fetch_add(1);
                                }),
                 std::runtime_error);
    EXPECT_EQ(finished.load(), 7);
}

// No thread to be had: a pool without a worker refuses the task (destroyed
// uncalled, for the caller to do the work), and shared work runs whole on
// the caller.
TEST(WorkerPool, WithoutAThreadTheCallerDoesTheWork)
{
    WorkerPool pool(4, "test-pool");
    auto owned = std::make_shared<int>(1);
    const std::weak_ptr<int> watch = owned;
    bool ran = false;
    BackgroundThread::FailNextStartsForTesting(1);
    EXPECT_FALSE(pool.Post([owned = std::move(owned), &ran] { ran = true; }));
    EXPECT_TRUE(watch.expired());
    EXPECT_FALSE(ran);
    EXPECT_EQ(pool.Started(), 0);

    std::set<std::thread::id> threads;
    BackgroundThread::FailNextStartsForTesting(100);
    pool.RunShared(5, [&threads](int) { threads.insert(std::this_thread::get_id()); });
    BackgroundThread::FailNextStartsForTesting(0);
    EXPECT_EQ(threads, (std::set<std::thread::id>{std::this_thread::get_id()}));
}

// The end of the program and the tests wait for the process's pools as for
// the threads let go.
TEST(WorkerPool, JoinLetGoWaitsForThePoolsTasks)
{
    auto latch = std::make_shared<Latch>();
    std::atomic<bool> done{false};
    ASSERT_TRUE(WorkerPool::Freer().Post([latch, &done] {
        latch->Pass();
        done = true;
    }));
    ASSERT_TRUE(latch->WaitInside(1));
    EXPECT_FALSE(BackgroundThread::JoinLetGo(50ms));
    latch->Open();
    ASSERT_TRUE(BackgroundThread::JoinLetGo(120s));
    EXPECT_TRUE(done.load());
    EXPECT_GE(BackgroundThread::ThreadsKept(), 1);
}

}  // namespace
