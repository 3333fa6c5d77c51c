#pragma once
#include <string>

// Runs the built game binary with arguments (through the shell, from workDir when given)
// and collects its exit code and everything it printed.
struct GameRun {
    int exitCode = -1;
    std::string output;
};
GameRun runGameBinary(const std::string& args, const std::string& workDir = {});
