/*
 * Starts the back-end with tight limits and checks how it treats connections: slow or idle
 * sockets, too many at once, oversized bodies, foreign origins and old TLS suites. Raw sockets
 * send what an HTTP library would not, such as half a request head or a malformed request; httplib
 * covers ordinary calls, and OpenSSL is driven directly for the handshakes. A test first calls
 * start() with its options and then reads server->port(), since the port belongs to the running
 * server. Answers read from raw sockets go through statusOf and bodyOf, which do just enough
 * parsing for these checks.
 */
#include <gtest/gtest.h>

#include <httplib.h>
#include <nlohmann/json.hpp>
#include <openssl/ssl.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "support/BackendFixture.h"
#include "support/BackendProcess.h"
#include "support/Stores.h"
#include "support/TestCertificate.h"

namespace {

using json = nlohmann::json;

// A plain TCP connection to the server on loopback, for what well-behaved clients never send.
class Socket {
public:
    // A failed connect leaves the descriptor at -1 and reports nothing; the caller finds out
    // through open().
    explicit Socket(int port)
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<uint16_t>(port));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
            ::close(m_fd);
            m_fd = -1;
        }
    }
    ~Socket()
    {
        if (m_fd >= 0) ::close(m_fd);
    }
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    // Lets a std::vector<Socket> grow. The moved-from object gives up its descriptor, so its
    // destructor doesn't close the connection the new object now holds.
    Socket(Socket&& o) noexcept : m_fd(o.m_fd) { o.m_fd = -1; }

    bool open() const { return m_fd >= 0; }
    int fd() const { return m_fd; }
    // MSG_NOSIGNAL keeps a write to a connection the server has closed from raising SIGPIPE, which
    // would end the test process. A partial send counts as a failure too.
    bool send(const std::string& data) { return ::send(m_fd, data.data(), data.size(), MSG_NOSIGNAL) == ssize_t(data.size()); }
    // Everything that arrives until the server closes or waitMs pass without a byte.
    std::string readAll(int waitMs)
    {
        std::string out;
        char buf[4096];
        for (;;) {
            pollfd p{m_fd, POLLIN, 0};
            // waitMs starts afresh for each wait, so it bounds the silence and not the whole call.
            // On a connection the server keeps open this is how reading ends, with m_closed still
            // false.
            if (::poll(&p, 1, waitMs) <= 0) break;
            const ssize_t n = ::recv(m_fd, buf, sizeof buf, 0);
            // 0 is an orderly close by the server, a negative result an error such as a reset;
            // both count as closed.
            if (n <= 0) {
                m_closed = true;
                break;
            }
            out.append(buf, static_cast<std::size_t>(n));
        }
        return out;
    }
    // Set by readAll alone, so it says nothing until a read has met the end of the connection.
    bool closedByPeer() const { return m_closed; }

private:
    int m_fd = -1;
    bool m_closed = false;
};

int statusOf(const std::string& response)
{
    // The prefix is 9 characters long, so in "HTTP/1.1 429 ..." atoi starts at the 4 and stops at
    // the space. An empty or different answer gives 0, which matches no expected status.
    if (response.rfind("HTTP/1.1 ", 0) != 0) return 0;
    return std::atoi(response.c_str() + 9);
}

json bodyOf(const std::string& response)
{
    // The body starts 4 characters on, past the blank line, and is parsed as it arrived, so the
    // answer must not be chunked. Without a blank line the result is null; text that isn't JSON
    // gives a discarded value instead of a parse exception.
    const auto at = response.find("\r\n\r\n");
    return at == std::string::npos ? json() : json::parse(response.substr(at + 4), nullptr, false);
}

class Connections : public BackendTest {};

TEST_P(Connections, IdleAndSlowSocketsDoNotKeepOthersOut)
{
    // Two threads face 240 open sockets: a server that tied a thread to each connection would have
    // none left for the health requests.
    start({"--threads", "2", "--head-timeout", "3"});
    // Far more idle sockets than threads, and some sending their head a byte at a time.
    std::vector<Socket> idle;
    for (int i = 0; i < 200; ++i) idle.emplace_back(server->port());
    std::vector<Socket> slow;
    for (int i = 0; i < 40; ++i) {
        slow.emplace_back(server->port());
        // The head lacks its closing blank line, and the X bytes sent later just lengthen an
        // unfinished header line, so these requests stay incomplete.
        slow.back().send("GET /health HTTP/1.1\r\nHost: x\r\n");
    }
    httplib::Client http("127.0.0.1", server->port());
    http.set_read_timeout(5);
    for (int i = 0; i < 20; ++i) {
        auto res = http.Get("/health");
        ASSERT_TRUE(res) << "request " << i << " got no answer beside the idle sockets";
        EXPECT_EQ(res->status, 200);
        for (auto& s : slow) s.send("X");
    }
    // The server closes a socket that never finishes its head once the time-out has passed.
    Socket lingering(server->port());
    lingering.send("GET /health HTTP/1.1\r\n");
    const auto before = std::chrono::steady_clock::now();
    // Waiting 8 seconds is longer than the 7 allowed below, so a server that kept the socket would
    // fail both checks. The head time-out of 3 seconds leaves some room for a slow machine.
    lingering.readAll(8000);
    EXPECT_TRUE(lingering.closedByPeer());
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(7));
}

TEST_P(Connections, AddressesOverTheirCapsGetTheApiRefusals)
{
    struct Case {
        const char* option;
        int status;
        const char* error;
    };
    const Case cases[] = {
        {"--max-connections-per-address", 429, "APIClientRequestRateLimitExceeded"},
        {"--max-connections", 503, "ServiceUnavailable"},
    };
    for (const Case& c : cases) {
        // One cap is set to 3 per pass and the other keeps its default, so status and error name
        // show which of the two refused.
        start({c.option, "3"});
        std::vector<Socket> held;
        for (int i = 0; i < 3; ++i) {
            held.emplace_back(server->port());
            ASSERT_TRUE(held.back().send("GET /health HTTP/1.1\r\nHost: x\r\n\r\n"));
            // HTTP/1.1 connections stay open by default, so readAll returns after 300 ms of
            // silence and the socket goes on holding its place.
            EXPECT_EQ(statusOf(held.back().readAll(300)), 200) << c.option;
        }
        Socket over(server->port());
        over.send("GET /health HTTP/1.1\r\nHost: x\r\n\r\n");
        const std::string answer = over.readAll(2000);
        EXPECT_EQ(statusOf(answer), c.status) << c.option;
        EXPECT_EQ(bodyOf(answer).value("error", ""), c.error) << c.option;
        EXPECT_TRUE(over.closedByPeer());
        // A held connection closing frees its place.
        held.pop_back();
        // Gives the server time to notice the close. With two sockets still held, the new one is
        // the third and fits the cap.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        Socket again(server->port());
        again.send("GET /health HTTP/1.1\r\nHost: x\r\n\r\n");
        EXPECT_EQ(statusOf(again.readAll(300)), 200) << c.option;
        server.reset();
    }
}

TEST_P(Connections, RequestsInHandAreCappedPerAddress)
{
    // With four threads the server can take up the four approvals side by side, so it is the limit
    // of one in hand that has to hold them back.
    start({"--threads", "4", "--max-in-flight-per-address", "1"});
    // Approvals that make accounts take a memory-hard hash each: several at once overlap.
    std::vector<std::string> codes;
    // The codes are fetched one after another, so these requests keep within the limit themselves.
    for (int i = 0; i < 4; ++i) {
        httplib::Client http("127.0.0.1", server->port());
        auto res = http.Post("/device/login", httplib::Params{{"scope", "public_profile"}});
        ASSERT_TRUE(res);
        codes.push_back(json::parse(res->body).value("user_code", ""));
    }
    // Sized before the threads start: each sender writes its own element, so no lock is needed,
    // and the results are read after the joins. A request without an answer leaves 0 and counts
    // neither as refused nor as served.
    std::vector<int> statuses(codes.size(), 0);
    std::vector<std::string> bodies(codes.size());
    std::vector<std::thread> senders;
    for (std::size_t i = 0; i < codes.size(); ++i)
        senders.emplace_back([&, i] {
            httplib::Client http("127.0.0.1", server->port());
            const std::string name = "N" + std::to_string(i);
            auto res = http.Post("/device/approve", httplib::Params{{"user_code", codes[i]},
                                                                     {"name", name},
                                                                     {"password", passwordOf(name)}});
            if (res) {
                statuses[i] = res->status;
                bodies[i] = res->body;
            }
        });
    for (auto& t : senders) t.join();
    int refused = 0, served = 0;
    for (std::size_t i = 0; i < codes.size(); ++i) {
        if (statuses[i] == 429) {
            ++refused;
            EXPECT_EQ(json::parse(bodies[i]).value("error", ""), "APIClientRequestRateLimitExceeded");
        }
        if (statuses[i] == 200) ++served;
    }
    // How many approvals overlap depends on timing, so the test asks for at least one of either
    // kind and not for an exact split.
    EXPECT_GE(served, 1);
    EXPECT_GE(refused, 1) << "four approvals at once from one address, one allowed in hand";
}

TEST_P(Connections, BodiesOverTheCapGet413WhetherDeclaredOrChunked)
{
    start({"--max-body", "2048"});
    const std::string big(4096, 'a');
    struct Case {
        const char* what;
        std::string request;
    };
    char size[16];
    // Chunk sizes are written in hexadecimal: 4096 becomes "1000".
    std::snprintf(size, sizeof size, "%zx", big.size());
    const Case cases[] = {
        {"declared", "POST /Client/GetAccountInfo HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\n"
                     "Content-Length: " + std::to_string(big.size()) + "\r\n\r\n" + big},
        {"chunked", "POST /Client/GetAccountInfo HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\n"
                    "Transfer-Encoding: chunked\r\n\r\n" + std::string(size) + "\r\n" + big + "\r\n0\r\n\r\n"},
        {"chunked in small pieces", [&] {
             std::string r = "POST /Client/GetAccountInfo HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n";
             // "200" is hexadecimal for 512. No single piece is over the cap of 2048; four reach
             // it exactly and the fifth goes past it, so the server has to add the pieces up.
             for (int i = 0; i < 8; ++i) r += "200\r\n" + std::string(512, 'b') + "\r\n";
             return r + "0\r\n\r\n";
         }()},
    };
    for (const Case& c : cases) {
        Socket s(server->port());
        // The server may refuse and close before the whole body is sent, so the answer counts here
        // and not the result of send.
        s.send(c.request);
        const std::string answer = s.readAll(2000);
        EXPECT_EQ(statusOf(answer), 413) << c.what;
        EXPECT_EQ(bodyOf(answer).value("status", ""), "RequestEntityTooLarge") << c.what;
    }
    Socket broken(server->port());
    // A first line that is no HTTP request line must still be answered, with 400, and not just
    // dropped.
    broken.send("NOT HTTP AT ALL\r\n\r\n");
    EXPECT_EQ(statusOf(broken.readAll(2000)), 400);
}

TEST_P(Connections, CorsAnswersOnlyTheListedOrigins)
{
    start({"--cors-origin", "https://play.example.com", "--cors-origin", "http://localhost:8080", "--max-body", "1024"});
    httplib::Client http("127.0.0.1", server->port());
    struct Case {
        const char* origin;
        bool allowed;
    };
    // The refused rows come close to a listed origin: another subdomain, a listed name with more
    // behind it, the wrong scheme. "null" is the text browsers send for an opaque origin. The
    // origin has to match as a whole, not by its beginning.
    const Case cases[] = {
        {"https://play.example.com", true},
        {"http://localhost:8080", true},
        {"https://evil.example.com", false},
        {"https://play.example.com.evil.example", false},
        {"http://play.example.com", false},
        {"null", false},
    };
    for (const Case& c : cases) {
        // What a browser asks before a cross-origin POST with a JSON body and a ticket header.
        httplib::Headers preflight{{"Origin", c.origin},
                                   {"Access-Control-Request-Method", "POST"},
                                   {"Access-Control-Request-Headers", "content-type,x-authorization"}};
        auto pre = http.Options("/Client/GetLeaderboard", preflight);
        ASSERT_TRUE(pre) << c.origin;
        EXPECT_EQ(pre->status, c.allowed ? 204 : 403) << c.origin;
        // get_header_value gives an empty string for a missing header, which is what a refused
        // origin should see.
        EXPECT_EQ(pre->get_header_value("Access-Control-Allow-Origin"), c.allowed ? c.origin : "") << c.origin;
        if (c.allowed) {
            EXPECT_NE(pre->get_header_value("Access-Control-Allow-Headers").find("X-Authorization"), std::string::npos);
            EXPECT_NE(pre->get_header_value("Access-Control-Allow-Methods").find("POST"), std::string::npos);
        }
        // A foreign origin doesn't stop the call itself: it gets the same 401 without the allow
        // header, and it is the browser that then keeps the answer from the page.
        auto call = http.Post("/Client/GetLeaderboard", httplib::Headers{{"Origin", c.origin}}, "{}", "application/json");
        ASSERT_TRUE(call);
        EXPECT_EQ(call->status, 401) << "served as usual, ticket missing";
        EXPECT_EQ(call->get_header_value("Access-Control-Allow-Origin"), c.allowed ? c.origin : "") << c.origin;
    }
    // The server's own refusals reach the page too, with their Retry-After readable.
    auto big = http.Post("/Client/GetLeaderboard", httplib::Headers{{"Origin", "https://play.example.com"}},
                         std::string(4096, ' '), "application/json");
    // 4096 bytes against a cap of 1024. The size refusal wins over the missing ticket (413, not
    // 401) and must carry the CORS headers as well, or the page could not read it.
    ASSERT_TRUE(big);
    EXPECT_EQ(big->status, 413);
    EXPECT_EQ(big->get_header_value("Access-Control-Allow-Origin"), "https://play.example.com");
    EXPECT_NE(big->get_header_value("Access-Control-Expose-Headers").find("Retry-After"), std::string::npos);

    // Without the setting no origin is answered.
    start();
    // A new client, because the restarted server may listen on another port.
    httplib::Client plain("127.0.0.1", server->port());
    auto pre = plain.Options("/Client/GetLeaderboard", httplib::Headers{{"Origin", "https://play.example.com"}});
    ASSERT_TRUE(pre);
    EXPECT_EQ(pre->get_header_value("Access-Control-Allow-Origin"), "");
}

// Whether a TLS 1.2 handshake with only these suites succeeds (maxTls12) or with defaults.
bool handshake(int port, const char* ciphers, bool maxTls12)
{
    // Owns the descriptor throughout: SSL_set_fd does not take it over, so it is closed here after
    // ssl and ctx have been freed.
    Socket s(port);
    if (!s.open()) return false;
    // A client context does not verify the server's certificate by default, so the self-signed RSA
    // certificate made below doesn't fail the handshake.
    SSL_CTX* ctx = SSL_CTX_new(TLS_client_method());
    // SSL_CTX_set_cipher_list covers TLS 1.2 and below. Without this ceiling both ends could
    // settle on TLS 1.3, and the handshake would succeed whatever suite was asked for.
    if (maxTls12) SSL_CTX_set_max_proto_version(ctx, TLS1_2_VERSION);
    if (ciphers) SSL_CTX_set_cipher_list(ctx, ciphers);
    SSL* ssl = SSL_new(ctx);
    SSL_set_fd(ssl, s.fd());
    const bool ok = SSL_connect(ssl) == 1;
    SSL_free(ssl);
    SSL_CTX_free(ctx);
    return ok;
}

TEST_P(Connections, TlsOffersOnlyForwardSecretAeadSuites)
{
    struct Case {
        const char* ciphers;
        bool maxTls12;
        bool accepted;
    };
    // With an ECDSA certificate (the test certificate) and with an RSA one.
    TestCertificate ecdsa;
    // mkdtemp writes the chosen name over the six X characters, so this has to be a writable array
    // and not a pointer to a literal.
    char dir[] = "/tmp/tavo-rsa-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string rsaCert = std::string(dir) + "/cert.pem", rsaKey = std::string(dir) + "/key.pem";
    // A self-signed certificate valid for one day; -nodes leaves the key unencrypted, so it loads
    // without a passphrase. The test needs the openssl command on the machine.
    const std::string make = "openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=127.0.0.1 -keyout " + rsaKey +
                             " -out " + rsaCert + " >/dev/null 2>&1";
    ASSERT_EQ(std::system(make.c_str()), 0);
    struct Run {
        std::string cert, key;
        std::vector<Case> cases;
    };
    // A suite's signature type must fit the certificate's key: an ECDHE-ECDSA suite cannot work
    // with an RSA certificate. Separate lists make sure a refusal comes from the server's choice
    // of suites and not from such a mismatch.
    const Run runs[] = {
        {ecdsa.certFile(), ecdsa.keyFile(),
         {{nullptr, false, true},  // TLS 1.3
          {"ECDHE-ECDSA-AES128-GCM-SHA256", true, true},
          {"ECDHE-ECDSA-AES256-GCM-SHA384", true, true},
          {"ECDHE-ECDSA-CHACHA20-POLY1305", true, true},
          {"ECDHE-ECDSA-AES128-SHA", true, false},      // CBC with SHA-1
          {"ECDHE-ECDSA-AES256-SHA384", true, false}}},  // CBC
        {rsaCert, rsaKey,
         {{nullptr, false, true},
          {"ECDHE-RSA-AES128-GCM-SHA256", true, true},
          {"ECDHE-RSA-CHACHA20-POLY1305", true, true},
          {"AES128-GCM-SHA256", true, false},          // static RSA key exchange
          {"AES256-SHA", true, false},                 // static RSA, CBC with SHA-1
          {"ECDHE-RSA-AES128-SHA", true, false},       // CBC with SHA-1
          {"DHE-RSA-AES128-GCM-SHA256", true, false}}},  // finite-field DH
    };
    for (const Run& run : runs) {
        // The certificate is fixed when the server starts, so each one gets its own start, and the
        // port is read anew for the handshakes.
        start({"--tls-cert", run.cert, "--tls-key", run.key});
        for (const Case& c : run.cases)
            EXPECT_EQ(handshake(server->port(), c.ciphers, c.maxTls12), c.accepted)
                << run.cert << ": " << (c.ciphers ? c.ciphers : "TLS 1.3");
    }
    std::system(("rm -rf " + std::string(dir)).c_str());
}

TAVO_ON_EVERY_STORE(Connections);

}  // namespace
