#pragma once
#include <string>
#include <string_view>
#include <vector>
#include "protocol/ReturnCode.h"
#include "protocol/StreamValue.h"
#include "protocol/ClientMessage.h"
#include "protocol/ServerMessage.h"

// Turns room-protocol messages into WebSocket frame bodies (MessagePack) and back. Decoding is
// strict and bounded: exact field counts and types, caps on sizes, strings and lists, UTF-8
// text, finite floats and nothing after the message. Anything else is refused with a reason.
class MessageCodec {
public:
    struct Failure {
        ReturnCode code = ReturnCode::MalformedMessage;  // or UnknownOperation
        std::string reason;                              // what was wrong, never the bytes themselves
    };

    static std::string encode(const ClientMessage& message);
    static std::string encode(const ServerMessage& message);
    static bool decode(std::string_view bytes, ClientMessage& out, Failure& failure);
    static bool decode(std::string_view bytes, ServerMessage& out, Failure& failure);

    // Whether values fit the caps of one update, call or object data.
    static bool valuesFit(const std::vector<StreamValue>& values);
};
