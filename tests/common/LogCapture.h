// Captures the toolkit's log records so tests can check the exact messages
// a function reports. Install one on the stack; it restores the previous
// target when it goes out of scope.
#pragma once

#include <wx/log.h>
#include <wx/string.h>
#include <string>
#include <vector>

struct CapturedLog {
    wxLogLevel level;
    wxString text;
    wxString func;   // reporting function, when the record carries one
};

class LogCapture : public wxLog {
public:
    LogCapture();
    ~LogCapture() override;
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    const std::vector<CapturedLog>& Records() const { return records; }
    void Clear() { records.clear(); }

    // Texts of the records at one level, in order.
    std::vector<wxString> Texts(wxLogLevel level) const;
    // True when some record at the level has exactly this text.
    bool Has(wxLogLevel level, const wxString& text) const;
    // True when some record at the level contains this text.
    bool Contains(wxLogLevel level, const wxString& part) const;
    // Every record, one per line, for failure messages.
    std::string Dump() const;

protected:
    void DoLogRecord(wxLogLevel level, const wxString& msg, const wxLogRecordInfo& info) override;

private:
    wxLog* previous;
    wxLogLevel previousLevel;
    std::vector<CapturedLog> records;
};
