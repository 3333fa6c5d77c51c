#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

#include "platform/sdl/SdlPictureDecoder.h"
#include "support/GameProcess.h"

namespace fs = std::filesystem;

namespace {

std::shared_ptr<Picture> readPicture(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    SdlPictureDecoder decoder;
    std::string error;
    return decoder.decode(bytes, error);
}

// How many pixels of two screenshots differ by more than a rounding step in any channel;
// -1 when they cannot be compared at all.
long differingPixels(const Picture& a, const Picture& b)
{
    if (a.width != b.width || a.height != b.height || !a.rgba || !b.rgba) return -1;
    long n = 0;
    for (std::size_t i = 0; i + 3 < a.rgba->size(); i += 4) {
        bool differs = false;
        for (int k = 0; k < 4; ++k) differs = differs || std::abs(int((*a.rgba)[i + k]) - int((*b.rgba)[i + k])) > 2;
        n += differs;
    }
    return n;
}

}  // namespace

// The rematch offer on the result screen, through the real binary: the result of the
// computer match that passed for an online one, before and after the player asks.
TEST(RematchScreenshot, TheOfferAndTheAskLookAsTheirReferences)
{
    fs::path dir = fs::path(::testing::TempDir()) / ("tavo-rematch-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "data");
    std::ofstream(dir / "data" / "settings.json") << "{\"Version\": 2, \"Multi\": 1, \"LeaveRoom\": 0}\n";
    std::ofstream(dir / "rematch.tavo") << "wait 0.5\nshot rematch-offer.png\ntap Rematch\nwait 0.2\n"
                                           "expect-text Rematch Asked\nshot rematch-asked.png\nquit\n";
    GameRun run = runGameBinary("--headless --seed 5 --data-dir data --scene GameOver --script rematch.tavo", dir.string());
    ASSERT_EQ(run.exitCode, 0) << run.output;
    for (const char* name : {"rematch-offer.png", "rematch-asked.png"}) {
        // References are refreshed on purpose only: copy the new shot into tests/golden/rematch/.
        auto actual = readPicture(dir / name);
        auto expected = readPicture(fs::path(TAVO_SOURCE_DIR) / "tests" / "golden" / "rematch" / name);
        ASSERT_TRUE(actual && expected) << name;
        EXPECT_EQ(differingPixels(*actual, *expected), 0) << name << " differs from its reference; see " << dir / name;
    }
    if (!HasFailure()) fs::remove_all(dir);
}
