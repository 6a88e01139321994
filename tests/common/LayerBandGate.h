// Holds the workers that draw a scene's layers before their bands until the
// gate is opened, so that a test can look at the scene while a layer is
// provably still drawing. Opened when it goes, before the scene (declare it
// after the scene), so that a failed test still ends.
#pragma once

#include "HoldGate.h"

#include <FlatMapScene.h>

class LayerBandGate {
public:
    explicit LayerBandGate(FlatMapScene& scene) { scene.HoldLayerBands(gate_.Hook()); }

    void Open() { gate_.Open(); }

private:
    HoldGate gate_;
};
