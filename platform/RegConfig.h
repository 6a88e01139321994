// Read-only access to the settings that older versions of a program kept in
// the Windows registry under Software\<vendor>\<application>, for programs
// that take them over once. Linux has no registry: the same keys are read
// from INI-style text files (groups in brackets, "name=value" lines, as the
// toolkit's file configuration writes them), looked for in two places:
//
//   per user:      $XDG_CONFIG_HOME/<vendor>/<application>/registry.ini
//                  ($XDG_CONFIG_HOME defaults to ~/.config)
//   machine-wide:  <dir>/<vendor>/<application>/registry.ini for the first
//                  <dir> of $XDG_CONFIG_DIRS (default /etc/xdg) that has one
//
// A key is looked up in the per-user file first and, when it is not there,
// in the machine-wide one, as the registry's current-user and local-machine
// keys are. Nothing is ever written to either file.
#pragma once

#include <wx/fileconf.h>
#include <wx/string.h>

#include <cstddef>
#include <memory>

class wxInputStream;

class RegConfig {
public:
    // No settings at all (every read finds nothing).
    RegConfig();
    ~RegConfig();
    RegConfig(RegConfig&&) noexcept;
    RegConfig& operator=(RegConfig&&) noexcept;

    // Bounds on what is read of each file: its lines that end within the
    // first kMaxFileBytes bytes, and groups down to kMaxGroupDepth levels (a
    // deeper header is passed over with its lines). The toolkit's reader
    // would spend gigabytes on a long line and overflow the stack on a
    // deep group; the older settings are a few short lines in two groups.
    static constexpr size_t kMaxFileBytes = 256 * 1024;
    static constexpr size_t kMaxGroupDepth = 64;

    // The older settings of `appName` by `vendorName` at the places above.
    // Files that are missing or cannot be read count as empty; a line the
    // format does not allow is passed over. Reports nothing.
    static RegConfig Open(const wxString& appName, const wxString& vendorName);
    // The same from two given files; an empty name means no such file.
    static RegConfig FromFiles(const wxString& userFile, const wxString& machineFile);
    // The same from the text of two streams (either may be null), read at
    // once (UTF-8, or the system's encoding when the text is not UTF-8).
    static RegConfig FromStreams(wxInputStream* user, wxInputStream* machine);

    // Full paths where Open looks for the two files (the machine-wide one is
    // the first existing candidate, else the first candidate).
    static wxString UserFilePath(const wxString& appName, const wxString& vendorName);
    static wxString MachineFilePath(const wxString& appName, const wxString& vendorName);

    // True when either file held at least one value.
    bool HasSettings() const;

    // The text stored under `key` ("GROUP/NAME"), per user first, then
    // machine-wide, with environment-variable references ($NAME, ${NAME},
    // $(NAME)) replaced by the variable's value in one pass: a reference to
    // an unset variable, or one without its closing bracket, stays as
    // written, and values are not expanded again. False and *value
    // unchanged when neither has the key.
    bool Read(const wxString& key, wxString* value) const;
    // The same, or `defaultValue` when the key is absent.
    wxString Read(const wxString& key, const wxString& defaultValue) const;

private:
    std::unique_ptr<wxFileConfig> user;
    std::unique_ptr<wxFileConfig> machine;
};
