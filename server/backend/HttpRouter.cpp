#include "server/backend/HttpRouter.h"

#include <cctype>
#include <optional>

namespace {

int hexValue(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::string decodeUrlComponent(const std::string& text, bool plusIsSpace)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '%' && i + 2 < text.size()) {
            const int hi = hexValue(text[i + 1]);
            const int lo = hexValue(text[i + 2]);
            if (hi >= 0 && lo >= 0) {
                out.push_back(static_cast<char>(hi * 16 + lo));
                i += 2;
                continue;
            }
        }
        out.push_back(plusIsSpace && c == '+' ? ' ' : c);
    }
    return out;
}

void parseUrlFields(const std::string& text, std::multimap<std::string, std::string>& params)
{
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find('&', start);
        if (end == std::string::npos) end = text.size();
        const std::string field = text.substr(start, end - start);
        if (!field.empty()) {
            const auto eq = field.find('=');
            if (eq == std::string::npos)
                params.emplace(decodeUrlComponent(field, true), std::string());
            else
                params.emplace(decodeUrlComponent(field.substr(0, eq), true), decodeUrlComponent(field.substr(eq + 1), true));
        }
        start = end + 1;
    }
}

void HttpRouter::add(const std::string& method, const std::string& pattern, Handler handler)
{
    Route route{method, {}, std::nullopt, std::move(handler)};
    if (pattern.find_first_of("()[]{}\\*+?|^$") == std::string::npos)
        route.exact = pattern;
    else
        route.pattern.emplace(pattern);
    m_routes.push_back(std::move(route));
}

bool HttpRouter::dispatch(HttpRequest& req, HttpResponse& res) const
{
    for (const Route& r : m_routes) {
        if (r.method != req.method) continue;
        if (r.pattern) {
            if (!std::regex_match(req.path, req.matches, *r.pattern)) continue;
        } else if (r.exact != req.path) {
            continue;
        }
        r.handler(req, res);
        if (res.status == -1) res.status = 200;
        return true;
    }
    return false;
}
