#pragma once
#include <chrono>
#include <filesystem>
#include <string>
#include <sys/types.h>

// Runs the built game binary with arguments (through the shell, from workDir when given)
// and collects its exit code and everything it printed: a GameProcess (below) waited for,
// with a limit of 300 s.
struct GameRun {
    int exitCode = -1;
    std::string output;
};
GameRun runGameBinary(const std::string& args, const std::string& workDir = {});

// Writes the deployment settings of a data folder (dataDir/deployment.json) so that a game
// run with --data-dir dataDir plays online on the room service at 127.0.0.1:port.
void writeRoomsDeployment(const std::filesystem::path& dataDir, unsigned short port);

// One phone of a test that runs several: the built game started in the background, in its
// own folder (or in workDir when given), with arguments as for runGameBinary. What it prints
// goes to dir/output.txt, which the test reads while it grows. A process still running after
// limit is killed, and so is one still running when this object goes; the limit holds even
// when the test itself is killed.
class GameProcess {
public:
    GameProcess(const std::filesystem::path& dir, const std::string& args,
                std::chrono::seconds limit = std::chrono::seconds(150), const std::filesystem::path& workDir = {});
    ~GameProcess();
    GameProcess(const GameProcess&) = delete;
    GameProcess& operator=(const GameProcess&) = delete;

    // Everything the process printed so far.
    std::string output() const;
    // Waits until the output holds a match of pattern and returns it (its first group when
    // it has one); "" when the process ended or limit passed without one.
    std::string waitFor(const std::string& pattern, std::chrono::seconds limit = std::chrono::seconds(150));
    // Waits for the process to end: its exit code (124 when it ran past its limit, -1 when it
    // was killed by a signal) and everything it printed.
    GameRun finish();

private:
    bool ended();  // reaps the process once it has ended

    std::filesystem::path m_output;
    pid_t m_pid = -1;
    int m_exitCode = -1;
    std::chrono::steady_clock::time_point m_deadline;
};
