// pbf-readfile: runs one of the program's file readers on one file and prints
// what it loaded or the messages it gave, and how long the load took. For
// timing a reader, replaying a fuzzer's finding and reproducing a user's file.
//
//   pbf-readfile [-v] <reader> <file>...
//   pbf-readfile -l
#include "ReaderRuns.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

void Usage()
{
    std::fprintf(stderr,
                 "usage: pbf-readfile [-v] <reader> <file>...\n"
                 "  -v   also print every loaded item\n"
                 "  -l   list the readers\n"
                 "Exit status: 0 when every file loaded, 1 when some load failed,\n"
                 "2 on a usage error, 3 when a reader broke its own promise.\n");
}

void List()
{
    // The table ends with a row whose name is null.
    for (const pbf_fuzz::Reader* r = pbf_fuzz::kReaders; r->name; ++r)
        std::printf("%-8s .%-9s %s\n", r->name, r->extension, r->description);
}

} // namespace

int main(int argc, char** argv)
{
    bool detail = false;
    int i = 1;
    // Options end at the first argument without a leading dash, so a dash argument after the
    // reader's name is taken as a file.
    for (; i < argc && argv[i][0] == '-'; ++i) {
        if (std::strcmp(argv[i], "-v") == 0) {
            detail = true;
        } else if (std::strcmp(argv[i], "-l") == 0) {
            // Lists at once and ignores whatever follows, so no reader or file is needed.
            List();
            return 0;
        } else {
            Usage();
            return 2;
        }
    }
    // At least a reader and one file must be left: with "native" alone, argc - i is 1.
    if (argc - i < 2) {
        Usage();
        return 2;
    }
    const pbf_fuzz::Reader* reader = pbf_fuzz::FindReader(argv[i]);
    if (!reader) {
        std::fprintf(stderr, "pbf-readfile: no reader called \"%s\"; these are known:\n", argv[i]);
        List();
        return 2;
    }
    int status = 0;
    for (++i; i < argc; ++i) {
        // A new result for each file, since messages and detail are appended to during a run.
        pbf_fuzz::RunResult result;
        const auto start = std::chrono::steady_clock::now();
        // The time covers the whole run, with the checks made after the load and, for the first
        // file, the start of the toolkit.
        pbf_fuzz::RunReader(*reader, wxString::FromUTF8(argv[i]), detail, result);
        const std::chrono::duration<double, std::milli> took =
            std::chrono::steady_clock::now() - start;
        std::printf("%s: %s by %s in %.3f ms\n", argv[i], result.loaded ? "loaded" : "NOT loaded",
                    reader->name, took.count());
        std::printf("  %s\n", result.summary.c_str());
        for (const pbf_fuzz::LoggedMessage& m : result.messages) {
            std::string text(m.text.utf8_str());
            for (size_t p = 0; (p = text.find('\n', p)) != std::string::npos; p += 3)
                text.replace(p, 1, "\\n");
            std::printf("  %s: %s\n", pbf_fuzz::LevelName(m.level), text.c_str());
        }
        if (detail)
            std::fputs(result.detail.c_str(), stdout);
        if (!result.rangeProblem.empty())
            std::printf("  OFF THE MAP: %s\n", result.rangeProblem.c_str());
        if (!result.contractBroken.empty()) {
            std::printf("  BROKEN PROMISE: %s\n", result.contractBroken.c_str());
            // A broken promise outranks a failed load, whatever the order of the files: fail,
            // broken, fail ends with 3, because 1 is set only while the status is still 0.
            status = 3;
        } else if (!result.loaded && status == 0) {
            status = 1;
        }
    }
    return status;
}
