// Element-set files: loading a catalogue of 30,000 named sets (three-line
// layout with CR LF ends, as the public catalogues serve it).
#include "TLEList.h"
#include "BenchTemp.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr int kSets = 30000;

const std::string& SampleFile()
{
    // Kept for the life of the process: the file is written on the first call, and later calls
    // return the same path.
    static std::string path;
    if (!path.empty())
        return path;
    std::ifstream in(PBF_TLE_FIXTURE);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        // The fixture's own CR is dropped so that the CR LF added below does not become CR CR LF.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
    }
    path = benchtemp::Path("30k.tle");
    std::ofstream out(path, std::ios::binary);
    const size_t sets = lines.size() / 3;
    for (int i = 0; i < kSets; ++i) {
        // Cycles through the fixture's three-line records: i = sets wraps to record 0, and i =
        // sets + 1 gives k = 3, the second record.
        const size_t k = (i % sets) * 3;
        // The running number keeps the names of repeated records apart.
        out << lines[k] << " " << i << "\r\n" << lines[k + 1] << "\r\n" << lines[k + 2] << "\r\n";
    }
    return path;
}

void BM_LoadTLE(benchmark::State& state)
{
    // Called before the loop so that writing the sample is not timed.
    const std::string& path = SampleFile();
    for (auto _ : state) {
        // A new list each round, so no round starts with the sets of the one before.
        TLEList list;
        if (!list.LoadFile(path))
            state.SkipWithError("load failed");
        benchmark::DoNotOptimize(list.size());
    }
    state.SetItemsProcessed(state.iterations() * kSets);
    state.SetBytesProcessed(state.iterations() * static_cast<long long>(std::filesystem::file_size(path)));
}
BENCHMARK(BM_LoadTLE)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
