#include "server/rooms/cluster/RedisUrl.h"

#include <charconv>

#include "server/common/HostPort.h"

namespace {
// The number must fill the whole text: "12x" stops at the x and is refused, as are "-1" and "+1".
bool number(const std::string& text, int maxValue, int& out)
{
    int v = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size() || v < 0 || v > maxValue) return false;
    out = v;
    return true;
}
}  // namespace

bool RedisUrl::parse(const std::string& text, RedisUrl& out)
{
    constexpr std::string_view kScheme = "redis://";
    if (text.compare(0, kScheme.size(), kScheme) != 0) return false;
    std::string rest = text.substr(kScheme.size());
    RedisUrl url;
    // The last @ ends the credentials and the first colon splits them, so "u:a@b:c@h" gives user
    // u, password a@b:c and host h.
    if (const auto at = rest.rfind('@'); at != std::string::npos) {
        const std::string credentials = rest.substr(0, at);
        rest = rest.substr(at + 1);
        const auto colon = credentials.find(':');
        if (colon == std::string::npos) {
            url.password = credentials;
        } else {
            url.user = credentials.substr(0, colon);
            url.password = credentials.substr(colon + 1);
        }
    }
    if (const auto slash = rest.find('/'); slash != std::string::npos) {
        const std::string db = rest.substr(slash + 1);
        rest = rest.substr(0, slash);
        // A bare trailing slash keeps database 0.
        if (!db.empty() && !number(db, 1000, url.database)) return false;
    }
    // A missing port is Redis's own.
    if (rest.find(':') == std::string::npos || (!rest.empty() && rest.front() == '[' && rest.back() == ']'))
        rest += ":6379";
    unsigned short port = 0;
    if (!splitHostPort(rest, url.host, port) || port == 0) return false;
    url.port = port;
    out = std::move(url);
    return true;
}

std::string RedisUrl::describe() const
{
    return host + ":" + std::to_string(port) + "/" + std::to_string(database);
}
