// The device's scripted states, sizes, presentation, the injectable clock
// and sleeper, and the recording back end.
#include "GfxFont.h"
#include "GfxLine.h"
#include "GfxSprite.h"
#include "GfxTestUtil.h"

using namespace gfx;
using namespace gfxtest;

namespace {

// Two scripted refusals are used up by two creations, and the third succeeds. The script counts
// attempts, not devices, hence 3 creations.
TEST(Device, CreationCanBeScriptedToFail)
{
    auto script = std::make_shared<FaultScript>();
    script->failNextCreations(2, Result::NotAvailable);
    DeviceConfig cfg;
    cfg.faults = script;
    PresentParams pp{100, 50};
    Result r = Result::Ok;
    EXPECT_FALSE(Device::create(pp, cfg, &r));
    EXPECT_EQ(r, Result::NotAvailable);
    EXPECT_FALSE(Device::create(pp, cfg, &r));
    auto dev = Device::create(pp, cfg, &r);
    ASSERT_TRUE(dev);
    EXPECT_EQ(r, Result::Ok);
    EXPECT_EQ(script->creations(), 3);
    EXPECT_EQ(dev->testCooperativeLevel(), Result::Ok);
}

TEST(Device, SizesAreClampedAndReportedBack)
{
    struct Case {
        int w, h, gotW, gotH;
    };
    // Each side is clamped on its own to 1..16384, so {20000, 3} becomes 16384 x 3 without keeping
    // the proportions.
    const Case cases[] = {{0, 0, 1, 1}, {-5, 7, 1, 7}, {1600, 900, 1600, 900}, {20000, 3, 16384, 3}};
    for (const Case& c : cases) {
        PresentParams pp{c.w, c.h};
        auto dev = Device::create(pp, {});
        ASSERT_TRUE(dev);
        EXPECT_EQ(pp.backBufferWidth, c.gotW);
        EXPECT_EQ(pp.backBufferHeight, c.gotH);
        EXPECT_EQ(dev->width(), c.gotW);
        EXPECT_EQ(dev->presentParams().backBufferHeight, c.gotH);
        // A fresh request is needed here: create has already written the clamped size into `pp`,
        // so reusing it would not show that reset clamps as well.
        PresentParams again{c.w, c.h};
        EXPECT_EQ(dev->reset(again), Result::Ok);
        EXPECT_EQ(again.backBufferWidth, c.gotW);
    }
}

TEST(Device, LostNotResetAndDriverErrorFollowTheScript)
{
    auto script = std::make_shared<FaultScript>();
    DeviceConfig cfg;
    cfg.faults = script;
    auto dev = MakeDevice(40, 30, cfg);
    ASSERT_TRUE(dev);
    dev->clear(Colour::opaque(255, 0, 0));
    ASSERT_EQ(dev->present(), Result::Ok);

    // Lost: no reset, no present; the last frame stays.
    script->loseDevice();
    EXPECT_EQ(dev->testCooperativeLevel(), Result::DeviceLost);
    PresentParams pp{80, 60};
    EXPECT_EQ(dev->reset(pp), Result::DeviceLost);
    EXPECT_EQ(pp.backBufferWidth, 40);  // unchanged size written back
    EXPECT_EQ(dev->width(), 40);
    EXPECT_EQ(dev->present(), Result::DeviceLost);
    // Only the present before the loss counts; the refused one leaves the counter at 1.
    EXPECT_EQ(dev->presentCount(), 1u);

    // Resettable: the reset restores it at the new size, keeping the last
    // presented frame for a save.
    script->makeResettable();
    EXPECT_EQ(dev->testCooperativeLevel(), Result::DeviceNotReset);
    // The request is filled in again because the refused reset overwrote it with the current 40 x
    // 30.
    pp = {80, 60};
    EXPECT_EQ(dev->reset(pp), Result::Ok);
    EXPECT_EQ(dev->testCooperativeLevel(), Result::Ok);
    EXPECT_EQ(dev->width(), 80);
    // The back buffer is already 80 wide, but the presented frame stays the old red 40 x 30 one
    // until the next successful present replaces it.
    EXPECT_EQ(dev->presentedFrame().width, 40);
    EXPECT_TRUE(Near(dev->presentedFrame().pixel(10, 10), kRed, 0));
    ASSERT_EQ(dev->present(), Result::Ok);
    EXPECT_EQ(dev->presentedFrame().width, 80);

    // Resets scripted to fail leave the device waiting for another reset.
    script->failNextResets(1, Result::OutOfMemory);
    pp = {20, 20};
    EXPECT_EQ(dev->reset(pp), Result::OutOfMemory);
    EXPECT_EQ(dev->testCooperativeLevel(), Result::DeviceNotReset);
    // A failed reset also reports the size in force, here 80 from the reset before it, and not the
    // 20 asked for.
    EXPECT_EQ(pp.backBufferWidth, 80);  // the size kept
    pp = {20, 20};
    EXPECT_EQ(dev->reset(pp), Result::Ok);
    EXPECT_EQ(dev->width(), 20);

    // A driver error is for good.
    script->raiseDriverError();
    for (int i = 0; i < 3; ++i) EXPECT_EQ(dev->testCooperativeLevel(), Result::DriverInternalError);
    EXPECT_EQ(dev->reset(pp), Result::DriverInternalError);
    EXPECT_EQ(dev->present(), Result::DriverInternalError);
    EXPECT_GE(script->levelChecks(), 6);
    // Every reset call counts, whatever its result: refused while lost, done at 80 x 60, out of
    // memory, done at 20 x 20, and refused after the driver error.
    EXPECT_EQ(script->resets(), 5);
}

TEST(Device, PresentSwapsFramesAndCallsTheHook)
{
    auto dev = MakeDevice(16, 8);
    int calls = 0;
    FrameView seen;
    dev->setPresentHook([&](const FrameView& f) {
        ++calls;
        seen = f;
    });
    dev->clear(Colour::opaque(0, 0, 255));
    EXPECT_EQ(dev->beginScene(), Result::Ok);
    // Scenes do not nest. The refused second begin leaves the first scene open, so one endScene
    // succeeds and the next has nothing to close.
    EXPECT_EQ(dev->beginScene(), Result::InvalidCall);
    EXPECT_EQ(dev->endScene(), Result::Ok);
    EXPECT_EQ(dev->endScene(), Result::InvalidCall);
    ASSERT_EQ(dev->present(), Result::Ok);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(seen.width, 16);
    EXPECT_TRUE(Near(seen.pixel(3, 3), kBlue, 0));
    // Drawing the next frame leaves the presented one alone.
    dev->clear(Colour::opaque(0, 255, 0));
    EXPECT_TRUE(Near(dev->presentedFrame().pixel(3, 3), kBlue, 0));
    EXPECT_TRUE(Near(dev->backBuffer().pixel(3, 3), kGreen, 0));
    // Columns run from 0 to 15, so x = 16 is the first one outside; such a read gives 0 instead of
    // failing.
    EXPECT_EQ(dev->presentedFrame().pixel(16, 0), 0u);  // outside
}

// A window keeps a copy of the shown frame under this id: a device made
// anew (after a loss) must not name its frames as the old one did.
TEST(Device, FrameIdsAreNewAtEveryPresentAndNeverShared)
{
    auto first = MakeDevice(16, 8);
    // 0 stands for no frame presented yet, so a real frame must never get it as its id.
    EXPECT_EQ(first->presentedFrameId(), 0u);
    ASSERT_EQ(first->present(), Result::Ok);
    const uint64_t one = first->presentedFrameId();
    EXPECT_NE(one, 0u);
    ASSERT_EQ(first->present(), Result::Ok);
    EXPECT_NE(first->presentedFrameId(), one);
    const uint64_t two = first->presentedFrameId();
    // This resets the smart pointer and so ends the device, unlike `first->reset(...)`, which
    // would resize it. The old device is gone before the new one is made, so ids counted per
    // device would start over and repeat `one`.
    first.reset();

    auto second = MakeDevice(16, 8);
    ASSERT_EQ(second->present(), Result::Ok);
    // The present count does start again with each device, which is why it cannot serve as a
    // frame's identity.
    EXPECT_EQ(second->presentCount(), 1u);
    EXPECT_NE(second->presentedFrameId(), one);
    EXPECT_NE(second->presentedFrameId(), two);
}

TEST(Device, ProcessConfigClockAndSleeperCanBeInjected)
{
    auto clock = std::make_shared<ManualClock>();
    auto sleeper = std::make_shared<RecordingSleeper>(clock);
    // The process-wide configuration is shared with the other tests in this program. It is put
    // back right after the creation and before the first ASSERT, which could leave the test early
    // and let the manual clock leak into later tests. The device keeps the clock and sleeper it
    // was created with.
    DeviceConfig saved = ProcessDeviceConfig();
    ProcessDeviceConfig().clock = clock;
    ProcessDeviceConfig().sleeper = sleeper;
    PresentParams pp{10, 10};
    auto dev = Device::create(pp, ProcessDeviceConfig());
    ProcessDeviceConfig() = saved;
    ASSERT_TRUE(dev);
    EXPECT_EQ(dev->clock().ticks(), 0);
    dev->sleeper().sleepMilliseconds(20);
    EXPECT_EQ(sleeper->sleeps.size(), 1u);
    EXPECT_EQ(sleeper->sleeps.front(), 20);
    // The recording sleeper moves the manual clock instead of waiting: 20 ms at 1,000,000,000
    // ticks a second is 20,000,000 ticks.
    EXPECT_EQ(dev->clock().ticks(), 20000000);
    EXPECT_EQ(dev->clock().ticksPerSecond(), 1000000000);
    // The system clock moves forward.
    auto sys = SystemClock();
    const int64_t t0 = sys->ticks();
    SystemSleeper()->sleepMilliseconds(2);
    // Only a lower bound is checked, as a real sleep may last longer than the 2 ms asked for.
    EXPECT_GE(sys->ticks() - t0, 2000000);
}

// Runs one frame of lines, a sprite and text on a device that only records, then checks the order
// of the log entries and the state each one carries.
TEST(Recording, EveryDrawCallIsLoggedAndNoPixelsDrawn)
{
    DrawLog log;
    DeviceConfig cfg;
    cfg.backEnd = BackEnd::RecordingOnly;
    cfg.drawLog = &log;
    auto dev = MakeDevice(100, 50, cfg);
    ASSERT_TRUE(dev);
    EXPECT_TRUE(log.calls.empty());
    EXPECT_FALSE(dev->rasterising());
    auto tex = SolidTexture(30, 30, 0xFFFFFFFFu, "marker");
    Sprite sprite(*dev);
    LineDrawer line(*dev);
    FontDesc fd;
    fd.height = -13;
    fd.faceName = "Arial";
    auto font = Font::create(*dev, fd);

    dev->clear(Colour::black());
    dev->beginScene();
    line.setWidth(2);
    line.setAntialias(true);
    line.begin();
    const Vec2 pts[] = {{1, 2}, {3, 4}};
    line.draw(pts, 2, Colour::opaque(255, 0, 0));
    line.end();
    sprite.begin(SpriteAlphaBlend | SpriteSortTexture);
    dev->setAlphaTest(true, 1);
    // The left factor applies first, so the offset (50, 25) is not scaled and shows up unchanged
    // as x0 = 50 in the log.
    const Affine2D m = Affine2D::scaling(0.2, 0.2) * Affine2D::translation(50, 25);
    sprite.setTransform(m);
    sprite.draw(*tex, nullptr, {14.5f, 14.5f}, {0, 0}, Colour::opaque(0, 255, 0));
    IntRect r{0, 0, 1, 1};
    // The measuring call writes the text's size into `r`, and the drawing call after it uses that
    // rectangle. Swapping the two would centre the label in the 1 x 1 rectangle instead.
    font->drawText(&sprite, "Label", &r, TextCalcRect | TextNoClip, Colour::white());
    font->drawText(&sprite, "Label", &r, TextCenter | TextVCenter | TextNoClip, Colour::opaque(1, 2, 3));
    sprite.end();
    dev->endScene();
    dev->present();

    using K = DrawCall::Kind;
    std::vector<K> kinds;
    for (const DrawCall& c : log.calls) kinds.push_back(c.kind);
    // Setting a width, antialiasing or a transform makes no entry of its own; those values are
    // logged with the draw that uses them. The alpha test does get an entry, and so does a text
    // call that only measures.
    const std::vector<K> want = {K::Clear,      K::BeginScene, K::LineBegin, K::Line,     K::LineEnd,
                                 K::SpriteBegin, K::AlphaTest,  K::Sprite,    K::Text,     K::Text,
                                 K::SpriteEnd,  K::EndScene,   K::Present};
    EXPECT_EQ(kinds, want) << log.dump();

    const DrawCall& l = *log.of(K::Line).at(0);
    EXPECT_EQ(l.points, (std::vector<Vec2>{{1, 2}, {3, 4}}));
    EXPECT_EQ(l.width, 2.0f);
    EXPECT_TRUE(l.antialias);
    EXPECT_EQ(l.colour, Colour::opaque(255, 0, 0));

    const DrawCall& s = *log.of(K::Sprite).at(0);
    EXPECT_EQ(s.textureName, "marker");
    EXPECT_EQ(s.textureId, tex->id());
    EXPECT_EQ(s.tint, Colour::opaque(0, 255, 0));
    EXPECT_EQ(s.centre, (Vec2{14.5f, 14.5f}));
    EXPECT_DOUBLE_EQ(s.transform.xx, 0.2);
    EXPECT_DOUBLE_EQ(s.transform.x0, 50);
    // The alpha reference was set on the device, not on the sprite, yet it is logged with the
    // sprite's draw.
    EXPECT_EQ(s.alphaRef, 1);
    EXPECT_EQ(s.flags, unsigned(SpriteAlphaBlend | SpriteSortTexture));

    const auto texts = log.of(K::Text);
    EXPECT_EQ(texts[0]->text, "Label");
    EXPECT_EQ(texts[0]->format, unsigned(TextCalcRect | TextNoClip));
    EXPECT_GT(texts[0]->rect.right, 1);  // the measured rectangle
    // Holds because both calls log the rectangle as measured: the first entry has the result, not
    // the 1 x 1 input.
    EXPECT_EQ(texts[1]->rect, texts[0]->rect);
    EXPECT_EQ(texts[1]->colour, Colour::opaque(1, 2, 3));
    EXPECT_EQ(texts[1]->fontFace, "Arial");
    EXPECT_EQ(texts[1]->fontHeight, -13);
    // Text drawn through a sprite takes on that sprite's transform, here the 0.2 scale set for the
    // marker.
    EXPECT_DOUBLE_EQ(texts[1]->transform.yy, 0.2);

    // Nothing reached the pixels.
    EXPECT_TRUE(Near(dev->presentedFrame().pixel(50, 25), kBlack, 0));
    EXPECT_NE(log.dump().find("Sprite marker"), std::string::npos);
}

TEST(Affine, ComposesScaleRotateTranslateInThatOrder)
{
    // The order matters: with the factors reversed, (1, 1) would be moved to (11, 21), rotated to
    // (-21, 11) and scaled to (-42, 33).
    const Affine2D m = Affine2D::scaling(2, 3) * Affine2D::rotationZ(M_PI / 2) * Affine2D::translation(10, 20);
    // (1, 1) -> scaled (2, 3) -> rotated (-3, 2) -> moved (7, 22).
    const Vec2 p = m.apply(Vec2{1, 1});
    EXPECT_NEAR(p.x, 7, 1e-6);
    EXPECT_NEAR(p.y, 22, 1e-6);
    const Vec2 back = m.inverse().apply(p);
    EXPECT_NEAR(back.x, 1, 1e-6);
    EXPECT_NEAR(back.y, 1, 1e-6);
    // A zero scale flattens every x to 0, so the determinant is 0 and no inverse exists.
    EXPECT_FALSE(Affine2D::scaling(0, 1).invertible());
    // Components are clamped to 0..1 and then rounded: 1.2 gives 255, 0.5 * 255 = 127.5 gives 128,
    // and -1 gives 0. Alpha defaults to opaque.
    EXPECT_EQ(Colour::fromFloats(1.2f, 0.5f, -1.0f), Colour::fromArgb(255, 255, 128, 0));
}

}  // namespace

// Fontconfig keeps its caches for the life of the process; leak checkers
// of sanitizer builds should not report them.
extern "C" const char* __lsan_default_suppressions()
{
    // LeakSanitizer finds this function by its unmangled name, so it needs C linkage and must stay
    // outside the unnamed namespace, which would make it internal to this file. Each line of the
    // string is one rule, matched against the frames of a leak's allocation stack.
    return "leak:libfontconfig.so\n";
}
