// The panel's device state machine with the scripted device and a manual
// clock: throttle, deferred redraws, loss, reset, driver errors, resizes,
// fonts and saving the view.
#include "MapViewTestSupport.h"

#include <DxPanelCore.h>
#include <GfxImageIO.h>
#include "common/LogCapture.h"

#include <gtest/gtest.h>

#include <wx/filename.h>
#include <wx/image.h>

#include <string>
#include <vector>

namespace {

// A panel that records its hooks and draws a plain frame.
class ProbePanel : public DxPanelCore {
public:
    // Hook names in the order they ran. Tests compare the whole list, so an extra, missing or
    // swapped hook fails them; clearing it narrows the view to the next paint.
    std::vector<std::string> calls;
    std::vector<float> elapsedSeen;
    // Null until SetUp hands over the config's clock, which happens after the device has started;
    // renderFrame therefore checks it before use.
    std::shared_ptr<gfx::ManualClock> clock;
    // Simulated duration of one render, in seconds. At the default of 0 the clock stands still
    // during a render, so only the test itself moves time.
    double renderSeconds = 0.0;
    gfx::Colour fill = gfx::Colour::opaque(200, 30, 40);

    // Both device hooks note their name first and then run the base version, so the panel's own
    // handling stays part of what is tested.
    void onLostDevice() override
    {
        calls.push_back("lost");
        DxPanelCore::onLostDevice();
    }
    void onResetDevice() override
    {
        calls.push_back("reset");
        DxPanelCore::onResetDevice();
    }
    void updateFrame(float elapsed, float interval) override
    {
        calls.push_back("update");
        elapsedSeen.push_back(elapsed);
        // The interval passed in must be the current minimum, also when a test has set it to 0.
        EXPECT_FLOAT_EQ(interval, minFrameInterval);
    }
    void renderFrame() override
    {
        calls.push_back("render");
        d3dDevice->clear(fill);
        d3dDevice->beginScene();
        d3dDevice->endScene();
        // Time moves before present and inside the render, so that the panel measures it as render
        // time.
        if (clock) clock->advanceSeconds(renderSeconds);
        d3dDevice->present();
    }
    // Counts "render" entries, so clearing calls sets this back to 0 as well.
    int frames() const { return static_cast<int>(std::count(calls.begin(), calls.end(), "render")); }
};

// A started 320 x 200 panel on a scripted device. The default back end only records; a derived
// fixture passes another one when it needs real pixels.
class PanelTest : public ::testing::Test {
protected:
    explicit PanelTest(gfx::BackEnd backEnd = gfx::BackEnd::RecordingOnly) : config(backEnd) {}
    // Members are built in this order and destroyed in reverse: the configuration is in place
    // before the panel exists and outlives it, and host can bind to a panel that is already built.
    ScopedDeviceConfig config;
    ProbePanel panel;
    RecordingPanelHost& host = panel.headlessHost();

    void SetUp() override
    {
        // A failed assertion here makes the test framework skip the test body, so no test runs on
        // a panel without a device.
        ASSERT_TRUE(panel.startDevice(320, 200));
        panel.clock = config.clock;
        // Puts a full second between the start and the first paint, far more than the 0.02 s
        // minimum interval.
        config.clock->advanceSeconds(1.0);
    }
};

TEST_F(PanelTest, StartsReady)
{
    EXPECT_TRUE(panel.direct3DOk);
    EXPECT_EQ(panel.presentParams.backBufferWidth, 320);
    EXPECT_EQ(panel.presentParams.backBufferHeight, 200);
    EXPECT_FLOAT_EQ(panel.minFrameInterval, 0.02f);
    // One tick of the clock is a nanosecond.
    EXPECT_FLOAT_EQ(panel.secondsPerTick, 1e-9f);
    ASSERT_TRUE(panel.font);
    EXPECT_EQ(panel.font->desc().faceName, "Arial");
    EXPECT_EQ(panel.font->desc().height, -13);  // 10 points at 96 pixels per inch
    EXPECT_TRUE(panel.sprite);
    // Starting the device presents nothing; there is no last frame until the first paint has
    // drawn.
    EXPECT_TRUE(panel.presentedFrame().empty());
}

TEST_F(PanelTest, ThrottledPaintSchedulesTheDeferredRedraw)
{
    EXPECT_EQ(panel.paintFrame(), PaintOutcome::Drawn);
    // 10 ms after the drawn frame is less than the 20 ms minimum, so the next paint is held back.
    config.clock->advanceSeconds(0.010);
    EXPECT_EQ(panel.paintFrame(), PaintOutcome::Throttled);
    EXPECT_EQ(panel.frames(), 1);
    // The throttled paint asks for the redraw that shows the final state.
    EXPECT_EQ(host.timerStarts, std::vector<int>{33});
    // Further throttled paints do not push the running timer back.
    config.clock->advanceSeconds(0.005);
    // Now 15 ms after the drawn frame, still inside the 20 ms.
    EXPECT_EQ(panel.paintFrame(), PaintOutcome::Throttled);
    EXPECT_EQ(host.timerStarts.size(), 1u);
    // The timer fires 33 ms later: that paint draws.
    host.HostStopTimer();
    config.clock->advanceSeconds(0.033);
    EXPECT_EQ(panel.paintFrame(), PaintOutcome::Drawn);
    EXPECT_EQ(panel.frames(), 2);
    // Four paints but two updates: a throttled paint does not reach updateFrame.
    ASSERT_EQ(panel.elapsedSeen.size(), 2u);
    // 10 + 5 + 33 = 48 ms. The elapsed time runs from the last drawn frame, so the two throttled
    // paints in between must not restart it.
    EXPECT_NEAR(panel.elapsedSeen[1], 0.048f, 1e-5);
}

TEST_F(PanelTest, NoThrottleWhenTheIntervalIsZero)
{
    // The clock does not move between the three paints, so each one comes 0 s after the last and
    // still has to draw.
    panel.minFrameInterval = 0.0f;
    for (int i = 0; i < 3; ++i) EXPECT_EQ(panel.paintFrame(), PaintOutcome::Drawn);
    EXPECT_EQ(panel.frames(), 3);
    EXPECT_TRUE(host.timerStarts.empty());
}

TEST_F(PanelTest, RenderTimeAndPresentedFrame)
{
    panel.renderSeconds = 0.15;
    EXPECT_EQ(panel.paintFrame(), PaintOutcome::Drawn);
    EXPECT_NEAR(panel.renderTime, 0.15f, 1e-5);
    EXPECT_FALSE(panel.presentedFrame().empty());
    EXPECT_EQ(panel.presentedFrame().width, 320);
}

TEST_F(PanelTest, NothingWhileNotShownOrNested)
{
    host.shown = false;
    EXPECT_EQ(panel.paintFrame(), PaintOutcome::NotShown);
    host.shown = true;
    // Set by hand to stand for a paint that arrives while a render is running. The host is shown
    // again first, so Busy can only come from this flag.
    panel.inRender = true;
    EXPECT_EQ(panel.paintFrame(), PaintOutcome::Busy);
    EXPECT_EQ(panel.frames(), 0);
}

TEST_F(PanelTest, LostDeviceSleepsThenResetsAndDrawsInTheSamePaint)
{
    config.faults->loseDevice();
    for (int i = 0; i < 3; ++i) EXPECT_EQ(panel.paintFrame(), PaintOutcome::NoDevice);
    // Each paint on the lost device sleeps exactly once and tries no reset, which keeps a stream
    // of paints from spinning.
    EXPECT_EQ(config.sleeper->sleeps, std::deque<int>({20, 20, 20}));
    EXPECT_EQ(panel.frames(), 0);
    EXPECT_EQ(config.faults->resets(), 0);

    config.faults->makeResettable();
    panel.calls.clear();
    EXPECT_EQ(panel.paintFrame(), PaintOutcome::Drawn);
    // One paint does it all: objects are put aside, the device is reset, objects are restored, and
    // the frame is updated and drawn without waiting for another paint.
    EXPECT_EQ(panel.calls, (std::vector<std::string>{"lost", "reset", "update", "render"}));
    EXPECT_EQ(config.faults->resets(), 1);
    EXPECT_FALSE(panel.inReset);
}

TEST_F(PanelTest, FailedResetIsNotTakenForSuccess)
{
    LogCapture logs;
    config.faults->makeResettable();
    // Each paint tries one reset, so the two failures use up the first two paints and the third
    // paint succeeds.
    config.faults->failNextResets(2, gfx::Result::DeviceLost);
    EXPECT_EQ(panel.paintFrame(), PaintOutcome::NoDevice);
    EXPECT_EQ(panel.paintFrame(), PaintOutcome::NoDevice);
    // The objects were put aside once and are not restored onto a device
    // that was not reset; the user hears of it once; a retry is scheduled.
    EXPECT_EQ(panel.calls, std::vector<std::string>{"lost"});
    EXPECT_EQ(logs.Texts(wxLOG_Warning).size(), 1u) << logs.Dump();
    EXPECT_TRUE(logs.Contains(wxLOG_Warning, "could not be reset")) << logs.Dump();
    EXPECT_FALSE(host.timerStarts.empty());

    EXPECT_EQ(panel.paintFrame(), PaintOutcome::Drawn);
    // The list was not cleared, so it covers all three paints: a single "lost" for three reset
    // attempts, and "reset" only after the one that worked.
    EXPECT_EQ(panel.calls, (std::vector<std::string>{"lost", "reset", "update", "render"}));
    EXPECT_FALSE(panel.inReset);
}

TEST_F(PanelTest, DriverErrorIsReportedOnceAndRecoveryRedraws)
{
    EXPECT_EQ(panel.paintFrame(), PaintOutcome::Drawn);
    LogCapture logs;
    config.faults->raiseDriverError();
    for (int i = 0; i < 3; ++i) {
        // 50 ms is beyond the throttle, so none of these paints can end as Throttled.
        config.clock->advanceSeconds(0.05);
        EXPECT_EQ(panel.paintFrame(), PaintOutcome::NoDevice);
    }
    EXPECT_FALSE(panel.direct3DOk);
    // Three failing paints leave one record, because a message for each paint would flood the
    // user.
    EXPECT_EQ(logs.Texts(wxLOG_Error), std::vector<wxString>{"Internal Driver Error..."}) << logs.Dump();
    ASSERT_FALSE(logs.Records().empty());
    // The function name in the record is this exact text, which differs from the class name
    // DxPanelCore.
    EXPECT_EQ(logs.Records()[0].func, "DxPanel::isDeviceLost");
    // The last frame is still there to show.
    EXPECT_FALSE(panel.presentedFrame().empty());

    config.faults->restore();
    config.clock->advanceSeconds(0.05);
    EXPECT_EQ(panel.paintFrame(), PaintOutcome::Drawn);
    EXPECT_TRUE(panel.direct3DOk);
    // A second error is reported again.
    config.faults->raiseDriverError();
    // No time has passed since the drawn frame, yet the error is found, so the throttle does not
    // hide it. The log was not cleared: its count goes from 1 to 2.
    panel.paintFrame();
    EXPECT_EQ(logs.Texts(wxLOG_Error).size(), 2u);
}

TEST_F(PanelTest, ResizeFollowsTheClientArea)
{
    host.clientWidth = 800;
    host.clientHeight = 600;
    panel.resizeDevice();
    EXPECT_EQ(panel.presentParams.backBufferWidth, 800);
    EXPECT_EQ(panel.presentParams.backBufferHeight, 600);
    EXPECT_EQ(panel.d3dDevice->width(), 800);
    // A resize resets the device through the same two hooks as a lost device but draws nothing
    // itself; the 33 ms timer brings the redraw.
    EXPECT_EQ(panel.calls, (std::vector<std::string>{"lost", "reset"}));
    EXPECT_EQ(host.timerStarts, std::vector<int>{33});

    // During a reset the size is taken but no second reset starts.
    panel.calls.clear();
    // Set by hand to act as a reset under way. The count of resets stays at the 1 from the resize
    // above.
    panel.inReset = true;
    host.clientWidth = 500;
    panel.resizeDevice();
    EXPECT_EQ(panel.presentParams.backBufferWidth, 500);
    EXPECT_TRUE(panel.calls.empty());
    EXPECT_EQ(config.faults->resets(), 1);
    panel.inReset = false;

    // Minimised or not laid out: the buffer keeps its size, never 0.
    for (auto [w, h] : {std::pair{0, 0}, std::pair{0, 300}, std::pair{300, 0}, std::pair{-5, 10}}) {
        // Put back before each case so that one failure does not spoil the next. One bad dimension
        // is enough to keep both: 0 x 300 must leave the height at 600, not 300.
        panel.presentParams.backBufferWidth = 800;
        panel.presentParams.backBufferHeight = 600;
        host.clientWidth = w;
        host.clientHeight = h;
        panel.resizeDevice();
        EXPECT_EQ(panel.presentParams.backBufferWidth, 800) << w << "x" << h;
        EXPECT_EQ(panel.presentParams.backBufferHeight, 600) << w << "x" << h;
    }
    // Not on screen: only the redraw is scheduled.
    host.shown = false;
    // 100 x 100 is a usable size, so only the hidden state can be what keeps the buffer at 800
    // wide.
    host.clientWidth = 100;
    host.clientHeight = 100;
    host.timerStarts.clear();
    panel.resizeDevice();
    EXPECT_EQ(panel.presentParams.backBufferWidth, 800);
    EXPECT_EQ(host.timerStarts, std::vector<int>{33});
}

// The height is -(10 x pixels per inch) / 72 with the fraction dropped: 96 gives -13.3 and so -13,
// 120 gives -16.7 and so -16, where rounding would give -17.
TEST(PanelFonts, DefaultFontDescriptionFollowsTheScreen)
{
    DxPanelCore panel;
    gfx::FontDesc d;
    panel.defaultFontDesc(d);
    EXPECT_EQ(d.height, -13);
    EXPECT_EQ(d.weight, 700);
    EXPECT_TRUE(d.italic);
    EXPECT_EQ(d.charSet, 1u);
    EXPECT_EQ(d.faceName, "Arial");
    panel.screenPpiY = 120;
    panel.defaultFontDesc(d);
    EXPECT_EQ(d.height, -16);  // -(1200) / 72 truncated
    panel.screenPpiY = 144;
    panel.defaultFontDesc(d);
    EXPECT_EQ(d.height, -20);
}

// Slanted counts as italic, modern and teletype share one family value, and a weight of 900 comes
// out as 700 while 300 passes unchanged.
TEST(PanelFonts, DescriptionFromAToolkitFont)
{
    DxPanelCore panel;
    struct Case {
        wxFontFamily family;
        wxFontStyle style;
        int weight;
        unsigned expFamily;
        bool expItalic;
        int expWeight;
    } cases[] = {
        {wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, 400, 0x22, false, 400},
        {wxFONTFAMILY_ROMAN, wxFONTSTYLE_ITALIC, 700, 0x12, true, 700},
        {wxFONTFAMILY_MODERN, wxFONTSTYLE_SLANT, 900, 0x31, true, 700},
        {wxFONTFAMILY_TELETYPE, wxFONTSTYLE_NORMAL, 300, 0x31, false, 300},
        {wxFONTFAMILY_DECORATIVE, wxFONTSTYLE_NORMAL, 400, 0x52, false, 400},
        {wxFONTFAMILY_SCRIPT, wxFONTSTYLE_NORMAL, 400, 0x42, false, 400},
    };
    for (const Case& c : cases) {
        wxFont f(wxFontInfo(12).Family(c.family).Style(c.style));
        // The toolkit may report another family than asked (GTK derives it
        // from the face it picked); the mapping is what is tested.
        if (f.GetFamily() != c.family) continue;
        f.SetNumericWeight(c.weight);
        const gfx::FontDesc d = panel.fontDescFromWxFont(f);
        EXPECT_EQ(d.pitchAndFamily, c.expFamily) << c.family;
        EXPECT_EQ(d.italic, c.expItalic) << c.family;
        EXPECT_EQ(d.weight, c.expWeight) << c.family;
        EXPECT_EQ(d.height, -16) << c.family;  // 12 points at 96 pixels per inch
        EXPECT_EQ(d.charSet, 1u);
    }
    const std::string longFace = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmn";  // 40 characters
    wxFont f(wxFontInfo(10).FaceName(longFace));
    // Windows font structures hold 32 characters of face name including the terminating zero, so
    // 31 remain: here A to Z and a to e.
    EXPECT_EQ(panel.fontDescFromWxFont(f).faceName, longFace.substr(0, 31));
}

// ------------------------------------------------------------- saving

class SaveTest : public PanelTest {
protected:
    // These tests read colours back from saved files, so they use the Cairo back end in place of
    // the recording one.
    SaveTest() : PanelTest(gfx::BackEnd::Cairo) {}
    wxString dir;
    void SetUp() override
    {
        PanelTest::SetUp();
        // The call also creates an empty file to reserve the name; it has to go before a folder of
        // that name can be made.
        dir = wxFileName::CreateTempFileName("m1save");
        wxRemoveFile(dir);
        wxMkdir(dir);
        ASSERT_EQ(panel.paintFrame(), PaintOutcome::Drawn);
    }
    // Removes the folder with whatever a test wrote into it, also after a failed assertion.
    void TearDown() override { wxFileName::Rmdir(dir, wxPATH_RMDIR_RECURSIVE); }
};

// The extension is matched without regard to case, as view.JPG and view.Tga show.
TEST_F(SaveTest, SavesTheLastFrameInTheFormatOfTheExtension)
{
    struct Case {
        const char* name;
        wxBitmapType type;
    } cases[] = {
        {"view.png", wxBITMAP_TYPE_PNG},  {"view.JPG", wxBITMAP_TYPE_JPEG}, {"view.jpeg", wxBITMAP_TYPE_JPEG},
        {"view.bmp", wxBITMAP_TYPE_BMP},  {"view.Tga", wxBITMAP_TYPE_TGA},
    };
    for (const Case& c : cases) {
        const wxString path = dir + "/" + c.name;
        LogCapture logs;
        EXPECT_TRUE(panel.saveBackBuffer(path)) << c.name << logs.Dump();
        wxImage image;
        // Loading with an explicit type fails on any other content, so this checks the format
        // written and not just the file name.
        ASSERT_TRUE(image.LoadFile(path, c.type)) << c.name;
        EXPECT_EQ(image.GetWidth(), 320);
        EXPECT_EQ(image.GetHeight(), 200);
        // The frame's colour (JPEG within its loss).
        EXPECT_NEAR(image.GetRed(10, 10), 200, 6) << c.name;
        EXPECT_NEAR(image.GetGreen(10, 10), 30, 6) << c.name;
        EXPECT_NEAR(image.GetBlue(10, 10), 40, 6) << c.name;
    }
}

TEST_F(SaveTest, RefusesOtherExtensionsAndReportsFailedWrites)
{
    LogCapture logs;
    // Only the last extension counts: view.png.txt is refused although it contains .png. A refusal
    // must not leave an empty file behind.
    for (const char* name : {"view.gif", "view", "view.png.txt"}) {
        EXPECT_FALSE(panel.saveBackBuffer(dir + "/" + name)) << name;
        EXPECT_FALSE(wxFileExists(dir + "/" + name)) << name;
    }
    EXPECT_EQ(logs.Texts(wxLOG_Error).size(), 3u) << logs.Dump();

    logs.Clear();
    // The extension is accepted here, so the failure comes from the write itself and has its own
    // message naming the path.
    const wxString missing = dir + "/no/such/folder/view.png";
    EXPECT_FALSE(panel.saveBackBuffer(missing));
    EXPECT_TRUE(logs.Has(wxLOG_Error, "Error Writing to File:\n" + missing)) << logs.Dump();
}

}  // namespace
