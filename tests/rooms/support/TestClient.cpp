/*
 * Drives a real room client through connecting, creating and joining, and turns each asynchronous
 * request into a blocking call that polls until the client gets there or a failure event is
 * recorded. The event count is noted before each request, so a failure left by an earlier attempt
 * cannot end the new wait.
 */
#include "support/TestClient.h"

#include "support/Polling.h"

TestClient::TestClient(const std::string& nickName) : rooms(log)
{
    rooms.setNickName(nickName);
    m_subscription = rooms.subscribe(events);
}

bool TestClient::connect(const TestServer& server, const std::string& gameVersion, const std::string& region)
{
    return connectTo(server.url(), gameVersion, region);
}

bool TestClient::connectTo(const std::string& url, const std::string& gameVersion, const std::string& region)
{
    rooms.setGameVersion(gameVersion);
    RoomServiceConfig config;
    config.url = url;
    config.region = region;
    const std::size_t mark = events.events.size();
    if (!rooms.connect(config)) return false;
    // A "lost:" event also ends the wait, so the state is read once more: only a client that is
    // really connected returns true.
    return pollUntil({&rooms}, [&] { return rooms.isConnected() || events.findSince(mark, "lost:") != ""; }) &&
           rooms.isConnected();
}

bool TestClient::create(const std::string& name, RoomOptions options)
{
    const std::size_t mark = events.events.size();
    if (!rooms.createRoom(name, options)) return false;
    return pollUntil({&rooms}, [&] { return rooms.isInRoom() || events.findSince(mark, "createFailed:") != ""; }) &&
           rooms.isInRoom();
}

bool TestClient::join(const std::string& name)
{
    const std::size_t mark = events.events.size();
    if (!rooms.joinRoom(name)) return false;
    return pollUntil({&rooms}, [&] { return rooms.isInRoom() || events.findSince(mark, "joinFailed:") != ""; }) &&
           rooms.isInRoom();
}
