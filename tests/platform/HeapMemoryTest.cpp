// The heap's free pages handed back to the system, and its figures as the
// C library reports them.
#include <BackgroundThread.h>
#include <HeapMemory.h>

#include <gtest/gtest.h>

#include <chrono>
#include <malloc.h>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define PBF_OWN_ALLOCATOR 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define PBF_OWN_ALLOCATOR 1
#endif

namespace {

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

#ifndef PBF_OWN_ALLOCATOR
// Resident bytes of this process.
size_t Resident()
{
    std::ifstream in("/proc/self/statm");
    size_t total = 0, resident = 0;
    in >> total >> resident;
    return resident * static_cast<size_t>(sysconf(_SC_PAGESIZE));
}
#endif

}  // namespace

TEST(HeapMemory, ArenasAreReadFromTheLibrarysReport)
{
    const std::string xml = ReadFile(PBF_TEST_DATA_DIR "/malloc-info/two-arenas.xml");
    ASSERT_FALSE(xml.empty());
    const std::vector<HeapMemory::Arena> arenas = HeapMemory::ParseArenas(xml);
    ASSERT_EQ(arenas.size(), 2u);
    EXPECT_EQ(arenas[0].number, 0);
    EXPECT_EQ(arenas[0].systemBytes, 135168u);
    EXPECT_EQ(arenas[0].freeBytes, 130112u);
    // Free: the fast bins' chunks and the rest.
    EXPECT_EQ(arenas[1].number, 1);
    EXPECT_EQ(arenas[1].systemBytes, 135168u);
    EXPECT_EQ(arenas[1].freeBytes, 56000u + 20913u);

    const std::string report = HeapMemory::Report({1 << 20, 2 << 20, 3 << 20, arenas});
    EXPECT_NE(report.find("heap_in_use_kb=1024\n"), std::string::npos) << report;
    EXPECT_NE(report.find("heap_free_kb=2048\n"), std::string::npos) << report;
    EXPECT_NE(report.find("heap_mapped_kb=3072\n"), std::string::npos) << report;
    EXPECT_NE(report.find("heap_arenas=2\n"), std::string::npos) << report;
    EXPECT_NE(report.find("heap_arena=1 132 75\n"), std::string::npos) << report;

    // A report cut short keeps the arenas it gave whole; anything else has none.
    EXPECT_EQ(HeapMemory::ParseArenas(xml.substr(0, xml.find("<heap nr=\"1\"") + 40)).size(), 1u);
    EXPECT_TRUE(HeapMemory::ParseArenas("").empty());
    EXPECT_TRUE(HeapMemory::ParseArenas("<heap nr=\"1\"> no end").empty());
}

// A list of small records made on one thread (in its own arena) and freed
// on another stays with the allocator until it is trimmed, however long
// the program waits; the trim hands it back.
TEST(HeapMemory, AListFreedOnAnotherThreadGoesBackWhenTrimmed)
{
#ifdef PBF_OWN_ALLOCATOR
    GTEST_SKIP() << "the sanitizer's allocator is not the C library's";
#else
    constexpr size_t kRecords = 600000, kSize = 100;  // about 64 MB
    std::vector<std::unique_ptr<char[]>> records;
    std::unique_ptr<char[]> last;  // keeps the freed ones off the arena's end
    std::thread([&] {
        records.reserve(kRecords);
        for (size_t i = 0; i < kRecords; ++i) {
            records.emplace_back(new char[kSize]);
            records.back()[0] = 1;  // resident
        }
        last.reset(new char[kSize]);
    }).join();
    const size_t held = Resident();
    std::vector<std::unique_ptr<char[]>>().swap(records);
    const size_t freed = Resident();
    HeapMemory::ReturnFree();
    const size_t trimmed = Resident();
    const size_t bytes = kRecords * kSize;
    EXPECT_LT(trimmed + bytes / 2, freed) << "held " << held << ", freed " << freed << ", trimmed " << trimmed;
#endif
}

// Once a big block was freed, glibc would take blocks up to its size from
// the arenas; kept mapped, a block of 1 MB still has a mapping of its own.
TEST(HeapMemory, LargeBlocksStayMappedAfterABiggerOneIsFreed)
{
#ifdef PBF_OWN_ALLOCATOR
    GTEST_SKIP() << "the sanitizer's allocator is not the C library's";
#else
    HeapMemory::KeepLargeBlocksMapped();
    auto mapped = [] { return mallinfo2().hblkhd; };
    {
        std::unique_ptr<char[]> big(new char[8 << 20]);
        big[0] = 1;
    }
    const size_t before = mapped();
    std::unique_ptr<char[]> block(new char[1 << 20]);
    block[0] = 1;
    EXPECT_GE(mapped(), before + (1 << 20));
#endif
}

// Asked from any thread, the trim runs on a thread of its own; asked while
// one runs, once more after it.
TEST(HeapMemory, TrimsAskedForRunInTheBackground)
{
    const unsigned before = HeapMemory::TrimsForTesting();
    HeapMemory::ReturnFreeInBackground();
    std::thread([] { HeapMemory::ReturnFreeInBackground(); }).join();
    ASSERT_TRUE(BackgroundThread::JoinLetGo(std::chrono::seconds(120)));
    const unsigned ran = HeapMemory::TrimsForTesting() - before;
    EXPECT_GE(ran, 1u);
    EXPECT_LE(ran, 2u);

    // No thread to be had: nothing, and the next request is heard.
    BackgroundThread::FailNextStartsForTesting(1);
    HeapMemory::ReturnFreeInBackground();
    HeapMemory::ReturnFreeInBackground();
    ASSERT_TRUE(BackgroundThread::JoinLetGo(std::chrono::seconds(120)));
    EXPECT_EQ(HeapMemory::TrimsForTesting() - before, ran + 1);
}

// What is let go elsewhere is freed on a thread of its own; with no thread
// to be had, here, at once.
TEST(HeapMemory, FreeElsewhereLetsGoOnAThreadOfItsOwn)
{
    for (bool thread : {true, false}) {
        auto held = std::make_shared<std::vector<int>>(1000, 7);
        const std::weak_ptr<std::vector<int>> seen = held;
        if (!thread) BackgroundThread::FailNextStartsForTesting(1);
        HeapMemory::FreeElsewhere(std::move(held));
        EXPECT_EQ(held, nullptr);
        if (!thread) {
            EXPECT_TRUE(seen.expired());
        }
        ASSERT_TRUE(BackgroundThread::JoinLetGo(std::chrono::seconds(120)));
        EXPECT_TRUE(seen.expired());
    }
}
