// Window ids of the main window and the ranges its event table routes.
//
// The ids come from the toolkit's id counter (wxNewId) in declaration order,
// once each, before any window exists, so every id declared between the
// bounds of a range belongs to it. They are inline variables: C++ initialises
// them in this order, and before anything defined after this header in any
// file that includes it (such as the frame's event table).
#pragma once

#include <wx/defs.h>
#include <wx/string.h>
#include <wx/utils.h>

#include <array>

// File name of the default world image in the program folder.
inline const wxString DefaultWorldImageFile = "BigBlueMarble.jpg";

inline const wxWindowID ID_STATUSBAR = wxNewId();
inline const wxWindowID ID_STARTUP_TIMER = wxNewId();
inline const wxWindowID ID_LICENCE_HELP = wxNewId();
inline const wxWindowID ID_CHECK_UPDATE = wxNewId();
inline const wxWindowID ID_LOAD_ALT_MAP = wxNewId();
inline const wxWindowID ID_DEFAULT_MAP = wxNewId();
inline const wxWindowID ID_LOAD_POINTS = wxNewId();
inline const wxWindowID ID_SAVE_POINTS = wxNewId();
inline const wxWindowID ID_CLEAR_POINTS = wxNewId();
inline const wxWindowID ID_LOAD_SATPAT = wxNewId();
inline const wxWindowID ID_SAVE_SATPAT = wxNewId();
inline const wxWindowID ID_CLEAR_SATPAT = wxNewId();
inline const wxWindowID ID_LOAD_ARRAY = wxNewId();
inline const wxWindowID ID_SAVE_CONTOURS = wxNewId();
inline const wxWindowID ID_CLEAR_ARRAY = wxNewId();
inline const wxWindowID ID_CLEAR_HISTORY = wxNewId();
inline const wxWindowID ID_MAX_ZOOM_IN = wxNewId();
inline const wxWindowID ID_CENTRE_POINTS = wxNewId();
inline const wxWindowID ID_ZOOM_POINTS = wxNewId();
inline const wxWindowID ID_CENTRE_GRID = wxNewId();
inline const wxWindowID ID_ZOOM_GRID = wxNewId();
inline const wxWindowID ID_MAP_SETTINGS = wxNewId();
inline const wxWindowID ID_MAPQUEST_OPTIONS = wxNewId();
inline const wxWindowID ID_POINT_SETTINGS = wxNewId();
inline const wxWindowID ID_SATPAT_SETTINGS = wxNewId();
inline const wxWindowID ID_GRID_SETTINGS = wxNewId();
inline const wxWindowID ID_AZEL_CONTOURS = wxNewId();
inline const wxWindowID ID_SAVE_AZEL = wxNewId();
inline const wxWindowID ID_DELETE_AZEL = wxNewId();
inline const wxWindowID ID_ADD_TLE_TRACK = wxNewId();
inline const wxWindowID ID_SAVE_TLE_DATA = wxNewId();
inline const wxWindowID ID_TLE_SETTINGS = wxNewId();
inline const wxWindowID ID_SAVE_TLE_TRACK = wxNewId();
inline const wxWindowID ID_DELETE_TLE_TRACK = wxNewId();
inline const wxWindowID ID_ADD_CIRCLE = wxNewId();
inline const wxWindowID ID_SAVE_CIRCLES = wxNewId();
inline const wxWindowID ID_DELETE_CIRCLES = wxNewId();
inline const wxWindowID ID_ADD_BEAM = wxNewId();
inline const wxWindowID ID_SAVE_BEAM_POINTS = wxNewId();
inline const wxWindowID ID_SAVE_BEAM_SATPAT = wxNewId();
inline const wxWindowID ID_DELETE_BEAMS = wxNewId();
inline const wxWindowID ID_MOVE_UP = wxNewId();
inline const wxWindowID ID_MOVE_DOWN = wxNewId();
inline const wxWindowID ID_MOVE_LEFT = wxNewId();
inline const wxWindowID ID_MOVE_RIGHT = wxNewId();
inline const wxWindowID ID_ZOOM_PLUS = wxNewId();
inline const wxWindowID ID_ZOOM_MINUS = wxNewId();
inline const wxWindowID ID_MAP_TYPE = wxNewId();
inline const wxWindowID ID_SHOW_CROSS_HAIRS = wxNewId();
inline const wxWindowID ID_SHOW_LATLON_GRID = wxNewId();
inline const wxWindowID ID_SHOW_FILE_LEGEND = wxNewId();
inline const wxWindowID ID_SHOW_POINT_LINES = wxNewId();
inline const wxWindowID ID_SHOW_POINT_LABELS = wxNewId();
inline const wxWindowID ID_SHOW_AZEL_CONTOURS = wxNewId();
inline const wxWindowID ID_SHOW_AZEL_LABELS = wxNewId();
inline const wxWindowID ID_SHOW_CIRCLES = wxNewId();
inline const wxWindowID ID_SHOW_GRID_DATA = wxNewId();
inline const wxWindowID ID_SHOW_DATA_LEGEND = wxNewId();
inline const wxWindowID ID_SHOW_SATPAT = wxNewId();
inline const wxWindowID ID_SHOW_SAT_ICONS = wxNewId();
inline const wxWindowID ID_SHOW_TLE_TRACK = wxNewId();
inline const wxWindowID ID_SHOW_TLE_LABELS = wxNewId();
inline const wxWindowID ID_SHOW_BEAMS = wxNewId();
inline const wxWindowID ID_SHOW_BEAM_LABELS = wxNewId();
inline const wxWindowID ID_SHOW_CIRCLE_LABELS = wxNewId();
inline const wxWindowID ID_PROGRESS_TIMER = wxNewId();
inline const wxWindowID ID_WORKER_MESSAGE = wxNewId();
inline const wxWindowID ID_WORKER_EVENT = wxNewId();
inline const wxWindowID ID_MAINFRAME_LAST = wxNewId();

// Id of the "About" item of the window's system menu: ID_MAINFRAME_LAST + 16
// rounded down to a multiple of 16 (never taken from the counter). GTK has
// no system menu, so nothing sends it there; the event table keeps its row.
inline const wxWindowID ID_SYSMENU_ABOUT = (ID_MAINFRAME_LAST + 16) & ~15;

// The main window's ids in declaration order (69 of them).
constexpr size_t kMainFrameIdCount = 69;
std::array<wxWindowID, kMainFrameIdCount> MainFrameIdsInOrder();

// An inclusive id range of one event-table row.
struct IdRange {
    wxWindowID first;
    wxWindowID last;
    bool Contains(int id) const { return id >= first && id <= last; }
};

// The ranges of the event table: the six move/zoom buttons, the display
// check boxes, the menu items whose enabling follows the loaded data, and the
// panel controls whose enabling does.
IdRange MoveButtonRange();      // ID_MOVE_UP .. ID_ZOOM_MINUS
IdRange DisplayCheckRange();    // ID_SHOW_CROSS_HAIRS .. ID_SHOW_CIRCLE_LABELS
IdRange MenuUpdateRange();      // ID_LICENCE_HELP .. ID_DELETE_BEAMS
IdRange ControlUpdateRange();   // ID_MAP_TYPE .. ID_SHOW_CIRCLE_LABELS
// Stock ids the frame uses as a range: wxID_ZOOM_100 .. wxID_ZOOM_OUT, and the
// nine recent files wxID_FILE1 .. wxID_FILE9.
IdRange StockZoomRange();
IdRange RecentFileRange();
