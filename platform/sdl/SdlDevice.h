#pragma once
#include <string>

#include "platform/device/Device.h"

class Log;
struct _SDL_Sensor;

// The phone or desktop as SDL sees it: keys, the accelerometer, the network and the browser.
// Without an accelerometer (the desktop) the device reads as a phone lying flat, (0, 0, -1),
// and the arrow keys tilt it by 30 degrees: left/right set x to -0.5/+0.5, up/down set y to
// +0.5/-0.5, and z keeps the vector 1 g long.
class SdlDevice : public Device {
public:
    // Opens the first accelerometer SDL reports, if any. Key and sensor readings follow the
    // SDL events the main loop pumps.
    explicit SdlDevice(Log* log);
    ~SdlDevice() override;
    SdlDevice(const SdlDevice&) = delete;
    SdlDevice& operator=(const SdlDevice&) = delete;

    std::string platformName() const override;
    bool isBackKeyHeld() const override;
    Vec3 acceleration() const override;
    bool isInternetReachable() const override;
    bool openUrl(const std::string& url) override;
    void quit() override { m_quitRequested = true; }
    bool quitRequested() const override { return m_quitRequested; }

    bool hasAccelerometer() const { return m_sensor != nullptr; }

private:
    Log* m_log;
    _SDL_Sensor* m_sensor = nullptr;
    bool m_sensorSubsystem = false;
    bool m_quitRequested = false;
};
