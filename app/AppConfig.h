// The per-user configuration file of the program: the toolkit's file
// configuration named after the application, in a folder of its own
// (~/.<application>/<application>.conf on Linux).
#pragma once

#include <wx/arrstr.h>
#include <wx/fileconf.h>
#include <wx/string.h>

#include <memory>

// Opens the configuration for one use (closing it writes it). Automatic text
// decoding; nothing is created until something is written. The file is
// written readable by its user only (0600): it holds the static-map key. An
// existing file that others may read is narrowed to that when opened.
//
// A file edited by hand into what the toolkit's reader cannot hold (see
// MendConfigText) is mended first: the file as it was is copied beside it
// (MendedConfigBackup), the mended text replaces it, and a warning names
// both and each change. When it cannot be copied or replaced, the file is
// left untouched, an error says so, and the settings are read from the
// mended text: changes made in this session are then not saved, and Flush
// returns false.
std::unique_ptr<wxFileConfig> OpenAppConfig(const wxString& appName, const wxString& vendorName);

// Mends the lines of a configuration file that the toolkit's reader stops
// on with an assertion and, without assertions, reads into a damaged tree:
//   - an entry without a name ("=x", "  = x"): the line is dropped;
//   - a group header met again ("[INIT]" ... "[init]" or "[INIT/]": groups
//     are named without regard to case, and "/", "." and ".." are read as
//     in a path): its lines join the group's first header, after the lines
//     already there.
// Everything else (comments, blank lines, lines the reader only warns
// about) stays as written, in order. mended: the text, each line ended
// by a line feed; problems: one line per change ("line 3: ..."), line numbers from 1.
// False, with both left empty, when nothing needs mending.
bool MendConfigText(const wxArrayString& lines, wxString& mended, wxArrayString& problems);

// The first free name for the copy of a mended file: path + ".damaged",
// then path + ".damaged.1", ".damaged.2", ...
wxString MendedConfigBackup(const wxString& path);

// Full path of that file (whether it exists or not).
wxString AppConfigFilePath(const wxString& appName);
