#include <sys/resource.h>

#include <cstdio>
#include <string>
#include <vector>

#include "server/rooms/CommandLine.h"
#include "server/rooms/RoomServer.h"

namespace {
// Each connection is a file descriptor; take every one the system allows. The server reads
// the limit back and keeps its connection cap clearly below it.
void raiseFileLimit()
{
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        if (setrlimit(RLIMIT_NOFILE, &limit) != 0) std::perror("tavo-rooms: cannot raise the descriptor limit");
    }
}
}  // namespace

int main(int argc, char** argv)
{
    ServerConfig config;
    ServerLog::Level level = ServerLog::Level::Info;
    std::string error;
    const std::vector<std::string> args(argv + 1, argv + argc);
    switch (CommandLine::parse(args, config, level, error)) {
    case CommandLine::Outcome::Help:
        std::fputs(CommandLine::helpText().c_str(), stdout);
        return 0;
    case CommandLine::Outcome::Error:
        std::fprintf(stderr, "tavo-rooms: %s\n%s", error.c_str(), CommandLine::helpText().c_str());
        return 2;
    case CommandLine::Outcome::Run:
        break;
    }
    raiseFileLimit();
    RoomServer server(config, ServerLog(level));
    if (!server.open(error)) {
        std::fprintf(stderr, "tavo-rooms: %s\n", error.c_str());
        return 1;
    }
    server.stopOnSignals();
    server.run();
    return 0;
}
