// The About box, also shown as the start-up splash, and its two widgets.
#pragma once

#include <wx/bitmap.h>
#include <wx/dialog.h>
#include <wx/panel.h>
#include <wx/stattext.h>
#include <wx/timer.h>

class wxButton;

// Id of the splash timer.
extern const wxWindowID ID_ABOUT_TIMER;

// A static text that paints its label without a background, so the parent's
// picture shows between the letters. (On GTK the native label already draws
// that way and no paint event reaches it; OnPaint serves the other ports.)
class TransparentStaticText : public wxStaticText {
public:
    TransparentStaticText() = default;
    TransparentStaticText(wxWindow* parent, wxWindowID id, const wxString& label,
                          const wxPoint& pos = wxDefaultPosition,
                          const wxSize& size = wxDefaultSize, long style = 0,
                          const wxString& name = wxStaticTextNameStr);
    bool Create(wxWindow* parent, wxWindowID id, const wxString& label,
                const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                long style = 0, const wxString& name = wxStaticTextNameStr);
    virtual void OnPaint(wxPaintEvent& event);

private:
    wxDECLARE_DYNAMIC_CLASS(TransparentStaticText);
    wxDECLARE_EVENT_TABLE();
};

// A panel that paints one bitmap at its top-left corner, stretched to the
// panel's client size when `stretch` is set. The owner sets both members and
// refreshes the panel.
class wxImagePanel : public wxPanel {
public:
    wxImagePanel(wxWindow* parent, wxWindowID id = wxID_ANY, const wxPoint& pos = wxDefaultPosition,
                 const wxSize& size = wxDefaultSize, long style = wxTAB_TRAVERSAL,
                 const wxString& name = wxPanelNameStr);
    ~wxImagePanel() override;

    wxBitmap bitmap;
    bool stretch = false;

    void OnPaint(wxPaintEvent& event);

private:
    wxDECLARE_ABSTRACT_CLASS(wxImagePanel);
};

class AboutDialog : public wxDialog {
public:
    // Texts in this order: application name (title "About <name>..."),
    // version line, rights line, build tag (appended to the build line) and
    // the static-map credit (its line is left out when empty).
    AboutDialog(wxWindow* parent, wxString appName, wxString versionText, wxString rightsLine,
                wxString buildTag, wxString mapQuestCredit);
    ~AboutDialog() override;

    // Set between construction and ShowModal: the dialog hides its OK button,
    // centres itself on the screen and closes itself after 1000 ms with
    // wxID_OK.
    bool splash;
    TransparentStaticText* versionLabel;
    TransparentStaticText* rightsLabel;
    TransparentStaticText* buildLabel;
    wxImagePanel* imagePanel;
    wxTimer* timer;
    wxButton* okButton;
    wxString buildText;
    wxString versionText;
    wxString rightsText;
    wxString creditText;

    void CreateControls();
    void OnInitDialog(wxInitDialogEvent& event);
    void OnTimer(wxTimerEvent& event);

private:
    wxDECLARE_EVENT_TABLE();
};

// The build line's fixed part: two blanks, "Build: ", the system, the string
// type and the architecture ("  Build: Linux-unicode-x64" on x86-64).
wxString AboutBuildPrefix();
