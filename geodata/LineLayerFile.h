// Saving a line layer as a point list while it is walked, without a point
// record per vertex: the file holds the bytes Plotbook::SaveData writes for
// the layer's ToPlotbook(), in each of its formats, and the memory used
// stays a buffer's worth whatever the layer's size.
#pragma once

#include "LineLayer.h"

#include <wx/string.h>

#include <cstdint>
#include <functional>
#include <string>

// The point-list format a path is saved in, by its extension as
// Plotbook::SaveData chooses it.
enum class PointListFormat { Native, KML, GeoJSON };
PointListFormat PointListFormatOf(const wxString& path);

// What a save needs besides the layer, made on the thread that has the
// texts. Holds no toolkit object, so the save may run on any thread.
struct LineLayerSaveJob {
    std::string path;      // UTF-8
    PointListFormat format = PointListFormat::Native;
    std::string header;    // the header as the format writes it, UTF-8
    bool hasHeader = false;
};
LineLayerSaveJob MakeLineLayerSaveJob(const wxString& path, const wxString& header);

enum class LineLayerSaveOutcome {
    Saved,
    Cancelled,    // progress answered false; the earlier file is untouched
    OpenFailed,   // as SaveReplacing says
    WriteFailed   // the earlier file is untouched
};

// Writes layer to job.path through a temporary file beside it that replaces
// the target only when complete (SaveReplacingStdio). progress(done, total),
// when set, is asked every few thousand records with the work done so far
// out of the whole; false cancels the save. The layer must not change
// meanwhile; it is only read. An empty layer writes a file with no record,
// which SaveData would refuse: the caller checks. Throws nothing; logs
// nothing.
LineLayerSaveOutcome SaveLineLayer(const LineLayer& layer, const LineLayerSaveJob& job,
                                   const std::function<bool(std::uint64_t done, std::uint64_t total)>& progress = nullptr);

// Logs the messages Plotbook::SaveData logs for a failed save of the same
// format (none for Saved and Cancelled). On the thread of the toolkit's log.
void ReportLineLayerSave(LineLayerSaveOutcome outcome, const LineLayerSaveJob& job);
