#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "support/GameProcess.h"
#include "support/Screenshots.h"

namespace fs = std::filesystem;

// The whole tour of the app as a player takes it, through the real binary: every screen
// from launch to an offline match and back, each with a screenshot, then quit.
TEST(TourScript, TheGameBinaryWalksEveryScreenAndQuits)
{
    // One folder per run: other builds on the machine may be walking the tour at the same time.
    fs::path dir = fs::path(::testing::TempDir()) / ("tavo-tour-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    fs::path script = fs::path(TAVO_SOURCE_DIR) / "tests" / "scripts" / "tour.tavo";
    GameRun run = runGameBinary("--headless --seed 5 --data-dir data --script " + script.string(), dir.string());
    ASSERT_EQ(run.exitCode, 0) << run.output;

    const char* shots[] = {"splash", "login", "main-menu", "help", "privacy", "exit", "mode-selection", "match",
                           "paused", "result"};
    int n = 1;
    for (const char* shot : shots) {
        char name[64];
        std::snprintf(name, sizeof name, "tour-%02d-%s.png", n++, shot);
        std::ifstream png(dir / name, std::ios::binary);
        char magic[4] = {};
        png.read(magic, 4);
        EXPECT_EQ(std::string(magic + 1, 3), "PNG") << name;

        // Each screen must look as it did when its reference was taken. References are
        // refreshed on purpose only: copy the new shot into tests/golden/tour/.
        auto actual = readScreenshot(dir / name);
        auto expected = readScreenshot(fs::path(TAVO_SOURCE_DIR) / "tests" / "golden" / "tour" / name);
        ASSERT_TRUE(actual && expected) << name;
        EXPECT_EQ(differingPixels(*actual, *expected), 0) << name << " differs from its reference; see " << dir / name;
    }
    EXPECT_NE(run.output.find("Engine: screen 'GameOver'"), std::string::npos);
    // Kept for a look when something differed.
    if (!HasFailure()) fs::remove_all(dir);
}
