// Memory figures of a benchmark process: the peak of the resident set and
// the heap in use, for "bytes per point" counters of the readers.
#pragma once

#include <fstream>
#include <string>

#include <malloc.h>

namespace benchmem {

// Resident-set peak in bytes, reset to the current size by ResetPeak.
inline long long PeakRss()
{
    std::ifstream in("/proc/self/status");
    std::string key;
    while (in >> key) {
        if (key == "VmHWM:") {
            long long kb;
            in >> kb;
            return kb * 1024;
        }
        in.ignore(1 << 10, '\n');
    }
    return 0;
}

inline void ResetPeak()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

// Bytes the allocator has handed out and not taken back.
inline long long HeapInUse()
{
    struct mallinfo2 m = mallinfo2();
    return static_cast<long long>(m.uordblks + m.hblkhd);
}

// What running work added: the growth of the resident set's peak above what
// the process held before, and the heap it kept.
struct Growth {
    long long peak = 0;
    long long kept = 0;
};

template <typename Work>
Growth Measure(Work&& work)
{
    ResetPeak();
    const long long rssBefore = PeakRss();
    const long long heapBefore = HeapInUse();
    work();
    return {PeakRss() - rssBefore, HeapInUse() - heapBefore};
}

} // namespace benchmem
