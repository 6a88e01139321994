// Move and zoom steps, opening files by their extension, help topics and the
// help book that serves them.
#include "ViewRules.h"

#include <gtest/gtest.h>

#include <wx/filesys.h>
#include <wx/fs_arc.h>
#include <wx/html/helpdata.h>

#include <set>

namespace {

TEST(ViewRules, MoveAndZoomStepTable)
{
    const struct {
        ViewPoint from;
        MoveStep step;
        bool staticMap;
        ViewPoint to;
    } cases[] = {
        // Steps shrink with the zoom: 30 / 2^z degrees east-west, 15 / 2^z north-south.
        {{0, 0, 0}, MoveStep::Right, false, {0, 30, 0}},
        {{0, 0, 0}, MoveStep::Left, false, {0, -30, 0}},
        {{0, 0, 0}, MoveStep::Up, false, {15, 0, 0}},
        {{0, 0, 0}, MoveStep::Down, false, {-15, 0, 0}},
        {{10, 20, 3}, MoveStep::Right, false, {10, 23.75, 3}},
        {{10, 20, 3}, MoveStep::Down, false, {8.125, 20, 3}},
        // Longitude wraps once into [-180, 180).
        {{0, 170, 0}, MoveStep::Right, false, {0, -160, 0}},
        {{0, -170, 0}, MoveStep::Left, false, {0, 160, 0}},
        {{0, 150, 0}, MoveStep::Right, false, {0, -180, 0}},
        // Latitude stops at +-89.9.
        {{85, 0, 1}, MoveStep::Up, false, {89.9, 0, 1}},
        {{-80, 0, 0}, MoveStep::Down, false, {-89.9, 0, 0}},
        // Zoom stays within 0..7, or 0..13 over a static map.
        {{0, 0, 7}, MoveStep::ZoomIn, false, {0, 0, 7}},
        {{0, 0, 6}, MoveStep::ZoomIn, false, {0, 0, 7}},
        {{0, 0, 7}, MoveStep::ZoomIn, true, {0, 0, 8}},
        {{0, 0, 13}, MoveStep::ZoomIn, true, {0, 0, 13}},
        {{0, 0, 0}, MoveStep::ZoomOut, false, {0, 0, 0}},
        {{0, 0, 5}, MoveStep::ZoomOut, false, {0, 0, 4}},
    };
    for (const auto& c : cases) {
        const ViewPoint got = MoveView(c.from, c.step, c.staticMap);
        const std::string where = "from (" + std::to_string(c.from.lat) + "," +
                                  std::to_string(c.from.lon) + "," + std::to_string(c.from.zoom) +
                                  ") step " + std::to_string(static_cast<int>(c.step));
        EXPECT_DOUBLE_EQ(got.lat, c.to.lat) << where;
        EXPECT_DOUBLE_EQ(got.lon, c.to.lon) << where;
        EXPECT_EQ(got.zoom, c.to.zoom) << where;
    }
}

TEST(ViewRules, ZoomMenuCommands)
{
    EXPECT_EQ(ZoomAfterCommand(3, ZoomCommand::In, false), 4);
    EXPECT_EQ(ZoomAfterCommand(3, ZoomCommand::Out, false), 2);
    // In and Out leave the limits to the map view, which clamps and reports back.
    EXPECT_EQ(ZoomAfterCommand(7, ZoomCommand::In, false), 8);
    EXPECT_EQ(ZoomAfterCommand(0, ZoomCommand::Out, false), -1);
    EXPECT_EQ(ZoomAfterCommand(2, ZoomCommand::MaxIn, false), 7);
    EXPECT_EQ(ZoomAfterCommand(2, ZoomCommand::MaxIn, true), 13);
    EXPECT_EQ(ZoomAfterCommand(9, ZoomCommand::MaxOut, true), 0);
}

TEST(ViewRules, FilesAreClassifiedByTheirExtensionWithoutRegardToCase)
{
    // One file opens one way, whichever road it comes by (command line,
    // recent files): the extension's letter case does not count.
    const struct {
        const char* path;
        FileKind kind;
    } cases[] = {
        {"/d/grid.warray", FileKind::GridData},
        {"/d/grid.WARRAY", FileKind::GridData},
        {"/d/beam.satpat", FileKind::SatPattern},
        {"/d/beam.SatPat", FileKind::SatPattern},
        {"/d/sats.tle", FileKind::ElementSets},
        {"/d/ISS.TLE", FileKind::ElementSets},
        {"/d/route.txt", FileKind::ElementSets},
        {"/d/route.Txt", FileKind::ElementSets},
        {"/d/route.plotbook.txt", FileKind::ElementSets},
        {"/d/route.plotbook", FileKind::PointList},
        {"/d/route.kml", FileKind::PointList},
        {"/d/route.KML", FileKind::PointList},
        {"/d/route.csv", FileKind::PointList},
        {"/d/route", FileKind::PointList},
        {"/d.warray/route", FileKind::PointList},
        {"/d/warray", FileKind::PointList},
        {"/d/sats.tlex", FileKind::PointList},
    };
    for (const auto& c : cases) EXPECT_EQ(ClassifyFile(c.path), c.kind) << c.path;
}

TEST(ViewRules, HelpTopicResolution)
{
    const struct {
        int dialogTopic, chooserKind;
        bool ok;
        int topic;
    } cases[] = {
        {0, 0, true, 0},     // main window: contents
        {0, 1, true, 0},     // a chooser kind without a chooser dialog changes nothing
        {5, 0, true, 5},     {5, 2, true, 5},   {12, 1, true, 12}, {14, 0, true, 14},
        {4, 0, true, 4},     {4, 1, true, 15},  {4, 2, true, 16},
        {10, 0, true, 10},   {10, 1, true, 15}, {10, 2, true, 16},
        {13, 0, true, 13},   {13, 1, true, 15}, {13, 2, true, 16},
        {4, -1, true, 4},    // a negative kind is no kind
        {4, 3, false, 17},   {17, 0, false, 17}, {-1, 0, false, -1}, {100, 1, false, 100},
        {4, 2147483647, false, 2147483647},
    };
    for (const auto& c : cases) {
        int topic = -99;
        EXPECT_EQ(ResolveHelpTopic(c.dialogTopic, c.chooserKind, topic), c.ok)
            << c.dialogTopic << "/" << c.chooserKind;
        EXPECT_EQ(topic, c.topic) << c.dialogTopic << "/" << c.chooserKind;
    }
}

TEST(ViewRules, HelpKeys)
{
    EXPECT_TRUE(IsContextHelpKey(WXK_F1, wxMOD_NONE));
    EXPECT_FALSE(IsContextHelpKey(WXK_F1, wxMOD_CONTROL));
    EXPECT_FALSE(IsContextHelpKey(WXK_F1, wxMOD_SHIFT));
    EXPECT_FALSE(IsContextHelpKey(WXK_F2, wxMOD_NONE));
    EXPECT_TRUE(IsViewHelpKey(WXK_F1, wxMOD_CONTROL));
    EXPECT_FALSE(IsViewHelpKey(WXK_F1, wxMOD_NONE));
    EXPECT_FALSE(IsViewHelpKey(WXK_F1, wxMOD_CONTROL | wxMOD_SHIFT));
}

TEST(ViewRules, ZoomKeys)
{
    const struct {
        int key, modifiers, command;
    } cases[] = {
        {'=', wxMOD_CONTROL, wxID_ZOOM_IN},
        {'+', wxMOD_CONTROL | wxMOD_SHIFT, wxID_ZOOM_IN},  // Ctrl++ as typed on most keyboards
        {'+', wxMOD_CONTROL, wxID_ZOOM_IN},                // where '+' needs no Shift
        {'=', wxMOD_CONTROL | wxMOD_SHIFT, wxID_ZOOM_IN},
        {WXK_NUMPAD_ADD, wxMOD_CONTROL, wxID_ZOOM_IN},
        {'-', wxMOD_CONTROL, wxID_ZOOM_OUT},
        {WXK_NUMPAD_SUBTRACT, wxMOD_CONTROL, wxID_ZOOM_OUT},
        {'-', wxMOD_CONTROL | wxMOD_SHIFT, 0},  // that is '_'
        {'=', wxMOD_NONE, 0},
        {WXK_NUMPAD_ADD, wxMOD_NONE, 0},
        {'=', wxMOD_CONTROL | wxMOD_ALT, 0},
        {'0', wxMOD_CONTROL, 0},
        {WXK_F1, wxMOD_CONTROL, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ZoomKeyCommand(c.key, c.modifiers), c.command) << c.key << "/" << c.modifiers;
}

TEST(ViewRules, SavedWindowSizeFitsTheScreen)
{
    const struct {
        int width, height, wantWidth, wantHeight;
    } cases[] = {
        {980, 792, 980, 792},        // fits: kept
        {40000, 30000, 1280, 994},   // from a larger screen: the work area
        {2000, 500, 1280, 500},
        {-1, -1, -1, -1},            // none saved: the current size stays
        {0, 700, -1, 700},
        {100, 50, 400, 300},         // under the minimum
        {-2147483647 - 1, 2147483647, -1, 994},
    };
    for (const auto& c : cases) {
        int w = c.width, h = c.height;
        FitSavedWindowSize(w, h, 400, 300, 1280, 994);
        EXPECT_EQ(w, c.wantWidth) << c.width;
        EXPECT_EQ(h, c.wantHeight) << c.height;
    }
    // A screen smaller than the minimum still wins; an unknown one (0) limits nothing.
    int w = 1000, h = 1000;
    FitSavedWindowSize(w, h, 400, 300, 320, 240);
    EXPECT_EQ(w, 320);
    EXPECT_EQ(h, 240);
    w = 5000, h = 5000;
    FitSavedWindowSize(w, h, 400, 300, 0, 0);
    EXPECT_EQ(w, 5000);
    EXPECT_EQ(h, 5000);
}

TEST(HelpBook, HoldsExactlyTheTopicsTheProgramOpens)
{
    const std::vector<int> ids = HelpTopicIds();
    EXPECT_EQ(ids, (std::vector<int>{1, 2, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}));
    // Every id the program can open resolves, and nothing else does.
    for (int t = -2; t <= 20; ++t) {
        int topic = 0;
        const bool opens = ResolveHelpTopic(t, 0, topic);
        const bool listed = std::find(ids.begin(), ids.end(), t) != ids.end();
        EXPECT_EQ(opens && t > 0 && t != 3, listed) << t;
    }

    // The book as built: read the way the help window reads it.
    wxFileSystem::AddHandler(new wxArchiveFSHandler);
    wxHtmlHelpData data;
    ASSERT_TRUE(data.AddBook(PBF_HELP_BOOK)) << PBF_HELP_BOOK;
    ASSERT_EQ(data.GetBookRecArray().size(), 1u);
    EXPECT_EQ(data.GetBookRecArray()[0].GetTitle(), "Plotbook-Flat Help");

    std::set<int> inBook;
    const wxHtmlHelpDataItems& contents = data.GetContentsArray();
    for (size_t i = 0; i < contents.size(); ++i) {
        const wxHtmlHelpDataItem& item = contents[i];
        // Level 0 is the book's own entry, which the help window adds.
        if (item.level == 0 || item.id == wxID_ANY) continue;
        EXPECT_TRUE(inBook.insert(item.id).second) << "topic " << item.id << " twice";
    }
    EXPECT_EQ(inBook, std::set<int>(ids.begin(), ids.end()));

    // Each topic leads to a page that is in the book.
    wxFileSystem fs;
    for (int id : ids) {
        const wxString page = data.FindPageById(id);
        ASSERT_FALSE(page.empty()) << id;
        std::unique_ptr<wxFSFile> file(fs.OpenFile(page));
        EXPECT_TRUE(file) << id << " " << page;
    }
    // The default page (contents) and the index are there too.
    std::unique_ptr<wxFSFile> start(fs.OpenFile(data.GetBookRecArray()[0].GetFullPath(
        data.GetBookRecArray()[0].GetStart())));
    EXPECT_TRUE(start);
    EXPECT_GT(data.GetIndexArray().size(), 20u);
}

TEST(HelpBook, EveryLinkOfEveryPageLeadsToAPageOfTheBook)
{
    wxFileSystem::AddHandler(new wxArchiveFSHandler);
    wxHtmlHelpData data;
    ASSERT_TRUE(data.AddBook(PBF_HELP_BOOK));
    const wxHtmlBookRecord& book = data.GetBookRecArray()[0];
    wxFileSystem fs;
    std::set<wxString> pages;
    for (const wxHtmlHelpDataItems* items : {&data.GetContentsArray(), &data.GetIndexArray()})
        for (size_t i = 0; i < items->size(); ++i) pages.insert((*items)[i].page);
    for (const wxString& page : std::set<wxString>(pages)) {
        std::unique_ptr<wxFSFile> file(fs.OpenFile(book.GetFullPath(page.BeforeFirst('#'))));
        ASSERT_TRUE(file) << page;
        wxString text;
        wxInputStream* in = file->GetStream();
        char buf[4096];
        while (in->Read(buf, sizeof buf).LastRead() > 0) text += wxString::FromUTF8(buf, in->LastRead());
        size_t pos = 0;
        while ((pos = text.find("href=\"", pos)) != wxString::npos) {
            pos += 6;
            const wxString target = text.Mid(pos).BeforeFirst('"').BeforeFirst('#');
            if (target.empty()) continue;
            std::unique_ptr<wxFSFile> linked(fs.OpenFile(book.GetFullPath(target)));
            EXPECT_TRUE(linked) << page << " -> " << target;
        }
    }
}

}  // namespace
