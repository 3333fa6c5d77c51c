#pragma once
#include <functional>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "server/backend/HttpMessage.h"

// The back-end's routes: a method and a path, either spelled out or as a pattern whose
// groups the handler reads from HttpRequest::matches.
class HttpRouter {
public:
    using Handler = std::function<void(const HttpRequest&, HttpResponse&)>;

    void Get(const std::string& pattern, Handler handler) { add("GET", pattern, std::move(handler)); }
    void Post(const std::string& pattern, Handler handler) { add("POST", pattern, std::move(handler)); }

    // Runs the handler of the request's route; false when no route has its path and method.
    bool dispatch(HttpRequest& req, HttpResponse& res) const;

private:
    struct Route {
        std::string method;
        std::string exact;
        std::optional<std::regex> pattern;
        Handler handler;
    };
    void add(const std::string& method, const std::string& pattern, Handler handler);

    std::vector<Route> m_routes;
};
