#pragma once
#include <string>
#include <vector>
#include "server/rooms/ServerConfig.h"
#include "server/rooms/ServerLog.h"

// Reads the tavo-rooms command line into a configuration.
class CommandLine {
public:
    enum class Outcome { Run, Help, Error };

    // Parses the arguments after the program name; error says what was wrong.
    static Outcome parse(const std::vector<std::string>& args, ServerConfig& config, ServerLog::Level& logLevel,
                         std::string& error);
    static std::string helpText();
};
