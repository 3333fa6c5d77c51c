#pragma once
#include <string>
#include <vector>

// A real tavo-backend started for one test: on 127.0.0.1 at a port it picks itself, with its
// log written to a file the test can read. The destructor ends it with SIGTERM.
class BackendProcess {
public:
    // store: "sqlite:PATH" or a postgresql:// address; extra: more command-line options.
    BackendProcess(const std::string& store, const std::vector<std::string>& extra = {});
    ~BackendProcess();
    BackendProcess(const BackendProcess&) = delete;
    BackendProcess& operator=(const BackendProcess&) = delete;

    // Whether it started and is listening; why not otherwise.
    bool ready() const { return m_port > 0; }
    const std::string& failure() const { return m_failure; }
    int port() const { return m_port; }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(m_port); }
    // Everything it has logged so far.
    std::string log() const;
    // Sends SIGTERM and waits; the exit status (-1 when it had to be killed).
    int stop();

private:
    std::string m_dir;
    std::string m_logFile;
    int m_pid = -1;
    int m_port = 0;
    std::string m_failure;
};

// Runs tavo-backend with arguments to its end (for --help and bad options).
struct BackendRun {
    int exitCode = -1;
    std::string output;
};
BackendRun runBackendBinary(const std::string& args);
