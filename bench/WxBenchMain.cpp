// The main of a benchmark whose code needs the toolkit's base (strings,
// files, images) set up: pbf_add_bench(... WX_MAIN).
#include <benchmark/benchmark.h>
#include <wx/init.h>

int main(int argc, char** argv)
{
    wxInitializer init;
    ::benchmark::Initialize(&argc, argv);
    if (::benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    ::benchmark::RunSpecifiedBenchmarks();
    ::benchmark::Shutdown();
    return 0;
}
