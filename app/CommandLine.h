// The program's command line: the switch "h" or "help" and one optional
// input file. No windows here.
#pragma once

#include <wx/string.h>

#include <vector>

struct CommandLineResult {
    // false: show `usage` and end the program (help asked for, unknown
    // switch, more than one file).
    bool run = true;
    // Absolute, normalised path of the input file when something exists at
    // it (a file or a folder); empty otherwise, also when none was given.
    wxString startupFile;
    // The usage text, headed by the logo; filled only when run is false.
    wxString usage;
    // When run is false, the status the program ends with: 0 when help was
    // asked for, 1 for a command line it cannot follow.
    int exitStatus = 0;
};

// Parses args (args[0] is the program name). logo heads the usage text. A
// relative file name is made absolute against cwd (the current folder when
// cwd is empty); ".", ".." and a leading "~" are resolved. Logs nothing.
CommandLineResult ParseCommandLine(const std::vector<wxString>& args, const wxString& logo,
                                   const wxString& cwd = wxString());
