// Fonts of their own font maps made, used and freed on several threads at
// once, as the map's layer bands do with labels.
#include "GfxDevice.h"
#include "GfxFont.h"
#include "GfxOverlay.h"
#include "GfxSprite.h"

#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace gfx;

// Texts no installed font covers are drawn as boxes with the code in hex,
// in a small font Cairo shares between the font maps: freeing one thread's
// fonts while others draw such boxes crashed Cairo.
TEST(FontThreads, OwnMapFontsOnSeveralThreadsAtOnce)
{
    const int threads = 8, rounds = 80;
    const int perRound = 20;
    // Latin text is shaped without the text lock, beside the rest.
    const char* const texts[] = {"\xF4\x8F\xBF\xBD box", "\xE6\x9D\xB1\xE4\xBA\xAC Tokyo", "Berlin",
                                 "\xCD\xB8 unassigned", "Z\xC3\xBCrich \xC3\x86r\xC3\xB8"};
    std::atomic<int> drawn{0};
    auto work = [&](int id) {
        std::mt19937 random(static_cast<unsigned>(id));
        for (int round = 0; round < rounds; ++round) {
            PresentParams pp;
            pp.backBufferWidth = pp.backBufferHeight = 1;
            std::unique_ptr<Device> device = Device::create(pp, DeviceConfig{});
            if (!device) return;
            FontDesc desc;
            desc.height = 12 + static_cast<int>(random() % 6);
            desc.faceName = random() % 2 ? "Arial" : "DejaVu Sans";
            desc.weight = random() % 2 ? 700 : 400;
            desc.italic = random() % 2 == 1;
            std::unique_ptr<Font> font = Font::createWithOwnFontMap(*device, desc);
            std::unique_ptr<Overlay> layer = Overlay::create(160, 60);
            if (!font || !layer) return;
            Sprite sprite(*device);
            sprite.setTarget(layer.get());
            for (int k = 0; k < perRound; ++k) {
                const std::string text = texts[random() % 5] + std::to_string(random() % 1000);
                sprite.begin(SpriteAlphaBlend | SpriteSortTexture);
                IntRect rect{0, 0, 1, 1};
                font->drawText(&sprite, text, &rect, TextCalcRect | TextNoClip, Colour::opaque(10, 20, 30));
                if (font->drawText(&sprite, text, &rect, TextCenter | TextVCenter | TextNoClip,
                                   Colour::opaque(10, 20, 30)) > 0)
                    ++drawn;
                sprite.end();
            }
            sprite.setTarget(nullptr);
        }
    };
    std::vector<std::thread> running;
    for (int i = 0; i < threads; ++i) running.emplace_back(work, i);
    for (std::thread& t : running) t.join();
    EXPECT_EQ(drawn.load(), threads * rounds * perRound);
}

}  // namespace
