// Which menu items and panel controls of the main window are enabled, as a
// function of what is loaded or shown. The update-UI handlers of the frame
// ask these; they hold no windows, so tests check them directly.
#pragma once

#include <wx/defs.h>
#include <wx/string.h>

// What the enabling depends on: the frame's loaded-data flags and the three
// display switches that gate their labels.
struct FrameUiState {
    bool altMapLoaded = false;
    bool pointsLoaded = false;
    bool satPatLoaded = false;
    bool gridLoaded = false;
    bool gridContourLines = false;  // the grid's contour-line switch
    // No grid file is read, no contours are traced or saved: the grid
    // commands would otherwise find the grid taken and do nothing.
    bool gridIdle = true;
    bool azElShown = false;
    bool tleShown = false;
    bool circlesShown = false;
    bool beamsShown = false;
    bool showCircles = true;
    bool showTLETrack = true;
    bool showBeams = true;
};

// Enabling of the menu items from ID_LICENCE_HELP to ID_DELETE_BEAMS: the
// data condition of the item (items without one are always on). Ids outside
// that range: false.
bool MenuItemEnabled(int id, const FrameUiState& state);

// Enabling of the "Map Type:" radio box and the 17 display check boxes (ids
// ID_MAP_TYPE to ID_SHOW_CIRCLE_LABELS), as for menu items. Ids outside that
// range: false.
bool PanelControlEnabled(int id, const FrameUiState& state);


// Status field 1: the seconds the map's latest frame took, with two
// decimals and " sec." ("0.25 sec.", "27.73 sec.") from 0.1 s on; empty for
// faster frames and for a time that is not a number.
wxString FrameTimeText(float seconds);
