/*
 * Turns an access token into an identity by asking a graph API over HTTP, one blocking request
 * after another. The returned function captures only the trimmed base address, so calls share no
 * state. The /me answer decides whether there is an identity at all; the permissions and friends
 * answers only add to it, and when either of those requests fails the identity is still returned.
 */
#include "server/backend/NetworkIdentity.h"

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <memory>

using json = nlohmann::json;

namespace {

// The JSON answer of one graph GET, or nothing for any failure.
std::optional<json> graphGet(const std::string& base, const std::string& path, const std::string& token)
{
    httplib::Client client(base);
    client.set_connection_timeout(5);
    client.set_read_timeout(10);
    // A redirect is not followed: its 3xx status fails the check below, and the bearer token is
    // sent to base alone.
    client.set_follow_location(false);
    const httplib::Headers headers{{"Authorization", "Bearer " + token}};
    auto res = client.Get(path.c_str(), headers);
    if (!res || res->status != 200) return std::nullopt;
    // With exceptions off, malformed text gives a discarded value instead of a throw.
    json body = json::parse(res->body, nullptr, false);
    if (body.is_discarded() || !body.is_object()) return std::nullopt;
    return body;
}

}  // namespace

std::function<std::optional<SocialIdentity>(const std::string&)> networkIdentify(const std::string& graphUrl)
{
    std::string base = graphUrl;
    while (!base.empty() && base.back() == '/') base.pop_back();
    return [base](const std::string& token) -> std::optional<SocialIdentity> {
        // Refused before any request is made, so such a token costs no network wait.
        if (token.empty() || token.size() > 4096) return std::nullopt;
        const auto me = graphGet(base, "/me?fields=id,name", token);
        if (!me || !me->contains("id") || !(*me)["id"].is_string()) return std::nullopt;
        SocialIdentity who;
        who.id = (*me)["id"].get<std::string>();
        if (who.id.empty() || who.id.size() > 64) return std::nullopt;
        if (me->contains("name") && (*me)["name"].is_string()) who.name = (*me)["name"].get<std::string>();
        if (const auto perms = graphGet(base, "/me/permissions", token); perms && perms->contains("data")) {
            for (const auto& p : (*perms)["data"])
                if (p.is_object() && p.value("permission", "") == SocialStandIn::kFriendsPermission &&
                    p.value("status", "") == "granted")
                    who.friendsGranted = true;
        }
        // When this request fails, friendsGranted stays true and friendIds stays empty.
        if (who.friendsGranted) {
            const auto friends = graphGet(base, "/me/friends", token);
            if (friends && friends->contains("data") && (*friends)["data"].is_array())
                for (const auto& f : (*friends)["data"])
                    if (f.is_object() && f.contains("id") && f["id"].is_string() && who.friendIds.size() < 5000)
                        who.friendIds.push_back(f["id"].get<std::string>());
        }
        return who;
    };
}
