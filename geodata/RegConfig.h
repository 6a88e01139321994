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

    // Bounds on what is read of each file: of its first kMaxFileBytes bytes
    // the lines but the last, which the limit may have cut (all of them when
    // the file is no larger), and groups down to kMaxGroupDepth levels (a
    // deeper header is passed over with its lines). The toolkit's reader
    // would spend gigabytes on a long line and overflow the stack on a
    // deep group; the older settings are a few short lines in two groups.
    static constexpr size_t kMaxFileBytes = 256 * 1024;
    static constexpr size_t kMaxGroupDepth = 64;
    // Longest value, in characters, that Read makes by expanding environment
    // references. The values are folders (a Linux path has at most 4096
    // bytes) and a font description, so 64 Ki characters is far beyond any
    // real one, while a few references to a large variable could otherwise
    // take gigabytes.
    static constexpr size_t kMaxExpandedLength = 64 * 1024;

    // The older settings of `appName` by `vendorName` at the places above.
    // Each file is read through the text source (TextSource.h): a byte-order
    // mark selects UTF-8, UTF-16 or UTF-32, damaged units become U+FFFD, and
    // text without a mark is UTF-8 until a line is not, then the fallback
    // 8-bit encoding. Files that are missing, are no regular files or cannot
    // be read whole count as empty; a line the format does not allow (one
    // holding a NUL included) is passed over. Reports nothing.
    static RegConfig Open(const wxString& appName, const wxString& vendorName);
    // The same from two given files; an empty name means no such file.
    static RegConfig FromFiles(const wxString& userFile, const wxString& machineFile);
    // The same from the bytes of two streams (either may be null).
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
    // written, and values are not expanded again. A value whose expansion
    // would be longer than kMaxExpandedLength characters (and than the value)
    // is kept as written, after a warning naming the key. False and *value
    // unchanged when neither has the key.
    bool Read(const wxString& key, wxString* value) const;
    // The same, or `defaultValue` when the key is absent.
    wxString Read(const wxString& key, const wxString& defaultValue) const;

private:
    std::unique_ptr<wxFileConfig> user;
    std::unique_ptr<wxFileConfig> machine;
};
