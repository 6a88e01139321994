#include "AppConfig.h"

#include "SafeSave.h"

#include <wx/filename.h>
#include <wx/log.h>
#include <wx/sstream.h>
#include <wx/stream.h>
#include <wx/textfile.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace {
constexpr long kConfigStyle = wxCONFIG_USE_LOCAL_FILE | wxCONFIG_USE_SUBDIR;

// The toolkit reader's unescaping of names: a backslash takes the next
// character as it is; a backslash at the end is dropped.
wxString UnescapeName(const wxString& text)
{
    wxString out;
    for (size_t i = 0; i < text.length(); ++i) {
        if (text[i] == '\\' && ++i == text.length()) break;
        out += text[i];
    }
    return out;
}

// The index past the first character in [from, end of line) that equals
// stop and is not escaped by a backslash; npos when there is none.
size_t FindUnescaped(const wxString& line, size_t from, wxUniChar stop)
{
    for (size_t i = from; i < line.length(); ++i) {
        if (line[i] == '\\') {
            ++i;
            continue;
        }
        if (line[i] == stop) return i;
    }
    return wxString::npos;
}

// The group a header names, as the reader's path handling makes it: parts
// between slashes, "." ignored (the reader then keeps it as the start of
// the next part, and so does this), ".." climbs one level and no further;
// lower case, as the reader compares names. Empty for the root group.
wxString GroupKey(const wxString& name)
{
    std::vector<wxString> parts;
    wxString current;
    for (size_t i = 0;; ++i) {
        const bool end = i == name.length();
        if (end || name[i] == '/') {
            if (current == ".") {
            } else if (current == "..") {
                if (!parts.empty()) parts.pop_back();
                current.clear();
            } else if (!current.empty()) {
                parts.push_back(current);
                current.clear();
            }
            if (end) break;
        } else {
            current += name[i];
        }
    }
    wxString key;
    for (const wxString& p : parts) key << '/' << p.Lower();
    return key;
}

struct Section {
    std::vector<wxString> lines;  // its header first, when it has one
};

// Reads the whole file as bytes; false when it cannot be read.
bool ReadBytes(const wxString& path, std::string& bytes)
{
    const wxCharBuffer name = path.fn_str();
    const int fd = name.data() ? open(name.data(), O_RDONLY | O_CLOEXEC) : -1;
    if (fd < 0) return false;
    char block[8192];
    ssize_t n;
    bytes.clear();
    while ((n = read(fd, block, sizeof block)) > 0) bytes.append(block, static_cast<size_t>(n));
    close(fd);
    return n == 0;
}

// Writes bytes to a new file (never an existing one), readable by its user
// only, and syncs it; removes what it made on failure.
bool WriteNewFile(const wxString& path, const std::string& bytes)
{
    const wxCharBuffer name = path.fn_str();
    if (!name.data()) return false;
    const int fd = open(name.data(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return false;
    size_t done = 0;
    bool ok = true;
    while (ok && done < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        ok = n > 0;
        if (ok) done += static_cast<size_t>(n);
    }
    ok = ok && fsync(fd) == 0;
    ok = close(fd) == 0 && ok;
    if (!ok) unlink(name.data());
    return ok;
}

// A failure to mend is reported once per file and run: the configuration
// is opened for every use.
bool FirstReport(const wxString& path)
{
    static std::mutex lock;
    static std::set<wxString> reported;
    std::lock_guard<std::mutex> guard(lock);
    return reported.insert(path).second;
}

// Settings read from mended text in memory: there is no file to write them
// to, which a save must not report as done.
class UnsavableConfig : public wxFileConfig {
public:
    using wxFileConfig::wxFileConfig;
    bool Flush(bool) override { return false; }
};

// Mends the file at path when it needs it (see OpenAppConfig). Null when
// the file can be read as it is now; otherwise the mended settings, kept
// in memory because the file could not be replaced.
std::unique_ptr<wxFileConfig> MendAppConfigFile(const wxString& path)
{
    wxTextFile file;
    {
        wxLogNull quiet;  // a file that cannot be read is the reader's to report
        if (!wxFileName::FileExists(path) || !file.Open(path)) return nullptr;
    }
    wxArrayString lines;
    for (size_t i = 0; i < file.GetLineCount(); ++i) lines.Add(file.GetLine(i));
    file.Close();
    wxString mended;
    wxArrayString problems;
    if (!MendConfigText(lines, mended, problems)) return nullptr;

    wxString changes;
    for (const wxString& p : problems) changes << "\n  " << p;
    std::string original;
    const wxString backup = MendedConfigBackup(path);
    wxString failure;
    if (!ReadBytes(path, original) || !WriteNewFile(backup, original)) {
        failure = "no copy of it could be made";
    } else {
        const wxScopedCharBuffer utf8 = mended.utf8_str();
        const SaveOutcome saved = SaveReplacing(path, [&](wxOutputStream& out) {
            out.Write(utf8.data(), utf8.length());
            return out.IsOk();
        });
        if (saved == SaveOutcome::Saved) {
            wxLogWarning("The settings file %s had lines that could not be read as they "
                         "stood and was mended:%s\nThe file as it was is kept as %s.",
                         path, changes, backup);
            return nullptr;
        }
        failure = "it could not be replaced";
        wxLogNull quiet;
        wxRemoveFile(backup);
    }
    if (FirstReport(path))
        wxLogError("The settings file %s has lines that cannot be read as they stand:%s\n"
                   "It was left as it is (%s): settings changed now will not be saved.",
                   path, changes, failure);
    wxStringInputStream in(mended);
    return std::make_unique<UnsavableConfig>(in);
}
}  // namespace

bool MendConfigText(const wxArrayString& lines, wxString& mended, wxArrayString& problems)
{
    mended.clear();
    problems.clear();
    std::vector<Section> sections(1);  // the root's lines before any header
    std::map<wxString, std::pair<size_t, size_t>> firstHeader;  // key: section, line
    size_t current = 0;
    for (size_t n = 0; n < lines.size(); ++n) {
        const wxString& line = lines[n];
        const size_t start = line.find_first_not_of(" \t\r\n\v\f");
        const wxUniChar first = start == wxString::npos ? wxUniChar(0) : line[start];
        if (first == '[') {
            const size_t close = FindUnescaped(line, start + 1, ']');
            if (close != wxString::npos) {
                const wxString key = GroupKey(UnescapeName(line.substr(start + 1, close - start - 1)));
                const auto seen = firstHeader.find(key);
                if (!key.empty() && seen != firstHeader.end()) {
                    problems.Add(wxString::Format(
                        "line %zu: %s repeats the group begun at line %zu; its lines join that group",
                        n + 1, line.substr(start, close - start + 1), seen->second.second + 1));
                    current = seen->second.first;
                    continue;
                }
                firstHeader.emplace(key, std::make_pair(sections.size(), n));
                current = sections.size();
                sections.push_back(Section{{line}});
                continue;
            }
        } else if (first != 0 && first != ';' && first != '#') {
            const size_t eq = FindUnescaped(line, start, '=');
            if (eq != wxString::npos &&
                UnescapeName(line.substr(start, eq - start).Strip(wxString::trailing)).empty()) {
                problems.Add(wxString::Format("line %zu: an entry without a name was dropped: %s",
                                              n + 1, line.Strip(wxString::both)));
                continue;
            }
        }
        sections[current].lines.push_back(line);
    }
    if (problems.empty()) return false;
    for (const Section& s : sections)
        for (const wxString& line : s.lines) mended << line << '\n';
    return true;
}

wxString MendedConfigBackup(const wxString& path)
{
    wxString name = path + ".damaged";
    for (int i = 1; wxFileName::Exists(name, wxFILE_EXISTS_SYMLINK | wxFILE_EXISTS_ANY); ++i)
        name = wxString::Format("%s.damaged.%d", path, i);
    return name;
}

std::unique_ptr<wxFileConfig> OpenAppConfig(const wxString& appName, const wxString& vendorName)
{
    const wxString file = AppConfigFilePath(appName);
    // The file holds the static-map key: readable by its user only. A new
    // file is made so; an existing one passes its mode on to the file that
    // replaces it on writing, so it is narrowed first.
    const wxCharBuffer path = file.fn_str();
    struct stat st;
    if (path.data() && lstat(path.data(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & 077) != 0)
        chmod(path.data(), st.st_mode & 0700);
    if (auto inMemory = MendAppConfigFile(file)) return inMemory;
    auto config = std::make_unique<wxFileConfig>(appName, vendorName, wxString(), wxString(),
                                                 kConfigStyle);
    config->SetUmask(0077);
    return config;
}

wxString AppConfigFilePath(const wxString& appName)
{
    return wxFileConfig::GetLocalFileName(appName, kConfigStyle);
}
