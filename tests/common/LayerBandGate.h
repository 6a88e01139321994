// Holds the workers that draw a scene's layers before their bands until the
// gate is opened, so that a test can look at the scene while a layer is
// provably still drawing. Opened when it goes, before the scene (declare it
// after the scene), so that a failed test still ends.
#pragma once

#include <FlatMapScene.h>

#include <condition_variable>
#include <memory>
#include <mutex>

class LayerBandGate {
public:
    explicit LayerBandGate(FlatMapScene& scene) : state_(std::make_shared<State>())
    {
        scene.HoldLayerBands([s = state_] {
            std::unique_lock lock(s->mutex);
            s->opened.wait(lock, [&] { return s->open; });
        });
    }
    ~LayerBandGate() { Open(); }
    LayerBandGate(const LayerBandGate&) = delete;
    LayerBandGate& operator=(const LayerBandGate&) = delete;

    void Open()
    {
        {
            std::lock_guard lock(state_->mutex);
            state_->open = true;
        }
        state_->opened.notify_all();
    }

private:
    struct State {
        std::mutex mutex;
        std::condition_variable opened;
        bool open = false;
    };
    std::shared_ptr<State> state_;
};
