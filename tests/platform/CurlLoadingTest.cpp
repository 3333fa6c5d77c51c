/*
 * Checks that making, polling and using CurlWebClient for a refused address leaves libcurl out of
 * the process, and that the first real request brings it in. The proof is the process's own memory
 * map, read before and after a request to a loopback server.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "platform/device/RecordingLog.h"
#include "platform/web/CurlWebClient.h"
#include "support/LoopbackHttpServer.h"
#include "web/WebWait.h"

namespace {

// Looks for the library's name in Linux's list of mapped files; where that list cannot be opened,
// the answer is false.
bool libcurlMapped()
{
    std::ifstream maps("/proc/self/maps");
    for (std::string line; std::getline(maps, line);)
        if (line.find("libcurl") != std::string::npos) return true;
    return false;
}

}  // namespace

// The game starts without libcurl and the libraries it brings; the first request loads it.
TEST(CurlLoading, TheLibraryIsLoadedAtTheFirstRequestNotBefore)
{
    // A library loaded earlier would make the "not before" check fail.
    if (libcurlMapped()) GTEST_SKIP() << "an earlier test in this process already made a web request";
    RecordingLog log;
    CurlWebClient::Config config;
    config.proxy = std::string();
    CurlWebClient web(&log, config);
    Lifetime owner;
    web.poll();
    int refused = 0;
    web.get("ftp://example.invalid/file", owner, [&](const WebResponse& r) { refused += !r.ok(); });
    web.poll();
    EXPECT_EQ(refused, 1);
    EXPECT_FALSE(libcurlMapped()) << "made, polled and refusing a non-web address: no transfer yet";

    LoopbackHttpServer server;
    server.serve("/hello", "hi");
    std::string body;
    web.get(server.url("/hello"), owner, [&](const WebResponse& r) { body.assign(r.body.begin(), r.body.end()); });
    EXPECT_TRUE(libcurlMapped());
    ASSERT_TRUE(webwait::pollUntil(web, [&] { return !body.empty(); }));
    EXPECT_EQ(body, "hi");
}
