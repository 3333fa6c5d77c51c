#pragma once
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/social/SocialNetwork.h"
#include "platform/web/WebRequest.h"

class WebClient;
class Device;
class Log;

// The social network on the desktop, where there is no SDK: its graph API over the web
// client, login for devices (the person approves a code in a browser while the game polls
// at the interval the network gives), and the web share dialog opened in the browser.
class WebSocialNetwork : public SocialNetwork {
public:
    using Clock = std::chrono::steady_clock;
    struct Config {
        // Graph and device-login address, as "https://graph.example.com" (no trailing slash).
        std::string baseUrl;
        // Where the web share dialog lives.
        std::string dialogUrl;
        // The game's application on the network.
        std::string appId;
        // Wall-clock time for the polling interval; tests may hand in their own.
        std::function<Clock::time_point()> now = [] { return Clock::now(); };
        // Where the login is kept between launches (beside the settings); empty: only for
        // this run.
        std::filesystem::path savedLoginFile;
        // Seconds since 1970 (UTC), for when a saved token expires; tests may hand in their own.
        std::function<std::int64_t()> wallSeconds;
    };
    // How long a token lasts when the network does not say.
    static constexpr std::int64_t kDefaultTokenSeconds = 60LL * 24 * 3600;

    static constexpr std::size_t kMaxJsonBytes = 256 * 1024;
    static constexpr std::size_t kMaxPictureBytes = 2 * 1024 * 1024;

    WebSocialNetwork(WebClient& web, Device& device, Log& log, Config config);
    ~WebSocialNetwork() override;

    bool isInitialized() const override { return m_initialized; }
    void initialize(std::function<void()> done) override;
    void activateApp() override;
    bool isLoggedIn() const override { return !m_token.empty() && (m_expiresAt == 0 || wallSeconds() < m_expiresAt); }
    std::string userId() const override { return m_userId; }
    std::string accessToken() const override { return m_token; }
    bool hasPermission(const std::string& permission) const override;
    void logIn(const std::vector<std::string>& permissions, const Lifetime& owner, PromptCallback prompt,
               AnswerCallback done) override;
    void cancelLogIn() override;
    void graphGet(const std::string& path, const Lifetime& owner, AnswerCallback done) override;
    void fetchPicture(const std::string& url, const Lifetime& owner, AnswerCallback done) override;
    void share(const ShareContent& content, const Lifetime& owner, AnswerCallback done) override;
    void logOut() override;
    void poll() override;
    // Answers due, or a login waiting for approval (asked about again now and then).
    bool hasWork() const override;

    // Whether bytes begin like a PNG, JPEG or GIF picture.
    static bool looksLikePicture(const std::vector<std::uint8_t>& bytes);

private:
    struct Login;
    void startLoginPoll();
    void onLoginStatus(const WebResponse& r);
    void finishLogin(SocialAnswer answer);
    void fetchMe();
    void later(const Lifetime& owner, std::function<void()> run);
    void deliverPicture(const WebResponse& r, AnswerCallback& done);
    std::int64_t wallSeconds() const;
    void restoreSavedLogin();
    void saveLogin();
    // The network no longer takes the token (revoked or expired): this device is logged out.
    void forgetLogin(const std::string& why);

    WebClient& m_web;
    Device& m_device;
    Log& m_log;
    Config m_config;
    Lifetime m_life;
    bool m_initialized = false;
    std::string m_token;
    std::int64_t m_expiresAt = 0;  // when m_token expires, seconds since 1970; 0: not known
    std::string m_userId;
    std::vector<std::string> m_granted;
    std::unique_ptr<Login> m_login;
    struct Due {
        bool owned = false;
        std::weak_ptr<void> owner;
        std::function<void()> run;
    };
    std::vector<Due> m_due;
};
