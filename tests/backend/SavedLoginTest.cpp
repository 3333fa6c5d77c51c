#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>

#include "platform/social/SavedLogin.h"
#include "support/BackendFixture.h"
#include "support/Stores.h"
#include "tests/platform/TempDir.h"

// The social network login kept between launches, against a real tavo-backend and its
// social network stand-in: each "launch" is a new social network client over the same data
// folder, as the game makes one each time it starts.
namespace {

class SavedLoginAcrossLaunches : public BackendTest {
protected:
    // One launch's social network client, polled by the fixture for as long as it lives.
    struct Launch {
        Launch(SavedLoginAcrossLaunches& test, std::unique_ptr<WebSocialNetwork> s) : t(test), social(std::move(s))
        {
            t.socials.push_back(social.get());
        }
        ~Launch() { std::erase(t.socials, social.get()); }
        WebSocialNetwork* operator->() const { return social.get(); }
        WebSocialNetwork& operator*() const { return *social; }
        SavedLoginAcrossLaunches& t;
        std::unique_ptr<WebSocialNetwork> social;
    };
    std::unique_ptr<Launch> launch(std::function<std::int64_t()> wallSeconds = {})
    {
        WebSocialNetwork::Config sc;
        sc.baseUrl = server->url();
        sc.dialogUrl = server->url();
        sc.appId = "tavo-tests";
        sc.savedLoginFile = file;
        sc.wallSeconds = std::move(wallSeconds);
        return std::make_unique<Launch>(*this, std::make_unique<WebSocialNetwork>(*web, device, clientLog, sc));
    }
    // A device login approved on the stand-in's page.
    void logIn(WebSocialNetwork& social)
    {
        std::optional<DeviceLoginPrompt> prompt;
        std::optional<SocialAnswer> answer;
        social.logIn({"public_profile", "user_friends"}, owner, [&](const DeviceLoginPrompt& d) { prompt = d; },
                     [&](const SocialAnswer& a) { answer = a; });
        ASSERT_TRUE(pollUntil([&] { return prompt.has_value(); }));
        decide(prompt->userCode, Approval{"Ada Lovelace"});
        ASSERT_TRUE(pollUntil([&] { return answer.has_value(); }));
        ASSERT_TRUE(answer->ok()) << answer->error;
    }
    std::optional<SocialAnswer> me(WebSocialNetwork& social)
    {
        std::optional<SocialAnswer> answer;
        social.graphGet("/me", owner, [&](const SocialAnswer& a) { answer = a; });
        pollUntil([&] { return answer.has_value(); });
        return answer;
    }
    std::string fileText() const
    {
        std::ifstream in(file);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    TempDir dir;
    std::filesystem::path file = dir / "social-login.json";
};

TEST_P(SavedLoginAcrossLaunches, ASecondLaunchIsLoggedInWithoutANewCodeUntilLogout)
{
    start();
    std::string token, user;
    {
        auto first = launch();
        EXPECT_FALSE((*first)->isLoggedIn());
        logIn(**first);
        token = (*first)->accessToken();
        user = (*first)->userId();
        ASSERT_FALSE(token.empty());
    }
    // On disk for this user only, and never in the log.
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_NE(fileText().find(token), std::string::npos);
    for (const std::string& line : clientLog.lines()) EXPECT_EQ(line.find(token), std::string::npos) << line;

    auto second = launch();
    EXPECT_TRUE((*second)->isLoggedIn());
    EXPECT_EQ((*second)->userId(), user);
    EXPECT_EQ((*second)->accessToken(), token);
    EXPECT_TRUE((*second)->hasPermission(SocialNetwork::kFriendsPermission));
    const auto profile = me(**second);
    ASSERT_TRUE(profile && profile->ok()) << (profile ? profile->error : "no answer");
    EXPECT_EQ(profile->result.value("name", ""), "Ada Lovelace");

    (*second)->logOut();
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_FALSE((*launch())->isLoggedIn());
}

TEST_P(SavedLoginAcrossLaunches, AnExpiredOrRefusedOrExposedSavedLoginIsDroppedAndAsksForANewCode)
{
    start();
    std::int64_t clock = 1'900'000'000;
    const auto wall = [&clock] { return clock; };
    { logIn(**launch(wall)); }
    ASSERT_TRUE(std::filesystem::exists(file));

    // Past the token's lifetime the next launch is logged out and the file is gone.
    clock += WebSocialNetwork::kDefaultTokenSeconds + 3600LL * 24 * 365;
    EXPECT_FALSE((*launch(wall))->isLoggedIn());
    EXPECT_FALSE(std::filesystem::exists(file));

    // A token the network refuses (revoked): the first graph call logs this device out.
    std::string error;
    ASSERT_TRUE(SavedLoginFile(file).save(SavedLogin{"revoked-token", "12345", {}, clock + 3600}, error)) << error;
    auto refused = launch(wall);
    EXPECT_TRUE((*refused)->isLoggedIn());
    const auto profile = me(**refused);
    ASSERT_TRUE(profile.has_value());
    EXPECT_FALSE(profile->ok());
    EXPECT_FALSE((*refused)->isLoggedIn());
    EXPECT_FALSE(std::filesystem::exists(file));

    // A file others could read is not trusted.
    ASSERT_TRUE(SavedLoginFile(file).save(SavedLogin{"some-token", "12345", {}, clock + 3600}, error)) << error;
    ASSERT_EQ(::chmod(file.c_str(), 0644), 0);
    EXPECT_FALSE((*launch(wall))->isLoggedIn());
    EXPECT_FALSE(std::filesystem::exists(file));
}

TAVO_ON_EVERY_STORE(SavedLoginAcrossLaunches);

}  // namespace
