#include "AppConfig.h"

#include "ConfigGroupPath.h"
#include "SafeSave.h"
#include "qwxFileCommon.h"

#include <wx/convauto.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/sstream.h>
#include <wx/stream.h>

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

// The group a header names (ConfigGroupPath.h), lower case, as the reader
// compares names. Empty for the root group. depth: how many levels down the
// group lies.
wxString GroupKey(const wxString& name, size_t& depth)
{
    const std::vector<wxString> parts = ResolveConfigGroupPath(name);
    depth = parts.size();
    wxString key;
    if (depth > kMaxConfigGroupDepth) return key;  // such a header is dropped, key and all
    for (const wxString& p : parts) key << '/' << p.Lower();
    return key;
}

struct Section {
    std::vector<wxString> lines;  // its header first, when it has one
};

// Copies the file at from to a new file at to (never an existing one),
// readable by its user only, and syncs it; removes what it made on failure.
bool CopyToNewFile(const wxString& from, const wxString& to)
{
    const wxCharBuffer source = from.fn_str();
    const wxCharBuffer name = to.fn_str();
    if (!source.data() || !name.data()) return false;
    const int in = open(source.data(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return false;
    const int fd = open(name.data(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        close(in);
        return false;
    }
    char block[65536];
    bool ok = true;
    ssize_t n;
    while (ok && (n = read(in, block, sizeof block)) != 0) {
        ok = n > 0;
        for (ssize_t done = 0; ok && done < n;) {
            const ssize_t w = write(fd, block + done, static_cast<size_t>(n - done));
            ok = w > 0;
            if (ok) done += w;
        }
    }
    close(in);
    ok = ok && fsync(fd) == 0;
    ok = close(fd) == 0 && ok;
    if (!ok) unlink(name.data());
    return ok;
}

// Bytes per code unit and byte order of the text's encoding, from its
// byte-order mark (UTF-8 and the fallback encodings have single bytes).
size_t UnitOf(const std::string& bytes, bool& bigEndian)
{
    const auto starts = [&](const char* mark, size_t n) {
        return bytes.size() >= n && bytes.compare(0, n, mark, n) == 0;
    };
    bigEndian = false;
    if (starts("\xFF\xFE\0\0", 4)) return 4;
    if (starts("\0\0\xFE\xFF", 4)) {
        bigEndian = true;
        return 4;
    }
    if (starts("\xFF\xFE", 2)) return 2;
    if (starts("\xFE\xFF", 2)) {
        bigEndian = true;
        return 2;
    }
    return 1;
}

// The length of the longest front of bytes that ends with a line end (LF or
// CR as a whole code unit); 0 when there is none.
size_t EndOfLastLine(const std::string& bytes)
{
    bool bigEndian = false;
    const size_t unit = UnitOf(bytes, bigEndian);
    for (size_t end = bytes.size() / unit * unit; end >= unit; end -= unit) {
        unsigned long code = 0;
        for (size_t k = 0; k < unit; ++k) {
            const unsigned char b = static_cast<unsigned char>(bytes[end - unit + (bigEndian ? k : unit - 1 - k)]);
            code = code << 8 | b;
        }
        if (code == '\n' || code == '\r') return end;
    }
    return 0;
}

// The lines of text as the toolkit's text files split them.
void SplitLines(const wxString& text, wxArrayString& lines)
{
    size_t start = 0;
    const size_t n = text.length();
    for (size_t i = 0; i < n; ++i) {
        const wxUniChar c = text[i];
        if (c != '\n' && c != '\r') continue;
        lines.Add(text.substr(start, i - start));
        if (c == '\r' && i + 1 < n && text[i + 1] == '\n') ++i;
        start = i + 1;
    }
    if (start < n) lines.Add(text.substr(start));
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

// The settings file itself, which a flush never turns from a device, FIFO
// or socket into a plain file: the toolkit's writer would put its new file
// in that place (as root, a link to /dev/zero made it an 18-byte file).
class AppFileConfig : public wxFileConfig {
public:
    AppFileConfig(const wxString& appName, const wxString& vendorName, const wxString& target)
        : wxFileConfig(appName, vendorName, target, wxString(), kConfigStyle), target(target)
    {
    }
    // The toolkit's destructor saves through its own Flush, past this one.
    ~AppFileConfig() override
    {
        if (!Flush() || !AppConfigSaveRefusal(target).empty()) DisableAutoSave();
    }
    bool Flush(bool currentOnly = false) override
    {
        const wxString refusal = AppConfigSaveRefusal(target);
        if (refusal.empty()) {
            if (!wxFileConfig::Flush(currentOnly)) return false;
            changed = false;
            return true;
        }
        if (!changed) return true;  // nothing to write
        if (!reported) wxLogError("%s", refusal);
        reported = true;
        return false;
    }
    bool RenameEntry(const wxString& from, const wxString& to) override
    {
        return Changed(wxFileConfig::RenameEntry(from, to));
    }
    bool RenameGroup(const wxString& from, const wxString& to) override
    {
        return Changed(wxFileConfig::RenameGroup(from, to));
    }
    bool DeleteEntry(const wxString& key, bool groupIfEmptyAlso = true) override
    {
        return Changed(wxFileConfig::DeleteEntry(key, groupIfEmptyAlso));
    }
    bool DeleteGroup(const wxString& key) override { return Changed(wxFileConfig::DeleteGroup(key)); }

protected:
    bool DoWriteString(const wxString& key, const wxString& value) override
    {
        return Changed(wxFileConfig::DoWriteString(key, value));
    }
    bool DoWriteLong(const wxString& key, long value) override
    {
        return Changed(wxFileConfig::DoWriteLong(key, value));
    }
#if wxUSE_BASE64
    bool DoWriteBinary(const wxString& key, const wxMemoryBuffer& buf) override
    {
        return Changed(wxFileConfig::DoWriteBinary(key, buf));
    }
#endif

private:
    wxString target;
    bool changed = false;   // something to save (the toolkit keeps its own flag to itself)
    bool reported = false;  // the refusal was logged: once is enough

    bool Changed(bool done)
    {
        changed = changed || done;
        return done;
    }
};

// Mends the file at path when it needs it (see OpenAppConfig). Null when
// the file can be read as it is now; otherwise the mended settings, kept
// in memory because the file could not be replaced.
std::unique_ptr<wxFileConfig> MendAppConfigFile(const wxString& path)
{
    wxArrayString lines, problems;
    if (!ReadConfigFile(path, lines, problems)) return nullptr;
    wxString mended;
    wxArrayString mendings;
    if (!MendConfigText(lines, mended, mendings)) {
        if (problems.empty()) return nullptr;
        for (const wxString& line : lines) mended << line << '\n';
    }
    WX_APPEND_ARRAY(problems, mendings);

    wxString changes;
    for (const wxString& p : problems) changes << "\n  " << p;
    const wxString backup = MendedConfigBackup(path);
    wxString failure;
    if (!CopyToNewFile(path, backup)) {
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

bool ReadConfigFile(const wxString& path, wxArrayString& lines, wxArrayString& problems)
{
    lines.clear();
    problems.clear();
    const wxCharBuffer name = path.fn_str();
    const int fd = name.data() ? open(name.data(), O_RDONLY | O_CLOEXEC | O_NONBLOCK) : -1;
    if (fd < 0) return false;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return false;
    }
    // One byte more than is read as it stands tells a file that is too large.
    std::string bytes;
    char block[8192];
    ssize_t n = 0;
    while (bytes.size() <= kMaxConfigFileBytes && (n = read(fd, block, sizeof block)) > 0)
        bytes.append(block, static_cast<size_t>(n));
    close(fd);
    if (n < 0) return false;
    const bool tooLarge = bytes.size() > kMaxConfigFileBytes;
    if (tooLarge) {
        bytes.resize(kMaxConfigFileBytes);
        bytes.resize(EndOfLastLine(bytes));
    }
    const wxString text(bytes.data(), wxConvAuto(), bytes.size());
    SplitLines(text, lines);
    // The decoder hands on characters that are no Unicode characters from
    // damaged bytes; writing them as UTF-8 again stops on an assertion.
    for (size_t i = 0; i < lines.size(); ++i) {
        wxString line = lines[i];
        ReplaceInvalidCodePoints(line);
        if (line == lines[i]) continue;
        lines[i] = line;
        problems.Add(wxString::Format(
            "line %zu: characters that are no Unicode characters were replaced by U+FFFD", i + 1));
    }
    if (tooLarge)
        problems.Add(wxString::Format(
            "the file holds %lld bytes, more than the %zu a settings file may have: "
            "everything after line %zu was dropped",
            static_cast<long long>(st.st_size), kMaxConfigFileBytes, lines.size()));
    return true;
}

bool MendConfigText(const wxArrayString& lines, wxString& mended, wxArrayString& problems)
{
    mended.clear();
    problems.clear();
    std::vector<Section> sections(1);  // the root's lines before any header
    std::map<wxString, std::pair<size_t, size_t>> firstHeader;  // key: section, line
    size_t current = 0;
    bool dropping = false;  // the lines under a header that was dropped
    for (size_t n = 0; n < lines.size(); ++n) {
        const wxString& line = lines[n];
        const size_t start = line.find_first_not_of(" \t\r\n\v\f");
        const wxUniChar first = start == wxString::npos ? wxUniChar(0) : line[start];
        if (first == '[') {
            const size_t close = FindUnescaped(line, start + 1, ']');
            if (close != wxString::npos) {
                size_t depth = 0;
                const wxString key =
                    GroupKey(UnescapeName(line.substr(start + 1, close - start - 1)), depth);
                if (depth > kMaxConfigGroupDepth) {
                    problems.Add(wxString::Format(
                        "line %zu: a group nested %zu levels deep (more than %zu) was dropped "
                        "with its entries",
                        n + 1, depth, kMaxConfigGroupDepth));
                    dropping = true;
                    continue;
                }
                dropping = false;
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
        if (!dropping) sections[current].lines.push_back(line);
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
    // The toolkit writes a new file beside the one it names and renames it
    // over: named through a link, it would put a plain file in the link's
    // place and leave the linked file stale. It is given the file itself.
    const wxString target = SaveTargetOf(file);
    // The file holds the static-map key: readable by its user only. A new
    // file is made so; an existing one passes its mode on to the file that
    // replaces it on writing, so it is narrowed first.
    const wxCharBuffer path = target.fn_str();
    struct stat st;
    if (path.data() && lstat(path.data(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & 077) != 0)
        chmod(path.data(), st.st_mode & 0700);
    auto config = MendAppConfigFile(file);
    if (!config) {
        config = std::make_unique<AppFileConfig>(appName, vendorName, target);
        config->SetUmask(0077);
    }
    // Values are file names and texts as saved: "$HOME" or "$(x)" in a path
    // is part of its name, and expanding nested "$(" takes seconds.
    config->SetExpandEnvVars(false);
    return config;
}

wxString AppConfigFilePath(const wxString& appName)
{
    return wxFileConfig::GetLocalFileName(appName, kConfigStyle);
}

wxString AppConfigSaveRefusal(const wxString& path)
{
    // The data writers' rule (SafeSave.h), of which only special files
    // matter here: the toolkit's writer cannot put its file in a folder's
    // place and fails by itself, and it replaces a read-only file as any
    // other (the folder is the user's).
    if (ClassifySaveTarget(path) != SaveTargetKind::NotRegular) return wxString();
    const wxString target = SaveTargetOf(path);
    if (wxFileName::DirExists(target)) return wxString();
    return wxString::Format("Unable to save preferences: %s is not a regular file "
                            "(a device, FIFO or socket). (E4)",
                            target);
}
