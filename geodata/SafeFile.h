// Opening data files so that only regular files are read and a file cut
// short by another program while it is read is noticed. (Saving: SafeSave.h.)
#pragma once

#include <wx/string.h>

#include <cstdio>
#include <memory>
#include <stop_token>

class wxFFileInputStream;

// ---- Reading ----

struct FileCloser {
    void operator()(FILE* f) const
    {
        if (f)
            std::fclose(f);
    }
};
using FilePtr = std::unique_ptr<FILE, FileCloser>;

// Opens path for reading as bytes. Only a regular file (also through a
// link) is opened: a folder, a device such as /dev/zero, a FIFO or a socket
// is refused before it could block or deliver bytes without end. Null on
// failure after logging (error level) "Error - Failed to open file:\n<path>"
// (not with quiet set, for callers that say it in their own words) or, for
// a file that is not regular, "Error - Not a regular file:\n<path>".
//
// The file is read up to the size it had when it was opened: bytes another
// program appends later are not read. When the end of the file is reached
// before that size (another program truncated it during the load), the read fails
// with an I/O error (ferror is set) after logging "Error - File was cut
// short while it was read:\n<path>", so a reader that stops on read errors
// never reports a partial load as success.
FilePtr OpenDataFile(const wxString& path, bool quiet = false);

// While one lives, the files this thread opens with OpenDataFile or
// OpenDataStream stop reading once `stop` is requested: the next read
// fails as a read error does (nothing is logged for it), so a reader on a
// thread of its own ends part way, undoing its load, when it is cancelled.
// Scopes nest; make it on the reading thread.
class ReadStopScope {
public:
    explicit ReadStopScope(std::stop_token stop);
    ~ReadStopScope();
    ReadStopScope(const ReadStopScope&) = delete;
    ReadStopScope& operator=(const ReadStopScope&) = delete;

private:
    std::stop_token previous;
};

// The same as a stream: a read error (a file cut short included) sets the
// stream's state to wxSTREAM_READ_ERROR and, when readFailed is given, sets
// *readFailed (which must outlive the stream). Null on failure, logged as
// above.
std::unique_ptr<wxFFileInputStream> OpenDataStream(const wxString& path, bool* readFailed = nullptr,
                                                   bool quiet = false);
