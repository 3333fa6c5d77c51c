#pragma once
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

// A tiny HTTP server on its own port that answers GET /metrics with the text a Prometheus
// scraper reads. It runs on the room server's thread; each answer is made by report().
class MetricsEndpoint {
public:
    // token: when not empty, a scrape must send "Authorization: Bearer TOKEN" or is answered 401.
    MetricsEndpoint(boost::asio::io_context& io, std::function<std::string()> report, std::string token = {});
    // Listens on host:port (port 0 picks one); false with a reason when that fails.
    bool open(const std::string& host, unsigned short port, std::string& error);
    void close();
    unsigned short port() const { return m_port; }

private:
    void accept();

    std::function<std::string()> m_report;
    std::shared_ptr<const std::string> m_token;
    boost::asio::ip::tcp::acceptor m_acceptor;
    boost::asio::steady_timer m_retry;
    unsigned short m_port = 0;
    std::shared_ptr<std::size_t> m_open = std::make_shared<std::size_t>(0);  // scrapes being answered
};
