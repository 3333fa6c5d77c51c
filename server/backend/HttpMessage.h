#pragma once
#include <map>
#include <regex>
#include <string>
#include <strings.h>

// One HTTP request and its answer as the back-end's handlers see them, apart from the
// connection code that reads and writes them.
struct CaselessLess {
    bool operator()(const std::string& a, const std::string& b) const { return strcasecmp(a.c_str(), b.c_str()) < 0; }
};
using HttpHeaders = std::multimap<std::string, std::string, CaselessLess>;

struct HttpRequest {
    std::string method;
    // The path without its query, percent-decoding left to the handlers' patterns.
    std::string path;
    std::string body;
    std::string remote_addr;
    std::string local_addr;
    int local_port = 0;
    HttpHeaders headers;
    // The query's fields, then a form body's (application/x-www-form-urlencoded), decoded.
    std::multimap<std::string, std::string> params;
    // The groups of the route's pattern, matched against path.
    std::smatch matches;

    bool has_header(const std::string& name) const { return headers.find(name) != headers.end(); }
    std::string get_header_value(const std::string& name) const
    {
        const auto it = headers.find(name);
        return it == headers.end() ? std::string() : it->second;
    }
    bool has_param(const std::string& name) const { return params.find(name) != params.end(); }
    std::string get_param_value(const std::string& name) const
    {
        const auto it = params.find(name);
        return it == params.end() ? std::string() : it->second;
    }
};

struct HttpResponse {
    // -1 until a handler answers; an answered request without a status is a 200.
    int status = -1;
    std::string body;
    HttpHeaders headers;

    void set_header(const std::string& name, const std::string& value)
    {
        headers.erase(name);
        headers.emplace(name, value);
    }
    void set_content(std::string content, const std::string& type)
    {
        body = std::move(content);
        set_header("Content-Type", type);
    }
    void set_redirect(const std::string& url, int code = 302)
    {
        set_header("Location", url);
        status = code;
    }
};

// "a%20b+c" -> "a b c"; a broken escape stays as it is.
std::string decodeUrlComponent(const std::string& text, bool plusIsSpace);
// Adds the fields of "a=1&b=2" to params.
void parseUrlFields(const std::string& text, std::multimap<std::string, std::string>& params);
