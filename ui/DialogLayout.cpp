#include "DialogLayout.h"

#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/textctrl.h>

wxStaticBoxSizer* BoldGroup(wxWindow* parent, const wxString& title, int orient)
{
    auto* box = new wxStaticBox(parent, wxID_ANY, title);
    box->SetFont(box->GetFont().Bold());
    return new wxStaticBoxSizer(box, orient);
}

wxTextCtrl* MakeSwatch(wxWindow* parent)
{
    return AtLeast(new wxTextCtrl(parent, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                                  wxTE_READONLY),
                   60);
}
