// The C library's heap: what it holds for the program, and handing its
// free pages back to the system.
//
// glibc keeps what is freed for later allocations, in the arena of the
// thread that allocated it (readers, builders and drawing bands each get
// one of their own). A large list freed leaves its pages resident, spread
// over several arenas, until they are trimmed.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace HeapMemory {

// Makes every allocation of at least 128 KiB a mapping of its own, handed
// back to the system when freed, for the rest of the program. glibc starts
// there but raises the bound (up to 32 MB) each time such a block is freed;
// after one big list is replaced, the next one's arrays then fill the
// arenas, between small records that outlive them, and stay resident there
// (about 50 MB more per replace of a million-point list). Does nothing when
// the user set the bound (GLIBC_TUNABLES' glibc.malloc.mmap_threshold).
// Call once, early on the main thread.
void KeepLargeBlocksMapped() noexcept;

// Hands the free pages of every arena back to the system (malloc_trim).
// It takes each arena's lock in turn, for tens of ms on a large heap:
// never on the UI thread.
void ReturnFree() noexcept;

// ReturnFree on a thread of its own, not waited for. One trim runs at a
// time: asked while one runs, it runs once more after it, so that what was
// freed meanwhile goes back too. Nothing when no thread can be made.
void ReturnFreeInBackground() noexcept;

// Lets go of `held` on another thread, not waited for, so that a
// large list it may be the last share of is not freed on the caller's (UI)
// thread but by the freer (WorkerPool::Freer); then, with `giveBack`,
// ReturnFreeInBackground. Freed here when no thread can be made.
void FreeElsewhere(std::shared_ptr<const void> held, bool giveBack = false) noexcept;

// Tests: `hook` runs on the caller's thread each time FreeElsewhere has
// handed its share over, before it returns (e.g. to let the freer drop it
// first). Null: none.
void SetAfterFreeElsewhereForTesting(std::function<void()> hook);

// Trims run since the program started (for tests).
unsigned TrimsForTesting() noexcept;

struct Arena {
    int number = 0;
    std::size_t systemBytes = 0;  // taken from the system
    std::size_t freeBytes = 0;    // of those, free for later allocations
};

struct Stats {
    std::size_t inUseBytes = 0;   // allocated and not freed, mapped chunks included
    std::size_t freeBytes = 0;    // free in the arenas (resident or not)
    std::size_t mappedBytes = 0;  // in chunks of their own (large allocations)
    std::vector<Arena> arenas;
};

// The heap's figures now (mallinfo2 and malloc_info). Takes every arena's
// lock in turn: not on the UI thread.
Stats Read();

// The arenas of malloc_info's XML report; none when it is not such a
// report.
std::vector<Arena> ParseArenas(const std::string& xml);

// The figures as "key=value" lines (sizes in kB): heap_in_use_kb,
// heap_free_kb, heap_mapped_kb, heap_arenas and per arena
// "heap_arena=<number> <system kB> <free kB>".
std::string Report(const Stats& stats);

}  // namespace HeapMemory
