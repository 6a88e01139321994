// Window ids of the main window and the ranges its event table routes.
#include "AppIds.h"

#include "FrameUiRules.h"

#include <gtest/gtest.h>

#include <set>

namespace {

// Pins the count as well as the order, so a new id means a new number here. Consecutive values are
// what allow a group of controls to be described by just a first and a last id, as the range tests
// below do. The ASSERT ends the test before front() and back() could be called on an empty list.
TEST(AppIds, DeclaredIdsAreConsecutiveInDeclarationOrder)
{
    const auto ids = MainFrameIdsInOrder();
    ASSERT_EQ(ids.size(), 69u);
    for (size_t i = 1; i < ids.size(); ++i) EXPECT_EQ(ids[i], ids[i - 1] + 1) << "index " << i;
    EXPECT_EQ(ids.front(), ID_STATUSBAR);
    EXPECT_EQ(ids.back(), ID_MAINFRAME_LAST);
}

// An id between wxID_LOWEST and wxID_HIGHEST could be mistaken for a stock command, and negative
// values include wxID_ANY.
TEST(AppIds, IdsDoNotCollideWithStockIds)
{
    for (wxWindowID id : MainFrameIdsInOrder()) {
        EXPECT_GT(id, 0);
        EXPECT_TRUE(id < wxID_LOWEST || id > wxID_HIGHEST) << id;
    }
    EXPECT_TRUE(ID_SYSMENU_ABOUT < wxID_LOWEST || ID_SYSMENU_ABOUT > wxID_HIGHEST);
}

// Windows uses the low four bits of a system command id itself, hence the multiple of 16. Together
// the first three checks leave a single value: if the last id were 6068, 6068 + 16 = 6084 rounds
// down to 6080.
TEST(AppIds, SystemMenuAboutIsLastPlusSixteenRoundedDown)
{
    EXPECT_EQ(ID_SYSMENU_ABOUT % 16, 0);
    EXPECT_GT(ID_SYSMENU_ABOUT, ID_MAINFRAME_LAST);
    EXPECT_LE(ID_SYSMENU_ABOUT, ID_MAINFRAME_LAST + 16);
    const auto ids = MainFrameIdsInOrder();
    const std::set<wxWindowID> all(ids.begin(), ids.end());
    EXPECT_EQ(all.count(ID_SYSMENU_ABOUT), 0u);
}

TEST(AppIds, RangesHoldExactlyTheirControls)
{
    const std::set<wxWindowID> buttons = {ID_MOVE_UP, ID_MOVE_DOWN, ID_MOVE_LEFT,
                                          ID_MOVE_RIGHT, ID_ZOOM_PLUS, ID_ZOOM_MINUS};
    const std::set<wxWindowID> checks = {
        ID_SHOW_CROSS_HAIRS, ID_SHOW_LATLON_GRID, ID_SHOW_FILE_LEGEND, ID_SHOW_POINT_LINES,
        ID_SHOW_POINT_LABELS, ID_SHOW_AZEL_CONTOURS, ID_SHOW_AZEL_LABELS, ID_SHOW_CIRCLES,
        ID_SHOW_GRID_DATA, ID_SHOW_DATA_LEGEND, ID_SHOW_SATPAT, ID_SHOW_SAT_ICONS,
        ID_SHOW_TLE_TRACK, ID_SHOW_TLE_LABELS, ID_SHOW_BEAMS, ID_SHOW_BEAM_LABELS,
        ID_SHOW_CIRCLE_LABELS};
    // A set drops duplicates, so an id listed twice above would show up here as a smaller count.
    ASSERT_EQ(checks.size(), 17u);
    std::set<wxWindowID> controls = checks;
    controls.insert(ID_MAP_TYPE);
    const std::set<wxWindowID> menuItems = {
        ID_LICENCE_HELP, ID_CHECK_UPDATE, ID_LOAD_ALT_MAP, ID_DEFAULT_MAP, ID_LOAD_POINTS,
        ID_SAVE_POINTS, ID_CLEAR_POINTS, ID_LOAD_SATPAT, ID_SAVE_SATPAT, ID_CLEAR_SATPAT,
        ID_LOAD_ARRAY, ID_SAVE_CONTOURS, ID_CLEAR_ARRAY, ID_CLEAR_HISTORY, ID_MAX_ZOOM_IN,
        ID_CENTRE_POINTS, ID_ZOOM_POINTS, ID_CENTRE_GRID, ID_ZOOM_GRID, ID_MAP_SETTINGS,
        ID_MAPQUEST_OPTIONS, ID_POINT_SETTINGS, ID_SATPAT_SETTINGS, ID_GRID_SETTINGS,
        ID_AZEL_CONTOURS, ID_SAVE_AZEL, ID_DELETE_AZEL, ID_ADD_TLE_TRACK, ID_SAVE_TLE_DATA,
        ID_TLE_SETTINGS, ID_SAVE_TLE_TRACK, ID_DELETE_TLE_TRACK, ID_ADD_CIRCLE, ID_SAVE_CIRCLES,
        ID_DELETE_CIRCLES, ID_ADD_BEAM, ID_SAVE_BEAM_POINTS, ID_SAVE_BEAM_SATPAT,
        ID_DELETE_BEAMS};

    const struct {
        const char* name;
        IdRange range;
        const std::set<wxWindowID>& members;
    } cases[] = {
        {"buttons", MoveButtonRange(), buttons},
        {"check boxes", DisplayCheckRange(), checks},
        {"panel update", ControlUpdateRange(), controls},
        {"menu update", MenuUpdateRange(), menuItems},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Every id of the program inside the range is a member, and every
        // member is inside: the range covers exactly its controls.
        for (wxWindowID id : MainFrameIdsInOrder())
            EXPECT_EQ(c.range.Contains(id), c.members.count(id) == 1) << id;
        // The loop only visits declared ids; comparing sizes also catches a range that runs on
        // over undeclared values. Six buttons, for example, need last = first + 5.
        EXPECT_EQ(static_cast<size_t>(c.range.last - c.range.first + 1), c.members.size());
    }
}

// These ids belong to no button, check box or menu item, so a range handler must not pick them up.
// The two timers need different ids to be told apart.
TEST(AppIds, TimersAndWorkerIdsAreOutsideEveryRange)
{
    for (wxWindowID id : {ID_STATUSBAR, ID_STARTUP_TIMER, ID_PROGRESS_TIMER, ID_WORKER_MESSAGE,
                          ID_WORKER_EVENT, ID_MAINFRAME_LAST}) {
        EXPECT_FALSE(MoveButtonRange().Contains(id)) << id;
        EXPECT_FALSE(DisplayCheckRange().Contains(id)) << id;
        EXPECT_FALSE(MenuUpdateRange().Contains(id)) << id;
        EXPECT_FALSE(ControlUpdateRange().Contains(id)) << id;
    }
    EXPECT_NE(ID_STARTUP_TIMER, ID_PROGRESS_TIMER);
}

TEST(AppIds, StockRangesCoverTheirItems)
{
    EXPECT_TRUE(StockZoomRange().Contains(wxID_ZOOM_IN));
    EXPECT_TRUE(StockZoomRange().Contains(wxID_ZOOM_OUT));
    EXPECT_TRUE(StockZoomRange().Contains(wxID_ZOOM_100));
    // wxWidgets numbers the fit id between the 100% and zoom-in ids, so a range spanning the used
    // items takes it in.
    EXPECT_TRUE(StockZoomRange().Contains(wxID_ZOOM_FIT));  // inside, used by no item
    // Both ends count, so nine entries mean last = first + 8.
    EXPECT_EQ(RecentFileRange().last - RecentFileRange().first + 1, 9);
}

}  // namespace
