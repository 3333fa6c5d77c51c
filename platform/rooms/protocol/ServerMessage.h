#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <variant>
#include <vector>
#include "platform/device/Device.h"
#include "platform/rooms/ReturnCode.h"
#include "platform/rooms/RoomListEntry.h"
#include "platform/rooms/Rotation.h"
#include "platform/rooms/StreamValue.h"

// One message from the room server to a game client. The alternatives are plain aggregates
// without member defaults (nested defaults would hide their default constructors from
// std::variant): build them with braces. The operation number is the first element of every
// frame; docs/rooms-protocol.md lists each message's fields.
struct ServerMessage {
    enum class Op : std::uint8_t {
        Welcome = 101,
        Error = 102,
        LobbyJoined = 103,
        LobbyLeft = 104,
        RoomList = 105,
        JoinedRoom = 106,
        RequestFailed = 107,
        PlayerEntered = 108,
        PlayerLeft = 109,
        PlayerRenamed = 110,
        LeftRoom = 111,
        RoomClosed = 112,
        SceneChanged = 113,
        ObjectCreated = 114,
        ObjectRemoved = 115,
        StreamUpdate = 116,
        RemoteCall = 117,
    };
    // Which request a RequestFailed answers.
    enum class Request : std::uint8_t { CreateRoom = 1, JoinRoom = 2, JoinRandomRoom = 3 };

    struct Welcome {
        std::uint32_t protocolVersion;
        std::string region;
    };
    struct Error {
        ReturnCode code;
        std::string message;
        bool fatal;  // the server closes the connection after it
    };
    struct LobbyJoined {};
    struct LobbyLeft {};
    struct RoomList {
        std::vector<RoomListEntry> rooms;
    };
    struct Member {
        std::int32_t actor;
        std::string nickName;
    };
    struct JoinedRoom {
        std::string name;
        bool open;
        bool visible;
        std::uint32_t maxPlayers;
        std::int32_t localActor;
        std::int32_t masterActor;
        std::string scene;
        std::vector<Member> players;  // join order
    };
    struct RequestFailed {
        Request request;
        ReturnCode code;
        std::string message;
    };
    struct PlayerEntered {
        Member player;
    };
    struct PlayerLeft {
        std::int32_t actor;
        std::int32_t masterActor;  // the master after this player left
    };
    struct PlayerRenamed {
        Member player;
    };
    struct LeftRoom {};
    struct RoomClosed {};
    struct SceneChanged {
        std::string sceneName;
    };
    struct ObjectCreated {
        std::int32_t objectId;
        std::int32_t ownerActor;
        std::string templateName;
        Vec3 position;
        Rotation rotation;
        std::uint32_t group;
        std::vector<StreamValue> data;
    };
    struct ObjectRemoved {
        std::int32_t objectId;
    };
    struct StreamUpdate {
        std::int32_t objectId;
        std::vector<StreamValue> values;
    };
    struct RemoteCall {
        std::int32_t viewId;
        std::int32_t senderActor;
        std::string method;
        std::vector<StreamValue> args;
    };

    using Body = std::variant<Welcome, Error, LobbyJoined, LobbyLeft, RoomList, JoinedRoom, RequestFailed, PlayerEntered,
                              PlayerLeft, PlayerRenamed, LeftRoom, RoomClosed, SceneChanged, ObjectCreated, ObjectRemoved,
                              StreamUpdate, RemoteCall>;
    Body body;

    ServerMessage() = default;
    ServerMessage(Body b) : body(std::move(b)) {}

    // The operation's name for log lines; never the message's contents.
    static const char* opName(const Body& body);
};
