#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "common/FacebookAndPlayFabManager.h"
#include "online/multiplayer/GameHandler_Multiplayer.h"
#include "online/multiplayer/GameSetupController.h"
#include "platform/rooms/NetworkViewHandler.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "support/BackendFixture.h"
#include "support/HeadlessHost.h"
#include "support/Stores.h"
#include "support/TestClient.h"
#include "support/TestServer.h"

namespace {

// The other phone's networked player: it writes updates with the given user id.
class OpponentWriter : public NetworkViewHandler {
public:
    void onSerializeView(StateStream& stream, std::int32_t) override
    {
        if (!stream.isWriting()) return;
        stream.write(std::int32_t{0});
        stream.write(userId);
        stream.write(std::int32_t{0});
        stream.write(std::string("null"));
        stream.write(std::int32_t{0});
        stream.write(0.5f);
        stream.write(std::int32_t{0});  // not paused
        ++writes;
    }
    std::string userId = "null";
    int writes = 0;
};

// A logged-in game on the online match screen against a hand-played phone, with the real
// tavo-backend (and its social network stand-in) and a real tavo-rooms on loopback.
class OpponentPicture : public BackendTest {
protected:
    // Runs frames until the condition holds or the time is up. Each round moves the game by one
    // frame and polls the hand-played client, since neither would advance by itself. The condition
    // is tried once more after the deadline, so a success in the last round still counts.
    bool play(const std::function<bool()>& done, double seconds = 20)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < deadline) {
            if (done()) return true;
            host->frames(1);
            hand.rooms.poll();
            host->web.waitForActivity(2);
            // Frames at about the pace of real ones, so that the match's turn timer holds.
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return done();
    }
    FacebookAndPlayFabManager& manager() { return FacebookAndPlayFabManager::Instance(); }

    std::unique_ptr<HeadlessHost> host;
    TestServer rooms;
    TestClient game{"Ada"};
    TestClient hand{"Bob"};
    OpponentWriter writer;
    // Declared last and so destroyed first: members go in reverse order, and the subscription ends
    // while the writer and the client it was made with still exist.
    Subscription view;
};

TEST_P(OpponentPicture, TheOpponentsPictureIsFetchedOnceItsIdArrivesAndAnIdThatIsNoPlainIdIsNeverAsked)
{
    start();
    const std::vector<TestPlayer> others = loginPlayers({{"Bob"}});
    const std::string bobId = others[0].socialId;
    ASSERT_FALSE(bobId.empty());

    host = std::make_unique<HeadlessHost>(1, true, server->url());
    ASSERT_TRUE(host->engine.loadSceneNow("LoginScene"));
    host->seconds(2);
    ASSERT_TRUE(host->tap("FacebookLogin"));
    std::string code;
    ASSERT_TRUE(play([&] {
        auto* t = host->findAs<Text>("LoginCode");
        if (t) code = t->text;
        return !code.empty();
    }));
    decide(code, {"Ada"});
    ASSERT_TRUE(play([&] { return manager().IsLoggedOnPlayFab && manager().FacebookUserPictureSprite; }));

    host->services.rooms = &game.rooms;
    host->engine.addPoller([this] { game.rooms.poll(); });
    ASSERT_TRUE(game.connect(rooms));
    ASSERT_TRUE(hand.connect(rooms));
    ASSERT_TRUE(game.create("Duel"));
    ASSERT_TRUE(hand.join("Duel"));
    hand.rooms.setSerializationRate(30);
    ASSERT_TRUE(host->engine.loadSceneNow("Multiplayer"));
    ASSERT_TRUE(hand.rooms.createObject(GameSetupController::kPlayerTemplate, Vec3{}, Rotation{}, 0, {}));
    bool attached = false;
    ASSERT_TRUE(play([&] {
        for (const NetworkObject& o : hand.rooms.networkObjects())
            if (o.isMine && !attached) {
                view = hand.rooms.attachView(o.id, writer);
                attached = true;
            }
        return attached && game.rooms.networkObjects().size() == 2;
    }));
    auto* handler = host->engine.scene().findComponent<GameHandler_Multiplayer>();
    ASSERT_NE(handler, nullptr);
    ASSERT_NE(handler->mAvtar2, nullptr);
    const PicturePtr before = handler->mAvtar2->picture();
    const int asked = host->log.count(LogLevel::Info, "ScoreDeck.GetFacebookUserPicture => Success!");

    // An id that would change the request's path is not sent to the social network.
    writer.userId = "me/../" + bobId;
    const int w = writer.writes;
    ASSERT_TRUE(play([&] { return writer.writes > w + 10 && host->world.records.online.oppId == writer.userId; }))
        << host->sceneName();
    host->frames(30);
    EXPECT_FALSE(manager().FacebookOppPictureSprite);
    EXPECT_EQ(handler->mAvtar2->picture(), before);

    // The opponent's real id, as its stream carries it: the picture is fetched once and shown.
    writer.userId = bobId;
    // The card shows it cut round for its round slot.
    ASSERT_TRUE(play([&] { return manager().FacebookOppPictureSprite && handler->mAvtar2->picture() != before; }));
    EXPECT_EQ(manager().FacebookOppPictureSprite->width, 140);
    const PicturePtr shown = handler->mAvtar2->picture();
    EXPECT_EQ(shown->width, 140);
    EXPECT_EQ(shown->name, manager().FacebookOppPictureSprite->name + " (round)");
    host->frames(60);
    EXPECT_EQ(host->log.count(LogLevel::Info, "ScoreDeck.GetFacebookUserPicture => Success!"), asked + 1);
}

TAVO_ON_EVERY_STORE(OpponentPicture);

}  // namespace
