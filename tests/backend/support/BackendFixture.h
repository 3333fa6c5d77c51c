#pragma once
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/backend/WebGameBackend.h"
#include "platform/device/RecordingLog.h"
#include "platform/headless/HeadlessDevice.h"
#include "platform/social/WebSocialNetwork.h"
#include "platform/web/CurlWebClient.h"
#include "support/BackendProcess.h"
#include "support/TestStore.h"

// One player of a test: their own social network and back-end clients, as one game has.
struct TestPlayer {
    std::string name;
    std::unique_ptr<WebSocialNetwork> social;
    std::unique_ptr<WebGameBackend> backend;
    std::string socialId;
    std::string playFabId;
};

// How a person answers on the stand-in's approve page.
struct Approval {
    std::string name;
    bool approve = true;
    bool grantFriends = true;
    std::string befriend = "*";
    // Empty: the name's own test password (passwordOf).
    std::string password;
};

// The password the tests give the stand-in account of that name.
inline std::string passwordOf(const std::string& name) { return "pass-" + name + "-word"; }

// A test against a real tavo-backend on loopback, over the store named by the test's
// parameter ("sqlite" or "postgresql"), with the game's real web, social and back-end clients.
class BackendTest : public ::testing::TestWithParam<std::string> {
protected:
    static constexpr const char* kTitle = "TAVO";

    void SetUp() override;
    // Starts the server (once per test) with more options.
    void start(const std::vector<std::string>& extra = {});

    // Polls every client until done() holds or seconds of wall time pass.
    bool pollUntil(const std::function<bool()>& done, double seconds = 15);

    TestPlayer makePlayer(const std::string& name);
    // Approves (or declines) a login code as a person would, through the approve endpoint.
    nlohmann::json decide(const std::string& userCode, const Approval& approval);
    // The same through the approve page's form, as a browser sends it.
    int submitApprovePage(const std::string& userCode, const std::string& name);
    // Logs players in side by side: device login, back-end login, display name = social id.
    std::vector<TestPlayer> loginPlayers(const std::vector<Approval>& people);
    // Runs one call of the back-end client to its end.
    std::optional<BackendError> post(TestPlayer& p, const std::string& stat, int value);
    std::vector<PlayerLeaderboardEntry> board(TestPlayer& p, bool friends, int start, int count);
    int bestOf(TestPlayer& p, const std::string& stat);

    // A raw request to the server, for bodies the clients never send.
    struct Raw {
        int status = 0;
        nlohmann::json body;
    };
    Raw raw(const std::string& path, const std::string& body, const std::string& ticket = {},
            const std::string& contentType = "application/json");
    // A session ticket from a raw login with the player's access token.
    std::string rawTicket(TestPlayer& p);

    std::unique_ptr<TestStore> store;
    std::unique_ptr<BackendProcess> server;
    RecordingLog clientLog;
    HeadlessDevice device;
    std::unique_ptr<CurlWebClient> web;
    std::vector<WebSocialNetwork*> socials;
    std::vector<WebGameBackend*> backends;
    Lifetime owner;
};
