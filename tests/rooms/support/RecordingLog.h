#pragma once
#include <string>
#include <vector>
#include "platform/device/Log.h"

// A log that keeps its lines, so a test can look at what the client wrote.
class RecordingLog : public Log {
public:
    void info(const std::string& line) override { lines.push_back(line); }
    void error(const std::string& line) override { lines.push_back(line); }
    std::vector<std::string> lines;
};
