// Menus, control panel, status bar and map view of the main window.
#include "MainFrame.h"

#include "AppConfig.h"
#include "AppIds.h"
#include "DxFlatMap.h"
#include "MainApp.h"
#include "ResourceBitmaps.h"

#include <wx/bmpbuttn.h>
#include <wx/checkbox.h>
#include <wx/filehistory.h>
#include <wx/gbsizer.h>
#include <wx/menu.h>
#include <wx/panel.h>
#include <wx/radiobox.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/statusbr.h>
#include <wx/textctrl.h>
#include <wx/valgen.h>
#include <wx/valnum.h>

// Builds the whole window in one pass: menu bar, status bar, control panel at the left, map at the
// right. The fields and check boxes are tied to members such as viewLat and showPointLines through
// validators that hold the members' addresses. Nothing here copies a value into a control.
// TransferDataToWindow does that, which is why the commands that change these members call it
// before they redraw.
void MainFrame::CreateControls()
{
    // This call also fills fileMenu, viewMenu, optionsMenu, toolsMenu and fileHistory, which do
    // not exist before it.
    SetMenuBar(CreateMenuBar());

    statusBar = new wxStatusBar(this, ID_STATUSBAR, wxSTB_DEFAULT_STYLE, "statusBar");
    // A negative width takes a share of what the fixed fields leave. In a bar 1000 pixels wide the
    // first field gets about 650, less borders, and the others 100, 150 and 100. The wide field is
    // field 0, where wxLogStatus puts its text.
    const int widths[4] = {-1, 100, 150, 100};
    const int styles[4] = {wxSB_NORMAL, wxSB_NORMAL, wxSB_NORMAL, wxSB_NORMAL};
    // The count comes before the styles, because SetStatusStyles expects an array that matches the
    // number of fields already set.
    statusBar->SetFieldsCount(4, widths);
    statusBar->SetStatusStyles(4, styles);
    SetStatusBar(statusBar);
    SetExtraStyle(0);

    auto* topSizer = new wxBoxSizer(wxHORIZONTAL);
    controlPanel = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL,
                               "panel");
    auto* panelSizer = new wxBoxSizer(wxVERTICAL);

    // 1. Move and zoom buttons: the arrows as a cross, the zoom pair below.
    auto* buttons = new wxGridBagSizer(0, 0);
    // The buttons are children of controlPanel, so the panel has to exist before the first call.
    // The window id is what tells their click events apart.
    auto button = [&](const char* bitmap, wxWindowID id) {
        return new wxBitmapButton(controlPanel, id, ResourceBitmap(bitmap), wxDefaultPosition,
                                  wxDefaultSize, wxBU_AUTODRAW, wxDefaultValidator, "button");
    };
    moveUpButton = button("up", ID_MOVE_UP);
    moveLeftButton = button("left", ID_MOVE_LEFT);
    moveRightButton = button("right", ID_MOVE_RIGHT);
    moveDownButton = button("down", ID_MOVE_DOWN);
    zoomMinusButton = button("minus", ID_ZOOM_MINUS);
    zoomPlusButton = button("plus", ID_ZOOM_PLUS);
    moveUpButton->SetToolTip("Move up");
    moveLeftButton->SetToolTip("Move left");
    moveRightButton->SetToolTip("Move right");
    moveDownButton->SetToolTip("Move down");
    zoomMinusButton->SetToolTip("Zoom out");
    zoomPlusButton->SetToolTip("Zoom in");
    // The grid has two columns. Up and down span both and are centred, while left and right are
    // aligned towards the shared middle edge, which closes the cross. Row 3 holds the zoom pair,
    // minus under left and plus under right.
    buttons->Add(moveUpButton, wxGBPosition(0, 0), wxGBSpan(1, 2),
                 wxALIGN_CENTER_HORIZONTAL | wxLEFT | wxRIGHT, 5);
    buttons->Add(moveLeftButton, wxGBPosition(1, 0), wxGBSpan(1, 1), wxALIGN_RIGHT | wxLEFT, 5);
    buttons->Add(moveRightButton, wxGBPosition(1, 1), wxGBSpan(1, 1), wxALIGN_LEFT | wxRIGHT, 5);
    buttons->Add(moveDownButton, wxGBPosition(2, 0), wxGBSpan(1, 2),
                 wxALIGN_CENTER_HORIZONTAL | wxLEFT | wxRIGHT | wxBOTTOM, 5);
    buttons->Add(zoomMinusButton, wxGBPosition(3, 0), wxGBSpan(1, 1), wxALIGN_LEFT | wxLEFT | wxTOP,
                 5);
    buttons->Add(zoomPlusButton, wxGBPosition(3, 1), wxGBSpan(1, 1), wxALIGN_LEFT | wxRIGHT | wxTOP,
                 5);
    panelSizer->Add(buttons, 0, wxALIGN_CENTER_HORIZONTAL | wxLEFT | wxRIGHT | wxTOP, 10);

    // 2. "Map Type:".
    const wxString mapTypes[2] = {"Blue Marble    ", "MapQuest"};
    // The validator ties the selected index to mapType, so the order of the labels is part of the
    // program's logic: ApplyViewCommand fetches a static map when mapType is 1, and OnMapSettings
    // passes on the map file name when it is 0. Reordering the labels would change what a choice
    // means.
    mapTypeBox = new wxRadioBox(controlPanel, ID_MAP_TYPE, "Map Type:", wxDefaultPosition,
                                wxDefaultSize, 2, mapTypes, 2, wxRA_SPECIFY_COLS,
                                wxGenericValidator(&mapType), "radioBox");
    panelSizer->Add(mapTypeBox, 0, wxEXPAND | wxALL, 15);

    // 3. "Current Viewpoint:".
    auto* viewBox = new wxStaticBox(controlPanel, wxID_ANY, "Current Viewpoint:",
                                    wxDefaultPosition, wxDefaultSize, 0, "groupBox");
    // The labels and fields below are children of the static box, not of the panel. The bold title
    // step further down relies on this when it walks the box's children.
    auto* viewSizer = new wxStaticBoxSizer(viewBox, wxVERTICAL);
    // The four columns are value, unit, value, unit. Only columns 0 and 2 grow, so extra width
    // goes to the latitude and longitude fields while the degree signs stay next to them.
    auto* viewGrid = new wxFlexGridSizer(4, 0, 0);
    viewGrid->AddGrowableCol(0);
    viewGrid->AddGrowableCol(2);
    auto label = [&](const wxString& text) {
        return new wxStaticText(viewBox, wxID_ANY, text, wxDefaultPosition, wxDefaultSize,
                                wxST_NO_AUTORESIZE, "staticText");
    };
    // The sizer fills its cells row by row in the order of the Add calls, so a cell that stays
    // blank still needs an entry. Dropping one would shift each later control one column to the
    // left.
    auto stretchCell = [&]() { viewGrid->Add(0, 0, 1, wxEXPAND | wxALL, 5); };
    // The field is read-only: its text comes from the validator when data is transferred. The
    // control keeps its own clone of the validator, so the local validators may go out of scope
    // when CreateControls ends.
    auto field = [&](const wxValidator& validator) {
        auto* text = new wxTextCtrl(viewBox, wxID_ANY, wxString(), wxDefaultPosition,
                                    wxDefaultSize, wxTE_READONLY | wxTE_CENTRE, validator, "text");
        text->SetMinSize(wxSize(60, -1));
        return text;
    };
    // At most five decimals are shown and trailing zeros are dropped: 12.5 appears as 12.5 rather
    // than 12.50000, and 12.3456789 as 12.34568. The member itself keeps its full precision.
    wxFloatingPointValidator<double> latValidator(5, &viewLat, wxNUM_VAL_NO_TRAILING_ZEROES);
    wxFloatingPointValidator<double> lonValidator(5, &viewLon, wxNUM_VAL_NO_TRAILING_ZEROES);
    wxIntegerValidator<int> zoomValidator(&viewZoom);

    latitudeLabel = label("Latitude:");
    longitudeLabel = label("Longitude:");
    zoomLabel = label("Zoom Level:");
    latitudeText = field(latValidator);
    longitudeText = field(lonValidator);
    zoomText = field(zoomValidator);
    northLabel = label(L"\u00b0N");
    eastLabel = label(L"\u00b0E");

    viewGrid->Add(latitudeLabel, 0, wxALIGN_BOTTOM | wxLEFT, 5);
    stretchCell();
    viewGrid->Add(longitudeLabel, 0, wxALIGN_BOTTOM | wxLEFT, 5);
    stretchCell();
    viewGrid->Add(latitudeText, 0, wxEXPAND | wxLEFT | wxBOTTOM, 5);
    viewGrid->Add(northLabel, 0, wxALIGN_CENTER_VERTICAL | wxLEFT | wxRIGHT | wxBOTTOM, 5);
    viewGrid->Add(longitudeText, 0, wxEXPAND | wxLEFT | wxBOTTOM, 5);
    viewGrid->Add(eastLabel, 0, wxALIGN_CENTER_VERTICAL | wxLEFT | wxRIGHT | wxBOTTOM, 5);
    // Third row: the zoom label takes column 0, and the three blanks after it complete the row so
    // that zoomText lands directly below the label.
    viewGrid->Add(zoomLabel, 0, wxALIGN_BOTTOM | wxLEFT | wxTOP, 5);
    stretchCell();
    stretchCell();
    stretchCell();
    viewGrid->Add(zoomText, 0, wxEXPAND | wxLEFT | wxBOTTOM, 5);
    viewSizer->Add(viewGrid, 1, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 5);
    panelSizer->Add(viewSizer, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 15);

    // 4. "Display Options:".
    auto* displayBox = new wxStaticBox(controlPanel, wxID_ANY, "Display Options:",
                                       wxDefaultPosition, wxDefaultSize, 0, "groupBox");
    auto* displaySizer = new wxStaticBoxSizer(displayBox, wxVERTICAL);
    auto* checks = new wxGridSizer(0, 2, 0, 0);
    // Pairs a box with the flag it shows. Setting the flag in code does not move the tick by
    // itself: OnClearPoints, for example, sets showPointLines and then calls TransferDataToWindow
    // to bring the box into line.
    auto check = [&](const wxString& text, wxWindowID id, bool* flag) {
        return new wxCheckBox(displayBox, id, text, wxDefaultPosition, wxDefaultSize, 0,
                              wxGenericValidator(flag), "check");
    };
    // Created in id order; placed in the grid's visual order below.
    crossHairsCheck = check("Cross Hairs", ID_SHOW_CROSS_HAIRS, &showCrossHairs);
    latLonGridCheck = check("Lat,Long Grid", ID_SHOW_LATLON_GRID, &showLatLonGrid);
    fileLegendCheck = check("File Legend", ID_SHOW_FILE_LEGEND, &showFileLegend);
    pointLinesCheck = check("Point List Lines", ID_SHOW_POINT_LINES, &showPointLines);
    pointLabelsCheck = check("Point List Labels", ID_SHOW_POINT_LABELS, &showPointLabels);
    azElContoursCheck = check("AzEl Contours", ID_SHOW_AZEL_CONTOURS, &showAzElContours);
    azElLabelsCheck = check("AzEl Labels", ID_SHOW_AZEL_LABELS, &showAzElLabels);
    circlesCheck = check("Distance Circles", ID_SHOW_CIRCLES, &showCircles);
    gridDataCheck = check("Map Grid Data", ID_SHOW_GRID_DATA, &showGridData);
    dataLegendCheck = check("Data Legend", ID_SHOW_DATA_LEGEND, &showDataLegend);
    satPatCheck = check("Satellite Pattern", ID_SHOW_SATPAT, &showSatPat);
    satIconsCheck = check("Satellite Icons", ID_SHOW_SAT_ICONS, &showSatIcons);
    tleTrackCheck = check("TLE Ground Track", ID_SHOW_TLE_TRACK, &showTLETrack);
    tleLabelsCheck = check("TLE Track Labels", ID_SHOW_TLE_LABELS, &showTLELabels);
    beamsCheck = check("Satellite Beams", ID_SHOW_BEAMS, &showBeams);
    beamLabelsCheck = check("Sat Beam Labels", ID_SHOW_BEAM_LABELS, &showBeamLabels);
    circleLabelsCheck = check("Circle Labels", ID_SHOW_CIRCLE_LABELS, &showCircleLabels);
    // Reading order of the grid, two entries to a row. The 17 boxes and one nullptr give nine full
    // rows, the blank standing beside File Legend. The Tab key follows creation order instead:
    // Distance Circles is created eighth, but its label box last. A new box has to be added both
    // above and here, or it is created without a place in the grid.
    wxCheckBox* const visual[] = {
        crossHairsCheck, latLonGridCheck,
        fileLegendCheck, nullptr,
        pointLinesCheck, pointLabelsCheck,
        azElContoursCheck, azElLabelsCheck,
        satPatCheck, satIconsCheck,
        gridDataCheck, dataLegendCheck,
        tleTrackCheck, tleLabelsCheck,
        circlesCheck, circleLabelsCheck,
        beamsCheck, beamLabelsCheck,
    };
    for (wxCheckBox* box : visual) {
        if (box)
            checks->Add(box, 0, wxALL, 5);
        else
            checks->Add(0, 0, 1, wxEXPAND | wxALL, 5);
    }
    displaySizer->Add(checks, 1, wxEXPAND | wxALL, 5);
    panelSizer->Add(displaySizer, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 15);

    // Group titles in bold. GTK hands a box's font on to what it holds, so
    // the children get the normal font back explicitly.
    const wxFont normal = controlPanel->GetFont();
    // This has to come after the last child of either box is created, since a control added later
    // would miss the reset to the normal font.
    for (wxStaticBox* box : {viewBox, displayBox}) {
        box->SetFont(normal.Bold());
        for (wxWindow* child : box->GetChildren()) child->SetFont(normal);
    }

    controlPanel->SetSizer(panelSizer);
    controlPanel->Layout();
    // Shrinks the panel to the smallest size that holds its contents. With proportion 0 in
    // topSizer it keeps that width when the window is resized, and the map, with proportion 1,
    // takes up the change.
    panelSizer->Fit(controlPanel);
    topSizer->Add(controlPanel, 0, wxEXPAND, 0);

    // The map view.
    map = new DxFlatMap(this);
    // The constructor reports its result through direct3DOk, so the flag is tested before the view
    // is laid out. Only on success is deviceReady set and the map given its settings and its place
    // in the sizer.
    if (map && map->direct3DOk) {
        deviceReady = true;
        map->SetWindowStyle(wxBORDER_SUNKEN);
        // The map gets a pointer to the frame's plotData, not a copy. The settings dialogs are
        // given the same pointer, so both sides work on one object, which must outlive the map's
        // use of it.
        map->plotData = &plotData;
        // Fit below works from this minimum, so the window opens with at least 640 by 320 pixels
        // of map and cannot squeeze the map's sizer cell below that in its initial layout.
        map->SetMinSize(wxSize(640, 320));
        // A handler added with Bind runs before those in the window's own event table.
        // OnMapPainted therefore has to skip the event if a paint handler of the map's class is to
        // run as well.
        map->Bind(wxEVT_PAINT, &MainFrame::OnMapPainted, this);
        topSizer->Add(map, 1, wxEXPAND, 0);
    } else {
        wxLogError("Failed to set up DirectX.");
    }

    SetSizer(topSizer);
    Layout();
    // Fit sets the frame's size from the panel and the map's minimum. Centring comes after it
    // because the position depends on the final size.
    topSizer->Fit(this);
    CentreOnScreen(wxBOTH);
}

// Once appended, a menu belongs to the bar, and the bar to the frame after SetMenuBar. The menu
// members are thus plain references that must not be deleted. The help menu is not kept in a
// member.
wxMenuBar* MainFrame::CreateMenuBar()
{
    auto* bar = new wxMenuBar();
    fileMenu = CreateFileMenu();
    viewMenu = CreateViewMenu();
    optionsMenu = CreateOptionsMenu();
    toolsMenu = CreateToolsMenu();
    wxMenu* helpMenu = CreateHelpMenu();
    bar->Append(fileMenu, _("&File"));
    bar->Append(viewMenu, _("&View"));
    bar->Append(optionsMenu, _("&Options"));
    bar->Append(toolsMenu, _("&Tools"));
    bar->Append(helpMenu, _("&Help"));
    return bar;
}

// Builds the File menu and, as a side effect, creates and loads fileHistory and binds two frame
// events. It is meant to run once per window: a second call would replace the history object and
// bind both handlers again. In the item texts, what follows the tab character is the shortcut key.
wxMenu* MainFrame::CreateFileMenu()
{
    auto* menu = new wxMenu();
    menu->Append(wxID_SAVE, "&Save Image\tCtrl+S", "Save the map image to a file");
    menu->AppendSeparator();
    menu->Append(ID_LOAD_ALT_MAP, "Load &Alternate Map...", "Load an alternate map image file");
    menu->Append(ID_DEFAULT_MAP, "&Reload Default Map", "Go back to the default map image");
    menu->AppendSeparator();
    menu->Append(ID_LOAD_POINTS, "Load Point List...", "Load list of plotbook points to plot");
    menu->Append(ID_SAVE_POINTS, "Save Point List", "Save current Point List to a file");
    menu->Append(ID_CLEAR_POINTS, "Clear Point List", "Clear previously loaded Point List");
    menu->AppendSeparator();
    menu->Append(ID_LOAD_SATPAT, "Load Satellite Pattern...", "Load Satellite Pattern file");
    menu->Append(ID_SAVE_SATPAT, "Save SatPat as Point List",
                 "Save the Satellite Pattern to a point list file");
    menu->Append(ID_CLEAR_SATPAT, "Clear Satellite Pattern", "Clear the loaded Satellite Pattern");
    menu->AppendSeparator();
    menu->Append(ID_LOAD_ARRAY, "Load Map Grid Data...", "Load map grid data from a file");
    menu->Append(ID_SAVE_CONTOURS, "Save Contours as Point List",
                 "Save map grid data contours to a point list file");
    menu->Append(ID_CLEAR_ARRAY, "Clear Map Grid Data", "Clear the loaded map grid data");
    menu->AppendSeparator();

    auto* recent = new wxMenu();
    {
        MainApp& app = wxGetApp();
        auto config = OpenAppConfig(app.appName, app.vendorName);
        // Load reads from the current path of the configuration, so the group is chosen first.
        config->SetPath("Recent");
        // Keeps up to nine files under consecutive ids from wxID_FILE1. OnRecentFile subtracts
        // that base to get the index: the third entry arrives as wxID_FILE1 + 2 and gives index 2.
        // A different base here would break that lookup.
        fileHistory = new wxFileHistory(9, wxID_FILE1);
        fileHistory->Load(*config);
    }
    // UseMenu only registers the submenu for later changes. The names loaded above were in the
    // history already, so AddFilesToMenu is needed to put them in.
    fileHistory->UseMenu(recent);
    fileHistory->AddFilesToMenu(recent);
    wxMenuItem* recentItem = menu->AppendSubMenu(recent, "&Recent Files", wxString());
    // The submenu item gets its id from the toolkit, so it is stored for the update handler to be
    // bound to this one item.
    recentFilesItemId = recentItem->GetId();
    // An empty submenu would open as a blank box: it is disabled while the
    // history is empty.
    Bind(wxEVT_UPDATE_UI, &MainFrame::OnUpdateRecentFiles, this, recentFilesItemId);
    Bind(wxEVT_ACTIVATE, &MainFrame::OnActivate, this);

    // OnClearHistory empties the list by removing entry 0 until none is left, which also takes the
    // names out of the submenu registered above.
    menu->Append(ID_CLEAR_HISTORY, _("&Clear Recent History"), _("Delete list of recent files"));
    menu->AppendSeparator();
    menu->Append(wxID_EXIT, _("E&xit\tAlt+F4"), wxString());
    return menu;
}

// The zoom items use a mix of stock ids and the program's own. OnZoomMenu translates each id into
// a ZoomCommand and ignores those it does not know, so a new zoom item needs a branch there too.
wxMenu* MainFrame::CreateViewMenu()
{
    auto* menu = new wxMenu();
    menu->Append(wxID_JUMP_TO, "&Location...\tCtrl+G", "Set the centre view location");
    menu->AppendSeparator();
    menu->Append(wxID_ZOOM_IN, "Zoom In\tCtrl++", "Zoom In");
    menu->Append(wxID_ZOOM_OUT, "Zoom Out\tCtrl+-", "Zoom Out");
    menu->Append(ID_MAX_ZOOM_IN, "Max Zoom In", "Zoom In Maximum");
    // The stock id wxID_ZOOM_100 stands for the widest view here, not for a scale of 100 percent:
    // OnZoomMenu maps it to ZoomCommand::MaxOut.
    menu->Append(wxID_ZOOM_100, "Max Zoom Out", "Zoom Out Maximum");
    menu->AppendSeparator();
    menu->Append(ID_CENTRE_POINTS, "Centre Point List",
                 "Set the centre view to centre of the Point List");
    // Zooming goes further than centring: OnZoomPoints sets the same centre as CentreOnPoints and
    // then also takes the zoom level from the map's ZoomForExtent. Both leave the view alone when
    // no points are loaded.
    menu->Append(ID_ZOOM_POINTS, "Zoom Point List", "Zoom to where Point List fills view");
    menu->AppendSeparator();
    menu->Append(ID_CENTRE_GRID, "Centre Map Grid Data",
                 "Set the centre view to centre of Map Grid Data");
    menu->Append(ID_ZOOM_GRID, "Zoom Map Grid Data", "Zoom to where Map Grid Data fills view");
    return menu;
}

wxMenu* MainFrame::CreateOptionsMenu()
{
    auto* menu = new wxMenu();
    // After this dialog closes, OnMapSettings copies the default colour from plotData into the
    // point list and the circles, which hold their own copies. The point list dialog has no such
    // step.
    menu->Append(ID_MAP_SETTINGS, "&Map Settings...", "Edit map options settings");
    menu->Append(ID_MAPQUEST_OPTIONS, "&MapQuest Options...", "Edit MapQuest options");
    menu->AppendSeparator();
    menu->Append(ID_POINT_SETTINGS, "&Point List Settings...", "Edit settings for Plotbook points");
    menu->AppendSeparator();
    menu->Append(ID_SATPAT_SETTINGS, "&Satellite Pattern Settings...",
                 "Edit settings for satellite patterns");
    menu->AppendSeparator();
    menu->Append(ID_GRID_SETTINGS, "Map &Grid Data Settings...", "Edit settings for map grid data");
    return menu;
}

// The separators split the menu by kind of overlay: AzEl contours, ground track, circles and
// beams. Each group has its own add, save and delete items, and the beams can be saved in two
// formats, each under its own id.
wxMenu* MainFrame::CreateToolsMenu()
{
    auto* menu = new wxMenu();
    menu->Append(ID_AZEL_CONTOURS, "&Satellite AzEl Contours...",
                 "Add satellite azimuth and elevation contours to map");
    menu->Append(ID_SAVE_AZEL, "Save AzEl as Point List",
                 "Save the satellite azimuth and elevation contours to a point list file");
    menu->Append(ID_DELETE_AZEL, "Delete AzEl Contours",
                 "Remove satellite azimuth and elevation contours");
    menu->AppendSeparator();
    menu->Append(ID_ADD_TLE_TRACK, "Satellite &TLE Ground Track...",
                 "Add satellite ground track from orbit TLE file");
    menu->Append(ID_SAVE_TLE_DATA, "Save TLE Data", "Save the current loaded TLE data to TLE file");
    menu->Append(ID_TLE_SETTINGS, "&Ground Track Settings...",
                 "Edit settings for satellite TLE ground track");
    menu->Append(ID_SAVE_TLE_TRACK, "Save Ground Track as Point List",
                 "Save the satellite TLE ground track to a point list file");
    menu->Append(ID_DELETE_TLE_TRACK, "Delete TLE Ground Track",
                 "Remove satellite TLE ground track data");
    menu->AppendSeparator();
    menu->Append(ID_ADD_CIRCLE, "&Add Distance Circle...",
                 "Add a distance circle around a specified location");
    menu->Append(ID_SAVE_CIRCLES, "Save Distance Circles as Point List",
                 "Save the distance circles to a point list file");
    menu->Append(ID_DELETE_CIRCLES, "Delete All Circles", "Remove all distance circles");
    menu->AppendSeparator();
    menu->Append(ID_ADD_BEAM, "&Add Satellite Elliptic Beam...",
                 "Add a Geostationary Satellite Elliptic beam");
    menu->Append(ID_SAVE_BEAM_POINTS, "Save Satellite Beams as Point List",
                 "Save the Satellite Elliptic beams to a point list file");
    menu->Append(ID_SAVE_BEAM_SATPAT, "Save Satellite Beams as Satpat File",
                 "Save the Satellite Elliptic beams to a satpat file");
    menu->Append(ID_DELETE_BEAMS, "Delete All Elliptic Beams", "Remove all Satellite Elliptic beams");
    return menu;
}

wxMenu* MainFrame::CreateHelpMenu()
{
    auto* menu = new wxMenu();
    menu->Append(wxID_HELP, _("&View Help\tCtrl+F1"), _("Open help file"));
    menu->AppendSeparator();
    menu->Append(ID_LICENCE_HELP, _("&Licence"), _("View software licence information"));
    menu->Append(ID_CHECK_UPDATE, _("&Check for Updates..."), _("Check online for program updates"));
    menu->AppendSeparator();
    // The name is joined in at run time, so the item follows appName. An ampersand inside that
    // name would be taken as a shortcut marker, not shown as a character.
    menu->Append(wxID_ABOUT, "&About " + wxGetApp().appName + "...", wxString());
    return menu;
}
