#include "FrameUiRules.h"

#include "AppIds.h"

bool CommandBuilt(int id)
{
    // Frame commands with working handlers. The loaders and tools of the
    // other subsystems, the file, view and online commands join this list as
    // their handlers are written.
    const int built[] = {
        wxID_EXIT, wxID_ABOUT, ID_SYSMENU_ABOUT, wxID_HELP, ID_LICENCE_HELP, wxID_HELP_CONTEXT,
        wxID_INFO, ID_CENTRE_POINTS, ID_ZOOM_POINTS, wxID_JUMP_TO, wxID_ZOOM_IN, wxID_ZOOM_OUT,
        ID_MAX_ZOOM_IN, wxID_ZOOM_100, ID_CLEAR_HISTORY, ID_LOAD_POINTS, ID_SAVE_POINTS,
        ID_CLEAR_POINTS, ID_MAP_SETTINGS, ID_POINT_SETTINGS,
        ID_AZEL_CONTOURS, ID_DELETE_AZEL, ID_ADD_CIRCLE, ID_DELETE_CIRCLES,
        ID_ADD_BEAM, ID_SAVE_BEAM_POINTS, ID_SAVE_BEAM_SATPAT, ID_DELETE_BEAMS,
        ID_SAVE_AZEL, ID_SAVE_TLE_TRACK, ID_SAVE_CIRCLES, ID_SAVE_SATPAT, ID_SAVE_CONTOURS,
        wxID_SAVE, ID_LOAD_ALT_MAP, ID_DEFAULT_MAP,
        ID_LOAD_SATPAT, ID_CLEAR_SATPAT, ID_SATPAT_SETTINGS,
        ID_ADD_TLE_TRACK, ID_SAVE_TLE_DATA, ID_TLE_SETTINGS, ID_DELETE_TLE_TRACK,
        ID_MAP_TYPE, ID_MAPQUEST_OPTIONS, ID_CHECK_UPDATE,
        ID_LOAD_ARRAY, ID_CLEAR_ARRAY, ID_CENTRE_GRID, ID_ZOOM_GRID, ID_GRID_SETTINGS,
    };
    for (int b : built)
        if (id == b) return true;
    if (MoveButtonRange().Contains(id)) return true;
    if (RecentFileRange().Contains(id)) return true;
    if (DisplayCheckRange().Contains(id)) return true;
    return false;
}

namespace {

// The data condition of a menu item in the update-UI range.
bool MenuCondition(int id, const FrameUiState& s)
{
    if (id == ID_DEFAULT_MAP) return s.altMapLoaded;
    if (id == ID_SAVE_POINTS || id == ID_CLEAR_POINTS || id == ID_CENTRE_POINTS ||
        id == ID_ZOOM_POINTS || id == ID_POINT_SETTINGS)
        return s.pointsLoaded;
    if (id == ID_SAVE_SATPAT || id == ID_CLEAR_SATPAT || id == ID_SATPAT_SETTINGS)
        return s.satPatLoaded;
    if (id == ID_CLEAR_ARRAY || id == ID_CENTRE_GRID || id == ID_ZOOM_GRID ||
        id == ID_GRID_SETTINGS)
        return s.gridLoaded;
    if (id == ID_SAVE_CONTOURS) return s.gridLoaded && s.gridContourLines;
    if (id == ID_SAVE_AZEL || id == ID_DELETE_AZEL) return s.azElShown;
    if (id == ID_SAVE_TLE_DATA || id == ID_TLE_SETTINGS || id == ID_SAVE_TLE_TRACK ||
        id == ID_DELETE_TLE_TRACK)
        return s.tleShown;
    if (id == ID_SAVE_CIRCLES || id == ID_DELETE_CIRCLES) return s.circlesShown;
    if (id == ID_SAVE_BEAM_POINTS || id == ID_SAVE_BEAM_SATPAT || id == ID_DELETE_BEAMS)
        return s.beamsShown;
    return true;  // no data condition
}

bool ControlCondition(int id, const FrameUiState& s)
{
    if (id == ID_SHOW_POINT_LINES || id == ID_SHOW_POINT_LABELS) return s.pointsLoaded;
    if (id == ID_SHOW_AZEL_CONTOURS || id == ID_SHOW_AZEL_LABELS) return s.azElShown;
    if (id == ID_SHOW_SATPAT) return s.satPatLoaded;
    if (id == ID_SHOW_SAT_ICONS) return s.satPatLoaded || s.azElShown;
    if (id == ID_SHOW_CIRCLES) return s.circlesShown;
    if (id == ID_SHOW_CIRCLE_LABELS) return s.circlesShown && s.showCircles;
    if (id == ID_SHOW_GRID_DATA || id == ID_SHOW_DATA_LEGEND) return s.gridLoaded;
    if (id == ID_SHOW_TLE_TRACK) return s.tleShown;
    if (id == ID_SHOW_TLE_LABELS) return s.tleShown && s.showTLETrack;
    if (id == ID_SHOW_BEAMS) return s.beamsShown;
    if (id == ID_SHOW_BEAM_LABELS) return s.beamsShown && s.showBeams;
    return true;  // cross hairs, grid, file legend, map type
}

}  // namespace

bool MenuItemEnabled(int id, const FrameUiState& state)
{
    if (!MenuUpdateRange().Contains(id)) return false;
    return CommandBuilt(id) && MenuCondition(id, state);
}

bool PanelControlEnabled(int id, const FrameUiState& state)
{
    if (!ControlUpdateRange().Contains(id)) return false;
    return CommandBuilt(id) && ControlCondition(id, state);
}
