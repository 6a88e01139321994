#include "RegConfig.h"

#include "ConfigGroupPath.h"
#include "SafeFile.h"
#include "TextSource.h"

#include <wx/filename.h>
#include <wx/log.h>
#include <wx/sstream.h>
#include <wx/stream.h>
#include <wx/tokenzr.h>
#include <wx/utils.h>

#include <algorithm>
#include <cstring>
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

// The group a header line names (ConfigGroupPath.h), as a path without
// leading, trailing or doubled slashes; false for a header that is damaged,
// holds escapes or brackets (names are handed on unescaped) or lies deeper
// than RegConfig::kMaxGroupDepth.
bool GroupName(const wxString& line, wxString& name)
{
    const size_t close = line.find(']');
    if (close == wxString::npos) return false;
    const wxString inner = line.substr(1, close - 1);
    if (inner.find_first_of("\\[") != wxString::npos) return false;
    const std::vector<wxString> parts = ResolveConfigGroupPath(inner);
    if (parts.size() > RegConfig::kMaxGroupDepth) return false;
    name.clear();
    for (const wxString& part : parts) {
        if (!name.empty()) name += '/';
        name += part;
    }
    return true;
}

// The file's lines reduced to what the toolkit's parser takes without
// complaint: one header per group (later headers of a group, also in other
// letter case, add to the first), names without slashes, escapes or
// brackets, the first value of a name kept, no line holding a NUL (the
// parser would end the line there). The parser stops on an assertion for
// some damaged files (empty names, a group header seen twice), and they are
// only a starting point anyway: lines it could not hold are passed over
// without a word.
wxString CleanText(const std::vector<wxString>& text)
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
    for (const wxString& raw : text) {
        // A byte-order mark at a line's start (files joined together) is
        // dropped, as the toolkit drops one that starts its text: a name
        // made only of marks would otherwise reach it empty.
        wxString line = wxString(raw).Strip(wxString::both);
        size_t lead = 0;
        while (lead < line.length() && (line[lead] == wxUniChar(0xFEFF) || wxIsspace(line[lead]))) ++lead;
        line.erase(0, lead);
        if (line.empty() || line[0] == ';' || line[0] == '#') continue;
        if (line.find(wxUniChar(0)) != wxString::npos) continue;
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

bool IsNameChar(wxUniChar c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

// One linear pass over the text. The toolkit's own expansion takes time
// far beyond the text's length on values full of nested "$(". An expansion
// longer than RegConfig::kMaxExpandedLength (and than the text) is given up:
// the text is kept as written and a warning names the key.
wxString ExpandEnvironmentRefs(const wxString& text, const wxString& key)
{
    if (text.find('$') == wxString::npos) return text;
    const size_t limit = std::max(RegConfig::kMaxExpandedLength, text.length());
    wxString out;
    const auto givenUp = [&] {
        wxLogWarning("The older setting %s would be longer than %zu characters with its "
                     "environment variables expanded: it is kept as written.",
                     key, limit);
        return text;
    };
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
            if (out.length() + value.length() > limit) return givenUp();
            out += value;
            i = close == 0 ? end : end + 1;
        } else {
            out += c;  // kept as written; what follows is copied on
            ++i;
        }
    }
    return out.length() > limit ? givenUp() : out;
}

// The settings of a file's first bytes (at most kMaxFileBytes + 1: one more
// tells a file that is too large), read through the text source.
std::unique_ptr<wxFileConfig> FromBytes(std::string bytes)
{
    const bool tooLarge = bytes.size() > RegConfig::kMaxFileBytes;
    if (tooLarge) bytes.resize(RegConfig::kMaxFileBytes);
    wxLogNull quiet;
    TextSource source;
    source.SetBytes(std::move(bytes));
    std::vector<wxString> lines;
    const char* data = nullptr;
    size_t size = 0;
    while (source.NextLine(data, size)) {
        lines.emplace_back();
        // A NUL would end the line early in the toolkit's hands: such a
        // line is passed over whole (CleanText), whatever Decode makes of it.
        if (std::memchr(data, 0, size))
            lines.back() = wxUniChar(0);
        else
            source.Decode(data, size, lines.back());
    }
    // The limit may have cut the last line.
    if (tooLarge && !lines.empty()) lines.pop_back();
    wxStringInputStream clean(CleanText(lines));
    auto config = std::make_unique<wxFileConfig>(clean);
    config->SetExpandEnvVars(false);  // done by Read, in one pass
    return config;
}

std::unique_ptr<wxFileConfig> FromStream(wxInputStream* in)
{
    if (!in || !in->IsOk()) return nullptr;
    std::string bytes;
    char block[8192];
    while (bytes.size() <= RegConfig::kMaxFileBytes && !in->Eof()) {
        const size_t n = in->Read(block, sizeof block).LastRead();
        if (n == 0) break;
        bytes.append(block, n);
    }
    return FromBytes(std::move(bytes));
}

std::unique_ptr<wxFileConfig> FromFile(const wxString& path)
{
    if (path.empty() || !wxFileName::FileExists(path)) return nullptr;
    wxLogNull quiet;
    const FilePtr file = OpenDataFile(path, true);
    if (!file) return nullptr;
    std::string bytes;
    char block[8192];
    while (bytes.size() <= RegConfig::kMaxFileBytes) {
        const size_t n = std::fread(block, 1, sizeof block, file.get());
        bytes.append(block, n);
        if (n < sizeof block) break;
    }
    // A file cut short while it was read is not what was stored.
    if (std::ferror(file.get())) return nullptr;
    return FromBytes(std::move(bytes));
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
            *value = ExpandEnvironmentRefs(text, key);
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
