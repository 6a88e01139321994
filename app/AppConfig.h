// The per-user configuration file of the program: the toolkit's file
// configuration named after the application, in a folder of its own
// (~/.<application>/<application>.conf on Linux).
#pragma once

#include <wx/arrstr.h>
#include <wx/fileconf.h>
#include <wx/string.h>

#include <cstddef>
#include <memory>

// Opens the configuration for one use (closing it writes it). Automatic text
// decoding; nothing is created until something is written. The file is
// written readable by its user only (0600): it holds the static-map key. An
// existing file that others may read is narrowed to that when opened.
//
// A file edited by hand into what the toolkit's reader cannot hold (see
// MendConfigText), larger than kMaxConfigFileBytes or holding damaged
// characters (see ReadConfigFile), is mended first: the file as it was is copied beside it
// (MendedConfigBackup), the mended text replaces it, and a warning names
// both and each change. When it cannot be copied or replaced, the file is
// left untouched, an error says so, and the settings are read from the
// mended text: changes made in this session are then not saved, and Flush
// returns false.
//
// A file reached through symbolic links is read and written where they
// lead: the links stay and show the new settings. When that is no regular
// file (a device, FIFO or socket), a flush with something to write
// writes nothing, logs AppConfigSaveRefusal as an error and returns false,
// and closing the configuration writes nothing either.
std::unique_ptr<wxFileConfig> OpenAppConfig(const wxString& appName, const wxString& vendorName);

// Largest settings file read as it is. The toolkit's reader spends about 25
// bytes of memory per byte of a line and more time on many groups; the
// program's own file holds a few kilobytes.
inline constexpr size_t kMaxConfigFileBytes = 256 * 1024;
// Deepest group a header may name. The toolkit's reader nests one call per
// level and overflows the stack some 100,000 levels down; the program's own
// groups are one level deep.
inline constexpr size_t kMaxConfigGroupDepth = 64;

// Reads the settings file at path into lines (without their line ends;
// LF, CR LF and CR all end a line), decoded as the toolkit decodes it
// (byte-order mark, else UTF-8, else the fallback encoding). Of a file
// larger than kMaxConfigFileBytes only the lines that end within its first
// kMaxConfigFileBytes bytes are read, and problems gets one line saying
// what was dropped. Characters that are no Unicode scalar value (damaged
// bytes decode to them, and the toolkit stops on an assertion when it writes
// them) are replaced by U+FFFD, with one problem line per line changed.
// False, with both left empty, when there is no regular file at path or it
// cannot be read.
bool ReadConfigFile(const wxString& path, wxArrayString& lines, wxArrayString& problems);

// Mends the lines of a configuration file that the toolkit's reader stops
// on with an assertion or a crash and, without assertions, reads into a
// damaged tree:
//   - an entry without a name ("=x", "  = x"): the line is dropped;
//   - a group header met again ("[INIT]" ... "[init]" or "[INIT/]": groups
//     are named without regard to case, and "/", "." and ".." are read as
//     in a path): its lines join the group's first header, after the lines
//     already there;
//   - a group header nested deeper than kMaxConfigGroupDepth (counted as
//     the reader resolves the path): the header and the entries under it,
//     up to the next header, are dropped.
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

// Why a save to the settings file at path (links followed) is refused:
// "Unable to save preferences: <file> is not a regular file (a device, FIFO
// or socket). (E4)" when it is one, which the save would turn into a plain
// file; empty when a save may be tried (a folder in the file's place fails
// the save by itself). Looks at the file's metadata only, never opens it.
wxString AppConfigSaveRefusal(const wxString& path);
