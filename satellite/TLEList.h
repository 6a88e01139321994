// TLEList: the element sets of one TLE file, sorted by name, and the TLE
// file format (reader and writer). The sets are kept as text; Norad::SetTLE
// validates and decodes them when one is used.
#pragma once

#include "TLEData.h"

#include <wx/string.h>

#include <list>

class wxWindow;

// File-dialog strings of the TLE file.
extern const wxString TLESaveFilter;  // "Two Line Elements (*.tle)|*.tle|Text Files (*.txt)|*.txt||"
extern const wxString TLEOpenFilter;  // "TLE Data Files (*.tle;*.txt)|...|All Files (*.*)|*.*||"
extern const wxString TLEDefaultExt;  // "tle"
extern const wxString TLESaveTitle;   // "Select TLE Output File Name..."
extern const wxString TLEOpenTitle;   // "Select TLE Input File..."

class TLEList : public std::list<TLEData> {
public:
    TLEList() = default;
    virtual ~TLEList() = default;

    // Replaces the contents with the element sets of the file at path.
    //
    // Encoding: a UTF-16 or UTF-32 byte-order mark selects that encoding;
    // otherwise UTF-8 (an optional UTF-8 mark skipped), line by line falling
    // back to the 8-bit system encoding. Line ends LF, CR LF or CR; the last
    // line counts whether or not a line end follows it.
    //
    // Layout: every line is trimmed of blanks and tabs. Empty lines and
    // comment lines (starting with "#" or "//") are passed over. A line 1
    // (starting with '1', at least 69 characters) directly followed by a
    // line 2 (starting with '2', at least 69 characters) is one set; the
    // line before it, when it is neither, is its name (a leading "0 " as in
    // the three-line layout with a line number is removed). A set without a
    // name line is named after its catalogue number (line 1 columns 3-7).
    // Any other line is dropped, so reading falls back into step after stray
    // lines. Lines are not validated further here (Norad::SetTLE does).
    //
    // The list is sorted by NameLess (stable: equal names keep file order)
    // and fileName becomes path. Returns false, with an empty list and
    // fileName, when the file cannot be opened (reported with
    // OpenFailedMessage); false, keeping the sets read so far, after a read
    // error (a line longer than TextSource::MAX_LINE is one, logged as
    // "Error - Failed to read file:\n<path>\n\n<reason>"); false for a file
    // without any line; otherwise true, also when no set was found (callers
    // test the size).
    bool LoadFile(const wxString& path);

    // Writes the sets whose name contains nameFilter (case-sensitive; an
    // empty filter takes all) to path: the UTF-8 mark, then name, line 1 and
    // line 2 per set, each followed by "\n". The file is written beside the
    // target and then renamed over it, so a failed save leaves an earlier
    // file as it was. An empty list logs "Found no satellites to list!  ";
    // a file that cannot be created logs OpenFailedMessage, a failed write
    // FileWriteErrorMessage. On success fileName becomes
    // path. Returns true on success.
    bool SaveFile(const wxString& path, const wxString& nameFilter);

    // Windowed front ends of LoadFile and SaveFile (library satellite_ui).
    //
    // ChooseAndLoadFile: empties the list and fileName, asks for a file with
    // TLEOpenFilter and TLEOpenTitle starting in folder (updated to the
    // chosen file's folder) and loads it under the busy cursor. Returns the
    // result of LoadFile; false when the dialog is cancelled.
    bool ChooseAndLoadFile(wxWindow* parent, wxString& folder);
    // ChooseAndSaveFile: an empty list logs "Found no satellites to list!  "
    // and returns false. Otherwise proposes MakeSafeFileName(suggestedName),
    // else fileName without its extension, else "SatelliteTLEList", asks for
    // the file with TLESaveFilter and TLESaveTitle starting in folder
    // (updated) and writes the sets whose name contains nameFilter with
    // SaveFile under the busy cursor. False when cancelled or on failure.
    bool ChooseAndSaveFile(wxWindow* parent, wxString& folder, wxString nameFilter,
                           wxString suggestedName);

    // The sort order of LoadFile: the names compared without regard to case,
    // whatever the process locale.
    static bool NameLess(const TLEData& a, const TLEData& b);

    // The international designator of a set, from its line 1
    // (TLEDesignator): 98067A in columns 10-15 gives "1998-067A".
    static wxString GetDesignation(const TLEData& tle);

    wxString fileName; // the path last loaded or saved
};
