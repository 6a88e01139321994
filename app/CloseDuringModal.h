// Closing a window while a modal window of the program is up: the toolkit
// drops the request (see DisabledCloseWatch, which hears it all the same).
// Then every modal dialog ends as if cancelled (wxID_CANCEL), the innermost
// first, the next once the loop of the one ended has returned; a dialog
// shown meanwhile (one that a cancelled one leads to) ends the same way.
// A question the toolkit asks on its own above one of them (a file
// chooser's "replace the file?", its error about a folder), which no modal
// hook sees, is answered as cancelled first, and its going waited for.
// Once no modal dialog is left the window is closed; its close stops what
// runs behind a progress window, which disables it without a modal loop.
#pragma once

#include "DisabledCloseWatch.h"

#include <wx/dialog.h>
#include <wx/modalhook.h>
#include <wx/weakref.h>

#include <functional>
#include <vector>

class CloseDuringModal : private wxModalDialogHook {
public:
    // close runs on the UI thread, with no modal dialog left.
    CloseDuringModal(wxWindow* window, std::function<void()> close);
    CloseDuringModal(const CloseDuringModal&) = delete;
    CloseDuringModal& operator=(const CloseDuringModal&) = delete;
    ~CloseDuringModal() override;

    // The toolkit's question answered has gone, or (stayCheckRan) the check
    // whether it stays has run.
    void ForeignDone(bool stayCheckRan);

    // A close was heard while a modal window was up: from then on the
    // dialogs end as cancelled and the window closes. What a handler does
    // after its dialog has ended so is not wanted any more.
    bool Closing() const { return closing; }

private:
    int Enter(wxDialog* dialog) override;
    void Exit(wxDialog* dialog) override;
    // A request to the window, after the toolkit has handled it.
    void Heard();
    // Ends the innermost modal dialog, or closes the window when none is left.
    void Next();
    void QueueNext();
    void AnswerForeign(void* dialog);
    void StopWaitingForForeign();

    wxWindow* window;
    std::function<void()> close;
    // The modal dialogs up, innermost last. A dialog whose showing another
    // hook took over is never left, and is passed over once it has gone or
    // shows no more.
    std::vector<wxWeakRef<wxDialog>> modal;
    // The dialog last ended, until its loop has returned.
    wxWeakRef<wxDialog> ending;
    // The toolkit's question last answered (a reference held), until it has
    // gone or has shown that it stays: then it is passed over (a reference
    // held till the end).
    void* answered = nullptr;
    unsigned long unmapHandler = 0;
    unsigned long destroyHandler = 0;
    unsigned stayCheck = 0;
    std::vector<void*> passedOver;
    bool closing = false;
    bool nextQueued = false;
    DisabledCloseWatch watch;
};
