// The per-user configuration file of the program: the toolkit's file
// configuration named after the application, in a folder of its own
// (~/.<application>/<application>.conf on Linux).
#pragma once

#include <wx/fileconf.h>
#include <wx/string.h>

#include <memory>

// Opens the configuration for one use (closing it writes it). Automatic text
// decoding; nothing is created until something is written. The file is
// written readable by its user only (0600): it holds the static-map key. An
// existing file that others may read is narrowed to that when opened.
std::unique_ptr<wxFileConfig> OpenAppConfig(const wxString& appName, const wxString& vendorName);

// Full path of that file (whether it exists or not).
wxString AppConfigFilePath(const wxString& appName);
