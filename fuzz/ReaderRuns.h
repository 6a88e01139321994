// One entry per file reader of the program, run on one file: shared by the
// fuzz targets and by pbf-readfile, so that a fuzzer's finding replays in the
// driver exactly as it was found.
#pragma once

#include <wx/log.h>
#include <wx/string.h>

#include <string>
#include <vector>

namespace pbf_fuzz {

// Log records of one run, in order.
struct LoggedMessage {
    wxLogLevel level;
    wxString text;
};

// What one run did.
struct RunResult {
    bool loaded = false;                    // the reader reported success
    std::string summary;                    // what it loaded (always short)
    std::string detail;                     // every loaded item, when asked for
    std::vector<LoggedMessage> messages;    // what it told the user
    std::string contractBroken;             // non-empty: a documented promise was not kept
    std::string rangeProblem;               // non-empty: a loaded position is off the map
};

struct Reader {
    const char* name;        // "native", "amg", ... (also the fuzz target's suffix)
    const char* extension;   // extension the reader is given its files with
    const char* description;
    // Runs the reader on the file at path. detail: fill RunResult::detail.
    void (*run)(const wxString& path, bool detail, RunResult& result);
};

// Every reader, ended by an entry whose name is null.
extern const Reader kReaders[];

// The reader called name, or null.
const Reader* FindReader(const std::string& name);

// Initialises the toolkit once (no display needed), installs a log target
// that collects messages for the current run and turns the toolkit's own
// assertion failures into an abort, so a fuzzer reports them as crashes.
void InitToolkit();

// Runs reader on path with the messages collected into result.
void RunReader(const Reader& reader, const wxString& path, bool detail, RunResult& result);

// Writes bytes to a temporary file carrying the reader's extension (one per
// process, reused), runs the reader on it and returns what happened.
// Inputs longer than kMaxInputBytes are not run (false).
constexpr size_t kMaxInputBytes = 1 << 20;
bool RunReaderOnBytes(const Reader& reader, const unsigned char* data, size_t size,
                      RunResult& result);

// True when bytes, read as a grid file, ask for more than about cells
// cells. The reader allows grids of up to 8 MB (MAX_UNBACKED_GRID_CELLS)
// from a three-line file; the fuzz target passes over the larger of them,
// which only cost time.
bool GridLargerThan(const unsigned char* data, size_t size, double cells);

// Readable name of a log level ("error", "warning", ...).
const char* LevelName(wxLogLevel level);

} // namespace pbf_fuzz
