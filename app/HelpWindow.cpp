#include "HelpWindow.h"

#include <wx/html/helpfrm.h>
#include <wx/notebook.h>

#include <vector>

namespace {

// Sizes every page of the window's notebooks (contents, index, search) to
// its notebook, so that GTK's first allocation finds each list at a usable
// size rather than the one it was created with.
void LayOutPages(wxWindow* top)
{
    top->Layout();
    std::vector<wxWindow*> pending{top};
    while (!pending.empty()) {
        wxWindow* w = pending.back();
        pending.pop_back();
        for (wxWindow* child : w->GetChildren()) pending.push_back(child);
        // Not wxDynamicCast: it casts down before it checks the class.
        if (auto* book = dynamic_cast<wxNotebook*>(w)) {
            for (size_t i = 0; i < book->GetPageCount(); ++i) {
                wxWindow* page = book->GetPage(i);
                page->SetSize(book->GetClientSize());
                page->Layout();
            }
        }
    }
}

}  // namespace

AppHelpController::AppHelpController(int style, wxWindow* parentWindow)
    : wxHtmlHelpController(style, parentWindow)
{
}

wxHtmlHelpFrame* AppHelpController::CreateHelpFrame(wxHtmlHelpData* data)
{
    // The frame comes made (not yet shown); the controller shows it next.
    wxHtmlHelpFrame* frame = wxHtmlHelpController::CreateHelpFrame(data);
    if (!frame) return frame;
    LayOutPages(frame);
    frame->Bind(wxEVT_CHAR_HOOK, [frame](wxKeyEvent& event) {
        if (event.GetKeyCode() == WXK_ESCAPE && event.GetModifiers() == wxMOD_NONE) {
            frame->Close();
            return;
        }
        event.Skip();
    });
    return frame;
}
