// Enabling of the main window's menu items and panel controls.
#include "FrameUiRules.h"

#include "AppIds.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// A state with every flag set, and one with only the named flag cleared,
// so each row can be checked for depending on exactly its flags.
FrameUiState AllOn()
{
    FrameUiState s;
    s.altMapLoaded = s.pointsLoaded = s.satPatLoaded = s.gridLoaded = true;
    s.gridContourLines = s.azElShown = s.tleShown = s.circlesShown = s.beamsShown = true;
    s.showCircles = s.showTLETrack = s.showBeams = true;
    s.gridIdle = true;
    return s;
}

using Flag = bool FrameUiState::*;

// Must name every flag that AllOn sets: DependsOn clears only the flags listed here, so a
// dependency on any other would go unseen. The order counts too, because its result is compared
// with a row's needs as a vector.
const std::vector<Flag> kFlags = {
    &FrameUiState::altMapLoaded, &FrameUiState::pointsLoaded, &FrameUiState::satPatLoaded,
    &FrameUiState::gridLoaded,   &FrameUiState::gridContourLines, &FrameUiState::azElShown,
    &FrameUiState::tleShown,     &FrameUiState::circlesShown, &FrameUiState::beamsShown,
    &FrameUiState::showCircles,  &FrameUiState::showTLETrack, &FrameUiState::showBeams,
    &FrameUiState::gridIdle};

// The flags (all needed) each id depends on.
struct Row {
    wxWindowID id;
    // Listed in the order of kFlags, e.g. gridLoaded, gridContourLines, gridIdle; the same flags
    // in another order would fail the comparison.
    std::vector<Flag> needs;
};

// Starts from everything on and clears one flag at a time; a flag whose loss disables the id is a
// dependency. For ID_SAVE_CONTOURS three of the thirteen rounds come back disabled, giving its
// three needs. An either-or condition yields nothing here, since the other flag still holds, so
// such an id needs a check of its own.
std::vector<Flag> DependsOn(bool (*enabled)(int, const FrameUiState&), wxWindowID id)
{
    std::vector<Flag> deps;
    for (Flag f : kFlags) {
        // A new state each round, so that exactly one flag is off.
        FrameUiState s = AllOn();
        s.*f = false;
        if (!enabled(id, s)) deps.push_back(f);
    }
    return deps;
}

TEST(FrameUiRules, MenuItemsFollowTheirData)
{
    const std::vector<Row> rows = {
        {ID_DEFAULT_MAP, {&FrameUiState::altMapLoaded}},
        {ID_SAVE_POINTS, {&FrameUiState::pointsLoaded}},
        {ID_CLEAR_POINTS, {&FrameUiState::pointsLoaded}},
        {ID_CENTRE_POINTS, {&FrameUiState::pointsLoaded}},
        {ID_ZOOM_POINTS, {&FrameUiState::pointsLoaded}},
        {ID_POINT_SETTINGS, {&FrameUiState::pointsLoaded}},
        {ID_SAVE_SATPAT, {&FrameUiState::satPatLoaded}},
        {ID_CLEAR_SATPAT, {&FrameUiState::satPatLoaded}},
        {ID_SATPAT_SETTINGS, {&FrameUiState::satPatLoaded}},
        {ID_CLEAR_ARRAY, {&FrameUiState::gridLoaded, &FrameUiState::gridIdle}},
        {ID_CENTRE_GRID, {&FrameUiState::gridLoaded, &FrameUiState::gridIdle}},
        {ID_ZOOM_GRID, {&FrameUiState::gridLoaded, &FrameUiState::gridIdle}},
        {ID_GRID_SETTINGS, {&FrameUiState::gridLoaded, &FrameUiState::gridIdle}},
        {ID_SAVE_CONTOURS, {&FrameUiState::gridLoaded, &FrameUiState::gridContourLines, &FrameUiState::gridIdle}},
        {ID_SAVE_AZEL, {&FrameUiState::azElShown}},
        {ID_DELETE_AZEL, {&FrameUiState::azElShown}},
        {ID_SAVE_TLE_DATA, {&FrameUiState::tleShown}},
        {ID_TLE_SETTINGS, {&FrameUiState::tleShown}},
        {ID_SAVE_TLE_TRACK, {&FrameUiState::tleShown}},
        {ID_DELETE_TLE_TRACK, {&FrameUiState::tleShown}},
        {ID_SAVE_CIRCLES, {&FrameUiState::circlesShown}},
        {ID_DELETE_CIRCLES, {&FrameUiState::circlesShown}},
        {ID_SAVE_BEAM_POINTS, {&FrameUiState::beamsShown}},
        {ID_SAVE_BEAM_SATPAT, {&FrameUiState::beamsShown}},
        {ID_DELETE_BEAMS, {&FrameUiState::beamsShown}},
        // No data condition.
        {ID_LICENCE_HELP, {}}, {ID_CHECK_UPDATE, {}}, {ID_LOAD_ALT_MAP, {}},
        {ID_LOAD_POINTS, {}}, {ID_LOAD_SATPAT, {}}, {ID_LOAD_ARRAY, {}},
        {ID_CLEAR_HISTORY, {}}, {ID_MAX_ZOOM_IN, {}}, {ID_MAP_SETTINGS, {}},
        {ID_MAPQUEST_OPTIONS, {}}, {ID_AZEL_CONTOURS, {}}, {ID_ADD_TLE_TRACK, {}},
        {ID_ADD_CIRCLE, {}}, {ID_ADD_BEAM, {}},
    };
    // Every id of the range has a row.
    EXPECT_EQ(rows.size(), static_cast<size_t>(MenuUpdateRange().last - MenuUpdateRange().first + 1));
    for (const Row& r : rows) {
        SCOPED_TRACE(r.id);
        EXPECT_TRUE(MenuItemEnabled(r.id, AllOn()));
        EXPECT_EQ(DependsOn(&MenuItemEnabled, r.id), r.needs);
        // The default state complements the single-flag rounds: an id that needs one of two flags
        // would look free of needs in DependsOn, but would be disabled here and fail.
        EXPECT_EQ(MenuItemEnabled(r.id, FrameUiState()), r.needs.empty());
    }
}

TEST(FrameUiRules, PanelControlsFollowTheirData)
{
    // The grid's two switches need only gridLoaded, while the grid's menu commands also wait for
    // gridIdle. Three of the label switches depend on their layer's own switch as well as on its
    // data.
    const std::vector<Row> rows = {
        {ID_SHOW_POINT_LINES, {&FrameUiState::pointsLoaded}},
        {ID_SHOW_POINT_LABELS, {&FrameUiState::pointsLoaded}},
        {ID_SHOW_AZEL_CONTOURS, {&FrameUiState::azElShown}},
        {ID_SHOW_AZEL_LABELS, {&FrameUiState::azElShown}},
        {ID_SHOW_SATPAT, {&FrameUiState::satPatLoaded}},
        {ID_SHOW_CIRCLES, {&FrameUiState::circlesShown}},
        {ID_SHOW_CIRCLE_LABELS, {&FrameUiState::circlesShown, &FrameUiState::showCircles}},
        {ID_SHOW_GRID_DATA, {&FrameUiState::gridLoaded}},
        {ID_SHOW_DATA_LEGEND, {&FrameUiState::gridLoaded}},
        {ID_SHOW_TLE_TRACK, {&FrameUiState::tleShown}},
        {ID_SHOW_TLE_LABELS, {&FrameUiState::tleShown, &FrameUiState::showTLETrack}},
        {ID_SHOW_BEAMS, {&FrameUiState::beamsShown}},
        {ID_SHOW_BEAM_LABELS, {&FrameUiState::beamsShown, &FrameUiState::showBeams}},
        {ID_SHOW_CROSS_HAIRS, {}}, {ID_SHOW_LATLON_GRID, {}}, {ID_SHOW_FILE_LEGEND, {}},
        {ID_MAP_TYPE, {}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.id);
        EXPECT_TRUE(PanelControlEnabled(r.id, AllOn()));
        EXPECT_EQ(DependsOn(&PanelControlEnabled, r.id), r.needs);
    }

    // "Satellite Icons": a pattern or contours, either will do.
    FrameUiState s;
    // Checked by hand because DependsOn would report no needs for it: neither flag is enough to
    // disable it while the other is set. So it is tried with neither, then with each alone.
    EXPECT_FALSE(PanelControlEnabled(ID_SHOW_SAT_ICONS, s));
    s.satPatLoaded = true;
    EXPECT_TRUE(PanelControlEnabled(ID_SHOW_SAT_ICONS, s));
    // Reset first, or the pattern flag set above would keep the control enabled and hide a missing
    // contour condition.
    s = FrameUiState();
    s.azElShown = true;
    EXPECT_TRUE(PanelControlEnabled(ID_SHOW_SAT_ICONS, s));

    // Point-list and AzEl labels may be switched while their lines are off;
    // the labels of circles, tracks and beams may not.
    s = AllOn();
    // The data flags stay set, so a control disabled below can only be so because its layer is
    // switched off.
    s.showCircles = s.showTLETrack = s.showBeams = false;
    EXPECT_TRUE(PanelControlEnabled(ID_SHOW_POINT_LABELS, s));
    EXPECT_TRUE(PanelControlEnabled(ID_SHOW_AZEL_LABELS, s));
    EXPECT_FALSE(PanelControlEnabled(ID_SHOW_CIRCLE_LABELS, s));
    EXPECT_FALSE(PanelControlEnabled(ID_SHOW_TLE_LABELS, s));
    EXPECT_FALSE(PanelControlEnabled(ID_SHOW_BEAM_LABELS, s));
}

TEST(FrameUiRules, IdsOutsideTheRangesAreNeverEnabled)
{
    // Tried with every flag on, so that a refusal comes from the id and not from missing data. The
    // element type is spelled out so that constants of different enumerations can share the list.
    for (int id : std::initializer_list<int>{wxID_SAVE, wxID_EXIT, ID_STATUSBAR, ID_MOVE_UP, ID_PROGRESS_TIMER}) {
        EXPECT_FALSE(MenuItemEnabled(id, AllOn())) << id;
        EXPECT_FALSE(PanelControlEnabled(id, AllOn())) << id;
    }
}

}  // namespace

// Status field 1 after each frame: the latest frame's time from 0.1 s on,
// nothing for a faster frame (a 92 ms frame after a slow one clears it).
TEST(FrameTimeText, TwoDecimalsFromATenthOfASecondOn)
{
    // The limit applies to the time itself, not to the rounded text: 0.099 would round to 0.10 at
    // two decimals, yet gives nothing. Trailing zeros go, so 2.004 becomes 2.00 and then "2 sec.",
    // and 0.1 stays "0.1 sec.". Negative times and NaN, which compares false with any limit, give
    // an empty text as well.
    const struct {
        float seconds;
        const char* text;
    } cases[] = {
        {27.73f, "27.73 sec."}, {0.092f, ""},        {0.0f, ""},           {0.099f, ""},
        {0.1f, "0.1 sec."},     {0.25f, "0.25 sec."}, {1.0f, "1 sec."},      {2.004f, "2 sec."},
        {-1.0f, ""},            {NAN, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(FrameTimeText(c.seconds), c.text) << c.seconds;
}
