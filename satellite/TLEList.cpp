// TLE file reader and writer.
#include "TLEList.h"

#include "Norad.h"
#include "SafeSave.h"
#include "TextSource.h"
#include "qwxFileCommon.h"

#include <wx/filename.h>
#include <wx/log.h>
#include <wx/stream.h>
#include <wx/wfstream.h>

#include <memory>

const wxString TLESaveFilter(wxS("Two Line Elements (*.tle)|*.tle|Text Files (*.txt)|*.txt||"));
const wxString TLEOpenFilter(wxS("TLE Data Files (*.tle;*.txt)|*.tle;*.txt|Two Line Elements (*.tle)|*.tle|"
                                 "Text Files (*.txt)|*.txt|All Files (*.*)|*.*||"));
const wxString TLEDefaultExt(wxS("tle"));
const wxString TLESaveTitle(wxS("Select TLE Output File Name..."));
const wxString TLEOpenTitle(wxS("Select TLE Input File..."));

namespace {

// Element lines are 69 columns; longer ones are kept for Norad::SetTLE to
// refuse, so that the user is told rather than the set silently missing.
constexpr size_t ELEMENT_LINE_MIN = 69;

bool IsElementLine(const wxString& line, wxUniChar number)
{
    return line.length() >= ELEMENT_LINE_MIN && line[0] == number;
}

bool IsComment(const wxString& line)
{
    return line.StartsWith(wxS("#")) || line.StartsWith(wxS("//"));
}

wxString TrimmedLine(wxString line)
{
    TrimLeftChars(line, " \t");
    TrimRightChars(line, " \t");
    return line;
}

} // namespace

bool TLEList::LoadFile(const wxString& path)
{
    clear();
    fileName.clear();

    TextSource stream;
    if (!stream.Open(path))
        return false;
    fileName = path;

    wxString name;      // the last line that may name the next set
    wxString line1;     // a line 1 waiting for its line 2
    bool haveName = false;
    wxString text;
    while (stream.NextLine(text)) {
        wxString line = TrimmedLine(text);
        if (line.empty() || IsComment(line))
            continue;
        if (!line1.empty()) {
            if (IsElementLine(line, '2')) {
                TLEData set;
                set.name = haveName ? name : TrimmedLine(line1.Mid(2, 5));
                set.line1 = line1;
                set.line2 = line;
                // A bare set without a catalogue number has nothing to be
                // listed by: passed over as a stray.
                if (!set.name.empty())
                    push_back(set);
                line1.clear();
                haveName = false;
                continue;
            }
            // A line 1 without its line 2: drop it and its name, and take
            // this line afresh.
            line1.clear();
            haveName = false;
        }
        if (IsElementLine(line, '1')) {
            line1 = line;
        } else {
            // Three-line layouts numbered like the element lines put "0 "
            // before the name.
            if (line.length() > 2 && line[0] == '0' && line[1] == ' ')
                line = TrimmedLine(line.Mid(2));
            name = line;
            haveName = true;
        }
    }
    const bool readError = stream.Failed();
    const bool anyLine = stream.LineNumber() > 0;
    const wxString reason = stream.FailureReason();
    if (!reason.empty())
        wxLogError("Error - Failed to read file:\n%s\n\n%s", path, reason);

    sort(NameLess); // std::list::sort is stable
    return anyLine && !readError;
}

bool TLEList::SaveFile(const wxString& path, const wxString& nameFilter)
{
    if (empty()) {
        wxLogError("Found no satellites to list!  ");
        return false;
    }
    const SaveOutcome outcome = SaveReplacing(path, [&](wxOutputStream& out) {
        static const unsigned char bom[3] = {0xEF, 0xBB, 0xBF};
        out.Write(bom, sizeof bom);
        for (const TLEData& set : *this) {
            if (!out.IsOk())
                return false;
            if (!nameFilter.empty() && !set.name.Contains(nameFilter))
                continue;
            const wxString text = set.name + "\n" + set.line1 + "\n" + set.line2 + "\n";
            const wxScopedCharBuffer utf8 = text.utf8_str();
            out.Write(utf8.data(), utf8.length());
        }
        return out.IsOk();
    });
    if (outcome == SaveOutcome::OpenFailed) {
        OpenFailedMessage(path);
        return false;
    }
    if (outcome != SaveOutcome::Saved) {
        FileWriteErrorMessage(path);
        return false;
    }
    fileName = path;
    return true;
}

bool TLEList::NameLess(const TLEData& a, const TLEData& b)
{
    return CompareNoCase(a.name, b.name) < 0;
}

wxString TLEList::GetDesignation(const TLEData& tle)
{
    return TLEDesignator(tle.line1);
}
