#include "LogCapture.h"

LogCapture::LogCapture()
    : previous(wxLog::SetActiveTarget(this)), previousLevel(wxLog::GetLogLevel())
{
    // The program logs at information level and above; capture everything
    // so that tests can also see status and debug records.
    wxLog::SetLogLevel(wxLOG_Max);
    wxLog::EnableLogging(true);
}

LogCapture::~LogCapture()
{
    wxLog::SetActiveTarget(previous);
    wxLog::SetLogLevel(previousLevel);
}

void LogCapture::DoLogRecord(wxLogLevel level, const wxString& msg, const wxLogRecordInfo& info)
{
    records.push_back({level, msg, info.func ? wxString(info.func) : wxString()});
}

std::vector<wxString> LogCapture::Texts(wxLogLevel level) const
{
    std::vector<wxString> out;
    for (const auto& r : records)
        if (r.level == level)
            out.push_back(r.text);
    return out;
}

bool LogCapture::Has(wxLogLevel level, const wxString& text) const
{
    for (const auto& r : records)
        if (r.level == level && r.text == text)
            return true;
    return false;
}

bool LogCapture::Contains(wxLogLevel level, const wxString& part) const
{
    for (const auto& r : records)
        if (r.level == level && r.text.Contains(part))
            return true;
    return false;
}

std::string LogCapture::Dump() const
{
    std::string s;
    // Appended piece by piece: a "literal" + std::string chain makes GCC 12
    // at -O3 report a false overlap (-Wrestrict).
    for (const auto& r : records) {
        s += '[';
        s += std::to_string(r.level);
        s += "] ";
        s += r.text.utf8_str().data();
        s += '\n';
    }
    return s;
}
