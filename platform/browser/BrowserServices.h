#pragma once
#include <map>
#include <memory>
#include <string>

#include "platform/audio/AudioPlayer.h"
#include "platform/device/Device.h"
#include "platform/device/Log.h"
#include "platform/settings/SettingValue.h"
#include "platform/settings/SettingsStore.h"
#include "platform/share/ShareSheet.h"

// The log goes to the browser's console: info lines as console.info, errors as console.error.
class BrowserLog : public Log {
public:
    void info(const std::string& line) override;
    void error(const std::string& line) override;
};

// Settings in the page's localStorage, one entry a key under "tavo/SPACE/": each write is
// one synchronous setItem, so a reload or a closed tab right after it loses nothing, and two
// pages with different spaces are two players.
class BrowserSettingsStore : public SettingsStore {
public:
    BrowserSettingsStore(std::string space, Log& log);
    int getInt(const std::string& key) const override;
    std::string getString(const std::string& key) const override;
    bool hasKey(const std::string& key) const override;
    void setInt(const std::string& key, int value) override;
    void setString(const std::string& key, const std::string& value) override;
    void deleteKey(const std::string& key) override;

    // Whether the browser keeps the values (localStorage may be switched off or full).
    bool persistent() const { return m_persistent; }

private:
    void store(const std::string& key, const std::string& encoded);
    std::string m_prefix;
    Log& m_log;
    SettingsMap m_values;
    bool m_persistent = true;
};

// The phone the page runs on: its back key (the browser's back, or Escape), whether it is
// online, and links opened in a new tab.
class BrowserDevice : public Device {
public:
    explicit BrowserDevice(Log& log) : m_log(log) {}
    std::string platformName() const override { return "Web"; }
    bool isBackKeyHeld() const override { return m_backHeld; }
    Vec3 acceleration() const override { return {0, 0, -1}; }
    bool isInternetReachable() const override;
    bool openUrl(const std::string& url) override;
    void quit() override { m_quit = true; }
    bool quitRequested() const override { return m_quit; }

    void setBackKeyHeld(bool held) { m_backHeld = held; }

private:
    Log& m_log;
    bool m_backHeld = false;
    bool m_quit = false;
};

// Shares with the Web Share API where the browser has it; elsewhere the text goes to the
// clipboard with the same notice as on the desktop.
class BrowserShareSheet : public ShareSheet {
public:
    explicit BrowserShareSheet(Log& log) : m_log(log) {}
    ShareResult share(const ShareText& content) override;

private:
    Log& m_log;
};

// Sound through Web Audio: clips from the packed assets, decoded by the browser on first
// use. Browsers keep a page silent until the first touch; sounds asked for before it are
// skipped, and the touch starts the audio.
class BrowserAudioPlayer : public AudioPlayer {
public:
    std::unique_ptr<AudioSource> createSource() override;
};
