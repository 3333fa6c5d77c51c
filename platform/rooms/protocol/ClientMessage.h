#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <variant>
#include <vector>
#include "platform/device/Device.h"
#include "platform/rooms/Rotation.h"
#include "platform/rooms/StreamValue.h"

// One message from a game client to the room server. The alternatives are plain aggregates
// without member defaults (nested defaults would hide their default constructors from
// std::variant): build them with braces. The operation number is the first element of every
// frame; docs/rooms-protocol.md lists each message's fields.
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
    };

    struct Hello {
        std::uint32_t protocolVersion;
        std::string gameVersion;
        std::string nickName;
        std::string region;
    };
    struct SetNickName {
        std::string nickName;
    };
    struct JoinLobby {};
    struct LeaveLobby {};
    struct CreateRoom {
        std::string name;
        bool visible;
        bool open;
        std::uint32_t maxPlayers;
    };
    struct JoinRoom {
        std::string name;
    };
    struct JoinRandomRoom {};
    struct LeaveRoom {
        bool becomeInactive;
    };
    struct CloseRoom {};
    struct LoadScene {
        std::string sceneName;
    };
    struct CreateObject {
        std::string templateName;
        Vec3 position;
        Rotation rotation;
        std::uint32_t group;
        std::vector<StreamValue> data;
    };
    struct WriteStream {
        std::int32_t objectId;
        std::vector<StreamValue> values;
    };
    struct CallOthers {
        std::int32_t viewId;
        std::string method;
        std::vector<StreamValue> args;
    };

    using Body = std::variant<Hello, SetNickName, JoinLobby, LeaveLobby, CreateRoom, JoinRoom, JoinRandomRoom, LeaveRoom,
                              CloseRoom, LoadScene, CreateObject, WriteStream, CallOthers>;
    Body body;

    ClientMessage() = default;
    ClientMessage(Body b) : body(std::move(b)) {}

    // The operation's name for log lines; never the message's contents.
    static const char* opName(const Body& body);
};
