// Native point lists: loading and saving a file of 1,000,000 points with a
// label on every line, as the program writes them (and, for comparison, on
// every 100th). Reports points per second, heap allocations per point,
// heap kept per point and the peak growth of the resident set per point.
#include "Plotbook.h"

#include "BenchMemory.h"
#include "BenchTemp.h"

#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

#include "CNumbers.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <new>
#include <string>

#include <unistd.h>

// Counts every allocation of the process, so that the cost of the reader can
// be split into allocation and the rest.
static std::atomic<long long> g_allocations{0};

void* operator new(std::size_t n)
{
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(n ? n : 1))
        return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void* operator new[](std::size_t n) { return operator new(n); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace {

constexpr int kPoints = 1000000;

// A track of marked points, with altitudes on half of them and a label on
// every labelEvery-th line.
const std::string& SampleFile(int labelEvery = 1)
{
    static std::string paths[101];
    std::string& path = paths[labelEvery];
    if (!path.empty())
        return path;
    path = benchtemp::Path("1m-" + std::to_string(labelEvery) + ".plotbook");
    std::FILE* f = std::fopen(path.c_str(), "w");
    std::fputs("\xEF\xBB\xBF// generated\n\nC,255,0,0\n", f);
    for (int i = 0; i < kPoints; ++i) {
        double lat = -60.0 + (i % 120000) * 0.001;
        double lon = -179.0 + (i % 358000) * 0.001;
        std::string line = cnum::Format("%8.6f,%8.6f", lat, lon);
        if (i % 2)
            line += cnum::Format(",%d", i % 4000);
        if (i % labelEvery == 0)
            line += cnum::Format(",\"Point %d\"", i);
        line += '\n';
        std::fputs(line.c_str(), f);
        if (i % 10000 == 9999)
            std::fputs("\n", f);
    }
    std::fclose(f);
    return path;
}

// The first load of a process also pays for the kernel's first touch of
// every page of the new records; it is measured once, with the peak of the
// resident set. The timed loads reuse that memory, so that they show the
// reader's own cost.
// Argument: a label on every n-th line.
void BM_LoadNative(benchmark::State& state)
{
    const std::string& path = SampleFile(static_cast<int>(state.range(0)));
    const long long fileSize = static_cast<long long>(std::filesystem::file_size(path));

    auto* first = new Plotbook;
    double firstMs = 0;
    const benchmem::Growth growth = benchmem::Measure([&] {
        const auto t0 = std::chrono::steady_clock::now();
        first->LoadData(path, false);
        firstMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    });
    delete first;

    long long allocs = 0;
    size_t records = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto* pb = new Plotbook;
        const long long allocBefore = g_allocations.load();
        state.ResumeTiming();

        bool ok = pb->LoadData(path, false);

        state.PauseTiming();
        if (!ok)
            state.SkipWithError("load failed");
        allocs = g_allocations.load() - allocBefore;
        records = pb->size();
        delete pb;
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kPoints);
    state.SetBytesProcessed(state.iterations() * fileSize);
    state.counters["records"] = static_cast<double>(records);
    state.counters["allocs/point"] = static_cast<double>(allocs) / kPoints;
    state.counters["heap_B/point"] = static_cast<double>(growth.kept) / kPoints;
    state.counters["peakRSS_B/point"] = static_cast<double>(growth.peak) / kPoints;
    state.counters["first_load_ms"] = firstMs;
}
BENCHMARK(BM_LoadNative)->Arg(1)->Arg(100)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_SaveNative(benchmark::State& state)
{
    Plotbook pb;
    pb.LoadData(SampleFile(), false);
    const std::string out = benchtemp::Path("out.plotbook");
    long long allocs = 0;
    for (auto _ : state) {
        const long long before = g_allocations.load();
        pb.SaveData(out, "benchmark");
        allocs = g_allocations.load() - before;
    }
    state.SetItemsProcessed(state.iterations() * kPoints);
    state.SetBytesProcessed(state.iterations() * static_cast<long long>(std::filesystem::file_size(out)));
    state.counters["allocs/point"] = static_cast<double>(allocs) / kPoints;
    std::filesystem::remove(out);
}
BENCHMARK(BM_SaveNative)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
