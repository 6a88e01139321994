#include "SafeSave.h"

#include "SaveTarget.h"

#include <wx/ffile.h>
#include <wx/stream.h>
#include <wx/wfstream.h>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string NativePath(const wxString& path)
{
    const wxCharBuffer buf = path.fn_str();
    return buf.data() ? std::string(buf.data()) : std::string();
}

std::string FolderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

std::string NameOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// path with its symbolic links followed; false when they loop or a link
// cannot be read.
bool FollowLinks(std::string& path)
{
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st;
        if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return true;
        std::string link(4096, '\0');
        const ssize_t n = readlink(path.c_str(), link.data(), link.size());
        if (n <= 0 || static_cast<size_t>(n) >= link.size())
            return false;
        link.resize(static_cast<size_t>(n));
        path = link[0] == '/' ? link : FolderOf(path) + "/" + link;
    }
    return false;
}

// The process's umask, read without changing it: setting it for a moment
// would let a file that another thread creates meanwhile come out unmasked.
mode_t CurrentUmask()
{
    if (FILE* f = std::fopen("/proc/self/status", "r")) {
        char line[128];
        unsigned mask = 0;
        bool found = false;
        while (!found && std::fgets(line, sizeof line, f))
            found = std::sscanf(line, "Umask: %o", &mask) == 1;
        std::fclose(f);
        if (found)
            return static_cast<mode_t>(mask);
    }
    const mode_t mask = umask(0);
    umask(mask);
    return mask;
}

void SyncFolder(const std::string& folder)
{
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        fsync(fd);
        close(fd);
    }
}

// The rule of ClassifySaveTarget for a target whose links are followed: the
// one rule of every writer, and a read-only file is not replaced either.
SaveTargetKind KindOf(const std::string& target, struct stat& st)
{
    switch (savetarget::Classify(target.c_str(), &st)) {
    case savetarget::Kind::Missing: return SaveTargetKind::Absent;
    case savetarget::Kind::Regular:
        return access(target.c_str(), W_OK) == 0 ? SaveTargetKind::Replaceable : SaveTargetKind::ReadOnly;
    case savetarget::Kind::Folder:
    case savetarget::Kind::Special: return SaveTargetKind::NotRegular;
    case savetarget::Kind::Unknown: break;
    }
    return SaveTargetKind::Unusable;
}

} // namespace

SaveTargetKind ClassifySaveTarget(const wxString& path)
{
    std::string target = NativePath(path);
    if (target.empty() || !FollowLinks(target))
        return SaveTargetKind::Unusable;
    struct stat st;
    return KindOf(target, st);
}

wxString SaveTargetOf(const wxString& path)
{
    std::string p = NativePath(path);
    if (p.empty() || !FollowLinks(p))
        return path;
    return wxString(p.c_str(), *wxConvFileName);
}

SaveOutcome SaveReplacingStdio(const wxString& path, const std::function<bool(FILE*)>& write, bool followLinks)
{
    std::string target = NativePath(path);
    if (target.empty() || (followLinks && !FollowLinks(target)))
        return SaveOutcome::OpenFailed;
    const std::string folder = FolderOf(target);
    const std::string name = NameOf(target);
    if (name.empty() || name == "." || name == "..")
        return SaveOutcome::OpenFailed;

    struct stat earlier;
    bool exists = false;
    if (lstat(target.c_str(), &earlier) == 0 && S_ISLNK(earlier.st_mode)) {
        // Only when not following links: the link itself is replaced.
    } else {
        // A read-only file is not replaced behind the user's back, and a
        // device or FIFO is never turned into a plain file.
        const SaveTargetKind kind = KindOf(target, earlier);
        if (kind != SaveTargetKind::Replaceable && kind != SaveTargetKind::Absent)
            return SaveOutcome::OpenFailed;
        exists = kind == SaveTargetKind::Replaceable;
    }

    // Hidden, unique and created exclusively, so neither a planted link nor
    // a second instance saving the same file can interfere.
    std::string temp = folder + "/." + name.substr(0, 200) + ".XXXXXX";
    const int fd = mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0)
        return SaveOutcome::OpenFailed;
    if (exists) {
        if (fchown(fd, earlier.st_uid, earlier.st_gid) != 0) {
            // Only the owner's own groups are allowed; the mode still follows.
        }
        fchmod(fd, earlier.st_mode & 07777);
    } else {
        fchmod(fd, 0666 & ~CurrentUmask());
    }
    FILE* file = fdopen(fd, "w");
    if (!file) {
        close(fd);
        unlink(temp.c_str());
        return SaveOutcome::OpenFailed;
    }

    bool ok = write(file);
    ok = std::fflush(file) == 0 && !std::ferror(file) && ok;
    ok = ok && fsync(fd) == 0;
    // Buffered data may only fail to reach the disk when the file is closed.
    ok = std::fclose(file) == 0 && ok;
    if (!ok || rename(temp.c_str(), target.c_str()) != 0) {
        unlink(temp.c_str());
        return SaveOutcome::WriteFailed;
    }
    SyncFolder(folder);
    return SaveOutcome::Saved;
}

SaveOutcome SaveReplacing(const wxString& path, const std::function<bool(wxOutputStream&)>& write)
{
    return SaveReplacingStdio(path, [&](FILE* file) {
        wxFFile wrapped(file);
        bool ok;
        {
            wxFFileOutputStream out(wrapped);
            wxBufferedOutputStream buffered(out, 1 << 16);
            ok = write(buffered);
            buffered.Sync();
            ok = ok && buffered.IsOk() && out.IsOk();
        }
        wrapped.Detach(); // closed by the caller
        return ok;
    });
}
