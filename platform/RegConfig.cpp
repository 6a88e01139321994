#include "RegConfig.h"

#include <wx/filename.h>
#include <wx/convauto.h>
#include <wx/log.h>
#include <wx/mstream.h>
#include <wx/sstream.h>
#include <wx/tokenzr.h>
#include <wx/utils.h>
#include <wx/wfstream.h>

#include <string>

namespace {

const char kFileName[] = "registry.ini";

wxString EnvOr(const char* name, const wxString& fallback)
{
    wxString value;
    if (wxGetEnv(name, &value) && !value.empty()) return value;
    return fallback;
}

wxString InFolder(const wxString& folder, const wxString& appName, const wxString& vendorName)
{
    wxFileName name(folder, kFileName);
    name.AppendDir(vendorName);
    name.AppendDir(appName);
    return name.GetFullPath();
}

// A value line whose name is empty (nothing but blanks and escapes before
// the '='), which the toolkit's parser cannot hold.
bool HasEmptyName(const wxString& line)
{
    const wxString text = line.Strip(wxString::leading);
    if (text.empty() || text[0] == '[' || text[0] == ';' || text[0] == '#') return false;
    for (wxUniChar c : text) {
        if (c == '=') return true;
        if (c != ' ' && c != '\t' && c != '\\') return false;
    }
    return false;
}

std::unique_ptr<wxFileConfig> FromStream(wxInputStream* in)
{
    if (!in || !in->IsOk()) return nullptr;
    wxMemoryOutputStream bytes;
    in->Read(bytes);
    const size_t size = bytes.GetLength();
    std::string raw(size, '\0');
    if (size > 0) bytes.CopyTo(raw.data(), size);
    const wxString text(raw.data(), wxConvAuto(), size);

    wxString kept;
    wxStringTokenizer lines(text, "\n", wxTOKEN_RET_EMPTY_ALL);
    while (lines.HasMoreTokens()) {
        const wxString line = lines.GetNextToken();
        if (!HasEmptyName(line)) kept << line << '\n';
    }
    // Other lines the format does not allow are passed over without a word:
    // the user cannot act on them, and the old settings are only a starting
    // point.
    wxLogNull quiet;
    wxStringInputStream filtered(kept);
    return std::make_unique<wxFileConfig>(filtered);
}

std::unique_ptr<wxFileConfig> FromFile(const wxString& path)
{
    if (path.empty() || !wxFileName::FileExists(path)) return nullptr;
    wxLogNull quiet;
    wxFileInputStream in(path);
    return FromStream(&in);
}

bool HasValues(wxFileConfig* config)
{
    return config && config->GetNumberOfEntries(true) > 0;
}

}  // namespace

RegConfig::RegConfig() = default;
RegConfig::~RegConfig() = default;
RegConfig::RegConfig(RegConfig&&) noexcept = default;
RegConfig& RegConfig::operator=(RegConfig&&) noexcept = default;

wxString RegConfig::UserFilePath(const wxString& appName, const wxString& vendorName)
{
    const wxString home = wxGetHomeDir();
    return InFolder(EnvOr("XDG_CONFIG_HOME", home + "/.config"), appName, vendorName);
}

wxString RegConfig::MachineFilePath(const wxString& appName, const wxString& vendorName)
{
    wxString first;
    wxStringTokenizer dirs(EnvOr("XDG_CONFIG_DIRS", "/etc/xdg"), ":", wxTOKEN_STRTOK);
    while (dirs.HasMoreTokens()) {
        const wxString path = InFolder(dirs.GetNextToken(), appName, vendorName);
        if (first.empty()) first = path;
        if (wxFileName::FileExists(path)) return path;
    }
    return first;
}

RegConfig RegConfig::Open(const wxString& appName, const wxString& vendorName)
{
    return FromFiles(UserFilePath(appName, vendorName), MachineFilePath(appName, vendorName));
}

RegConfig RegConfig::FromFiles(const wxString& userFile, const wxString& machineFile)
{
    RegConfig r;
    r.user = FromFile(userFile);
    r.machine = FromFile(machineFile);
    return r;
}

RegConfig RegConfig::FromStreams(wxInputStream* userStream, wxInputStream* machineStream)
{
    RegConfig r;
    r.user = FromStream(userStream);
    r.machine = FromStream(machineStream);
    return r;
}

bool RegConfig::HasSettings() const { return HasValues(user.get()) || HasValues(machine.get()); }

bool RegConfig::Read(const wxString& key, wxString* value) const
{
    if (!value) return false;
    for (wxFileConfig* config : {user.get(), machine.get()}) {
        if (!config) continue;
        wxString text;
        if (config->Read(key, &text)) {
            *value = text;
            return true;
        }
    }
    return false;
}

wxString RegConfig::Read(const wxString& key, const wxString& defaultValue) const
{
    wxString value = defaultValue;
    Read(key, &value);
    return value;
}
