#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/device/RecordingLog.h"
#include "platform/sdl/SdlPictureDecoder.h"
#include "platform/ui/Assets.h"
#include "TempDir.h"

namespace {

// The real decoder, counting the pictures decoded away from the game's thread.
class CountingDecoder : public PictureDecoder {
public:
    std::shared_ptr<Picture> decode(const std::vector<std::uint8_t>& bytes, std::string& error) override
    {
        if (std::this_thread::get_id() != m_game) ++onHelper;
        return m_real.decode(bytes, error);
    }
    std::atomic<int> onHelper{0};

private:
    SdlPictureDecoder m_real;
    std::thread::id m_game = std::this_thread::get_id();
};

std::string readFile(const std::filesystem::path& p)
{
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// One launch: the first screen asks for these pictures.
void launch(const std::filesystem::path& list, const std::string& key, const std::vector<std::string>& names,
            CountingDecoder& decoder, std::vector<PicturePtr>* out = nullptr)
{
    RecordingLog log;
    Assets assets(Assets::defaultRoot(), &decoder, &log);
    assets.beginStartupPreload(list, key);
    for (const auto& n : names) {
        auto p = assets.picture(n);
        if (out) out->push_back(p);
    }
    assets.endStartupPreload();
}

}  // namespace

TEST(StartupPreload, TheSecondLaunchDecodesTheFirstScreensPicturesAhead)
{
    TempDir dir;
    auto list = dir.path() / "startup-pictures.txt";
    const std::vector<std::string> names = {"splash/background", "splash/logo", "ui/white"};

    CountingDecoder first;
    launch(list, "first", names, first);
    EXPECT_EQ(first.onHelper, 0) << "nothing is known on the first launch";
    EXPECT_EQ(readFile(list), "screen first\nsplash/background\nsplash/logo\nui/white\n");

    CountingDecoder second;
    std::vector<PicturePtr> ahead;
    launch(list, "first", names, second, &ahead);
    EXPECT_EQ(second.onHelper, 3);

    // The pictures are the ones a plain load gives.
    RecordingLog log;
    SdlPictureDecoder plain;
    Assets reference(Assets::defaultRoot(), &plain, &log);
    for (std::size_t i = 0; i < names.size(); ++i) {
        auto want = reference.picture(names[i]);
        ASSERT_EQ(ahead[i]->width, want->width) << names[i];
        ASSERT_EQ(ahead[i]->height, want->height) << names[i];
        EXPECT_EQ(*ahead[i]->rgba, *want->rgba) << names[i];
        EXPECT_EQ(ahead[i]->name, names[i]);
    }
}

TEST(StartupPreload, AStaleOrForeignListOnlyCostsTheHeadStart)
{
    struct Case {
        const char* what;
        std::string list;
        int aheadExpected;
    };
    const Case cases[] = {
        {"another first screen", "screen MainMenu\nsplash/logo\n", 0},
        {"names that leave the images folder", "screen first\n../../config/deployment\n/etc/passwd\nsplash/logo\n", 1},
        {"a picture that no longer exists", "screen first\nsplash/gone\nsplash/logo\n", 1},
        {"not a list at all", std::string("\x89PNG\r\n\x1a\n", 8), 0},
    };
    for (const auto& c : cases) {
        TempDir dir;
        auto list = dir.path() / "startup-pictures.txt";
        std::ofstream(list, std::ios::binary) << c.list;
        CountingDecoder decoder;
        std::vector<PicturePtr> got;
        launch(list, "first", {"splash/logo", "ui/white"}, decoder, &got);
        EXPECT_EQ(decoder.onHelper, c.aheadExpected) << c.what;
        EXPECT_EQ(got[0]->width, 600) << c.what << ": the logo itself, whoever decoded it";
        EXPECT_EQ(readFile(list), "screen first\nsplash/logo\nui/white\n") << c.what << ": the list is brought up to date";
    }
}
