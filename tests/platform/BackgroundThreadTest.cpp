#include "BackgroundThread.h"
#include "ThreadPriority.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

using namespace std::chrono_literals;

namespace {

// A latch the work waits on, so that a test decides when the work ends.
struct Gate {
    std::mutex mutex;
    std::condition_variable_any changed;
    bool open = false;
    bool entered = false;

    void Enter()
    {
        std::unique_lock lock(mutex);
        entered = true;
        changed.notify_all();
    }
    // Waits (bounded) for the gate to open or `token` to ask for a stop.
    void Wait(const std::stop_token& token)
    {
        std::unique_lock lock(mutex);
        changed.wait_for(lock, token, 120s, [&] { return open; });
    }
    bool WaitEntered()
    {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, 120s, [&] { return entered; });
    }
    void Open()
    {
        std::lock_guard lock(mutex);
        open = true;
        changed.notify_all();
    }
};

}  // namespace

TEST(BackgroundThread, RunsTheWorkLoweredAndJoins)
{
    std::atomic<int> nice{-100};
    std::atomic<bool> ran{false};
    BackgroundThread t;
    ASSERT_TRUE(t.Start([&] {
        nice = ThisThreadNice();
        ran = true;
    }));
    EXPECT_TRUE(t.Joinable());
    t.Join();
    EXPECT_FALSE(t.Joinable());
    EXPECT_TRUE(ran);
    EXPECT_GE(nice.load(), kBackgroundNice);
}

// The owner's end asks a running work to stop and waits for it.
TEST(BackgroundThread, DestructionStopsAndJoins)
{
    auto gate = std::make_shared<Gate>();
    std::atomic<bool> sawStop{false};
    {
        BackgroundThread t;
        ASSERT_TRUE(t.Start([gate, &sawStop](std::stop_token token) {
            gate->Enter();
            gate->Wait(token);
            sawStop = token.stop_requested();
        }));
        ASSERT_TRUE(gate->WaitEntered());
    }
    EXPECT_TRUE(sawStop);
}

// No thread to be had: Start says so without running anything, and
// StartOrRunHere runs the work on the caller's thread before returning.
TEST(BackgroundThread, RefusedStartsFallBack)
{
    BackgroundThread t;
    bool ran = false;
    BackgroundThread::FailNextStartsForTesting(2);
    EXPECT_FALSE(t.Start([&] { ran = true; }));
    EXPECT_FALSE(t.Joinable());
    EXPECT_FALSE(ran);

    std::thread::id where;
    auto owned = std::make_unique<int>(7);
    int seen = 0;
    EXPECT_FALSE(t.StartOrRunHere([&, p = std::move(owned)](std::stop_token token) {
        where = std::this_thread::get_id();
        seen = *p;
        EXPECT_FALSE(token.stop_possible());
    }));
    EXPECT_EQ(where, std::this_thread::get_id());
    EXPECT_EQ(seen, 7);

    // The refusals are used up: the next start makes a thread.
    EXPECT_TRUE(t.StartOrRunHere([&] { where = std::this_thread::get_id(); }));
    t.Join();
    EXPECT_NE(where, std::this_thread::get_id());
}

// A thread let go is asked to stop and joined elsewhere: the owner returns
// while the work still runs.
TEST(BackgroundThread, LetGoReturnsAtOnceAndTheReaperJoins)
{
    auto gate = std::make_shared<Gate>();
    auto ended = std::make_shared<std::atomic<bool>>(false);
    BackgroundThread t;
    ASSERT_TRUE(t.Start([gate, ended](std::stop_token token) {
        gate->Enter();
        // Holds on past the stop until the test opens the gate.
        std::unique_lock lock(gate->mutex);
        gate->changed.wait_for(lock, 120s, [&] { return gate->open; });
        *ended = token.stop_requested();
    }));
    ASSERT_TRUE(gate->WaitEntered());
    t.LetGo();
    EXPECT_FALSE(t.Joinable());
    EXPECT_GE(BackgroundThread::LetGoPending(), 1);
    gate->Open();
    EXPECT_TRUE(BackgroundThread::JoinLetGo(120s));
    EXPECT_EQ(BackgroundThread::LetGoPending(), 0);
    EXPECT_TRUE(*ended);
}

// A work that ends its own owner (once Start has returned) does not join
// itself.
TEST(BackgroundThread, OwnerDestroyedOnItsOwnThread)
{
    auto owner = std::make_shared<std::unique_ptr<BackgroundThread>>(std::make_unique<BackgroundThread>());
    auto started = std::make_shared<Gate>(), ended = std::make_shared<Gate>();
    ASSERT_TRUE((*owner)->Start([owner, started, ended](std::stop_token token) {
        started->Wait(token);
        owner->reset();
        ended->Enter();
    }));
    started->Open();
    ASSERT_TRUE(ended->WaitEntered());
    EXPECT_TRUE(BackgroundThread::JoinLetGo(120s));
}
