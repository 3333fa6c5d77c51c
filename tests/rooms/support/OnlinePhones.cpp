/*
 * Sets up and steps a match between the real game and a second phone whose updates a test writes
 * itself. enter() has to come first: it connects both clients, puts them in one room, loads the
 * screen and attaches the hand-played player to the network objects. After that runUntil drives
 * both sides from the test's own thread, one game frame and one poll of the other client per
 * round, until a condition holds or the rounds run out.
 */
#include "support/OnlinePhones.h"

#include <chrono>
#include <thread>

#include "online/multiplayer/GameSetupController.h"

void HandPlayer::onSerializeView(StateStream& stream, std::int32_t)
{
    if (stream.isWriting()) {
        // Each value goes out with the type it holds, so a test can also send an update of an
        // unusual shape.
        for (const StreamValue& v : next) std::visit([&](const auto& x) { stream.write(x); }, v);
        ++writes;
    } else {
        received.push_back(stream.values());
    }
}

std::vector<StreamValue> handUpdate(const std::string& line, std::int32_t code, std::int32_t score, bool paused)
{
    return {score, std::string("null"), std::int32_t{0}, line, code, 0.5f, std::int32_t{paused ? 1 : 0}};
}

std::vector<StreamValue> handUpdateWithBoxes(const std::string& line, const std::vector<std::int32_t>& boxes,
                                             std::int32_t code, std::int32_t score)
{
    std::vector<StreamValue> u = handUpdate(line, code, score);
    u.reserve(u.size() + boxes.size());
    for (std::int32_t b : boxes) u.emplace_back(std::in_place_type<std::int32_t>, b);
    return u;
}

void OnlinePhones::enter(bool gameIsMaster, bool throughRelay)
{
    game.rooms.setNickName(gameIsMaster ? "Master" : "Second");
    host.services.rooms = &game.rooms;
    host.engine.addPoller([this] { game.rooms.poll(); });
    if (throughRelay) relay = std::make_unique<CuttableRelay>(server.port());
    ASSERT_TRUE(relay ? game.connectTo(relay->url()) : game.connect(server));
    ASSERT_TRUE(other->connect(server));
    // The client that creates the room becomes its master, so the order of create and join decides
    // the roles.
    if (gameIsMaster) {
        ASSERT_TRUE(game.create("Duel"));
        ASSERT_TRUE(other->join("Duel"));
    } else {
        ASSERT_TRUE(other->create("Duel"));
        ASSERT_TRUE(game.join("Duel"));
    }
    game.rooms.setSerializationRate(60);
    other->rooms.setSerializationRate(60);
    other->hand.next = gameIsMaster ? handUpdate("null") : handUpdateWithBoxes("null", std::vector<std::int32_t>(25, 0));
    ASSERT_TRUE(host.engine.loadSceneNow("Multiplayer"));
    ASSERT_TRUE(other->rooms.createObject(GameSetupController::kPlayerTemplate, Vec3{}, Rotation{}, 0, {}));
    ASSERT_TRUE(runUntil([&] { return handObject() != 0 && game.rooms.networkObjects().size() == 2; }));
    view = other->rooms.attachView(handObject(), other->hand);
    for (const NetworkObject& o : other->rooms.networkObjects())
        if (!o.isMine) gameView = other->rooms.attachView(o.id, other->hand);
    handler = host.engine.scene().findComponent<GameHandler_Multiplayer>();
    ASSERT_NE(handler, nullptr);
    ASSERT_EQ(handler->isRoomMaster(), gameIsMaster);
}

std::int32_t OnlinePhones::handObject()
{
    if (!other) return 0;
    for (const NetworkObject& o : other->rooms.networkObjects())
        if (o.isMine) return o.id;
    return 0;
}

bool OnlinePhones::runUntil(const std::function<bool()>& done, int frames)
{
    for (int i = 0; i < frames; ++i) {
        host.frames(1);
        if (other) other->rooms.poll();
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
}

void OnlinePhones::sendFor(std::vector<StreamValue> u, int frames)
{
    // next is not cleared after a write, so the same update, event code included, is repeated
    // until something replaces it.
    other->hand.next = std::move(u);
    // The update must leave the hand-played phone and be read by the game: wait for a few writes.
    const int target = other->hand.writes + 3;
    runUntil([&] { return other->hand.writes >= target; });
    run(frames);
}

bool OnlinePhones::gameSent(std::int32_t code) const
{
    // Index 4 is the event code, after score, user id, chat and line. Updates too short for it, or
    // with another type there, are passed over.
    for (const auto& u : other->hand.received)
        if (u.size() > 4 && std::holds_alternative<std::int32_t>(u[4]) && std::get<std::int32_t>(u[4]) == code) return true;
    return false;
}

void OnlinePhones::killHand()
{
    // Both subscriptions were made with the room client inside other, so they are released before
    // it is destroyed.
    view = {};
    gameView = {};
    other.reset();
}
