#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <variant>
#include <vector>
#include "protocol/Rotation.h"
#include "protocol/StreamValue.h"
#include "protocol/Vector3.h"

// One message from a game client to the room server. The alternatives are plain aggregates
// without member defaults (nested defaults would hide their default constructors from
// std::variant): build them with braces. Each names its operation number (kOp), the first
// element of every frame. MessageCodec lists each message's fields once, in wire order;
// docs/rooms-protocol.md describes them.
struct ClientMessage {
    enum class Op : std::uint8_t {
        Hello = 1,
        SetNickName = 2,
        JoinLobby = 3,
        LeaveLobby = 4,
        CreateRoom = 5,
        JoinRoom = 6,
        JoinRandomRoom = 7,
        LeaveRoom = 8,
        CloseRoom = 9,
        LoadScene = 10,
        CreateObject = 11,
        WriteStream = 12,
        CallOthers = 13,
        MoreRooms = 14,
        RejoinRoom = 15,
        RedeemTicket = 16,
        StreamRead = 17,
    };

    struct Hello {
        static constexpr Op kOp = Op::Hello;
        std::uint32_t protocolVersion;
        std::string gameVersion;
        std::string nickName;
        std::string region;
    };
    struct SetNickName {
        static constexpr Op kOp = Op::SetNickName;
        std::string nickName;
    };
    struct JoinLobby {
        static constexpr Op kOp = Op::JoinLobby;
    };
    struct LeaveLobby {
        static constexpr Op kOp = Op::LeaveLobby;
    };
    struct CreateRoom {
        static constexpr Op kOp = Op::CreateRoom;
        std::string name;
        bool visible;
        bool open;
        std::uint32_t maxPlayers;
    };
    struct JoinRoom {
        static constexpr Op kOp = Op::JoinRoom;
        std::string name;
    };
    struct JoinRandomRoom {
        static constexpr Op kOp = Op::JoinRandomRoom;
    };
    struct LeaveRoom {
        static constexpr Op kOp = Op::LeaveRoom;
        bool becomeInactive;
    };
    struct CloseRoom {
        static constexpr Op kOp = Op::CloseRoom;
    };
    struct LoadScene {
        static constexpr Op kOp = Op::LoadScene;
        std::string sceneName;
    };
    struct CreateObject {
        static constexpr Op kOp = Op::CreateObject;
        std::string templateName;
        Vector3 position;
        Rotation rotation;
        std::uint32_t group;
        std::vector<StreamValue> data;
    };
    struct WriteStream {
        static constexpr Op kOp = Op::WriteStream;
        std::int32_t objectId;
        std::vector<StreamValue> values;
    };
    struct CallOthers {
        static constexpr Op kOp = Op::CallOthers;
        std::int32_t viewId;
        std::string method;
        std::vector<StreamValue> args;
    };
    // The next page of the lobby's room list.
    struct MoreRooms {
        static constexpr Op kOp = Op::MoreRooms;
    };
    // Sent to the server a redirect named, right after the hello: completes the join there.
    struct RedeemTicket {
        static constexpr Op kOp = Op::RedeemTicket;
        std::uint32_t request;  // the request being completed: 2 join-room, 3 join-random-room
        std::string ticket;
    };

    // How many updates of one object's stream a client has read.
    struct StreamCount {
        std::int32_t objectId;
        std::uint32_t updates;
    };
    // Back into the room this client's dropped connection was in, proved by the secret the
    // server gave it with joined-room; read lists the updates it has of the others' objects.
    struct RejoinRoom {
        static constexpr Op kOp = Op::RejoinRoom;
        std::string name;
        std::string secret;
        std::vector<StreamCount> read;
    };

    // How far this client has read the others' streams, told now and then while in a room
    // (protocol 4): the server keeps what a reader has not read yet for its rejoin.
    struct StreamRead {
        static constexpr Op kOp = Op::StreamRead;
        std::vector<StreamCount> read;
    };

    using Body = std::variant<Hello, SetNickName, JoinLobby, LeaveLobby, CreateRoom, JoinRoom, JoinRandomRoom, LeaveRoom,
                              CloseRoom, LoadScene, CreateObject, WriteStream, CallOthers, MoreRooms, RejoinRoom,
                              RedeemTicket, StreamRead>;
    Body body;

    ClientMessage() = default;
    ClientMessage(Body b) : body(std::move(b)) {}

    // The operation's name for log lines; never the message's contents.
    static const char* opName(const Body& body);
};
