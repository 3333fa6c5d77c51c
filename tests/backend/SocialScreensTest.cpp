/*
 * Plays the login and leaderboard screens end to end: a headless game talks to a backend process,
 * and the tests tap its buttons and read its labels, settings and log. A test starts the server
 * first, then the host that points at it, loads a scene and steps frames until the awaited state
 * shows. Answers to a login code are posted straight to the server, so the game learns of them
 * only through its own requests while frames run. Login state is read through the shared manager.
 * The last test runs without a server and fills that manager's fields by hand.
 */
#include <gtest/gtest.h>

#include <chrono>

#include "common/FacebookAndPlayFabManager.h"
#include "platform/ui/Image.h"
#include "platform/ui/Panel.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Text.h"
#include "social/leaderboard/LeaderboardMenu.h"
#include "social/login/MainMenu.h"
#include "support/BackendFixture.h"
#include "support/HeadlessHost.h"
#include "support/Stores.h"

namespace {

// The whole game on the headless host, logging in against the real tavo-backend.
class SocialScreens : public BackendTest {
protected:
    void startGame()
    {
        // The server has to be up before the host is built, because the host takes the server's
        // address in its constructor.
        start();
        host = std::make_unique<HeadlessHost>(1, true, server->url());
    }
    // Runs frames until done() holds or wall-clock seconds pass (the server answers in real time).
    bool play(const std::function<bool()>& done, double seconds = 20)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < deadline) {
            // The condition is tested before the first frame, so a state that already holds costs
            // no frame at all.
            if (done()) return true;
            host->frames(1);
            host->web.waitForActivity(2);
        }
        // One last look after the deadline, so that a state reached by the final frame still
        // counts.
        return done();
    }
    std::string text(const std::string& name)
    {
        auto* t = host->findAs<Text>(name);
        // A missing label gives a visible placeholder instead of a crash, and the failed
        // comparison then names it. The placeholder is not empty, so a wait for a label to fill
        // must also check that its screen is there, as the login waits do with popupOpen.
        return t ? t->text : "<no " + name + ">";
    }
    // For scenes that hold this panel only: the result of the lookup is used directly.
    bool popupOpen(const std::string& name) { return host->findAs<Panel>(name)->getBool("open"); }
    FacebookAndPlayFabManager& manager() { return FacebookAndPlayFabManager::Instance(); }

    // Taps the login button and answers on the approve page's endpoint as the person would.
    void logInOnTheLoginScreen(const Approval& how)
    {
        // A failed ASSERT in this helper leaves the helper, not the test that called it; the
        // caller goes on to its own next assertion.
        ASSERT_TRUE(host->engine.loadSceneNow("LoginScene"));
        host->seconds(2);  // the buttons fly in
        ASSERT_TRUE(host->tap("FacebookLogin"));
        // The code is issued by the server and arrives in real time, so this waits with play
        // instead of a fixed number of frames. The code itself is needed for the answer below.
        ASSERT_TRUE(play([&] { return popupOpen("LoginPopup") && !text("LoginCode").empty(); }));
        EXPECT_EQ(text("LoginAddress"), server->url() + "/device");
        // The answer goes to the server and the call returns before the game knows of it. The
        // caller has to keep frames running until the login shows its effect.
        decide(text("LoginCode"), how);
    }

    std::unique_ptr<HeadlessHost> host;
};

TEST_P(SocialScreens, ALoginThroughTheDeviceFlowReachesTheMainMenuWithNameAndPicture)
{
    startGame();
    // Only the name is given, so the defaults of Approval apply: approved, friends granted,
    // befriending everyone, with the name's own test password.
    logInOnTheLoginScreen({"Ada"});
    ASSERT_TRUE(play([&] { return host->sceneName() == "MainMenu"; })) << "still on " << host->sceneName();
    host->frames(2);
    EXPECT_TRUE(manager().IsLoggedOnFacebook);
    EXPECT_TRUE(manager().IsLoggedOnPlayFab);
    EXPECT_EQ(manager().FacebookUserName, "Ada");
    EXPECT_EQ(manager().FacebookUserId.size(), 15u);
    EXPECT_EQ(manager().PlayFabUserId.size(), 16u);
    ASSERT_TRUE(manager().FacebookUserPictureSprite);
    EXPECT_EQ(manager().FacebookUserPictureSprite->width, 140);
    EXPECT_EQ(host->settings.getInt("Login"), 2);
    EXPECT_EQ(text("PlayerName"), "Ada");
    // Exact counts of one catch a login step that runs twice as well as one that never succeeds.
    EXPECT_EQ(host->log.count(LogLevel::Info, "ScoreDeck.LogOnPlayFab => Success!"), 1);
    EXPECT_EQ(host->log.count(LogLevel::Info, "ScoreDeck.GetFacebookUserPicture => Success!"), 1);
    EXPECT_EQ(host->log.count(LogLevel::Info, "GetFacebookUserName => Success! (name: Ada)"), 1);

    // The display name on the back-end is the social network id, as the boards need it.
    const std::string token = host->social->accessToken();
    // A second login with the game's own token yields a ticket for the same account. The name is
    // thus read from what the server stored, not from what the game remembers. The token is
    // fetched while the game is still logged in, ahead of the log-out below.
    Raw login = raw("/Client/LoginWithFacebook", nlohmann::json{{"TitleId", kTitle}, {"AccessToken", token}}.dump());
    Raw info = raw("/Client/GetAccountInfo", "{}", login.body["data"].value("SessionTicket", ""));
    EXPECT_EQ(info.body["data"]["AccountInfo"]["TitleInfo"].value("DisplayName", ""), manager().FacebookUserId);

    // The privacy page's log-out.
    ASSERT_TRUE(host->engine.loadSceneNow("PrivacyPolicy"));
    host->seconds(1);
    ASSERT_TRUE(host->tap("Logout"));
    host->frames(1);
    EXPECT_FALSE(host->find("Logout")->active()) << "the button goes with the login";
    EXPECT_FALSE(manager().IsLoggedOnFacebook);
    EXPECT_FALSE(manager().IsLoggedOnPlayFab);
    EXPECT_TRUE(manager().FacebookUserName.empty());
    EXPECT_FALSE(manager().FacebookUserPictureSprite);
    EXPECT_FALSE(manager().FacebookUserId.empty()) << "the last id stays";
    EXPECT_FALSE(host->social->isLoggedIn());
}

TEST_P(SocialScreens, ADeclinedOrClosedLoginLeavesThePlayerOnTheLoginScreen)
{
    startGame();
    // Both ways of giving up run on the same host and must end in the same state; the scene is
    // loaded again for the second round.
    for (bool closeOnDevice : {false, true}) {
        SCOPED_TRACE(closeOnDevice ? "closed" : "declined");
        ASSERT_TRUE(host->engine.loadSceneNow("LoginScene"));
        host->seconds(2);  // the buttons fly in
        ASSERT_TRUE(host->tap("FacebookLogin"));
        ASSERT_TRUE(play([&] { return popupOpen("LoginPopup") && !text("LoginCode").empty(); }));
        // Closing happens inside the game through its own button. Declining is posted to the
        // server with approve set to false, so the game has to hear of it from there.
        if (closeOnDevice)
            ASSERT_TRUE(host->tap("CancelLogin"));
        else
            decide(text("LoginCode"), {"Ada", false});
        ASSERT_TRUE(play([&] { return !popupOpen("LoginPopup"); }));
        // The extra half second lets a late scene change show before the test states that the
        // player stayed.
        host->seconds(0.5);
        EXPECT_EQ(host->sceneName(), "LoginScene");
        EXPECT_EQ(text("LoginMessage"), "Login cancelled.");
        EXPECT_FALSE(host->find("Loading")->active());
        EXPECT_FALSE(manager().IsLoggedOnFacebook);
        EXPECT_FALSE(manager().IsLoggedOnPlayFab);
        EXPECT_TRUE(host->log.hasError("LoginResult is invalid (Cancelled=True"));
    }
}

// A guest taps the leaderboard on the main menu: the login popup shows above the whole
// menu and takes the taps meant for what it covers; the back key gives the login up.
TEST_P(SocialScreens, TheMainMenusLoginPopupCoversTheMenuAndTheBackKeyCancelsIt)
{
    startGame();
    ASSERT_TRUE(host->engine.loadSceneNow("MainMenu"));
    host->seconds(2.5);
    ASSERT_TRUE(host->tap("HighScore"));
    ASSERT_TRUE(play([&] { return popupOpen("LoginPopup") && !text("LoginCode").empty(); }));
    host->seconds(0.5);
    for (const char* covered : {"Play", "Share", "HighScore", "Sound"}) {
        Vec2 at;
        // tapTarget fills in the point of the named object and returns the reason why a tap there
        // would not reach it.
        const std::string why = host->engine.scene().ui().tapTarget(covered, at);
        EXPECT_NE(why.find("is covered by"), std::string::npos) << covered << ": " << why;
        // Raw pointer events are sent to that point regardless of the reported reason, so the
        // cover is proved by behaviour as well as by the lookup.
        host->engine.pointerDown(at);
        host->engine.pointerUp(at);
        // Long enough for a scene change to show if the tap had reached the button below.
        host->seconds(2.5);
        EXPECT_EQ(host->sceneName(), "MainMenu") << "a tap on " << covered << " went through the popup";
        EXPECT_TRUE(popupOpen("LoginPopup"));
    }
    // The key is held for exactly one frame, which makes it a single press. The frame has to run
    // between the two calls, or the game would never see the key down.
    host->device.setBackKeyHeld(true);
    host->frames(1);
    host->device.setBackKeyHeld(false);
    ASSERT_TRUE(play([&] { return !popupOpen("LoginPopup"); }));
    host->seconds(0.5);
    EXPECT_EQ(host->sceneName(), "MainMenu") << "the back key closed the popup, it did not leave the menu";
    EXPECT_FALSE(manager().IsWaitingForLoginApproval);
    EXPECT_FALSE(manager().IsLoggedOnFacebook);
}

TEST_P(SocialScreens, WithoutTheBackEndTheLoginGivesUpOnThePictureAndGoesOnWithTheName)
{
    startGame();
    // The social network answers but the back-end refuses this game's logins.
    manager()._playFabTitleId = "ANOTHER";
    host->backend->setTitleId("ANOTHER");
    logInOnTheLoginScreen({"Ada"});
    ASSERT_TRUE(play([&] { return manager().FacebookUserName == "Ada"; }));
    // The back-end's refusal follows the social login by one round trip.
    EXPECT_TRUE(play([&] { return host->log.hasError("ScoreDeck.PlayFabErrorCallback => This back-end serves another title"); }));
    // The name is there but the picture is not, so the screen still waits. Only when the picture
    // timeout has run out does it move on, which the next lines check with half a second to spare.
    EXPECT_EQ(host->sceneName(), "LoginScene");
    host->seconds(MainMenu::kPictureTimeout + 0.5);
    EXPECT_EQ(host->sceneName(), "MainMenu");
    EXPECT_TRUE(host->log.hasError("GetUserPictureRoutine => no picture"));
    EXPECT_TRUE(manager().IsLoggedOnFacebook);
    EXPECT_FALSE(manager().IsLoggedOnPlayFab);
}

TEST_P(SocialScreens, ANewBestFromTheResultScreenShowsOnBothBoardsAndPagesRunToTheEnd)
{
    startGame();
    // Eleven other players with scores, friends of everyone.
    std::vector<Approval> others;
    for (int i = 0; i < 11; ++i) others.push_back({"P" + std::to_string(i)});
    auto players = loginPlayers(others);
    // Player i posts i + 1, so P0 holds 1 and P10 holds 11. With Ada's 14 on top, P10 lands in row
    // 2 and P0 in row 12.
    for (std::size_t i = 0; i < players.size(); ++i) ASSERT_FALSE(post(players[i], "Default", static_cast<int>(i) + 1));

    logInOnTheLoginScreen({"Ada"});
    ASSERT_TRUE(play([&] { return host->sceneName() == "MainMenu"; }));

    // An offline win 14 to 11 beats the stored best of 10.
    host->settings.setInt("Version", 2);
    host->settings.setInt("LeaveRoom", 0);
    host->settings.setInt("HScore", 10);
    host->world.records.offline.score1 = 14;
    host->world.records.offline.score2 = 11;
    ASSERT_TRUE(host->engine.loadSceneNow("GameOver"));
    // The board is opened only after the server has taken the score; otherwise the query could
    // overtake the update and miss the 14.
    ASSERT_TRUE(play([&] { return host->log.count(LogLevel::Info, "UpdateStat => Success! (Statistic 'Default', value 14)") > 0; }));

    ASSERT_TRUE(host->engine.loadSceneNow("Leaderboard"));
    auto* board = host->engine.scene().findComponent<LeaderboardMenu>();
    ASSERT_NE(board, nullptr);
    // The number of entries and the names are awaited together, because names come from a separate
    // request and may be later than the rows.
    ASSERT_TRUE(play([&] { return board->_entries > 0 && text("RowName_1") == "Ada"; }));
    EXPECT_EQ(text("RowScore_1"), "14") << "friends board, own row first";
    EXPECT_TRUE(host->find("RowPlace1")->activeInHierarchy());
    EXPECT_EQ(board->_entries, 10);
    EXPECT_TRUE(board->_canLoadMoreEntries);

    // The other boards' rows get their names and pictures from the social network.
    ASSERT_TRUE(play([&] { return text("RowName_2") == "P10"; }));
    auto* picture = host->findAs<Image>("RowPicture_2");
    ASSERT_TRUE(play([&] { return picture->picture() && picture->picture()->width == 100; }));
    EXPECT_EQ(text("RowPosition_4"), "4");
    // Rows have children of the same names, so the search starts from Row_4. Row 4 shows its
    // number in the box, while the first-place mark stays hidden.
    EXPECT_TRUE(host->find("Row_4")->find("RowPositionBox")->active());
    EXPECT_FALSE(host->find("Row_4")->find("RowPlace1")->active());

    // Scrolling to the end asks for the rest: twelve on a board shorter than two pages.
    // The player drags the list to its end.
    host->findAs<ScrollView>("LeaderboardList")->scrollBy(1e6f);
    // Eleven players and Ada make twelve: the first page brought ten, the second brings the last
    // two and so marks the end.
    ASSERT_TRUE(play([&] { return board->_entries == 12; }));
    EXPECT_FALSE(board->_canLoadMoreEntries);
    EXPECT_EQ(text("RowScore_12"), "1");
    // Leaving the end and coming back gives the list a fresh reason to ask for a page.
    host->findAs<ScrollView>("LeaderboardList")->scrollBy(-1e6f);
    host->findAs<ScrollView>("LeaderboardList")->scrollBy(1e6f);
    // A condition that never holds turns play into a plain half second of real time, enough for an
    // unwanted answer to arrive and be noticed.
    play([] { return false; }, 0.5);
    EXPECT_EQ(board->_entries, 12) << "the end of the board asks for nothing more";

    // The global board starts again at the top and holds the same best.
    ASSERT_TRUE(host->tap("GlobalTab"));
    // The friends board stood at twelve, so a count of ten can only come from the newly loaded
    // first page.
    ASSERT_TRUE(play([&] { return board->_entries == 10; }));
    host->frames(1);
    EXPECT_EQ(host->find("Row_11"), nullptr) << "the friends board's rows are gone";
    EXPECT_TRUE(board->_canLoadMoreEntries);
    EXPECT_EQ(text("RowScore_1"), "14");
    EXPECT_EQ(text("RowName_1"), "Ada");
}

TEST_P(SocialScreens, TheMeButtonBringsThePlayersRowIntoViewFromAPageNotLoaded)
{
    startGame();
    // Eleven players ahead of Ada: her row is on the second page of the global board.
    std::vector<Approval> others;
    for (int i = 0; i < 11; ++i) others.push_back({"Q" + std::to_string(i)});
    auto players = loginPlayers(others);
    // Q0 gets 100 and Q10 gets 110, all above Ada's 5. She is therefore twelfth, behind a first
    // page that ends at row 10.
    for (std::size_t i = 0; i < players.size(); ++i) ASSERT_FALSE(post(players[i], "Default", 100 + static_cast<int>(i)));
    logInOnTheLoginScreen({"Ada"});
    ASSERT_TRUE(play([&] { return host->sceneName() == "MainMenu"; }));
    manager().UpdateStat("Default", 5);
    ASSERT_TRUE(play([&] { return host->log.count(LogLevel::Info, "UpdateStat => Success!") > 0; }));

    ASSERT_TRUE(host->engine.loadSceneNow("Leaderboard"));
    auto* board = host->engine.scene().findComponent<LeaderboardMenu>();
    ASSERT_NE(board, nullptr);
    ASSERT_TRUE(host->tap("GlobalTab"));
    ASSERT_TRUE(play([&] { return board->_entries == 10 && text("RowScore_1") == "110"; }))
        << "entries " << board->_entries << ", first " << text("RowScore_1") << ", last " << text("RowScore_10");
    // The board the screen asked for when it opened is not added to the one the tab asked for.
    play([] { return false; }, 1.0);
    EXPECT_EQ(board->_entries, 10);
    EXPECT_EQ(host->find("Row_12"), nullptr) << "Ada's row is not loaded yet";

    ASSERT_TRUE(host->tap("MyRow"));
    // Rows are named after their place on the board, not their index in the list. That is why
    // Row_12 can exist while Row_1 is gone.
    ASSERT_TRUE(play([&] { return host->find("Row_12") && text("RowName_12") == "Ada"; }))
        << "entries " << board->_entries << ", errors logged: " << host->log.count(LogLevel::Error, "");
    EXPECT_EQ(text("RowScore_12"), "5");
    EXPECT_EQ(host->find("Row_1"), nullptr) << "the list now holds the rows around Ada";
    EXPECT_GT(host->log.count(LogLevel::Info, "ScoreDeck.GetLeaderboardAroundPlayer => Success!"), 0);
    // Her row lies inside the visible part of the list.
    auto* list = host->findAs<ScrollView>("LeaderboardList");
    const float listHeight = board->_entries * LeaderboardMenu::kRowHeight;
    const float view = list->size.y;
    // A normalized position of 1 is the top and 0 the bottom. With a list of 1000, a view of 400
    // and a position of 0.25, the offset is 0.75 * 600 = 450, so 450 to 850 is visible. A list
    // shorter than the view cannot scroll and has offset 0.
    const float offset = listHeight > view ? (1 - list->normalizedPosition()) * (listHeight - view) : 0;
    const float rowTop = host->find("Row_12")->position.y;
    // The whole row has to fit in the window, top and bottom edge; one unit of slack absorbs
    // rounding.
    EXPECT_GE(rowTop, offset - 1);
    EXPECT_LE(rowTop + LeaderboardMenu::kRowHeight, offset + view + 1);
}

TEST_P(SocialScreens, TheFriendsBoardOfAPlayerWhoRefusedFriendsHoldsThemAloneAndSaysWhy)
{
    startGame();
    auto players = loginPlayers({{"Ben"}});
    ASSERT_FALSE(post(players[0], "Default", 30));
    // Ada approves the login and befriends everyone but refuses the game access to her friends.
    // Ben is therefore missing for lack of permission, not for lack of a friendship.
    logInOnTheLoginScreen({"Ada", true, false, "*"});
    ASSERT_TRUE(play([&] { return host->sceneName() == "MainMenu"; }));
    manager().UpdateStat("Default", 5);
    ASSERT_TRUE(play([&] { return host->log.count(LogLevel::Info, "UpdateStat => Success!") > 0; }));
    ASSERT_TRUE(host->engine.loadSceneNow("Leaderboard"));
    auto* board = host->engine.scene().findComponent<LeaderboardMenu>();
    ASSERT_TRUE(play([&] { return board->_entries == 1; }));
    // Gives a late row time to turn up before the count is checked again.
    play([] { return false; }, 0.3);
    EXPECT_EQ(board->_entries, 1);
    EXPECT_EQ(text("RowName_1"), "Ada");
    EXPECT_NE(text("LeaderboardStatus").find("did not let the game see your friends"), std::string::npos);
    ASSERT_TRUE(host->tap("GlobalTab"));
    ASSERT_TRUE(play([&] { return board->_entries == 2; }));
    // Ben's 30 beats Ada's 5, and the note about friends must vanish on a board it does not
    // concern.
    EXPECT_EQ(text("RowScore_1"), "30");
    EXPECT_EQ(text("LeaderboardStatus"), "");
}

TEST_P(SocialScreens, AFilterChangeWithoutALoginLeavesTheBoardAsItIs)
{
    startGame();
    ASSERT_TRUE(host->engine.loadSceneNow("Leaderboard"));
    host->seconds(1);
    auto* board = host->engine.scene().findComponent<LeaderboardMenu>();
    EXPECT_TRUE(host->log.hasError("ScoreDeck.GetLeaderboard => Not logged on PlayFab!"));
    EXPECT_EQ(text("LeaderboardStatus"), "Log in to see the leaderboard.");
    // Opening the screen has already logged a GetLeaderboard error. Clearing the log makes the
    // check below speak only of the tab change.
    host->log.clear();
    ASSERT_TRUE(host->tap("GlobalTab"));
    play([] { return false; }, 0.3);
    EXPECT_EQ(board->_entries, 0);
    EXPECT_FALSE(host->log.hasError("GetLeaderboard")) << "no query without a back-end login";
    ASSERT_TRUE(host->tap("LeaderboardBack"));
    host->frames(1);
    EXPECT_EQ(host->sceneName(), "MainMenu");
}

TEST_P(SocialScreens, TheGameLogsNoTokenOrTicket)
{
    startGame();
    logInOnTheLoginScreen({"Ada"});
    ASSERT_TRUE(play([&] { return host->sceneName() == "MainMenu"; }));
    const std::string token = host->social->accessToken();
    ASSERT_FALSE(token.empty());
    std::string all;
    for (const auto& line : host->log.lines()) all += line + "\n";
    EXPECT_EQ(all.find(token), std::string::npos);
    // The first 16 characters are searched for as well, so a token that was cut short in a log
    // line is also found.
    EXPECT_EQ(all.find(token.substr(0, 16)), std::string::npos);
    // Once stopped, the server writes nothing more while its log is searched.
    server->stop();
    EXPECT_EQ(server->log().find(token.substr(0, 16)), std::string::npos);
}

// TEST_P cases run only for a suite that is instantiated with parameters, here the stores.
TAVO_ON_EVERY_STORE(SocialScreens);

}  // namespace

namespace {

// The name and the picture come from two requests; either may arrive first.
TEST(LoginWaits, TheNameAndThePictureMayArriveInEitherOrder)
{
    for (bool pictureFirst : {false, true}) {
        SCOPED_TRACE(pictureFirst ? "picture first" : "name first");
        HeadlessHost host;
        ASSERT_TRUE(host.engine.loadSceneNow("LoginScene"));
        host.frames(1);
        auto* login = host.engine.scene().findComponent<MainMenu>();
        ASSERT_NE(login, nullptr);
        // Both routines are started directly, without a login, so the test alone decides when the
        // name and the picture appear in the manager.
        login->startSequence(login->GetUserNameRoutine());
        login->startSequence(login->GetUserPictureRoutine());
        host.frames(3);
        EXPECT_EQ(host.sceneName(), "LoginScene");
        auto& manager = FacebookAndPlayFabManager::Instance();
        // This log line serves as the sign that an interstitial was due; the rounds differ in how
        // often it appears.
        const char* advert = "Adverts: no interstitial";
        if (pictureFirst) {
            // An empty picture is enough to end the wait. The name is never set in this round, so
            // the picture alone leads to the main menu.
            manager.FacebookUserPictureSprite = std::make_shared<Picture>();
            host.frames(2);
            EXPECT_EQ(host.sceneName(), "MainMenu");
            EXPECT_EQ(host.settings.getInt("Login"), 2);
            EXPECT_EQ(host.log.count(LogLevel::Info, advert), 0) << "no interstitial after a first login";
        } else {
            manager.FacebookUserName = "Ada";
            host.frames(2);
            // The name alone already stores the login, yet the scene holds. The setting is thus in
            // place before the picture arrives, unlike in the other round.
            EXPECT_EQ(host.settings.getInt("Login"), 2);
            EXPECT_EQ(host.sceneName(), "LoginScene") << "the picture is still to come";
            manager.FacebookUserPictureSprite = std::make_shared<Picture>();
            host.frames(2);
            EXPECT_EQ(host.sceneName(), "MainMenu");
            EXPECT_EQ(host.log.count(LogLevel::Info, advert), 1) << "the interstitial follows the login";
        }
    }
}

}  // namespace
