/*
 * Rebuilds the arguments as a C-style argv, lets the wx parser read it in silence, and turns what
 * it found into one result. Help and parse errors return early with the usage text, so the file
 * name is looked at only for a run that goes ahead.
 */
#include "CommandLine.h"

#include <wx/cmdline.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/log.h>

CommandLineResult ParseCommandLine(const std::vector<wxString>& args, const wxString& logo,
                                   const wxString& cwd)
{
    static const wxCmdLineEntryDesc desc[] = {
        {wxCMD_LINE_SWITCH, "h", "help", "displays this help on the command line parameters",
         wxCMD_LINE_VAL_NONE, 0},
        {wxCMD_LINE_PARAM, nullptr, nullptr, "input file", wxCMD_LINE_VAL_STRING,
         wxCMD_LINE_PARAM_OPTIONAL},
        {wxCMD_LINE_NONE, nullptr, nullptr, nullptr, wxCMD_LINE_VAL_NONE, 0},
    };

    std::vector<wxChar*> argv;
    // Owns the characters that argv points at, so it has to live until the parser is built.
    std::vector<wxWCharBuffer> keep;
    for (const wxString& a : args) {
        keep.push_back(a.wc_str());
        argv.push_back(keep.back().data());
    }
    argv.push_back(nullptr);

    wxCmdLineParser parser(desc, static_cast<int>(args.size()), argv.data());
    parser.SetLogo(logo);

    CommandLineResult result;
    int rc;
    {
        wxLogNull quiet;  // a bad command line shows the usage, not an error
        rc = parser.Parse(false);
    }
    // The help switch lacks the wx help flag, so Parse returns 0 for it and Found must ask: "-h"
    // ends with 0, two files with 1.
    if (rc != 0 || parser.Found("h")) {
        result.run = false;
        result.usage = parser.GetUsageString();
        result.exitStatus = rc != 0 ? 1 : 0;
        return result;
    }
    if (parser.GetParamCount() > 0) {
        wxFileName name(parser.GetParam(0));
        name.Normalize(wxPATH_NORM_DOTS | wxPATH_NORM_TILDE | wxPATH_NORM_ABSOLUTE |
                           wxPATH_NORM_LONG,
                       cwd);
        const wxString path = name.GetFullPath();
        if (wxFileExists(path) || wxDirExists(path)) result.startupFile = path;
    }
    return result;
}
