#include "HeapMemory.h"

#include "BackgroundThread.h"
#include "WorkerPool.h"

#include <atomic>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <malloc.h>
#include <mutex>
#include <utility>

namespace HeapMemory {

namespace {

// malloc_info's report of a few hundred arenas fits many times over.
constexpr std::size_t kReportLimit = std::size_t{4} << 20;

// The number in attr="..." within [from, to) of `xml`; 0 when absent.
std::size_t Attribute(const std::string& xml, std::size_t from, std::size_t to, const char* attr)
{
    const std::string want = std::string(attr) + "=\"";
    const std::size_t at = xml.find(want, from);
    if (at == std::string::npos || at >= to) return 0;
    const char* first = xml.data() + at + want.size();
    std::size_t value = 0;
    std::from_chars(first, xml.data() + to, value);
    return value;
}

// The element beginning `tag` (e.g. `<total type="fast"`) within [from, to):
// its start, or npos.
std::size_t Find(const std::string& xml, std::size_t from, std::size_t to, const char* tag)
{
    const std::size_t at = xml.find(tag, from);
    return at < to ? at : std::string::npos;
}

std::string Kb(std::size_t bytes) { return std::to_string(bytes / 1024); }

}  // namespace

namespace {

std::atomic<unsigned> trims{0};
std::mutex afterFreeMutex;
std::shared_ptr<const std::function<void()>> afterFree;
// Trims asked for and not yet begun by the trimming thread; that thread
// runs while this is not 0.
std::atomic<unsigned> asked{0};

void TrimWhileAsked() noexcept
{
    unsigned seen = asked.load();
    for (;;) {
        ReturnFree();
        // Asked again during the trim: once more, for what was freed since.
        const unsigned left = asked.fetch_sub(seen) - seen;
        if (left == 0) return;
        seen = left;
    }
}

}  // namespace

void ReturnFree() noexcept
{
    malloc_trim(0);
    trims.fetch_add(1);
}

void ReturnFreeInBackground() noexcept
{
    if (asked.fetch_add(1) != 0) return;  // the running trim takes it
    BackgroundThread trimmer;
    if (trimmer.Start(TrimWhileAsked))
        trimmer.LetGo();
    else
        asked.store(0);
}

void FreeElsewhere(std::shared_ptr<const void> held, bool giveBack) noexcept
{
    if (!held) return;
    // When the freer has no thread (or no memory for the task), `held`
    // goes with the task, here.
    try {
        WorkerPool::Freer().Post([held = std::move(held), giveBack]() mutable {
            held.reset();
            if (giveBack) ReturnFreeInBackground();
        });
    } catch (...) {
    }
    std::shared_ptr<const std::function<void()>> hook;
    {
        std::lock_guard lock(afterFreeMutex);
        hook = afterFree;
    }
    if (hook) (*hook)();
}

void SetAfterFreeElsewhereForTesting(std::function<void()> hook)
{
    std::lock_guard lock(afterFreeMutex);
    afterFree = hook ? std::make_shared<const std::function<void()>>(std::move(hook)) : nullptr;
}

void KeepLargeBlocksMapped() noexcept
{
    const char* tunables = std::getenv("GLIBC_TUNABLES");
    if (tunables && std::strstr(tunables, "mmap_threshold")) return;
    // Setting it also ends the raising.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
}

unsigned TrimsForTesting() noexcept { return trims.load(); }

std::vector<Arena> ParseArenas(const std::string& xml)
{
    std::vector<Arena> arenas;
    std::size_t pos = 0;
    for (;;) {
        const std::size_t start = xml.find("<heap nr=\"", pos);
        if (start == std::string::npos) break;
        const std::size_t end = xml.find("</heap>", start);
        if (end == std::string::npos) break;
        Arena a;
        a.number = static_cast<int>(Attribute(xml, start, end, "nr"));
        // The sizes of free chunks by size class come first; the totals
        // after them.
        std::size_t sizes = xml.find("</sizes>", start);
        if (sizes == std::string::npos || sizes > end) sizes = start;
        for (const char* kind : {"<total type=\"fast\"", "<total type=\"rest\""}) {
            const std::size_t t = Find(xml, sizes, end, kind);
            if (t != std::string::npos) a.freeBytes += Attribute(xml, t, end, "size");
        }
        const std::size_t sys = Find(xml, sizes, end, "<system type=\"current\"");
        if (sys != std::string::npos) a.systemBytes = Attribute(xml, sys, end, "size");
        arenas.push_back(a);
        pos = end;
    }
    return arenas;
}

Stats Read()
{
    Stats s;
    const struct mallinfo2 info = mallinfo2();
    s.inUseBytes = info.uordblks + info.hblkhd;
    s.freeBytes = info.fordblks;
    s.mappedBytes = info.hblkhd;
    char* text = nullptr;
    std::size_t size = 0;
    if (FILE* out = open_memstream(&text, &size)) {
        malloc_info(0, out);
        std::fclose(out);
    }
    if (text) {
        const std::string xml(text, size < kReportLimit ? size : kReportLimit);
        std::free(text);
        s.arenas = ParseArenas(xml);
    }
    return s;
}

std::string Report(const Stats& stats)
{
    std::string out;
    out += "heap_in_use_kb=" + Kb(stats.inUseBytes) + "\n";
    out += "heap_free_kb=" + Kb(stats.freeBytes) + "\n";
    out += "heap_mapped_kb=" + Kb(stats.mappedBytes) + "\n";
    out += "heap_arenas=" + std::to_string(stats.arenas.size()) + "\n";
    for (const Arena& a : stats.arenas)
        out += "heap_arena=" + std::to_string(a.number) + " " + Kb(a.systemBytes) + " " + Kb(a.freeBytes) + "\n";
    return out;
}

}  // namespace HeapMemory
