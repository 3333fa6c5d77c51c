/*
 * Carries one received remote call and lets a handler read its arguments by position: each getter
 * relies on its matching test, so a missing index or another type yields zero or empty text
 * instead of an exception.
 */
#pragma once
#include <cstdint>
#include <string>
#include <vector>
#include "protocol/StreamValue.h"

// A remote call that another player sent through a network view.
struct RemoteCall {
    std::int32_t viewId = 0;
    std::int32_t senderActor = 0;
    std::string method;
    std::vector<StreamValue> args;

    bool isFloat(std::size_t i) const { return i < args.size() && std::holds_alternative<float>(args[i]); }
    bool isInt(std::size_t i) const { return i < args.size() && std::holds_alternative<std::int32_t>(args[i]); }
    bool isText(std::size_t i) const { return i < args.size() && std::holds_alternative<std::string>(args[i]); }
    // Nothing is converted: an argument held as std::int32_t 3 reads as 0.f here.
    float floatArg(std::size_t i) const { return isFloat(i) ? std::get<float>(args[i]) : 0.f; }
    std::int32_t intArg(std::size_t i) const { return isInt(i) ? std::get<std::int32_t>(args[i]) : 0; }
    std::string textArg(std::size_t i) const { return isText(i) ? std::get<std::string>(args[i]) : std::string(); }
};
