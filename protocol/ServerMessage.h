#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <variant>
#include <vector>
#include "protocol/ReturnCode.h"
#include "protocol/RoomListEntry.h"
#include "protocol/Rotation.h"
#include "protocol/StreamValue.h"
#include "protocol/Vector3.h"

// One message from the room server to a game client. The alternatives are plain aggregates
// without member defaults (nested defaults would hide their default constructors from
// std::variant): build them with braces. Each names its operation number (kOp), the first
// element of every frame. MessageCodec lists each message's fields once, in wire order;
// docs/rooms-protocol.md describes them.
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
        RoomPage = 118,
        PlayerInactive = 119,
        PlayerReturned = 120,
        StreamPosition = 121,
        Redirect = 122,
    };
    // Which request a RequestFailed answers.
    enum class Request : std::uint8_t { CreateRoom = 1, JoinRoom = 2, JoinRandomRoom = 3, RejoinRoom = 4 };

    struct Welcome {
        static constexpr Op kOp = Op::Welcome;
        std::uint32_t protocolVersion;
        std::string region;
    };
    struct Error {
        static constexpr Op kOp = Op::Error;
        ReturnCode code;
        std::string message;
        bool fatal;  // the server closes the connection after it
    };
    struct LobbyJoined {
        static constexpr Op kOp = Op::LobbyJoined;
    };
    struct LobbyLeft {
        static constexpr Op kOp = Op::LobbyLeft;
    };
    struct RoomList {
        static constexpr Op kOp = Op::RoomList;
        std::vector<RoomListEntry> rooms;
    };
    struct Member {
        std::int32_t actor;
        std::string nickName;
    };
    // A member of a room in joined-room: inactive while its connection is gone and its
    // place is kept for a rejoin.
    struct Seat {
        std::int32_t actor;
        std::string nickName;
        bool inactive;
    };
    struct JoinedRoom {
        static constexpr Op kOp = Op::JoinedRoom;
        std::string name;
        bool open;
        bool visible;
        std::uint32_t maxPlayers;
        std::int32_t localActor;
        std::int32_t masterActor;
        std::string scene;
        std::vector<Seat> players;  // join order
        std::string rejoinSecret;   // proves this client's place in a rejoin-room; for it alone
    };
    struct RequestFailed {
        static constexpr Op kOp = Op::RequestFailed;
        Request request;
        ReturnCode code;
        std::string message;
    };
    struct PlayerEntered {
        static constexpr Op kOp = Op::PlayerEntered;
        Member player;
    };
    struct PlayerLeft {
        static constexpr Op kOp = Op::PlayerLeft;
        std::int32_t actor;
        std::int32_t masterActor;  // the master after this player left
    };
    struct PlayerRenamed {
        static constexpr Op kOp = Op::PlayerRenamed;
        Member player;
    };
    struct LeftRoom {
        static constexpr Op kOp = Op::LeftRoom;
    };
    struct RoomClosed {
        static constexpr Op kOp = Op::RoomClosed;
    };
    struct SceneChanged {
        static constexpr Op kOp = Op::SceneChanged;
        std::string sceneName;
    };
    struct ObjectCreated {
        static constexpr Op kOp = Op::ObjectCreated;
        std::int32_t objectId;
        std::int32_t ownerActor;
        std::string templateName;
        Vector3 position;
        Rotation rotation;
        std::uint32_t group;
        std::vector<StreamValue> data;
    };
    struct ObjectRemoved {
        static constexpr Op kOp = Op::ObjectRemoved;
        std::int32_t objectId;
    };
    struct StreamUpdate {
        static constexpr Op kOp = Op::StreamUpdate;
        std::int32_t objectId;
        std::vector<StreamValue> values;
    };
    struct RemoteCall {
        static constexpr Op kOp = Op::RemoteCall;
        std::int32_t viewId;
        std::int32_t senderActor;
        std::string method;
        std::vector<StreamValue> args;
    };
    // One page of the lobby's room list, in name order.
    struct RoomPage {
        static constexpr Op kOp = Op::RoomPage;
        std::vector<RoomListEntry> rooms;
        bool first;  // the list starts again: forget the rooms held so far
        bool more;   // more rooms follow the last of this page: ask with more-rooms
    };
    // The room asked for lives on another node of the service: connect there, say hello and
    // redeem the ticket to complete the request.
    struct Redirect {
        static constexpr Op kOp = Op::Redirect;
        Request request;     // join-room or join-random-room
        std::string url;     // ws:// or wss:// address of that node
        std::string ticket;  // single use, valid for a few seconds
    };

    // A player's connection is gone; its place, objects and streams are kept for a while.
    struct PlayerInactive {
        static constexpr Op kOp = Op::PlayerInactive;
        std::int32_t actor;
    };
    // An inactive player rejoined with the same actor number.
    struct PlayerReturned {
        static constexpr Op kOp = Op::PlayerReturned;
        Member player;
    };
    // How many updates of an object's stream the server has passed on so far.
    struct StreamPosition {
        static constexpr Op kOp = Op::StreamPosition;
        std::int32_t objectId;
        std::uint32_t updates;
    };

    using Body = std::variant<Welcome, Error, LobbyJoined, LobbyLeft, RoomList, JoinedRoom, RequestFailed, PlayerEntered,
                              PlayerLeft, PlayerRenamed, LeftRoom, RoomClosed, SceneChanged, ObjectCreated, ObjectRemoved,
                              StreamUpdate, RemoteCall, RoomPage, PlayerInactive, PlayerReturned, StreamPosition,
                              Redirect>;
    Body body;

    ServerMessage() = default;
    ServerMessage(Body b) : body(std::move(b)) {}

    // The operation's name for log lines; never the message's contents.
    static const char* opName(const Body& body);
};
