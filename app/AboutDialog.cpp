/*
 * Builds a dialog whose controls sit on a painted background picture and which serves either as an
 * ordinary box with an OK button or as a splash that ends by itself. The constructor stores its
 * texts, then has CreateControls turn them into labels, and makes the timer last. wxImagePanel
 * paints the picture, and the TransparentStaticText labels are its children, so they lie over it.
 * Showing the dialog brings OnInitDialog, which reads splash and may start the timer; OnTimer then
 * ends the modal loop.
 */
#include "AboutDialog.h"

#include "ResourceBitmaps.h"

#include <wx/button.h>
#include <wx/dcclient.h>
#include <wx/renderer.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>

// Taken at run time during static initialisation. The dialog's event table copies the value, so
// this definition must stay above that table in the same source file.
const wxWindowID ID_ABOUT_TIMER = wxNewId();

// ---------------------------------------------------------------------------
// TransparentStaticText

wxIMPLEMENT_DYNAMIC_CLASS(TransparentStaticText, wxStaticText);

wxBEGIN_EVENT_TABLE(TransparentStaticText, wxStaticText)
    EVT_PAINT(TransparentStaticText::OnPaint)
wxEND_EVENT_TABLE()

TransparentStaticText::TransparentStaticText(wxWindow* parent, wxWindowID id,
                                             const wxString& label, const wxPoint& pos,
                                             const wxSize& size, long style, const wxString& name)
{
    // The base part was default-constructed, so no native window exists until this call.
    Create(parent, id, label, pos, size, style, name);
}

bool TransparentStaticText::Create(wxWindow* parent, wxWindowID id, const wxString& label,
                                   const wxPoint& pos, const wxSize& size, long style,
                                   const wxString& name)
{
    return wxStaticText::Create(parent, id, label, pos, size, style, name);
}

void TransparentStaticText::OnPaint(wxPaintEvent&)
{
    // A paint handler has to create a wxPaintDC even if it draws nothing: on some ports the area
    // otherwise stays invalid and paint events keep coming.
    wxPaintDC dc(this);
    dc.SetFont(GetFont());
    dc.SetTextForeground(GetForegroundColour());
    const wxSize size = dc.GetSize();
    // The alignment comes from the window style: the credit line passes wxALIGN_CENTRE_HORIZONTAL
    // and is centred, while labels without alignment bits start at the top left. The -1 means that
    // no character is underlined as an accelerator.
    dc.DrawLabel(GetLabel(), wxNullBitmap, wxRect(0, 0, size.x, size.y),
                 GetWindowStyle() & wxALIGN_MASK, -1);
}

// ---------------------------------------------------------------------------
// wxImagePanel

wxIMPLEMENT_ABSTRACT_CLASS(wxImagePanel, wxPanel);

wxImagePanel::wxImagePanel(wxWindow* parent, wxWindowID id, const wxPoint& pos,
                           const wxSize& size, long style, const wxString& name)
    : wxPanel(parent, id, pos, size, style, name)
{
    Bind(wxEVT_PAINT, &wxImagePanel::OnPaint, this);
}

wxImagePanel::~wxImagePanel() = default;

void wxImagePanel::OnPaint(wxPaintEvent&)
{
    wxPaintDC dc(this);
    // Gives the panel its plain background first, which is all that shows when there is no valid
    // bitmap or an unstretched one is smaller than the panel.
    dc.Clear();
    if (!bitmap.IsOk()) return;
    // The size tests keep the divisions below from dividing by zero.
    if (stretch && bitmap.GetWidth() > 0 && bitmap.GetHeight() > 0) {
        const wxSize client = GetClientSize();
        // Width and height are scaled separately, so proportions are not kept: a 200x100 bitmap on
        // a 400x100 client area gets factors 2.0 and 1.0 and fills it exactly.
        dc.SetUserScale(static_cast<double>(client.x) / bitmap.GetWidth(),
                        static_cast<double>(client.y) / bitmap.GetHeight());
    }
    dc.DrawBitmap(bitmap, 0, 0, false);
    dc.SetUserScale(1.0, 1.0);
}

// ---------------------------------------------------------------------------
// AboutDialog

wxBEGIN_EVENT_TABLE(AboutDialog, wxDialog)
    EVT_INIT_DIALOG(AboutDialog::OnInitDialog)
    EVT_TIMER(ID_ABOUT_TIMER, AboutDialog::OnTimer)
wxEND_EVENT_TABLE()

wxString AboutBuildPrefix()
{
#if defined(__x86_64__) || defined(_M_X64)
    const char* arch = "-x64";
#elif defined(__aarch64__)
    const char* arch = "-arm64";
#else
    const char* arch = "";
#endif
    // Starting from a wxString makes each + a string concatenation; two plain literals could not
    // be added. On other architectures the suffix is empty and the text ends in "-unicode".
    return wxString("  Build: ") + "Linux" + "-unicode" + arch;
}

AboutDialog::AboutDialog(wxWindow* parent, wxString appName, wxString versionText_,
                         wxString rightsLine, wxString buildTag, wxString mapQuestCredit)
    : wxDialog(parent, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE, "dialog")
{
    splash = false;
    versionLabel = nullptr;
    rightsLabel = nullptr;
    buildLabel = nullptr;
    imagePanel = nullptr;
    timer = nullptr;
    okButton = nullptr;

    // The texts must be complete before CreateControls runs, because it copies them into the
    // labels. With the tag "-7" on x86-64 the line reads "  Build: Linux-unicode-x64-7".
    buildText = AboutBuildPrefix();
    if (!buildTag.empty()) buildText += buildTag;
    versionText = versionText_;
    rightsText = rightsLine;
    creditText = mapQuestCredit;

    CreateControls();

    SetIcons(ProgramIcons());
    SetTitle("About " + appName + "...");

    // Only created here, not started. A timer is no child window, so the dialog does not destroy
    // it by itself and the destructor has to.
    timer = new wxTimer(this, ID_ABOUT_TIMER);
}

AboutDialog::~AboutDialog()
{
    if (timer) {
        timer->Stop();
        delete timer;
        timer = nullptr;
    }
}

namespace {
wxFont AboutFont(int points, wxFontWeight weight)
{
    return wxFont(wxFontInfo(points).Family(wxFONTFAMILY_SWISS).Weight(weight));
}
}  // namespace

void AboutDialog::CreateControls()
{
    auto* topSizer = new wxBoxSizer(wxHORIZONTAL);
    imagePanel = new wxImagePanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                  wxTAB_TRAVERSAL, "ImagePanel");

    auto* panelSizer = new wxBoxSizer(wxVERTICAL);
    // Two columns, filled row by row in the order of the Add calls: icon and version lines above,
    // brand picture and maker lines below. Reordering the calls moves the cells.
    auto* grid = new wxFlexGridSizer(2, 0, 0);
    grid->SetFlexibleDirection(wxBOTH);

    const long textStyle = wxTRANSPARENT_WINDOW;
    const wxColour blue(0, 128, 255);

    // Cell 1: the program icon.
    auto* icon = new wxStaticBitmap(imagePanel, wxID_ANY, ResourceBitmap("programiconbmp"),
                                    wxDefaultPosition, wxDefaultSize, 0, "staticBitmap");
    icon->SetMinSize(wxSize(32, 32));
    grid->Add(icon, 0, wxALIGN_CENTER_HORIZONTAL | wxALIGN_CENTER_VERTICAL | wxALL, 15);

    // Cell 2: version and build lines.
    auto* versionBox = new wxBoxSizer(wxVERTICAL);
    versionLabel = new TransparentStaticText(imagePanel, wxID_ANY, versionText, wxDefaultPosition,
                                             wxDefaultSize, textStyle, "staticText");
    versionLabel->SetForegroundColour(wxColour(255, 255, 0));
    versionLabel->SetFont(AboutFont(10, wxFONTWEIGHT_BOLD));
    versionBox->Add(versionLabel, 0, wxTOP, 5);
    buildLabel = new TransparentStaticText(imagePanel, wxID_ANY, buildText, wxDefaultPosition,
                                           wxDefaultSize, textStyle, "staticText");
    buildLabel->SetForegroundColour(wxColour(200, 200, 0));
    buildLabel->SetFont(AboutFont(6, wxFONTWEIGHT_NORMAL));
    versionBox->Add(buildLabel, 0, wxTOP, 4);
    versionBox->Layout();
    grid->Add(versionBox, 0, wxALL, 10);

    // Cell 3: the maker's branding picture.
    auto* brand = new wxStaticBitmap(imagePanel, wxID_ANY, ResourceBitmap("kestrella"),
                                     wxDefaultPosition, wxDefaultSize, 0, "staticBitmap");
    brand->SetMinSize(wxSize(60, 62));
    grid->Add(brand, 0, wxALIGN_CENTER_HORIZONTAL | wxLEFT | wxRIGHT, 20);

    // Cell 4: maker, web address and rights line.
    auto* makerBox = new wxBoxSizer(wxVERTICAL);
    // Returns the label so that the caller can both place it and, as for the rights line, keep a
    // pointer to it.
    auto makerLine = [&](const wxString& text) {
        auto* label = new TransparentStaticText(imagePanel, wxID_ANY, text, wxDefaultPosition,
                                                wxDefaultSize, textStyle, "staticText");
        label->SetForegroundColour(blue);
        label->SetFont(AboutFont(8, wxFONTWEIGHT_NORMAL));
        return label;
    };
    makerBox->Add(makerLine("by QUILLABAR SOFTWARE"), 0, wxBOTTOM, 5);
    makerBox->Add(makerLine("www.quillabar.example"), 0, wxBOTTOM, 5);
    rightsLabel = makerLine(rightsText);
    makerBox->Add(rightsLabel, 0, 0, 0);
    grid->Add(makerBox, 1, wxALIGN_CENTER_HORIZONTAL | wxLEFT | wxRIGHT | wxBOTTOM, 15);

    panelSizer->Add(grid, 0, wxALIGN_CENTER_HORIZONTAL | wxTOP | wxRIGHT, 10);

    // The static-map credit, when there is one.
    if (!creditText.empty()) {
        auto* credit = new TransparentStaticText(imagePanel, wxID_ANY, creditText,
                                                 wxDefaultPosition, wxDefaultSize,
                                                 textStyle | wxALIGN_CENTRE_HORIZONTAL,
                                                 "staticText");
        credit->SetForegroundColour(blue);
        credit->SetFont(AboutFont(8, wxFONTWEIGHT_NORMAL));
        panelSizer->Add(credit, 1, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 5);
    }

    // The empty label with wxID_OK yields the toolkit's stock OK text, and wxDialog itself handles
    // the click on that id.
    okButton = new wxButton(imagePanel, wxID_OK, wxString(), wxDefaultPosition, wxDefaultSize, 0,
                            wxDefaultValidator, "button");
    auto* buttons = new wxStdDialogButtonSizer();
    buttons->AddButton(okButton);
    // Puts the buttons in the platform's usual order, so it has to follow the last AddButton.
    buttons->Realize();
    panelSizer->Add(buttons, 1, wxALIGN_CENTER_HORIZONTAL | wxALL, 10);

    imagePanel->bitmap = ResourceBitmap("aboutback");
    imagePanel->Refresh();
    imagePanel->stretch = true;
    imagePanel->Refresh();

    imagePanel->SetSizer(panelSizer);
    imagePanel->Layout();
    // Sizes go from the inside out: the panel is fitted to its controls, then the dialog to the
    // panel. The picture is painted, not a sizer item, so it has no influence on the size.
    panelSizer->Fit(imagePanel);
    topSizer->Add(imagePanel, 1, wxEXPAND, 0);
    SetSizer(topSizer);
    Layout();
    topSizer->Fit(this);
}

void AboutDialog::OnInitDialog(wxInitDialogEvent& event)
{
    if (splash) {
        okButton->Hide();
        CentreOnScreen(wxBOTH);
        // Shown before start-up ends, made modal after it: the second runs
        // from the first showing.
        if (!timer->IsRunning()) timer->StartOnce(1000);
    }
    // Lets wxDialog's own handler run too, which transfers data to the controls.
    event.Skip();
}

void AboutDialog::OnTimer(wxTimerEvent& event)
{
    // Stopped here, deleted by the destructor: the toolkit still uses the
    // timer object after this handler returns.
    if (timer) timer->Stop();
    // EndModal is valid only inside a modal loop; for a dialog shown without one, the tick just
    // stops the timer.
    if (IsModal()) EndModal(wxID_OK);
    event.Skip();
}
