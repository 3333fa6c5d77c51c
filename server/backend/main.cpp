#include <csignal>
#include <cstdio>
#include <pthread.h>
#include <sys/resource.h>
#include <string>
#include <thread>
#include <vector>

#include "server/backend/BackendCommandLine.h"
#include "server/backend/BackendServer.h"

int main(int argc, char** argv)
{
    BackendConfig config;
    std::string error;
    const std::vector<std::string> args(argv + 1, argv + argc);
    switch (BackendCommandLine::parse(args, config, error)) {
    case BackendCommandLine::Outcome::Help:
        std::fputs(BackendCommandLine::helpText().c_str(), stdout);
        return 0;
    case BackendCommandLine::Outcome::Error:
        std::fprintf(stderr, "tavo-backend: %s\n%s", error.c_str(), BackendCommandLine::helpText().c_str());
        return 2;
    case BackendCommandLine::Outcome::Run: break;
    }

    // SIGTERM and SIGINT go to one watcher thread, which ends the server gracefully; every
    // other thread (the request threads come later) has them blocked.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    std::signal(SIGPIPE, SIG_IGN);

    // Every connection is a file descriptor: take all the operating system allows.
    rlimit files{};
    if (getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
        files.rlim_cur = files.rlim_max;
        setrlimit(RLIMIT_NOFILE, &files);
    }

    BackendServer server(config, BackendLog(config.logLevel));
    if (!server.open(error)) {
        std::fprintf(stderr, "tavo-backend: %s\n", error.c_str());
        return 1;
    }
    std::thread watcher([&] {
        int signal = 0;
        sigwait(&stopSignals, &signal);
        server.stop();
    });
    const bool ok = server.run();
    if (watcher.joinable()) {
        // run() can also end without a signal (the listening socket failed): wake the watcher.
        pthread_kill(watcher.native_handle(), SIGTERM);
        watcher.join();
    }
    return ok ? 0 : 1;
}
