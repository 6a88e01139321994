// Per-line cost of the helpers every text reader and writer chains together,
// and of the bounds walk the view runs on each centre/zoom-to-list command.
#include "NumberHelpers.h"
#include "Plotbook.h"
#include "qwxFileCommon.h"

#include <benchmark/benchmark.h>

#include <cmath>

// Runs four independent timings that share no state: one line parsed through a chain of trims and
// parses, one number formatted, one file name cleaned, one point list measured. Inputs are built
// before each timed loop, and results go to DoNotOptimize so the compiler cannot drop the work.
static void BM_ReadDataLine(benchmark::State& state)
{
    const wxString line = "  -33.867487, 151.206990, 58.5, \"Sydney, NSW\" ,\t";
    for (auto _ : state) {
        // The trims edit the string in place, so each pass needs a fresh copy, whose cost is timed
        // too.
        wxString s = line;
        TrimLeftChars(s, "\t ,");
        TrimRightChars(s, "\t ,");
        double lat = ParseDouble(s, true);
        TrimLeftChars(s, "\t ,");
        double lon = ParseDouble(s, false);
        TrimLeftChars(s, "\t ,");
        wxString alt = NextToken(s, ',');
        wxString label = NextToken(s, ',');
        benchmark::DoNotOptimize(lat + lon);
        benchmark::DoNotOptimize(alt.length() + label.length());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ReadDataLine);

static void BM_FormatNumber(benchmark::State& state)
{
    double v = 151.20699;
    for (auto _ : state) {
        benchmark::DoNotOptimize(FormatNumber(v, 3));
        // Changes the input each pass; a million passes add about 1000.
        v += 0.001;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FormatNumber);

static void BM_MakeSafeFileName(benchmark::State& state)
{
    // Includes colon, bar and question mark, which Windows forbids in file names.
    const wxString name = "center=-33.860000,151.210000&zoom=12&size=1024,768 type:sat|bar?";
    for (auto _ : state)
        benchmark::DoNotOptimize(MakeSafeFileName(name));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MakeSafeFileName);

static void BM_GetBounds(benchmark::State& state)
{
    Plotbook pb;
    for (int i = 0; i < state.range(0); ++i) {
        // Longitude starts at -180 and wraps every 36,000 points.
        pb.push_back(MapPoint(60 * std::sin(i * 0.001), std::fmod(i * 0.01, 360.0) - 180.0));
        if (i % 100 == 99)
            pb.AddBreak();
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(pb.GetBounds());
    // Counts points only, not the 1000 breaks added for 100,000 points.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_GetBounds)->Arg(100000);

BENCHMARK_MAIN();
