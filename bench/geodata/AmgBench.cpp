// AMG grid lists: loading a file of 200,000 labelled records (zone, easting,
// northing, label) as survey exports write them, converted to latitude and
// longitude on load.
#include "Plotbook.h"
#include "BenchTemp.h"

#include "CNumbers.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace {

constexpr int kRecords = 200000;

// Writes the file on the first call and hands back the same path afterwards, so a repeated run of
// the benchmark does not write it again.
const std::string& SampleFile()
{
    static std::string path;
    if (!path.empty())
        return path;
    path = benchtemp::Path("200k.amg");
    std::FILE* f = std::fopen(path.c_str(), "w");
    std::fputs("// survey marks\nD 84\nC,0,255,0\n", f);
    // Zones cycle through 50 to 56, eastings run from 300000 to 589992.75 and northings from
    // 6000000 to 7034988.5. A blank line follows every 5000 records, 40 in all.
    for (int i = 0; i < kRecords; ++i) {
        const int zone = 50 + i % 7;
        const double easting = 300000.0 + (i % 40000) * 7.25;
        const double northing = 6000000.0 + (i % 90000) * 11.5;
        std::string line = cnum::Format("%d %.2f %.2f Mark %d\n", zone, easting, northing, i);
        std::fputs(line.c_str(), f);
        if (i % 5000 == 4999)
            std::fputs("\n", f);
    }
    std::fclose(f);
    return path;
}

void BM_LoadAMG(benchmark::State& state)
{
    // Fetched before the timed loop, so writing the sample is not measured.
    const std::string& path = SampleFile();
    for (auto _ : state) {
        // A new object for each pass keeps loads from adding up; making and destroying it is part
        // of the time.
        Plotbook pb;
        if (!pb.LoadData(path, false))
            state.SkipWithError("load failed");
        benchmark::DoNotOptimize(pb.size());
    }
    state.SetItemsProcessed(state.iterations() * kRecords);
    state.SetBytesProcessed(state.iterations() * static_cast<long long>(std::filesystem::file_size(path)));
}
BENCHMARK(BM_LoadAMG)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
