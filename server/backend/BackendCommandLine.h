#pragma once
#include <string>
#include <vector>

#include "server/backend/BackendConfig.h"

// Reads the tavo-backend command line into a configuration.
class BackendCommandLine {
public:
    enum class Outcome { Run, Help, Error };

    // Parses the arguments after the program name; error says what was wrong.
    static Outcome parse(const std::vector<std::string>& args, BackendConfig& config, std::string& error);
    static std::string helpText();
};
