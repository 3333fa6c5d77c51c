#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

// What the social network answered to a login, a graph request or a share, as the game's
// manager reads it: an error text (empty when it went well), whether the person cancelled,
// the result dictionary and, for a picture, its bytes. The access token is never in it.
struct SocialAnswer {
    enum class Kind { Login, Graph, Share };

    Kind kind = Kind::Graph;
    std::string error;
    bool cancelled = false;
    nlohmann::json result = nlohmann::json::object();
    // The encoded picture (PNG, JPEG or GIF) of a picture request; empty otherwise.
    std::vector<std::uint8_t> picture;

    bool ok() const { return error.empty() && !cancelled; }
    // "LoginResult", "GraphResult" or "ShareResult", for log lines.
    const char* kindName() const
    {
        switch (kind) {
        case Kind::Login: return "LoginResult";
        case Kind::Share: return "ShareResult";
        case Kind::Graph: break;
        }
        return "GraphResult";
    }
};
