/*
 * Checks that a screen holding an Instantiate component creates one networked object, named after
 * its template node and owned by the local player, and that outside a room it creates none and
 * leaves a log entry. InstantiateScreen wires a test client's room service and log into an engine,
 * and the tests then poll the clients to see what came back through the server.
 */
#include <gtest/gtest.h>

#include "platform/Services.h"
#include "platform/engine/Engine.h"
#include "platform/ui/Assets.h"
#include "shell/components/Instantiate.h"
#include "support/Polling.h"
#include "support/TestClient.h"
#include "support/TestServer.h"

namespace {

// A screen whose start asks for the player object made from the template "PlayerObject".
struct InstantiateScreen {
    Services services;
    Assets assets{Assets::defaultRoot(), nullptr, nullptr};
    Engine engine{services, assets, 1};

    explicit InstantiateScreen(TestClient& client)
    {
        // The services must be set before the scene loads and runs, because the component reaches
        // the room through them.
        services.rooms = &client.rooms;
        services.log = &client.log;
        engine.registerScene("Net", [](Scene& s) {
            auto& templ = s.ui().root().add<Node>("PlayerObject");
            s.add<Instantiate>().templ = &templ;
        });
        engine.loadSceneNow("Net");
        // Components start during a frame, so without this one no request would go out before
        // polling begins.
        engine.frame(1.0 / 60);
    }
};

}  // namespace

TEST(InstantiateComponent, InARoomEveryMemberGetsTheObjectFromTheTemplateName)
{
    TestServer server;
    TestClient owner("Owner"), other("Other");
    ASSERT_TRUE(owner.connect(server));
    ASSERT_TRUE(other.connect(server));
    ASSERT_TRUE(owner.create("Room42"));
    ASSERT_TRUE(other.join("Room42"));

    InstantiateScreen screen(owner);
    ASSERT_TRUE(pollUntil({&owner.rooms, &other.rooms}, [&] { return other.rooms.networkObjects().size() == 1; }));
    const NetworkObject& o = other.rooms.networkObjects().front();
    EXPECT_EQ(o.templateName, "PlayerObject");
    EXPECT_EQ(o.ownerActor, owner.rooms.currentRoom().localActor);
}

TEST(InstantiateComponent, OutsideARoomNothingIsMade)
{
    TestServer server;
    TestClient lonely("Lonely");
    ASSERT_TRUE(lonely.connect(server));
    InstantiateScreen screen(lonely);
    // Absence gives no event to wait for, so a fixed number of rounds leaves time for an unwanted
    // object to arrive.
    pollRounds({&lonely.rooms}, 20);
    EXPECT_TRUE(lonely.rooms.networkObjects().empty());
    EXPECT_FALSE(lonely.log.lines().empty()) << "the refusal is logged";
}
