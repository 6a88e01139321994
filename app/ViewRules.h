// Windowless rules of the main window: the move and zoom steps of the
// control panel and the View menu, which loader opens a file by its
// extension, and which help topic a help request opens.
#pragma once

#include <MapViewRules.h>

#include <wx/string.h>

#include <vector>

// ---- View steps ----

// A viewpoint: centre latitude and longitude in degrees, zoom level.
struct ViewPoint {
    double lat = 0.0;
    double lon = 0.0;
    int zoom = 0;
};

enum class MoveStep { Up, Down, Left, Right, ZoomIn, ZoomOut };

// One press of a move or zoom button of the control panel, by the map's
// view rules (MapViewRules.h): Right/Left add/subtract PanStepLon(zoom)
// degrees of longitude, Up/Down add/subtract PanStepLat(zoom) degrees of
// latitude (zoom before the step); ZoomIn/ZoomOut change the zoom by one
// within 0..MaxZoom(staticMapShown). Then the longitude is wrapped once
// (WrapCentreLon) and the latitude held within +-89.9 (ClampCentreLat).
ViewPoint MoveView(ViewPoint view, MoveStep step, bool staticMapShown);

enum class ZoomCommand { In, Out, MaxIn, MaxOut };

// The View menu's zoom commands: In and Out change the zoom by one without
// limiting it (the map view clamps it at its next frame and reports back);
// MaxIn gives MaxZoom(staticMapShown), MaxOut gives 0.
int ZoomAfterCommand(int zoom, ZoomCommand command, bool staticMapShown);

// ---- Opening a file by its extension ----

enum class FileKind {
    GridData,     // "warray"
    SatPattern,   // "satpat"
    ElementSets,  // "tle" or "txt": element sets, else on as a point list
    PointList,    // anything else
};

// Kind of the file at `path` by its extension (the text after the last dot
// of the file name; none when the name has no dot), compared without regard
// to case: the command line and the recent files open one file one way, as
// the file dialogs do ("ISS.TLE" is element sets on every road).
FileKind ClassifyFile(const wxString& path);

// ---- Help topics ----

// Topic numbers of the help book. 0 is the book's contents.
enum HelpTopic : int {
    HELP_CONTENTS = 0,
    HELP_VIEW_HELP = 1,       // "View Help", Ctrl+F1
    HELP_LICENCE = 2,         // "Licence"
    HELP_LOCATION = 4,        // "Set View Location"
    HELP_MAP_SETTINGS = 5,
    HELP_POINT_SETTINGS = 6,
    HELP_SATPAT_SETTINGS = 7,
    HELP_GRID_SETTINGS = 8,
    HELP_AZEL = 9,
    HELP_CIRCLE = 10,
    HELP_TLE_SETTINGS = 11,
    HELP_SAT_SELECT = 12,
    HELP_BEAM = 13,
    HELP_MAPQUEST = 14,
    HELP_MAJOR_CITIES = 15,   // city chooser listing the major cities
    HELP_LOCATION_FILE = 16,  // city chooser listing a location file
    HELP_LAST_TOPIC = 16,
};

// Every numbered topic the program can open (1, 2, 4..16), ascending.
std::vector<int> HelpTopicIds();

// The topic a help-context request opens. `dialogTopic` is the topic of the
// dialog being shown (0: none); `chooserKind` is the request's integer: the
// kind of list of a city chooser opened by the location, circle or beam
// dialog (1 major cities, 2 a location file, 0 other). For the dialog topics
// 4, 10 and 13 a kind above 0 gives topic kind + 14. Returns false, with
// `topic` the offending number, when the result lies outside 0..16 (negative
// numbers included).
bool ResolveHelpTopic(int dialogTopic, int chooserKind, int& topic);

// Keys of the help requests. F1 alone asks for the help of what is shown;
// F1 with Ctrl is the accelerator of "View Help". Other modifiers: neither.
bool IsContextHelpKey(int keyCode, int modifiers);
bool IsViewHelpKey(int keyCode, int modifiers);

// The zoom command a key of the main window gives: wxID_ZOOM_IN for Ctrl
// with '=', '+' (Shift or not) or the keypad's plus, wxID_ZOOM_OUT for Ctrl
// with '-' or the keypad's minus; 0 for every other key. The menu shows
// "Ctrl++" and "Ctrl+-", but on most keyboards '+' needs Shift, so users
// press Ctrl+= or the keypad.
int ZoomKeyCommand(int keyCode, int modifiers);

// The main window's size at start-up from the saved width and height
// (pixels): a saved value of 0 or less keeps the current one (-1 out), and
// the size is kept within the minimum and the screen's work area, so that a
// size saved on a larger screen still fits (no side under 1 results).
void FitSavedWindowSize(int& width, int& height, int minWidth, int minHeight, int screenWidth,
                        int screenHeight);
