// The game's way to a connection: the socket code is a module next to the game's program,
// loaded at the first connection, so OpenSSL (and Boost.Asio's TLS) is not loaded at start.
#include <dlfcn.h>

#include <filesystem>
#include <mutex>
#include <system_error>

#include "platform/rooms/ClientConnection.h"

namespace {

constexpr const char* kModuleName = "libtavo_rooms_tls.so";

using OpenFunction = ClientConnection* (*)(const ServiceUrl*, const char*);

// A connection that could not be made: closed from the start, saying why.
class FailedConnection final : public ClientConnection {
public:
    explicit FailedConnection(std::string why) : m_why(std::move(why)) {}
    void start() override {}
    void pump() override {}
    bool send(std::string) override { return false; }
    void close() override {}
    State state() const override { return State::Closed; }
    std::deque<std::string>& incoming() override { return m_none; }
    ReturnCode endCode() const override { return ReturnCode::ConnectionFailed; }
    const std::string& endMessage() const override { return m_why; }

private:
    std::string m_why;
    std::deque<std::string> m_none;
};

struct Module {
    OpenFunction open = nullptr;
    std::string error;
};

// Loaded once and never unloaded: connections made by it may outlive any caller.
const Module& module()
{
    static Module m;
    static std::once_flag once;
    std::call_once(once, [] {
        std::error_code ec;
        auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
        auto path = (ec ? std::filesystem::path(kModuleName) : exe.parent_path() / kModuleName).string();
        void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            const char* why = dlerror();
            m.error = "cannot load the room connection module " + path + ": " + (why ? why : "unknown reason");
            return;
        }
        m.open = reinterpret_cast<OpenFunction>(dlsym(handle, "tavo_open_client_connection"));
        if (!m.open) m.error = "the room connection module " + path + " has no entry point";
    });
    return m;
}

}  // namespace

std::unique_ptr<ClientConnection> ClientConnection::open(ServiceUrl url, std::string caFile)
{
    const Module& m = module();
    if (!m.open) return std::make_unique<FailedConnection>(m.error);
    if (ClientConnection* c = m.open(&url, caFile.c_str())) return std::unique_ptr<ClientConnection>(c);
    return std::make_unique<FailedConnection>("the room connection module could not make a connection");
}
