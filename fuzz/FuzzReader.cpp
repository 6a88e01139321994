// libFuzzer target for one file reader, chosen at build time by
// PBF_FUZZ_READER. Each input is written to a temporary file and loaded as a
// user's file would be. Besides crashes and sanitizer reports, a broken
// promise of the reader (a failed load that changed earlier data) aborts; so
// does a loaded position off the map (|lat| > 90 or |lon| > 360) when
// PBF_FUZZ_CHECK_RANGES is set in the environment.
#include "ReaderRuns.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {
const pbf_fuzz::Reader* g_reader = nullptr;
// Larger grids read the same way, only slower: 250,000 cells (2 MB) keep
// the target fast enough for long runs.
constexpr double kMaxGridCells = 2.5e5;
bool g_checkRanges = false;
// Inputs given to the target, and those passed over without reading.
unsigned long long g_inputs = 0;
unsigned long long g_passedOver = 0;

void PrintCounts()
{
    std::fprintf(stderr, "pbf-fuzz: %llu inputs, %llu read, %llu passed over\n", g_inputs,
                 g_inputs - g_passedOver, g_passedOver);
}
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    g_reader = pbf_fuzz::FindReader(PBF_FUZZ_READER);
    if (!g_reader) {
        std::fprintf(stderr, "no reader called %s\n", PBF_FUZZ_READER);
        std::abort();
    }
    g_checkRanges = std::getenv("PBF_FUZZ_CHECK_RANGES") != nullptr;
    pbf_fuzz::InitToolkit();
    std::atexit(PrintCounts);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size)
{
    ++g_inputs;
    if (std::strcmp(g_reader->name, "warray") == 0 && pbf_fuzz::GridLargerThan(data, size, kMaxGridCells)) {
        ++g_passedOver;
        return -1;
    }
    pbf_fuzz::RunResult result;
    if (!pbf_fuzz::RunReaderOnBytes(*g_reader, data, size, result)) {
        ++g_passedOver;
        return -1;  // over the size cap: not kept in the corpus
    }
    if (!result.contractBroken.empty()) {
        std::fprintf(stderr, "%s reader: %s\n", g_reader->name, result.contractBroken.c_str());
        std::abort();
    }
    if (g_checkRanges && !result.rangeProblem.empty()) {
        std::fprintf(stderr, "%s reader: %s\n", g_reader->name, result.rangeProblem.c_str());
        std::abort();
    }
    return 0;
}
