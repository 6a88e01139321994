// Saving a file so that a failed save leaves the earlier file as it was.
#pragma once

#include <wx/string.h>

#include <functional>

class wxOutputStream;

enum class SaveOutcome {
    Saved,       // the file now holds what write wrote
    OpenFailed,  // nothing written: the file is read-only or no temporary file could be made
    WriteFailed  // write failed or the data did not reach the disk; the earlier file is untouched
};

// Writes path through a temporary file in the same folder, which replaces the
// file only once write has returned true and every byte reached the disk.
// A symbolic link is kept: the file it points to is replaced. An existing
// read-only file is not replaced. write gets a buffered stream and returns
// false to abandon the save. Logs nothing; the caller reports the outcome.
SaveOutcome SaveReplacing(const wxString& path, const std::function<bool(wxOutputStream&)>& write);
