/*
 * Helpers for building and sizing dialogs: some create controls or run the colour chooser, while
 * FitTitle uses TitleBarWidth to keep a title from being cut off.
 */
#include "DialogLayout.h"

#include <wx/colordlg.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/textctrl.h>
#include <wx/toplevel.h>

wxStaticBoxSizer* BoldGroup(wxWindow* parent, const wxString& title, int orient)
{
    auto* box = new wxStaticBox(parent, wxID_ANY, title);
    // Only the box gets the bold font, so controls created under parent do not inherit it.
    box->SetFont(box->GetFont().Bold());
    return new wxStaticBoxSizer(box, orient);
}

wxTextCtrl* MakeSwatch(wxWindow* parent, wxWindowID id)
{
    return AtLeast(new wxTextCtrl(parent, id, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                                  wxTE_READONLY),
                   60);
}

bool PickColour(wxWindow* parent, wxColour& colour)
{
    wxColourData data;
    data.SetChooseFull(true);
    data.SetColour(colour);
    wxColourDialog dlg(parent, &data);
    if (dlg.ShowModal() != wxID_OK) return false;
    colour = dlg.GetColourData().GetColour();
    return true;
}

int TextWidth(wxWindow* w, const wxString& text)
{
    return w->GetTextExtent(text).x;
}

int TitleBarWidth(wxWindow* w, const wxString& title)
{
    // Measured with an explicit font, so w keeps its own. A title 200 pixels wide in this font
    // gives 200 + 120 = 320.
    const wxFont font = w->GetFont().Bold().Scaled(1.2f);
    int width = 0, height = 0;
    w->GetTextExtent(title, &width, &height, nullptr, nullptr, &font);
    return width + kTitleBarButtonsWidth;
}

void FitTitle(wxTopLevelWindow* w)
{
    const int width = TitleBarWidth(w, w->GetTitle());
    const wxSize size = w->GetSize();
    if (size.x >= width) return;
    // The least width is raised too, so the user cannot shrink the window below its title; the
    // least height stays. For a needed width of 320, a window of 300 grows and one of 400 has
    // already returned.
    w->SetMinSize(wxSize(width, w->GetMinSize().y));
    w->SetSize(wxSize(width, size.y));
}
