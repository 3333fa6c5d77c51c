#include "support/GameProcess.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

GameRun runGameBinary(const std::string& args, const std::string& workDir)
{
    // The output goes to a folder of its own, so that runs side by side never meet.
    std::string folder = (std::filesystem::temp_directory_path() / "tavo-run-XXXXXX").string();
    if (!::mkdtemp(folder.data())) return {-1, "cannot make a temporary folder for the game's output"};
    GameRun run;
    {
        GameProcess game(folder, args, std::chrono::seconds(300), workDir);
        run = game.finish();
    }
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    return run;
}

void writeRoomsDeployment(const std::filesystem::path& dataDir, unsigned short port)
{
    std::filesystem::create_directories(dataDir);
    std::ofstream(dataDir / "deployment.json")
        << "{\"rooms\": {\"address\": \"ws://127.0.0.1:" << port << "\", \"region\": \"test\"}}\n";
}

GameProcess::GameProcess(const std::filesystem::path& dir, const std::string& args, std::chrono::seconds limit,
                         const std::filesystem::path& workDir)
    : m_output(std::filesystem::absolute(dir) / "output.txt"), m_deadline(std::chrono::steady_clock::now() + limit)
{
    std::filesystem::create_directories(dir);
    std::ofstream(m_output, std::ios::trunc).flush();
    // timeout ends the game at its limit even when this test process is gone; the game and
    // timeout share a process group of their own, which the destructor stops as one.
    const std::string command = "exec timeout -k 5 " + std::to_string(limit.count()) + " '" +
                                std::string(TAVO_BINARY) + "' " + args + " > '" + m_output.string() + "' 2>&1";
    const std::string folder = workDir.empty() ? dir.string() : workDir.string();
    const pid_t pid = ::fork();
    if (pid == 0) {
        // Only calls that are safe between fork and exec in a process with threads.
        ::setpgid(0, 0);
        if (::chdir(folder.c_str()) == 0) ::execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    if (pid > 0) {
        ::setpgid(pid, pid);  // also from here, so that the group exists before any kill
        m_pid = pid;
    }
}

GameProcess::~GameProcess()
{
    if (m_pid > 0) {
        ::kill(-m_pid, SIGKILL);
        int status = 0;
        ::waitpid(m_pid, &status, 0);
    }
}

std::string GameProcess::output() const
{
    std::ifstream in(m_output);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

bool GameProcess::ended()
{
    if (m_pid <= 0) return true;
    int status = 0;
    const pid_t reaped = ::waitpid(m_pid, &status, WNOHANG);
    if (reaped == 0 || (reaped < 0 && errno == EINTR)) return false;
    // Gone without a status to read (reaped elsewhere) counts as killed.
    m_exitCode = reaped == m_pid && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    m_pid = -1;
    return true;
}

std::string GameProcess::waitFor(const std::string& pattern, std::chrono::seconds limit)
{
    const std::regex re(pattern);
    const auto end = std::chrono::steady_clock::now() + limit;
    for (;;) {
        // Whether it had ended before the output is read: what it printed last still counts.
        const bool over = ended();
        const std::string out = output();
        std::smatch m;
        if (std::regex_search(out, m, re)) return m.str(m.size() > 1 ? 1 : 0);
        if (over || std::chrono::steady_clock::now() >= end) return {};
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

GameRun GameProcess::finish()
{
    while (!ended()) {
        if (std::chrono::steady_clock::now() >= m_deadline + std::chrono::seconds(10)) {
            // timeout did not end it: stop it here.
            ::kill(-m_pid, SIGKILL);
            int status = 0;
            ::waitpid(m_pid, &status, 0);
            m_pid = -1;
            m_exitCode = -1;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return {m_exitCode, output()};
}
