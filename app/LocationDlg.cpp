/*
 * Builds the view location dialog and moves values between its fields and its members. The
 * validators tie the latitude, longitude and zoom fields to members, and each chooser button saves
 * the fields to them, lets a chosen place replace the coordinates, and then refills the fields.
 * The choosers themselves live outside the class; their results come in through one helper that
 * ignores a cancelled choice. EditViewLocation wraps the whole exchange for a caller and hands
 * values back only on OK.
 */
#include "LocationDlg.h"

#include "ButtonRows.h"
#include "HelpHook.h"
#include "LocationSources.h"
#include "Plotbook.h"
#include "ResourceBitmaps.h"

#include <wx/button.h>
#include <wx/filename.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/valnum.h>

#include <algorithm>
#include <climits>
#include <optional>

// The ids must be defined above the event table: both are set up at program start in the order
// they stand here, and the table copies the ids.
const wxWindowID ID_MAJOR_CITY = wxNewId();
const wxWindowID ID_CURRENT_POINTS = wxNewId();
const wxWindowID ID_FROM_FILE = wxNewId();

wxBEGIN_EVENT_TABLE(LocationDlg, wxDialog)
    EVT_F1_HELP_HOOK()
    EVT_BUTTON(ID_MAJOR_CITY, LocationDlg::OnMajorCity)
    EVT_BUTTON(ID_CURRENT_POINTS, LocationDlg::OnCurrentPointList)
    EVT_BUTTON(ID_FROM_FILE, LocationDlg::OnFromFile)
    EVT_UPDATE_UI(ID_CURRENT_POINTS, LocationDlg::OnUpdateUI)
    EVT_MENU(wxID_HELP_CONTEXT, LocationDlg::OnHelpContext)
wxEND_EVENT_TABLE()

LocationDlg::LocationDlg(wxWindow* parent, const wxString& title)
    : wxDialog(parent, wxID_ANY, title, wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE),
      majorCitiesFile(MajorCitiesPath())
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* row = new wxBoxSizer(wxHORIZONTAL);

    // The location box; its controls are siblings so they keep the dialog's
    // own font while the title is bold.
    auto* boxWin = new wxStaticBox(this, wxID_ANY, "View Location:");
    boxWin->SetFont(boxWin->GetFont().Bold());
    auto* box = new wxStaticBoxSizer(boxWin, wxVERTICAL);
    auto* grid = new wxFlexGridSizer(3, 0, 0);

    // Each validator keeps the address of a member, and the text control takes its own clone. Five
    // decimals are shown with trailing zeroes dropped, so 51.5 appears as 51.5, while 12.3456789
    // appears as 12.34568 and is read back as that rounded value.
    wxFloatingPointValidator<double> latValidator(5, &lat, wxNUM_VAL_NO_TRAILING_ZEROES);
    wxFloatingPointValidator<double> lonValidator(5, &lon, wxNUM_VAL_NO_TRAILING_ZEROES);
    wxIntegerValidator<int> zoomValidator(&zoom);
    zoomValidator.SetRange(0, INT_MAX);

    latitudeLabel = new wxStaticText(this, wxID_ANY, "Latitude:");
    latitudeText = new wxTextCtrl(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                                  0, latValidator);
    latitudeText->SetMinSize(wxSize(80, -1));
    northLabel = new wxStaticText(this, wxID_ANY, wxString::FromUTF8("\xC2\xB0N"));
    longitudeLabel = new wxStaticText(this, wxID_ANY, "Longitude:");
    longitudeText = new wxTextCtrl(this, wxID_ANY, wxEmptyString, wxDefaultPosition,
                                   wxDefaultSize, 0, lonValidator);
    longitudeText->SetMinSize(wxSize(80, -1));
    // The literal is split because a hex escape takes every hex digit that follows, and E is one;
    // N above is not.
    eastLabel = new wxStaticText(this, wxID_ANY, wxString::FromUTF8("\xC2\xB0" "E"));
    zoomLabel = new wxStaticText(this, wxID_ANY, "Zoom Level:");
    zoomText = new wxTextCtrl(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, 0,
                              zoomValidator);
    zoomText->SetMinSize(wxSize(80, -1));

    const int labelFlags = wxALIGN_CENTER_VERTICAL | wxLEFT | wxTOP | wxBOTTOM;
    const int unitFlags = wxALIGN_CENTER_VERTICAL | wxRIGHT | wxTOP | wxBOTTOM;
    grid->Add(latitudeLabel, 0, labelFlags, 5);
    grid->Add(latitudeText, 0, wxALL, 5);
    grid->Add(northLabel, 0, unitFlags, 5);
    grid->Add(longitudeLabel, 0, labelFlags, 5);
    grid->Add(longitudeText, 0, wxALL, 5);
    grid->Add(eastLabel, 0, unitFlags, 5);
    grid->Add(zoomLabel, 0, labelFlags, 5);
    grid->Add(zoomText, 0, wxALL, 5);
    // Zoom has no unit label, so an empty item fills the third column of its row.
    grid->AddSpacer(0);
    box->Add(grid, 1, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 5);
    row->Add(box, 0, wxLEFT | wxTOP | wxBOTTOM, 10);

    auto* buttons = new wxBoxSizer(wxVERTICAL);
    majorCityButton = new wxButton(this, ID_MAJOR_CITY, "Major City");
    currentPointsButton = new wxButton(this, ID_CURRENT_POINTS, "Current Point List");
    fromFileButton = new wxButton(this, ID_FROM_FILE, "From File...");
    // The x characters add room around the longest label; all three buttons get this width, at
    // least 80 pixels.
    const int minWidth = std::max(80, GetTextExtent("xxCurrent Point Listxx").GetWidth());
    for (wxButton* b : {majorCityButton, currentPointsButton, fromFileButton})
        b->SetMinSize(wxSize(minWidth, -1));
    buttons->Add(majorCityButton, 0, wxEXPAND | wxTOP, 20);
    buttons->Add(currentPointsButton, 0, wxEXPAND | wxTOP, 10);
    buttons->Add(fromFileButton, 0, wxEXPAND | wxTOP, 10);
    row->Add(buttons, 1, wxEXPAND | wxALL, 10);
    top->Add(row, 0, wxEXPAND);

    buttonRow = MakeOkCancelRow(this, okButton, cancelButton);
    top->Add(buttonRow, 0, wxEXPAND | wxALL, 5);

    // Fitting comes before centring, which needs the final size.
    SetSizerAndFit(top);
    Centre();
    SetIcons(ProgramIcons());
}

LocationDlg::~LocationDlg() = default;

bool LocationDlg::TakePlace(bool chosen, const ChosenPlace& place)
{
    // Without a choice the place holds nothing to use, so the coordinates stay as they were.
    if (!chosen) return false;
    lat = place.lat;
    lon = place.lon;
    return true;
}

bool LocationDlg::ChooseFrom(const Plotbook& list, bool splitCountry, const wxString& sourceName)
{
    ChosenPlace place;
    // The leading :: picks the free function, which the member of the same name would otherwise
    // hide. The place is passed on by reference, so TakePlace reads it after the chooser has
    // filled it, whatever the order the arguments are evaluated in.
    return TakePlace(::ChooseFrom(this, list, splitCountry, sourceName, place), place);
}

bool LocationDlg::ChooseFromFile(const wxString& path, bool splitCountry, int mode)
{
    ChosenPlace place;
    return TakePlace(::ChooseFromFile(this, path, splitCountry, pickMode, mode, place), place);
}

void LocationDlg::OnMajorCity(wxCommandEvent& event)
{
    // Saves what was typed before the chooser opens. Otherwise the refill below would put old
    // values back: with 7 typed as zoom and a city then chosen, the coordinates change and the 7
    // stays.
    TransferDataFromWindow();
    ChosenPlace place;
    TakePlace(ChooseMajorCity(this, majorCitiesFile, pickMode, place), place);
    TransferDataToWindow();
    event.Skip();
}

void LocationDlg::OnFromFile(wxCommandEvent& event)
{
    TransferDataFromWindow();
    ChosenPlace place;
    TakePlace(ChooseFromLocationFile(this, lastPath, pickMode, place), place);
    TransferDataToWindow();
    event.Skip();
}

void LocationDlg::OnCurrentPointList(wxCommandEvent& event)
{
    TransferDataFromWindow();
    // The same test as in OnUpdateUI, repeated so that a null or empty list is never handed to the
    // chooser.
    if (points && !points->empty()) ChooseFrom(*points, false, points->fileName);
    TransferDataToWindow();
    event.Skip();
}

void LocationDlg::OnUpdateUI(wxUpdateUIEvent& event)
{
    event.Enable(points != nullptr && !points->empty());
}

void LocationDlg::OnHelpContext(wxCommandEvent&)
{
    // The parent gets pickMode as it stands now, so this relies on it still naming the chooser
    // that is open.
    QueueHelpContext(GetParent(), pickMode);
}

bool EditViewLocation(wxWindow* parent, double& lat, double& lon, int& zoom, wxString& pointPath,
                      const Plotbook* points)
{
    LocationDlg dlg(parent, "Set View Location");
    // The members are set before ShowModal because the dialog fills its fields from them as it
    // opens. The points are only borrowed and must outlive the call.
    dlg.lat = lat;
    dlg.lon = lon;
    dlg.zoom = zoom;
    dlg.lastPath = pointPath;
    dlg.points = points;
    // On OK, wx validates the fields and copies them to the members before the loop ends, so they
    // are current below. On Cancel even a folder changed by "From File..." is dropped with the
    // dialog.
    if (dlg.ShowModal() != wxID_OK) return false;
    lat = dlg.lat;
    lon = dlg.lon;
    zoom = dlg.zoom;
    pointPath = dlg.lastPath;
    return true;
}
