// Windowless rules of the main window: the move and zoom steps of the
// control panel and the View menu, which loader opens a file by its
// extension, and which help topic a help request opens.
#pragma once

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

// Highest zoom level: 13 while a static map is shown, 7 over the world image.
int MaxZoom(bool staticMapShown);

// One press of a move or zoom button of the control panel. With s = 2^zoom
// before the step: Right/Left add/subtract 30/s degrees of longitude, Up/Down
// add/subtract 15/s degrees of latitude; ZoomIn/ZoomOut change the zoom by
// one within 0..MaxZoom(staticMapShown). Then a longitude of 180 or more
// loses 360 and one below -180 gains 360 (once); the latitude is limited to
// -89.9..89.9. A zoom outside 0..30 is taken as its nearest bound for s.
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
// of the file name; none when the name has no dot). ignoreCase: the start-up
// file compares without regard to case, the recent files with it.
FileKind ClassifyFile(const wxString& path, bool ignoreCase);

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
