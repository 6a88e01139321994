// Process device configuration for headless map-view tests: a device with a
// manual clock, a recording sleeper and a fault script, restored afterwards.
#pragma once

#include <GfxDevice.h>
#include <GfxDrawLog.h>

#include <memory>

struct ScopedDeviceConfig {
    explicit ScopedDeviceConfig(gfx::BackEnd backEnd = gfx::BackEnd::RecordingOnly)
        : saved(gfx::ProcessDeviceConfig()),
          clock(std::make_shared<gfx::ManualClock>()),
          sleeper(std::make_shared<gfx::RecordingSleeper>(clock)),
          faults(std::make_shared<gfx::FaultScript>())
    {
        gfx::DeviceConfig& c = gfx::ProcessDeviceConfig();
        c.backEnd = backEnd;
        c.clock = clock;
        c.sleeper = sleeper;
        c.faults = faults;
        c.drawLog = &log;
        // Start well away from zero so the first frame is not throttled
        // against the construction time by accident.
        clock->setTicks(1000000000000LL);
    }
    ~ScopedDeviceConfig() { gfx::ProcessDeviceConfig() = saved; }
    ScopedDeviceConfig(const ScopedDeviceConfig&) = delete;
    ScopedDeviceConfig& operator=(const ScopedDeviceConfig&) = delete;

    gfx::DeviceConfig saved;
    std::shared_ptr<gfx::ManualClock> clock;
    std::shared_ptr<gfx::RecordingSleeper> sleeper;
    std::shared_ptr<gfx::FaultScript> faults;
    gfx::DrawLog log;
};
