/*
 * Decides whether an address may be opened, and shortens addresses for the log. The check works
 * inwards: length and bytes of the whole address, then the scheme, then the authority up to the
 * first '/', '?' or '#', and last the host and port. Path and query are held only to the first
 * test. The log form also has to cope with addresses the check refuses, so it does not rely on a
 * known scheme or a valid host.
 */
#include "platform/device/UrlPolicy.h"

#include <algorithm>
#include <cctype>

namespace {

constexpr std::size_t kMaxUrlLength = 8192;
constexpr std::size_t kMaxLoggedLength = 160;

std::string lower(std::string s)
{
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Length of "http://" or "https://" at the start of url, or 0.
std::size_t schemeLength(const std::string& url)
{
    std::string head = lower(url.substr(0, 8));
    if (head.rfind("https://", 0) == 0) return 8;
    if (head.rfind("http://", 0) == 0) return 7;
    return 0;
}

bool isHostChar(unsigned char c)
{
    // Letters, digits, '-', '.', '_', '~', percent escapes and UTF-8 bytes of a
    // non-ASCII host name. Backslashes, quotes and the like are refused.
    return std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~' || c == '%' || c >= 0x80;
}

bool validPort(const std::string& port)
{
    if (port.empty()) return true;
    // The limit of five digits keeps stoi from overflowing: it sees 99999 at most, and 65536 is
    // refused by the range test.
    if (port.size() > 5 || !std::all_of(port.begin(), port.end(), [](unsigned char c) { return std::isdigit(c); }))
        return false;
    return std::stoi(port) <= 65535;
}

bool validHostAndPort(const std::string& hostPort)
{
    if (hostPort.empty()) return false;
    if (hostPort.front() == '[') {
        auto close = hostPort.find(']');
        // A bracket closing at index 1 is "[]", an empty address.
        if (close == std::string::npos || close == 1) return false;
        for (std::size_t i = 1; i < close; ++i) {
            unsigned char c = static_cast<unsigned char>(hostPort[i]);
            if (!std::isxdigit(c) && c != ':' && c != '.') return false;
        }
        std::string rest = hostPort.substr(close + 1);
        if (rest.empty()) return true;
        return rest.front() == ':' && validPort(rest.substr(1));
    }
    // Splitting at the first colon leaves later ones in the port, where they fail the digit test:
    // "a:1:2" gives the port "1:2".
    auto colon = hostPort.find(':');
    std::string host = hostPort.substr(0, colon);
    if (host.empty() || !std::all_of(host.begin(), host.end(), [](char c) { return isHostChar(static_cast<unsigned char>(c)); }))
        return false;
    return colon == std::string::npos || validPort(hostPort.substr(colon + 1));
}

}  // namespace

bool isOpenableUrl(const std::string& url)
{
    if (url.size() > kMaxUrlLength) return false;
    for (char ch : url) {
        unsigned char c = static_cast<unsigned char>(ch);
        if (c <= 0x20 || c == 0x7f) return false;
    }
    std::size_t start = schemeLength(url);
    if (start == 0) return false;
    std::size_t end = url.find_first_of("/?#", start);
    std::string authority = url.substr(start, end == std::string::npos ? std::string::npos : end - start);
    // Some URL parsers read a backslash as '/', and would then see a different host from the one
    // checked here.
    if (authority.find('\\') != std::string::npos) return false;
    // The last '@' ends the user part, so "u@a@b" is checked as host "b".
    auto at = authority.rfind('@');
    std::string hostPort = at == std::string::npos ? authority : authority.substr(at + 1);
    return validHostAndPort(hostPort);
}

std::string urlForLog(const std::string& url)
{
    std::string s = url.substr(0, url.find_first_of("?#"));
    std::size_t start = schemeLength(s);
    if (auto schemeEnd = s.find("://"); start == 0 && schemeEnd != std::string::npos) start = schemeEnd + 3;
    std::size_t end = s.find('/', start);
    std::size_t at = s.rfind('@', end == std::string::npos ? s.size() : end);
    if (at != std::string::npos && at >= start) s.erase(start, at + 1 - start);
    bool cut = s.size() > kMaxLoggedLength;
    if (cut) s.resize(kMaxLoggedLength);
    for (char& c : s)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
    // The dots mark a dropped query, fragment or tail; removing only a user name adds none.
    if (url.size() != s.size() && (cut || url.find_first_of("?#") != std::string::npos)) s += "...";
    return s;
}
