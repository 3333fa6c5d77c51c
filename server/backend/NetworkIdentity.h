#pragma once
#include <functional>
#include <optional>
#include <string>

#include "server/backend/SocialStandIn.h"

// Who an access token belongs to, asked of the real social network's graph API at every
// login: GET /me (id and name), /me/permissions and, when granted, /me/friends. An unknown,
// expired or unreadable answer is nobody.
std::function<std::optional<SocialIdentity>(const std::string& accessToken)> networkIdentify(const std::string& graphUrl);
