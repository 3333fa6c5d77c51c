#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "support/GameProcess.h"

// The runner of the phones in the tests of two processes: it reads what a phone printed
// while it runs, stops one that runs past its limit, and does not wait out a limit for a
// line that a phone that has ended never printed.
namespace {

namespace fs = std::filesystem;

fs::path scratch(const std::string& name)
{
    const fs::path dir = fs::temp_directory_path() / ("tavo-test-" + name + "-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

TEST(GameProcess, ReadsWhatAPhonePrintedAndItsExitCode)
{
    const fs::path dir = scratch("runner-quick");
    std::ofstream(dir / "quick.tavo") << "expect-scene MainMenu\nprint PlayerName\nquit\n";
    GameProcess phone(dir, "--headless --seed 1 --scene MainMenu --data-dir data --script quick.tavo");
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(phone.waitFor("never printed"), "");
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60)) << "waited out the limit";
    const GameRun run = phone.finish();
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("PlayerName="), std::string::npos) << run.output;
    EXPECT_FALSE(phone.waitFor("PlayerName=(.+)\n").empty()) << "what it printed is read after it ended too";
    fs::remove_all(dir);
}

TEST(GameProcess, APhonePastItsLimitIsStopped)
{
    const fs::path dir = scratch("runner-limit");
    std::ofstream(dir / "long.tavo") << "expect-scene MainMenu\nprint PlayerName\nwait 60\nquit\n";
    const auto start = std::chrono::steady_clock::now();
    GameProcess phone(dir, "--headless --wall-clock --seed 1 --scene MainMenu --data-dir data --script long.tavo",
                      std::chrono::seconds(3));
    EXPECT_FALSE(phone.waitFor("PlayerName=(.*)\n", std::chrono::seconds(3)).empty()) << phone.output();
    const GameRun run = phone.finish();
    EXPECT_EQ(run.exitCode, 124) << run.output;  // timeout's code for a run cut at its limit
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
    fs::remove_all(dir);
}

}  // namespace
