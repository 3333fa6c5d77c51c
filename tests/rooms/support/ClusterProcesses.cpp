/*
 * Runs redis-server, tavo-rooms and other programs as child processes and follows them through
 * signals, log files and sockets. spawn() forks a child that writes to a log file; a server's
 * start then polls with waitUntil() until the server is ready or alive() sees that the child has
 * ended. collect() ends and reaps a server and puts its stored pid back to -1, so a pid above zero
 * means started and not yet collected, not that the process still runs. A restarted Redis keeps
 * its port, while a rooms node reads a new one from its log at each start.
 */
#include "support/ClusterProcesses.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <hiredis/hiredis.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <charconv>
#include <chrono>
#include <filesystem>
#include <cstdlib>
#include <thread>

namespace {
// Starts program with args, its output going to logFile; the child's pid, or -1.
pid_t spawn(const std::string& program, const std::vector<std::string>& args, const std::string& logFile)
{
    // The parent leaves at once with the child's pid, or -1 when no child was made; everything
    // below runs in the child.
    const pid_t pid = fork();
    if (pid != 0) return pid;
    // Appending keeps what earlier runs wrote to the same file, so a restarted Redis adds to its
    // old log.
    const int out = open(logFile.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    if (out >= 0) {
        dup2(out, STDOUT_FILENO);
        dup2(out, STDERR_FILENO);
    }
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    // Reached only when execv() fails. _exit() skips the exit handlers and the unflushed buffers
    // copied from the test process; runProgram() reports such a child as 127.
    _exit(127);
}

// Sends the signal, then blocks without a limit until the child has ended. Resetting the caller's
// pid makes a second call do nothing, so a destructor may follow an explicit stop.
void collect(pid_t& pid, int signal)
{
    // To kill() a pid of 0 means the caller's own process group and -1 every process it may
    // signal, so neither may get through.
    if (pid <= 0) return;
    ::kill(pid, signal);
    int status = 0;
    waitpid(pid, &status, 0);
    pid = -1;
}

// Whether the child is still running (it is not reaped here, so a dead one stays a zombie
// until collect()).
bool alive(pid_t pid)
{
    if (pid <= 0) return false;
    // waitid() also returns 0 when WNOHANG finds the child still running; si_pid then stays 0,
    // which tells that case from an ended child.
    siginfo_t info{};
    return waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == 0;
}

// The port of the "listening on HOST:PORT" line of a tavo-rooms log, or 0.
unsigned short listeningPort(const std::string& log)
{
    const std::string marker = "listening on 127.0.0.1:";
    const auto at = log.find(marker);
    if (at == std::string::npos) return 0;
    unsigned port = 0;
    const char* begin = log.data() + at + marker.size();
    const auto [end, ec] = std::from_chars(begin, log.data() + log.size(), port);
    if (ec != std::errc{} || end == begin || port == 0 || port > 65535) return 0;
    return static_cast<unsigned short>(port);
}

// Tests the condition before the clock, so done() runs at least once and once more after the last
// sleep. A slow done() can stretch the wait beyond limit.
template <class Condition>
bool waitUntil(Condition done, std::chrono::milliseconds limit)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}
}  // namespace

unsigned short freeLoopbackPort()
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    // Port 0 lets the kernel choose a free port, which getsockname() then reads back in network
    // byte order.
    a.sin_port = 0;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof a;
    bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &length);
    close(fd);
    return ntohs(a.sin_port);
}

// Waits without a time limit and reads the log before the temporary folder goes. If the fork
// fails, output is left untouched.
int runProgram(const std::string& program, const std::vector<std::string>& args, std::string& output)
{
    TempDir dir;
    const std::string logFile = (dir / "output.log").string();
    pid_t pid = spawn(program, args, logFile);
    if (pid < 0) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    output = TempDir::readFile(logFile);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// ---- redis-server ----

RedisProcess::RedisProcess(std::string password) : m_password(std::move(password)), m_port(freeLoopbackPort()) {}

RedisProcess::~RedisProcess()
{
    stop();
}

std::string RedisProcess::binary()
{
    for (const char* candidate : {"/usr/bin/redis-server", "/usr/local/bin/redis-server", "/usr/sbin/redis-server"})
        if (access(candidate, X_OK) == 0) return candidate;
    return "";
}

bool RedisProcess::start()
{
    // Only stop() or a failed launch() clears m_pid, so a second start() without a stop() between
    // them launches nothing.
    if (m_pid > 0) return true;
    const std::string program = binary();
    if (program.empty()) {
        m_error = "redis-server is not installed";
        return false;
    }
    // A port picked free may be taken by another test before this server binds it; then the
    // server that answers there is not ours (its folder differs) or ours has died. The first
    // start tries other ports; a restart keeps its port, as a restarted Redis would.
    const int attempts = m_started ? 1 : 5;
    for (int attempt = 0; attempt < attempts; ++attempt) {
        if (attempt > 0) m_port = freeLoopbackPort();
        if (launch()) {
            m_started = true;
            return true;
        }
    }
    return false;
}

// Makes one attempt on the current m_port. On failure m_error holds the reason and m_pid is no
// longer positive, so start() can try again.
bool RedisProcess::launch()
{
    // With snapshots and the append-only file both off, a restarted server comes up empty.
    std::vector<std::string> args{"--bind", "127.0.0.1", "--port", std::to_string(m_port), "--save", "", "--appendonly",
                                  "no", "--dir", m_dir.path().string(), "--daemonize", "no", "--protected-mode", "yes",
                                  "--loglevel", "warning"};
    if (!m_password.empty()) {
        args.push_back("--requirepass");
        args.push_back(m_password);
    }
    m_pid = spawn(binary(), args, (m_dir / "redis.log").string());
    if (m_pid < 0) {
        m_error = "cannot start redis-server";
        return false;
    }
    std::error_code ec;
    // Redis reports its working directory with symbolic links resolved, so the expected path must
    // be resolved too before the two are compared.
    const std::string ourDir = std::filesystem::canonical(m_dir.path(), ec).string();
    const bool ours = waitUntil(
        [&] {
            if (!alive(m_pid)) return true;  // gave up, most likely on a taken port
            const auto dir = query({"CONFIG", "GET", "dir"});
            return dir.size() == 2 && dir[1] == ourDir;
        },
        std::chrono::seconds(10));
    // The wait also ends when our child dies, so its success alone proves nothing. If a foreign
    // server holds the port, ours exits and this second check turns the attempt into a failure.
    if (!ours || !alive(m_pid)) {
        m_error = "redis-server did not answer on port " + std::to_string(m_port) + ": " +
                  TempDir::readFile(m_dir / "redis.log");
        stop();
        return false;
    }
    return true;
}

void RedisProcess::stop()
{
    collect(m_pid, SIGKILL);
}

// Opens a new connection for each command, so it also works across a restart. An error reply comes
// back as its text, like a value, and an empty array looks the same as no answer.
std::vector<std::string> RedisProcess::query(const std::vector<std::string>& command) const
{
    const timeval timeout{1, 0};
    redisContext* c = redisConnectWithTimeout("127.0.0.1", m_port, timeout);
    std::vector<std::string> out;
    if (!c || c->err) {
        if (c) redisFree(c);
        return out;
    }
    if (!m_password.empty()) {
        auto* auth = static_cast<redisReply*>(redisCommand(c, "AUTH %s", m_password.c_str()));
        if (auth) freeReplyObject(auth);
    }
    // Passing lengths sends each part as one argument, even with spaces or zero bytes in it.
    std::vector<const char*> argv;
    std::vector<std::size_t> lengths;
    for (const std::string& part : command) {
        argv.push_back(part.data());
        lengths.push_back(part.size());
    }
    auto* reply = static_cast<redisReply*>(redisCommandArgv(c, static_cast<int>(argv.size()), argv.data(), lengths.data()));
    if (reply) {
        if (reply->type == REDIS_REPLY_ARRAY) {
            // Elements without text, such as integers or nil, are skipped, so the result can be
            // shorter than the array.
            for (std::size_t i = 0; i < reply->elements; ++i)
                if (reply->element[i]->str) out.emplace_back(reply->element[i]->str, reply->element[i]->len);
        } else if (reply->type == REDIS_REPLY_INTEGER) {
            out.push_back(std::to_string(reply->integer));
        } else if (reply->str) {
            out.emplace_back(reply->str, reply->len);
        } else {
            out.emplace_back();  // nil: answered, with nothing
        }
        freeReplyObject(reply);
    }
    redisFree(c);
    return out;
}

// ---- tavo-rooms ----

RoomsNode::RoomsNode(std::string redisUrl, int nodeTtlSeconds, std::vector<std::string> moreArgs)
    : m_redisUrl(std::move(redisUrl)), m_nodeTtl(nodeTtlSeconds), m_moreArgs(std::move(moreArgs))
{
}

RoomsNode::~RoomsNode()
{
    reap(SIGKILL);
}

// The old log has to go first: spawn() appends and listeningPort() takes the first match, so a
// restart would otherwise read the previous run's port. After a timeout the child is left running
// until kill(), terminate() or the destructor collects it.
bool RoomsNode::start()
{
    // The node picks its own port and says which in its log: a port chosen here and handed
    // over could be taken by another test first, and another server would answer on it.
    std::filesystem::remove(m_dir / "rooms.log");
    m_port = 0;
    std::vector<std::string> args{"--listen", "127.0.0.1:0", "--redis", m_redisUrl, "--region",
                                  "test", "--node-ttl", std::to_string(m_nodeTtl), "--log-level", "info"};
    args.insert(args.end(), m_moreArgs.begin(), m_moreArgs.end());
    m_pid = spawn(TAVO_ROOMS_BINARY, args, (m_dir / "rooms.log").string());
    if (m_pid < 0) return false;
    const bool listening = waitUntil(
        [this] {
            m_port = listeningPort(log());
            return m_port != 0 || !alive(m_pid);
        },
        std::chrono::seconds(10));
    return listening && m_port != 0 && alive(m_pid);
}

void RoomsNode::kill()
{
    reap(SIGKILL);
}

// Returns only once the node has exited, however long its orderly stop takes.
void RoomsNode::terminate()
{
    reap(SIGTERM);
}

void RoomsNode::reap(int signal)
{
    collect(m_pid, signal);
}

std::string RoomsNode::log() const
{
    return TempDir::readFile(m_dir / "rooms.log");
}
