/*
 * Runs the game binary through popen, with stderr merged into stdout so that one loop collects all
 * output.
 */
#include "support/GameProcess.h"

#include <cstdio>
#include <sys/wait.h>

GameRun runGameBinary(const std::string& args, const std::string& workDir)
{
    std::string cmd;
    if (!workDir.empty()) cmd = "cd '" + workDir + "' && ";
    cmd += std::string(TAVO_BINARY) + " " + args + " 2>&1";
    GameRun r;
    FILE* p = ::popen(cmd.c_str(), "r");
    if (!p) return r;
    char buf[512];
    while (std::fgets(buf, sizeof buf, p)) r.output += buf;
    int status = ::pclose(p);
    // Gives -1 unless the shell itself exited normally.
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}
