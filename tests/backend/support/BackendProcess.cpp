/*
 * Starts the server as a child process, learns its port and ends it again. The constructor sends
 * the child's output to a file in a new temporary folder and rereads that file until the listening
 * line appears. log() reads the same file, also after stop(), until the destructor removes the
 * folder. m_pid is positive only while a child is still to be collected, so stop() can be called
 * twice.
 */
#include "support/BackendProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <thread>

BackendProcess::BackendProcess(const std::string& store, const std::vector<std::string>& extra)
{
    char pattern[] = "/tmp/tavo-backend-test-XXXXXX";
    if (!mkdtemp(pattern)) throw std::runtime_error("cannot make a temporary folder");
    m_dir = pattern;
    m_logFile = m_dir + "/backend.log";

    std::vector<std::string> args = {TAVO_BACKEND_BINARY, "--listen", "127.0.0.1:0", "--store", store};
    args.insert(args.end(), extra.begin(), extra.end());
    m_pid = fork();
    if (m_pid == 0) {
        const int fd = ::open(m_logFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (fd >= 0) {
            dup2(fd, 1);
            dup2(fd, 2);
        }
        if (chdir(m_dir.c_str()) != 0) _exit(126);
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        // _exit() ends the forked copy without running the test program's exit handlers or
        // flushing its buffers a second time.
        _exit(127);
    }
    if (m_pid < 0) {
        m_failure = "fork failed";
        return;
    }
    const std::regex listening(R"(event=listening address=127\.0\.0\.1:(\d+))");
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
        std::smatch m;
        const std::string text = log();
        if (std::regex_search(text, m, listening)) {
            m_port = std::stoi(m[1]);
            return;
        }
        int status = 0;
        if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
            // The child has been collected and its number may be reused, so stop() must not signal
            // it.
            m_pid = -1;
            m_failure = "tavo-backend ended at start: " + text;
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    m_failure = "tavo-backend did not start listening: " + log();
}

BackendProcess::~BackendProcess()
{
    stop();
    std::system(("rm -rf '" + m_dir + "'").c_str());
}

std::string BackendProcess::log() const
{
    std::ifstream in(m_logFile);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

int BackendProcess::stop()
{
    if (m_pid <= 0) return -1;
    kill(m_pid, SIGTERM);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    int status = 0;
    while (std::chrono::steady_clock::now() < deadline) {
        if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
            m_pid = -1;
            // Death by a signal counts as -1, not as a clean end.
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill(m_pid, SIGKILL);
    waitpid(m_pid, &status, 0);
    m_pid = -1;
    return -1;
}

BackendRun runBackendBinary(const std::string& args)
{
    BackendRun r;
    // Error output is joined in, so that refusals are captured too.
    FILE* p = ::popen((std::string(TAVO_BACKEND_BINARY) + " " + args + " 2>&1").c_str(), "r");
    if (!p) return r;
    char buf[512];
    while (std::fgets(buf, sizeof buf, p)) r.output += buf;
    const int status = ::pclose(p);
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}
