#include "SafeSave.h"

#include <wx/filename.h>
#include <wx/log.h>
#include <wx/stream.h>
#include <wx/wfstream.h>

#include <filesystem>
#include <system_error>

SaveOutcome SaveReplacing(const wxString& path, const std::function<bool(wxOutputStream&)>& write)
{
    // The temporary file is renamed over the target: resolve a link first so
    // the link stays and its target gets the new contents.
    wxString target = path;
    {
        std::error_code ec;
        std::filesystem::path p(path.fn_str().data());
        if (std::filesystem::is_symlink(p, ec)) {
            std::filesystem::path real = std::filesystem::weakly_canonical(p, ec);
            if (!ec)
                target = wxString(real.c_str());
        }
    }
    // The rename would get round a read-only file.
    if (wxFileName::FileExists(target) && !wxFileName::IsFileWritable(target))
        return SaveOutcome::OpenFailed;

    wxLogNull quiet; // the stream's own system messages would double the caller's
    wxTempFileOutputStream out(target);
    if (!out.IsOk())
        return SaveOutcome::OpenFailed;
    bool ok;
    {
        wxBufferedOutputStream buffered(out, 1 << 16);
        ok = write(buffered);
        buffered.Sync();
        ok = ok && buffered.IsOk() && out.IsOk();
    }
    ok = ok && out.Commit();
    if (!ok) {
        out.Discard();
        return SaveOutcome::WriteFailed;
    }
    return SaveOutcome::Saved;
}
