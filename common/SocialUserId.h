#pragma once
#include <cctype>
#include <string>

// A social-network user id goes into a request path ("/<id>/picture?..."). Ids arrive from
// outside (the other phone's stream, the back-end's leaderboard), so only a plain id is
// ever asked about: letters, digits, '_' and '-', at most 64 of them. "null" is what an
// unset id reads as on the wire.
inline bool isPlainUserId(const std::string& id)
{
    if (id.empty() || id.size() > 64 || id == "null") return false;
    for (unsigned char c : id)
        if (!std::isalnum(c) && c != '_' && c != '-') return false;
    return true;
}
