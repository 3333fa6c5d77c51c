#pragma once
#include <string>

#include "server/backend/BackendLog.h"
#include "server/backend/SocialStandIn.h"

namespace httplib {
class Server;
struct Request;
struct Response;
}  // namespace httplib

// The stand-in social network over HTTP, shaped like a social graph API:
//   POST /device/login, POST /device/login_status   login for devices
//   GET  /device, POST /device                      the page where a person approves a code
//   POST /device/approve                            the same for scripts and tests
//   GET  /me, /me/permissions, /me/friends, /{id}   the graph, with "Authorization: Bearer"
//   GET  /{id}/picture?type=square&width&height[&redirect=false], /pictures/{id}/{w}x{h}.png
//   GET  /dialog/share                              the web share dialog
// Graph errors come as {"error": {"message", "type", "code", "error_subcode", "reason"}}.
class StandInRoutes {
public:
    static constexpr int kMaxPictureSize = 512;

    StandInRoutes(SocialStandIn& standIn, const BackendLog& log, bool tls);

    // Called once at start-up: adds the routes to the server.
    void addRoutes(httplib::Server& server);

private:
    void deviceLogin(const httplib::Request& req, httplib::Response& res);
    void deviceStatus(const httplib::Request& req, httplib::Response& res);
    void approvePage(const httplib::Request& req, httplib::Response& res);
    void approveForm(const httplib::Request& req, httplib::Response& res);
    void approveApi(const httplib::Request& req, httplib::Response& res);
    void me(const httplib::Request& req, httplib::Response& res);
    void permissions(const httplib::Request& req, httplib::Response& res);
    void friends(const httplib::Request& req, httplib::Response& res);
    void userById(const httplib::Request& req, httplib::Response& res);
    void picture(const httplib::Request& req, httplib::Response& res);
    void pictureFile(const httplib::Request& req, httplib::Response& res);
    void shareDialog(const httplib::Request& req, httplib::Response& res);

    SocialStandIn::Decision decide(const httplib::Request& req, std::string& userId, std::string& name);
    std::optional<SocialIdentity> caller(const httplib::Request& req, httplib::Response& res);
    std::string origin(const httplib::Request& req) const;

    SocialStandIn& m_standIn;
    const BackendLog& m_log;
    bool m_tls;
};
