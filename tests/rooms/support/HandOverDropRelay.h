#pragma once
#include <atomic>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// A TCP relay on 127.0.0.1 in front of a real tavo-rooms that can lose one turn's hand-over
// of the phone behind it, and nothing else. It reads the client's WebSocket frames (masked,
// as every client frame is) and, once armed, silently drops the first whole frame that holds
// a write-stream whose match update carries the hand-over code 4 (the writer's turn passed
// to the opponent), and when asked, also every frame before it that carries the line of that
// turn (a phone repeats its line in each update for the whole drawing, so one lost frame
// never loses a line): the other frames go through untouched, and the connection
// stays up, so neither the phone nor the server learns of the loss and no rejoin sends the
// update again. The server's frames to the client are copied as they come.
class HandOverDropRelay {
public:
    explicit HandOverDropRelay(unsigned short targetPort);
    ~HandOverDropRelay();
    HandOverDropRelay(const HandOverDropRelay&) = delete;
    HandOverDropRelay& operator=(const HandOverDropRelay&) = delete;

    unsigned short port() const { return m_port; }
    // The next hand-over the client sends is dropped (one frame, once); withItsLine: and the
    // updates of the next line it draws, the line that hand-over ends.
    void dropNextHandOver(bool withItsLine)
    {
        std::lock_guard lock(m_mutex);
        m_withLine = withItsLine;
        m_target.clear();
        m_armed = true;
    }
    // Frames dropped that carried the line.
    int droppedLineFrames() const { return m_lineFrames; }
    // Frames dropped so far.
    int dropped() const { return m_dropped; }
    // The line message ("kind,row,col,1") of the last update before the dropped hand-over
    // that named a line: the line whose turn's end was lost. "" before any drop.
    std::string droppedAfterLine() const;
    // Connections relayed so far.
    int accepted() const { return m_accepted; }

private:
    struct Pair;
    void accept();

    boost::asio::io_context m_io;
    boost::asio::ip::tcp::acceptor m_acceptor{m_io};
    boost::asio::ip::tcp::endpoint m_server;
    unsigned short m_port = 0;
    std::atomic<bool> m_armed{false};
    std::atomic<int> m_dropped{0};
    std::atomic<int> m_lineFrames{0};
    bool m_withLine = false;   // under m_mutex
    std::string m_target;      // the line being dropped, under m_mutex
    std::atomic<int> m_accepted{0};
    mutable std::mutex m_mutex;
    std::string m_lastLine;     // relay thread writes, under m_mutex
    std::string m_droppedLine;  // under m_mutex
    std::vector<std::weak_ptr<Pair>> m_pairs;  // relay thread only
    std::thread m_thread;
};
