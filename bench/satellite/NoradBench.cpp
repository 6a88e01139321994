// Propagations per second, one thread: every usable set of the 2006
// verification file (near-earth and deep-space) over one day at one-minute
// steps, as a ground track samples it. Sets that decay within the day are left
// out so every propagation is a full one.
#include "Norad.h"

#include <benchmark/benchmark.h>

#include <fstream>
#include <string>
#include <vector>

namespace {

std::vector<Norad> LoadSets(int wantDeep)
{
    std::ifstream in(PBF_TLE_FIXTURE);
    std::vector<Norad> out;
    std::string name, l1, l2;
    while (std::getline(in, name) && std::getline(in, l1) && std::getline(in, l2)) {
        const std::string cat = l1.substr(2, 5);
        if (cat == "22312" || cat == "28872" || cat == "29141")
            continue;
        TLEData t;
        t.name = name;
        t.line1 = l1;
        t.line2 = l2;
        Norad n;
        if (!n.SetTLE(t))
            continue;
        if (wantDeep >= 0 && n.deepSpace != wantDeep)
            continue;
        bool seen = false;
        for (const Norad& o : out)
            seen = seen || o.line1 == n.line1;
        if (!seen)
            out.push_back(n);
    }
    return out;
}

void PropagateDay(benchmark::State& state, int wantDeep)
{
    std::vector<Norad> sets = LoadSets(wantDeep);
    if (sets.empty()) {
        state.SkipWithError("no element sets");
        return;
    }
    long long count = 0;
    double sink = 0;
    for (auto _ : state) {
        for (Norad& n : sets) {
            int flag = 1;
            for (int minute = 0; minute <= 1440; ++minute) {
                double t = minute;
                if (n.deepSpace)
                    n.SDP4(&flag, &t);
                else
                    n.SGP4(&flag, &t);
                sink += n.x;
                ++count;
            }
        }
    }
    benchmark::DoNotOptimize(sink);
    state.counters["sets"] = static_cast<double>(sets.size());
    state.SetItemsProcessed(count);
}

} // namespace

BENCHMARK_CAPTURE(PropagateDay, mix, -1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(PropagateDay, near_earth, 0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(PropagateDay, deep_space, 1)->Unit(benchmark::kMillisecond);
