/*
 * Turns F1 and Ctrl+F1 in a dialog into menu commands queued to its parent, so help runs after the
 * key handler has returned. The event-table functor only forwards to the shared handler.
 */
#include "HelpHook.h"

#include <wx/window.h>

void OnCharHook(wxWindow* dialog, wxKeyEvent& event)
{
    const int modifiers = event.GetModifiers();
    const bool contextHelp = modifiers == wxMOD_NONE;
    // Ctrl+F1 is "View Help" everywhere; the main window's accelerator does
    // not reach a modal dialog, so the dialog passes it on.
    const bool viewHelp = modifiers == wxMOD_CONTROL;
    if (event.GetKeyCode() != WXK_F1 || !(contextHelp || viewHelp)) {
        event.Skip();
        return;
    }
    wxWindow* parent = dialog ? dialog->GetParent() : nullptr;
    if (!parent) return;
    // wxQueueEvent takes ownership of the heap-allocated event, so it must not be deleted here.
    auto* command = new wxCommandEvent(wxEVT_MENU, contextHelp ? wxID_HELP_CONTEXT : wxID_HELP);
    command->SetInt(0);
    wxQueueEvent(parent->GetEventHandler(), command);
}

void HelpHookFunctor::operator()(wxEvtHandler* handler, wxEvent& event)
{
    // The static cast relies on the macro binding this functor to wxEVT_CHAR_HOOK alone, whose
    // events are wxKeyEvent.
    OnCharHook(dynamic_cast<wxWindow*>(handler), static_cast<wxKeyEvent&>(event));
}

bool HelpHookFunctor::IsMatching(const wxEventFunctor& other) const
{
    return dynamic_cast<const HelpHookFunctor*>(&other) != nullptr;
}

void QueueHelpContext(wxWindow* target, int subTopic)
{
    if (!target) return;
    auto* command = new wxCommandEvent(wxEVT_MENU, wxID_HELP_CONTEXT);
    command->SetInt(subTopic);
    wxQueueEvent(target->GetEventHandler(), command);
}
