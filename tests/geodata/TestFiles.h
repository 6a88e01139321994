// File helpers of the geodata tests: a scratch folder, byte-exact reading
// and writing of files, and running the optional reference tools.
#pragma once

#include <wx/string.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include <unistd.h>

namespace testfiles {

inline std::string ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

inline std::string ReadBytes(const wxString& path)
{
    return ReadBytes(path.utf8_string());
}

inline void WriteBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

inline void WriteBytes(const wxString& path, const std::string& bytes)
{
    WriteBytes(path.utf8_string(), bytes);
}

// A fresh folder under the system's temporary folder, removed with
// everything in it at the end of the test.
class TempDir {
public:
    TempDir()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "pbf-test-XXXXXX").string();
        std::vector<char> buf(pattern.begin(), pattern.end());
        buf.push_back('\0');
        if (mkdtemp(buf.data()))
            dir = buf.data();
    }
    ~TempDir()
    {
        std::error_code ec;
        if (!dir.empty())
            std::filesystem::remove_all(dir, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    // The folder itself.
    const std::string& Folder() const { return dir; }
    // Full path of name (which may hold subfolders) in the folder.
    std::string Path(const std::string& name) const { return dir + "/" + name; }
    // Path(name), or the folder itself for an empty name, as a wxString.
    wxString Str(const std::string& name = std::string()) const
    {
        return wxString::FromUTF8(name.empty() ? dir : Path(name));
    }
    // Writes bytes to name in the folder and returns the full path.
    std::string Write(const std::string& name, const std::string& bytes) const
    {
        std::string p = Path(name);
        WriteBytes(p, bytes);
        return p;
    }

private:
    std::string dir;
};

// True when tool is found on the search path.
inline bool ToolAvailable(const std::string& tool)
{
    std::string cmd = "command -v " + tool + " >/dev/null 2>&1";
    return std::system(cmd.c_str()) == 0;
}

// Runs a shell command in the C locale and returns its standard output.
inline std::string RunCommand(const std::string& cmd, int* status = nullptr)
{
    std::string full = "LC_ALL=C " + cmd;
    FILE* pipe = popen(full.c_str(), "r");
    std::string out;
    if (!pipe)
        return out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, pipe)) > 0)
        out.append(buf, n);
    int rc = pclose(pipe);
    if (status)
        *status = rc;
    return out;
}

} // namespace testfiles
