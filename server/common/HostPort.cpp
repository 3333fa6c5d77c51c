#include "server/common/HostPort.h"

#include "server/common/CommandLineValues.h"

bool splitHostPort(const std::string& text, std::string& host, unsigned short& port)
{
    std::string name;
    std::string portText;
    if (!text.empty() && text.front() == '[') {
        const auto close = text.find(']');
        if (close == std::string::npos || close + 1 >= text.size() || text[close + 1] != ':') return false;
        name = text.substr(1, close - 1);
        portText = text.substr(close + 2);
    } else {
        const auto colon = text.find(':');
        if (colon == std::string::npos) return false;
        name = text.substr(0, colon);
        portText = text.substr(colon + 1);
    }
    unsigned long long value = 0;
    if (name.empty() || name.find_first_of("[]") != std::string::npos ||
        !CommandLineValues::parseNumber(portText, 0ULL, 65535ULL, value))
        return false;
    host = std::move(name);
    port = static_cast<unsigned short>(value);
    return true;
}
