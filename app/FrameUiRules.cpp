/*
 * Answers whether a command or a panel control is enabled by first checking that its id lies in
 * the update range, then matching it against groups of ids that share a condition on the state.
 * Nothing is kept between calls, so the answer depends on the arguments alone. The frame time text
 * is a separate small formatter.
 */
#include "FrameUiRules.h"

#include <NumberHelpers.h>

#include "AppIds.h"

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
    // The grid has to be idle as well as loaded: while a file is read or contours are traced,
    // these items are off even with a grid present.
    if (id == ID_CLEAR_ARRAY || id == ID_CENTRE_GRID || id == ID_ZOOM_GRID ||
        id == ID_GRID_SETTINGS)
        return s.gridLoaded && s.gridIdle;
    if (id == ID_SAVE_CONTOURS) return s.gridLoaded && s.gridContourLines && s.gridIdle;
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
    // Either source is enough here, unlike the conditions around it.
    if (id == ID_SHOW_SAT_ICONS) return s.satPatLoaded || s.azElShown;
    if (id == ID_SHOW_CIRCLES) return s.circlesShown;
    // Labels also need their parent switch: with circles present but showCircles off, the label
    // box is disabled while the circles box stays usable.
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
    // Must come before the condition, which answers true for an id it does not list and would so
    // enable ids outside the range.
    if (!MenuUpdateRange().Contains(id)) return false;
    return MenuCondition(id, state);
}

bool PanelControlEnabled(int id, const FrameUiState& state)
{
    if (!ControlUpdateRange().Contains(id)) return false;
    return ControlCondition(id, state);
}

wxString FrameTimeText(float seconds)
{
    // Written as a negated comparison so that a NaN, for which every comparison is false, gives
    // the empty text too.
    if (!(seconds >= 0.1f)) return wxString();
    return FormatNumber(seconds, 2) + " sec.";
}
