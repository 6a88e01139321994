// Layout pieces of the settings dialogs.
#pragma once

#include <wx/colour.h>
#include <wx/gdicmn.h>
#include <wx/string.h>
#include <wx/window.h>

#include <algorithm>

class wxStaticBoxSizer;
class wxTextCtrl;
class wxTopLevelWindow;

// A group box whose title is drawn bold; its controls are created as
// siblings (children of parent) so they keep the dialog's own font. orient
// is wxVERTICAL or wxHORIZONTAL.
wxStaticBoxSizer* BoldGroup(wxWindow* parent, const wxString& title, int orient = wxVERTICAL);

// Gives a control at least the width the layout asks for, never less than
// the toolkit needs to draw it. Returns w.
template <class W>
W* AtLeast(W* w, int width)
{
    w->SetMinSize(wxSize(std::max(width, w->GetBestSize().x), -1));
    return w;
}

// A read-only text at least 60 pixels wide whose background shows a colour.
wxTextCtrl* MakeSwatch(wxWindow* parent, wxWindowID id = wxID_ANY);

// The toolkit's colour dialog in its full form over parent, starting at
// colour. Returns true and sets colour when the user chose one.
bool PickColour(wxWindow* parent, wxColour& colour);

// Width in pixels of text in w's font.
int TextWidth(wxWindow* w, const wxString& text);

// Width in pixels a title bar needs to show title whole beside its icon and
// buttons: the title in a bold face of w's font a fifth larger (title bars
// draw larger or bolder than controls) plus kTitleBarButtonsWidth.
int TitleBarWidth(wxWindow* w, const wxString& title);
constexpr int kTitleBarButtonsWidth = 120;

// Widens a window fitted to its controls (SetSizerAndFit) to
// TitleBarWidth of its title, also as its least width; never narrows it.
void FitTitle(wxTopLevelWindow* w);
