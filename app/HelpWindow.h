// The help controller of the program: wx's HTML help controller whose
// window closes with Escape, as every dialog of the program does, and whose
// tab pages are laid out before the window first shows (GTK otherwise
// allocates the index list at its tiny initial size, too small for its
// scroll bars, and warns about it each time the window opens).
#pragma once

#include <wx/html/helpctrl.h>

class AppHelpController : public wxHtmlHelpController {
public:
    explicit AppHelpController(int style = wxHF_DEFAULT_STYLE, wxWindow* parentWindow = nullptr);

protected:
    wxHtmlHelpFrame* CreateHelpFrame(wxHtmlHelpData* data) override;
};
