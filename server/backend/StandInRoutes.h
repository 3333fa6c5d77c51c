#pragma once
#include <string>

#include "server/backend/BackendLog.h"
#include "server/backend/SocialStandIn.h"

#include "server/backend/HttpRouter.h"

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
    void addRoutes(HttpRouter& server);

private:
    void deviceLogin(const HttpRequest& req, HttpResponse& res);
    void deviceStatus(const HttpRequest& req, HttpResponse& res);
    void approvePage(const HttpRequest& req, HttpResponse& res);
    void approveForm(const HttpRequest& req, HttpResponse& res);
    void approveApi(const HttpRequest& req, HttpResponse& res);
    void me(const HttpRequest& req, HttpResponse& res);
    void permissions(const HttpRequest& req, HttpResponse& res);
    void friends(const HttpRequest& req, HttpResponse& res);
    void userById(const HttpRequest& req, HttpResponse& res);
    void picture(const HttpRequest& req, HttpResponse& res);
    void pictureFile(const HttpRequest& req, HttpResponse& res);
    void shareDialog(const HttpRequest& req, HttpResponse& res);

    SocialStandIn::Decision decide(const HttpRequest& req, std::string& userId, std::string& name);
    std::optional<SocialIdentity> caller(const HttpRequest& req, HttpResponse& res);
    std::string origin(const HttpRequest& req) const;

    SocialStandIn& m_standIn;
    const BackendLog& m_log;
    bool m_tls;
};
