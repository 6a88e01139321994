// What a file reader logs on its own thread, collected so that it reaches
// the user from the UI thread, in order, before the load's status line.
#pragma once

#include <wx/log.h>
#include <wx/string.h>

#include <utility>
#include <vector>

using ReaderLogRecords = std::vector<std::pair<wxLogLevel, wxString>>;

// While it lives, the calling thread's log target: records every message up
// to wxLOG_Info except status texts (those name the state of the UI thread);
// the thread's previous target is restored when it goes. Make it on the
// reader's thread, and keep records alive while it lives.
class ReaderLogSink : public wxLog {
public:
    explicit ReaderLogSink(ReaderLogRecords& records)
        : records(records), previous(wxLog::SetThreadActiveTarget(this))
    {
    }
    ~ReaderLogSink() override { wxLog::SetThreadActiveTarget(previous); }
    ReaderLogSink(const ReaderLogSink&) = delete;
    ReaderLogSink& operator=(const ReaderLogSink&) = delete;
    void Flush() override {}

protected:
    void DoLogRecord(wxLogLevel level, const wxString& msg, const wxLogRecordInfo&) override
    {
        if (level == wxLOG_Status || level > wxLOG_Info) return;
        records.emplace_back(level, msg);
    }

private:
    ReaderLogRecords& records;
    wxLog* previous;
};

// Replays records on the calling (UI) thread, in order.
inline void ReplayReaderLog(const ReaderLogRecords& records)
{
    for (const auto& [level, text] : records) wxLogGeneric(level, "%s", text);
}
