// Saving a file so that a failed save leaves the earlier file as it was.
#pragma once

#include <wx/string.h>

#include <cstdio>
#include <functional>

class wxOutputStream;

enum class SaveOutcome {
    Saved,       // the file now holds what write wrote
    OpenFailed,  // nothing written: see SaveReplacing
    WriteFailed  // write failed or the data did not reach the disk; the earlier file is untouched
};

// Writes the file that path names through `write`, which returns false to
// abandon the save. Logs nothing: the caller reports the outcome.
//
// Symbolic links at path are followed (up to 40): the file they lead to is
// the target, so the links stay and show the new content. A new temporary
// file is created exclusively (never an existing name, never through a
// link) in the target's folder, written, flushed, synced to disk, given the
// permission bits of the earlier file (0666 less the umask for a new one)
// and renamed over the target; the folder is synced after the rename. On
// any failure the temporary file is removed and the earlier file is left as
// it was, byte for byte.
//
// OpenFailed when the target's folder does not exist or is not writable,
// when the target exists and is not a regular file (a folder, device or
// FIFO) or is not writable for the user, when the links loop, or when the
// temporary file cannot be made.
SaveOutcome SaveReplacing(const wxString& path, const std::function<bool(wxOutputStream&)>& write);

// The same through a stdio stream. With followLinks false a symbolic link at
// path is not followed but replaced by the new file (for folders of the
// program's own, such as a cache, where a link can only have been planted).
SaveOutcome SaveReplacingStdio(const wxString& path, const std::function<bool(FILE*)>& write,
                               bool followLinks = true);

// What a save to path would find at its target (links followed as by
// SaveReplacing), judged from the target's metadata alone: nothing is opened,
// so classifying a device or FIFO never blocks or writes.
enum class SaveTargetKind {
    Absent,      // nothing there yet (a dangling link included): a new file is made
    Replaceable, // a regular file the user may write
    ReadOnly,    // a regular file the user may not write: refused
    NotRegular,  // a folder, device, FIFO or socket: refused, never made a plain file
    Unusable     // the links loop or the target cannot be examined: refused
};
SaveTargetKind ClassifySaveTarget(const wxString& path);

// The file a save to path replaces: path with its symbolic links followed
// (a dangling link gives where it points). path itself when it is no link
// or the links loop.
wxString SaveTargetOf(const wxString& path);
