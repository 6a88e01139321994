/*
 * Turns F1 presses in dialogs into menu commands for the parent window, keeps one process-wide
 * busy cursor pointer, and builds pictures and a button row for dialogs. A key event enters
 * through HelpHookFunctor, which the event table calls, and goes on to OnCharHook. Pictures are
 * looked up by name, decoded as PNG and converted, and a failure at any step travels on as an
 * invalid object that callers test with IsOk.
 */
#include "AppHelpers.h"

#include "BuiltinResources.h"

#include <wx/button.h>
#include <wx/image.h>
#include <wx/imagpng.h>
#include <wx/mstream.h>
#include <wx/sizer.h>
#include <wx/window.h>

void OnCharHook(wxWindow* dialog, wxKeyEvent& event)
{
    const int modifiers = event.GetModifiers();
    // Compared for equality, not tested as a bit, so Ctrl+Shift+F1 matches neither case and is
    // skipped.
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
    auto* command = new wxCommandEvent(wxEVT_MENU, contextHelp ? wxID_HELP_CONTEXT : wxID_HELP);
    command->SetInt(0);
    // The queue takes ownership of the heap-allocated command and delivers it after this key event
    // has been handled.
    wxQueueEvent(parent->GetEventHandler(), command);
}

void HelpHookFunctor::operator()(wxEvtHandler* handler, wxEvent& event)
{
    // A handler that is no window gives null here, and OnCharHook then just consumes F1.
    OnCharHook(wxDynamicCast(handler, wxWindow), static_cast<wxKeyEvent&>(event));
}

bool HelpHookFunctor::IsMatching(const wxEventFunctor& other) const
{
    return dynamic_cast<const HelpHookFunctor*>(&other) != nullptr;
}

namespace {
const wxCursor* g_busyCursor = nullptr;
}

const wxCursor* AppBusyCursor() { return g_busyCursor ? g_busyCursor : wxHOURGLASS_CURSOR; }

void SetAppBusyCursor(const wxCursor* cursor) { g_busyCursor = cursor; }

namespace {
wxImage ResourceImage(const char* name)
{
    const res::Resource r = res::Find(name);
    if (!r) return wxImage();
    // Registered on first use; wxImage owns the handler from then on.
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxImage::AddHandler(new wxPNGHandler);
    wxMemoryInputStream stream(r.data, r.size);
    wxImage image;
    if (!image.LoadFile(stream, wxBITMAP_TYPE_PNG)) return wxImage();
    return image;
}
}  // namespace

wxBitmap ResourceBitmap(const char* name)
{
    const wxImage image = ResourceImage(name);
    return image.IsOk() ? wxBitmap(image) : wxBitmap();
}

wxIconBundle ProgramIcons()
{
    wxIconBundle icons;
    for (const char* name : {"programicon16", "programicon", "programicon48"}) {
        const wxBitmap bmp = ResourceBitmap(name);
        if (!bmp.IsOk()) continue;
        wxIcon icon;
        icon.CopyFromBitmap(bmp);
        icons.AddIcon(icon);
    }
    return icons;
}

wxStdDialogButtonSizer* MakeSettingsButtonRow(wxWindow* dialog, wxButton*& ok, wxButton*& reset,
                                              wxButton*& cancel)
{
    auto* row = new wxStdDialogButtonSizer();
    ok = new wxButton(dialog, wxID_OK);
    reset = new wxButton(dialog, wxID_APPLY, "Reset Defaults");
    cancel = new wxButton(dialog, wxID_CANCEL);
    row->AddButton(ok);
    row->AddButton(reset);
    row->AddButton(cancel);
    // Realize arranges the buttons by their ids, so it has to follow the last AddButton.
    row->Realize();
    ok->SetDefault();
    return row;
}
