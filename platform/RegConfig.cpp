#include "RegConfig.h"

#include <wx/convauto.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/sstream.h>
#include <wx/tokenzr.h>
#include <wx/utils.h>
#include <wx/wfstream.h>

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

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

// The group a header line names, as a path without leading, trailing or
// doubled slashes; false for a header that is damaged, climbs out of the
// tree ("..") or lies deeper than RegConfig::kMaxGroupDepth.
bool GroupName(const wxString& line, wxString& name)
{
    const size_t close = line.find(']');
    if (close == wxString::npos) return false;
    name.clear();
    size_t depth = 0;
    wxStringTokenizer parts(line.substr(1, close - 1), "/", wxTOKEN_STRTOK);
    while (parts.HasMoreTokens()) {
        const wxString part = parts.GetNextToken().Strip(wxString::both);
        if (part.empty() || part == ".") continue;
        if (part == ".." || part.find_first_of("\\[") != wxString::npos) return false;
        if (++depth > RegConfig::kMaxGroupDepth) return false;
        if (!name.empty()) name += '/';
        name += part;
    }
    return true;
}

// The file's text reduced to what the toolkit's parser takes without
// complaint: one header per group (later headers of a group, also in other
// letter case, add to the first), names without slashes, escapes or
// brackets, the first value of a name kept. The parser stops on an
// assertion for some damaged files (empty names, a group header seen
// twice), and they are only a starting point anyway: lines it could not
// hold are passed over without a word.
wxString CleanText(const wxString& text)
{
    // The toolkit compares names without regard to case.
    struct Group {
        wxString name;                                      // first spelling
        std::vector<std::pair<wxString, wxString>> values;  // name, value
        std::set<wxString> seen;                            // lower-case names
    };
    std::vector<Group> groups(1);
    std::map<wxString, size_t> index{{wxString(), 0}};  // by lower-case name
    size_t current = 0;
    bool skipping = false;
    wxStringTokenizer lines(text, "\r\n", wxTOKEN_STRTOK);
    while (lines.HasMoreTokens()) {
        const wxString line = lines.GetNextToken().Strip(wxString::both);
        if (line.empty() || line[0] == ';' || line[0] == '#') continue;
        if (line[0] == '[') {
            wxString name;
            skipping = !GroupName(line, name);
            if (skipping) continue;
            const auto [it, added] = index.emplace(name.Lower(), groups.size());
            if (added) groups.push_back(Group{name, {}, {}});
            current = it->second;
            continue;
        }
        const size_t eq = line.find('=');
        if (skipping || eq == wxString::npos) continue;
        const wxString name = line.substr(0, eq).Strip(wxString::both);
        if (name.empty() || name.find_first_of("/\\[]") != wxString::npos) continue;
        Group& g = groups[current];
        if (g.seen.insert(name.Lower()).second) g.values.emplace_back(name, line.substr(eq + 1));
    }
    wxString out;
    for (const Group& g : groups) {
        if (!g.name.empty()) out << '[' << g.name << "]\n";
        for (const auto& [name, value] : g.values) out << name << '=' << value << '\n';
    }
    return out;
}

// The text with every character that is no Unicode scalar value replaced
// by U+FFFD. The toolkit's decoders hand such characters on from damaged
// bytes (UTF-8 past U+10FFFF, lone UTF-16 surrogates), and turning them
// into UTF-8 again, as its reader does, stops on an assertion.
wxString ScalarValuesOnly(const wxString& text)
{
    wxString out;
    out.reserve(text.length());
    for (wxUniChar c : text) {
        const wxUint32 v = c.GetValue();
        out += v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF) ? wxUniChar(0xFFFD) : c;
    }
    return out;
}

bool IsNameChar(wxUniChar c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

// One linear pass over the text. The toolkit's own expansion takes time
// far beyond the text's length on values full of nested "$(".
wxString ExpandEnvironmentRefs(const wxString& text)
{
    if (text.find('$') == wxString::npos) return text;
    wxString out;
    const size_t n = text.length();
    size_t i = 0;
    while (i < n) {
        const wxUniChar c = text[i];
        if (c != '$') {
            out += c;
            ++i;
            continue;
        }
        size_t start = i + 1;
        wxUniChar close = 0;
        if (start < n && (text[start] == '{' || text[start] == '(')) {
            close = text[start] == '{' ? '}' : ')';
            ++start;
        }
        size_t end = start;
        while (end < n && IsNameChar(text[end])) ++end;
        const bool closed = close == 0 || (end < n && text[end] == close);
        wxString value;
        if (end > start && closed && wxGetEnv(text.substr(start, end - start), &value)) {
            out += value;
            i = close == 0 ? end : end + 1;
        } else {
            out += c;  // kept as written; what follows is copied on
            ++i;
        }
    }
    return out;
}

std::unique_ptr<wxFileConfig> FromStream(wxInputStream* in)
{
    if (!in || !in->IsOk()) return nullptr;
    // Of a file too large, what is read ends with its last line that ends
    // within the limit.
    std::string raw;
    char block[8192];
    while (raw.size() <= RegConfig::kMaxFileBytes && !in->Eof()) {
        const size_t n = in->Read(block, sizeof block).LastRead();
        if (n == 0) break;
        raw.append(block, n);
    }
    size_t size = raw.size();
    if (size > RegConfig::kMaxFileBytes) {
        size = RegConfig::kMaxFileBytes;
        while (size > 0 && raw[size - 1] != '\n' && raw[size - 1] != '\r') --size;
    }
    wxLogNull quiet;
    wxStringInputStream clean(CleanText(ScalarValuesOnly(wxString(raw.data(), wxConvAuto(), size))));
    auto config = std::make_unique<wxFileConfig>(clean);
    config->SetExpandEnvVars(false);  // done by Read, in one pass
    return config;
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
            *value = ExpandEnvironmentRefs(text);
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
