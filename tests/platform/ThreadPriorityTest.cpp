#include "ThreadPriority.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

// Background threads give way to the UI thread: only the calling thread is
// lowered, threads it starts inherit that, and a second call changes nothing.
TEST(ThreadPriority, LowersOnlyTheCallingThreadAndItsLaterThreads)
{
    const int mainBefore = ThisThreadNice();
    int lowered = -100, again = -100, child = -100;
    std::thread worker([&] {
        LowerThisThreadPriority();
        lowered = ThisThreadNice();
        LowerThisThreadPriority();
        again = ThisThreadNice();
        std::thread inner([&] { child = ThisThreadNice(); });
        inner.join();
    });
    worker.join();
    EXPECT_EQ(lowered, std::max(mainBefore, kBackgroundNice));
    EXPECT_EQ(again, lowered);
    EXPECT_EQ(child, lowered);
    EXPECT_EQ(ThisThreadNice(), mainBefore);
    int fresh = -100;
    std::thread sibling([&] { fresh = ThisThreadNice(); });
    sibling.join();
    EXPECT_EQ(fresh, mainBefore);
}
