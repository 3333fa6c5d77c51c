#pragma once
#include <string>
#include <vector>

#include "platform/device/Device.h"

class Log;

// The device of headless runs and tests: every reading is a field the test sets, and
// opened addresses are recorded instead of reaching a browser.
class HeadlessDevice : public Device {
public:
    explicit HeadlessDevice(Log* log = nullptr);

    std::string platformName() const override { return m_platformName; }
    bool isBackKeyHeld() const override { return m_backKeyHeld; }
    Vec3 acceleration() const override { return m_acceleration; }
    bool isInternetReachable() const override { return m_internetReachable; }
    bool openUrl(const std::string& url) override;
    void quit() override { m_quitRequested = true; }
    bool quitRequested() const override { return m_quitRequested; }

    void setPlatformName(std::string name) { m_platformName = std::move(name); }
    void setBackKeyHeld(bool held) { m_backKeyHeld = held; }
    void setAcceleration(Vec3 a) { m_acceleration = a; }
    void setInternetReachable(bool reachable) { m_internetReachable = reachable; }
    // Addresses handed on by openUrl, in order; refused ones are not in it.
    const std::vector<std::string>& openedUrls() const { return m_openedUrls; }
    const std::vector<std::string>& refusedUrls() const { return m_refusedUrls; }

private:
    Log* m_log;
    std::string m_platformName = "Linux";
    bool m_backKeyHeld = false;
    Vec3 m_acceleration{0, 0, -1};
    bool m_internetReachable = true;
    bool m_quitRequested = false;
    std::vector<std::string> m_openedUrls;
    std::vector<std::string> m_refusedUrls;
};
