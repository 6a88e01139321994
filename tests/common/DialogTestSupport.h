// Helpers for driving dialogs in tests: synthetic clicks and keys, running
// the event loop, a parent window that records help requests, a fixture
// that gives each test one, and running code inside a modal loop.
#pragma once

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/evtloop.h>
#include <wx/frame.h>
#include <wx/timer.h>
#include <wx/toplevel.h>
#include <wx/utils.h>
#include <wx/validate.h>

#include <functional>
#include <vector>

namespace dlgtest {

// The bound of every wait: generous, since a busy machine or a sanitizer
// build can take many times longer than usual.
constexpr int kWaitMs = 120000;

// Runs the event loop (queued events, what the display sent) until done()
// holds or kWaitMs have passed; done()'s last value.
template <class Done>
bool PumpUntil(Done done)
{
    wxEventLoopBase* loop = wxEventLoopBase::GetActive();
    const wxLongLong end = wxGetLocalTimeMillis() + kWaitMs;
    for (;;) {
        if (wxTheApp) wxTheApp->ProcessPendingEvents();
        while (loop && loop->Pending()) loop->Dispatch();
        if (done()) return true;
        if (wxGetLocalTimeMillis() >= end) return done();
        wxMilliSleep(2);
    }
}

// Runs the event loop until nothing is queued: every event queued so far,
// and those they queue, handled.
inline void Settle()
{
    wxEventLoopBase* loop = wxEventLoopBase::GetActive();
    PumpUntil([loop] { return !(wxTheApp && wxTheApp->HasPendingEvents()) && !(loop && loop->Pending()); });
}

// A button click with that id, handled by the window at once.
inline bool Click(wxWindow* w, int id)
{
    wxCommandEvent e(wxEVT_BUTTON, id);
    e.SetEventObject(w);
    return w->ProcessWindowEvent(e);
}

// A key as the dialog's char hook sees it. Returns whether some handler
// consumed it (did not skip it).
inline bool Key(wxWindow* w, int keyCode, bool ctrl = false)
{
    wxKeyEvent e(wxEVT_CHAR_HOOK);
    e.m_keyCode = keyCode;
    e.SetControlDown(ctrl);
    e.SetEventObject(w);
    return w->ProcessWindowEvent(e);
}

// A typed character as a text box's validator sees it. Returns true when it
// was refused (not passed on to the control).
inline bool TypeRefused(wxWindow* text, wxChar ch)
{
    wxKeyEvent e(wxEVT_CHAR);
    e.m_keyCode = ch;
    e.m_uniChar = ch;
    e.SetEventObject(text);
    return text->GetEventHandler()->ProcessEvent(e);
}

// A frame that records the help-context commands queued to it.
class HelpRecorder : public wxFrame {
public:
    HelpRecorder() : wxFrame(nullptr, wxID_ANY, "recorder")
    {
        Bind(wxEVT_MENU, [this](wxCommandEvent& e) { ints.push_back(e.GetInt()); },
             wxID_HELP_CONTEXT);
    }
    std::vector<int> ints;
};

// A fixture whose tests open their dialogs over a fresh HelpRecorder
// (parent), with the validators' error bell off. Fixtures that add their
// own setup call these first.
class DialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        wxValidator::SuppressBellOnError(true);
        parent = new HelpRecorder();
    }
    void TearDown() override
    {
        // Pending events of the test's dialogs still reach the parent.
        Settle();
        parent->Destroy();
        Settle();
    }
    HelpRecorder* parent = nullptr;
};

// The first shown top-level window of type T that runs a modal loop.
template <class T>
T* FindModal()
{
    for (wxWindow* w : wxTopLevelWindows) {
        T* d = dynamic_cast<T*>(w);
        if (d && d->IsModal()) return d;
    }
    return nullptr;
}

// Shows the dialog modally and runs body inside its loop; body must end the
// dialog. A watchdog cancels it after kWaitMs so a failing test cannot
// hang. Returns the modal result.
inline int RunModal(wxDialog& dlg, std::function<void()> body)
{
    dlg.CallAfter(body);
    bool ended = false;
    wxTimer watchdog;
    watchdog.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        if (ended) return;
        // Close every modal dialog still open, innermost first.
        for (int i = 0; i < 5; ++i) {
            for (wxWindow* w : wxTopLevelWindows) {
                auto* d = dynamic_cast<wxDialog*>(w);
                if (d && d->IsModal()) d->EndModal(wxID_ABORT);
            }
        }
    });
    watchdog.StartOnce(kWaitMs);
    const int rc = dlg.ShowModal();
    ended = true;
    watchdog.Stop();
    return rc;
}

}  // namespace dlgtest
