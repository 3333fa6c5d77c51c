/*
 * Checks how DeploymentSettings are put together: the shipped file gives every value, and an
 * optional override file replaces single keys. A bad override file is dropped as a whole, while a
 * bad value inside a readable one costs only that value; either way an error is logged. Most tests
 * load or merge, then compare the whole object with a fresh shipped() copy changed by hand, so a
 * change to any other compared setting fails too.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/TempDir.h"
#include "platform/device/RecordingLog.h"
#include "platform/device/UrlPolicy.h"
#include "platform/settings/DeploymentSettings.h"
#include "platform/ui/Assets.h"

namespace {

std::filesystem::path shippedFile()
{
    return Assets::defaultRoot() / "config" / DeploymentSettings::kFileName;
}

// The baseline for the comparisons. Its log is thrown away, as mistakes in the shipped file are
// caught by the first test below.
DeploymentSettings shipped()
{
    RecordingLog log;
    return DeploymentSettings::load(shippedFile(), {}, &log);
}

TEST(DeploymentSettings, TheShippedFileHoldsEveryValueAndNoMistake)
{
    RecordingLog log;
    DeploymentSettings d = DeploymentSettings::load(shippedFile(), {}, &log);
    EXPECT_EQ(log.errorCount(), 0) << (log.entries().empty() ? "" : log.entries().back().line);

    // Pointers to the members let one loop check each address, and a failure prints the one at
    // fault.
    for (const std::string* url : {&d.storeUrl, &d.exitUrl, &d.offlineExitUrl, &d.splashUrl, &d.offlineSplashUrl,
                                   &d.shareContentUrl, &d.sharePictureUrl, &d.backendBaseUrl, &d.socialBaseUrl,
                                   &d.socialDialogUrl})
        EXPECT_TRUE(isOpenableUrl(*url)) << "'" << *url << "'";
    // rfind from position 0 is a "starts with" test, so both ws and wss pass. The room address is
    // checked apart from the web addresses because it uses these schemes.
    EXPECT_EQ(d.roomServiceUrl.rfind("ws", 0), 0u) << d.roomServiceUrl;
    for (const std::string* text : {&d.backendTitleId, &d.socialAppId, &d.socialAppName, &d.roomAppId, &d.roomRegion,
                                    &d.roomVersionName, &d.shareContentTitle, &d.shareContentDescription})
        EXPECT_FALSE(text->empty());
    EXPECT_GT(d.roomGameVersion, 0);
    // Both promotion screens fall back to the same promoted store page.
    EXPECT_EQ(d.offlineExitUrl, d.offlineSplashUrl);
}

TEST(DeploymentSettings, AnOverrideReplacesOnlyTheKeysItNames)
{
    TempDir dir;
    TempDir::writeFile(dir / "deployment.json",
                       R"({"promotion": {"exitUrl": "https://mirror.example/exit.txt"},
                           "rooms": {"address": "wss://rooms.example:443/tavo", "gameVersion": 7}})");
    RecordingLog log;
    DeploymentSettings d = DeploymentSettings::load(shippedFile(), dir / "deployment.json", &log);
    EXPECT_EQ(log.errorCount(), 0);

    // Only the three named keys differ from the shipped values. The "rooms" group is overridden in
    // part, so its other keys must keep their values.
    DeploymentSettings expected = shipped();
    expected.exitUrl = "https://mirror.example/exit.txt";
    expected.roomServiceUrl = "wss://rooms.example:443/tavo";
    expected.roomGameVersion = 7;
    EXPECT_EQ(d, expected);
}

TEST(DeploymentSettings, NoOverrideFileIsNormal)
{
    TempDir dir;
    RecordingLog log;
    // A path is given but nothing is there, which must log no error, unlike a missing shipped
    // file.
    DeploymentSettings d = DeploymentSettings::load(shippedFile(), dir / "deployment.json", &log);
    EXPECT_EQ(log.errorCount(), 0);
    EXPECT_EQ(d, shipped());
}

TEST(DeploymentSettings, AMissingShippedFileIsLoggedAndLeavesEverythingEmpty)
{
    TempDir dir;
    RecordingLog log;
    DeploymentSettings d = DeploymentSettings::load(dir / "nowhere.json", {}, &log);
    EXPECT_TRUE(log.hasError("is missing"));
    // Without the shipped file there are no built-in values to fall back on: the result equals a
    // default-constructed object.
    EXPECT_EQ(d, DeploymentSettings{});
}

// One unusable override file: its test name, its full content, and a part of the log line it must
// cause.
struct BadFile {
    const char* name;
    // A std::string and not a C string, because the Binary case contains zero bytes.
    std::string content;
    const char* logged;
};
// Prints the name alone, which keeps the 300 KB content of the Huge case out of the test output.
void PrintTo(const BadFile& c, std::ostream* os) { *os << c.name; }

class BadOverrideFile : public ::testing::TestWithParam<BadFile> {};

// Nothing is taken from such a file. CutShort holds a complete exitUrl before it breaks off, and
// even that must not be applied.
TEST_P(BadOverrideFile, IsLoggedAndTheShippedValuesStay)
{
    TempDir dir;
    TempDir::writeFile(dir / "deployment.json", GetParam().content);
    RecordingLog log;
    DeploymentSettings d = DeploymentSettings::load(shippedFile(), dir / "deployment.json", &log);
    EXPECT_TRUE(log.hasError(GetParam().logged)) << GetParam().name;
    EXPECT_EQ(d, shipped());
}

// AList and AText are valid JSON but not objects. Huge is a valid object with a known key, so only
// its size, over 307,200 bytes, can get it refused. Binary states its length of 10 to keep the two
// zero bytes at its end.
INSTANTIATE_TEST_SUITE_P(
    Table, BadOverrideFile,
    ::testing::Values(
        BadFile{"Empty", "", "not valid JSON"},
        BadFile{"CutShort", R"({"promotion": {"exitUrl": "https://mirror.example/exit.txt")", "not valid JSON"},
        BadFile{"Binary", std::string("\x89PNG\r\n\x1a\n\0\0", 10), "not valid JSON"},
        BadFile{"AList", R"([{"promotion": {"exitUrl": "https://mirror.example/exit.txt"}}])", "does not hold a JSON object"},
        BadFile{"AText", R"("https://mirror.example/exit.txt")", "does not hold a JSON object"},
        BadFile{"Huge", "{\"share\": {\"contentTitle\": \"" + std::string(300 * 1024, 'x') + "\"}}", "bytes, more than"}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(DeploymentSettings, AnUnreadableOverrideIsLoggedAndIgnored)
{
    TempDir dir;
    // A directory with the file's name exists but cannot be read as a file, so this is an error
    // and not the silent case of a missing override.
    std::filesystem::create_directories(dir / "deployment.json");
    RecordingLog log;
    DeploymentSettings d = DeploymentSettings::load(shippedFile(), dir / "deployment.json", &log);
    EXPECT_TRUE(log.hasError("cannot read"));
    EXPECT_EQ(d, shipped());
}

struct BadValue {
    const char* name;
    // One group with its key and value, without the outer braces, which the test adds.
    std::string json;
    const char* logged;
};
void PrintTo(const BadValue& c, std::ostream* os) { *os << c.name; }

class BadOverrideValue : public ::testing::TestWithParam<BadValue> {};

TEST_P(BadOverrideValue, IsSkippedWhileTheGoodKeyBesideItApplies)
{
    // Every case also sets one good key, which must still be taken.
    std::string text = std::string(R"({"backend": {"titleId": "NEW1"}, )") + GetParam().json + "}";
    RecordingLog log;
    DeploymentSettings d = shipped();
    // The merge still returns true with a bad value in the text; the log is where the mistake
    // shows.
    ASSERT_TRUE(d.mergeText(text, "override", log));
    EXPECT_TRUE(log.hasError(GetParam().logged)) << GetParam().name << ": "
                                                 << (log.entries().empty() ? "" : log.entries().front().line);
    DeploymentSettings expected = shipped();
    expected.backendTitleId = "NEW1";
    EXPECT_EQ(d, expected) << GetParam().name;
}

// The cases cover wrong types, refused addresses, numbers out of range, and unknown names, where
// case matters: "exitURL" is not "exitUrl". ScriptAddress uses the raw string delimiter x because
// its text contains a bracket followed by a quote, which would end a plain raw string early.
INSTANTIATE_TEST_SUITE_P(
    Table, BadOverrideValue,
    ::testing::Values(
        BadValue{"NumberForAnAddress", R"("store": {"gameUrl": 42})", "'store.gameUrl' needs a text"},
        BadValue{"NullForAnAddress", R"("promotion": {"exitUrl": null})", "'promotion.exitUrl' needs a text"},
        BadValue{"FtpAddress", R"("promotion": {"exitUrl": "ftp://promo.example/exit.txt"})", "needs an http or https"},
        BadValue{"ScriptAddress", R"x("promotion": {"offlineExitUrl": "javascript:alert(1)"})x", "needs an http or https"},
        BadValue{"StoreSchemeAddress", R"("store": {"gameUrl": "market://details?id=x"})", "needs an http or https"},
        BadValue{"EmptyAddress", R"("share": {"pictureUrl": ""})", "'share.pictureUrl' needs an http or https"},
        BadValue{"AddressWithSpace", R"("promotion": {"exitUrl": "https://promo.example/a b"})", "needs an http or https"},
        BadValue{"RoomsOverHttp", R"("rooms": {"address": "http://127.0.0.1:7350"})", "needs a ws or wss address"},
        BadValue{"RoomsWithoutHost", R"("rooms": {"address": "ws://"})", "needs a ws or wss address"},
        BadValue{"VersionAsText", R"("rooms": {"gameVersion": "1"})", "'rooms.gameVersion' needs a whole number"},
        BadValue{"VersionFraction", R"("rooms": {"gameVersion": 1.5})", "needs a whole number"},
        BadValue{"VersionNegative", R"("rooms": {"gameVersion": -1})", "needs a whole number from 0"},
        BadValue{"VersionTooBig", R"("rooms": {"gameVersion": 99999999999})", "needs a whole number from 0"},
        BadValue{"VersionAsBool", R"("rooms": {"gameVersion": true})", "needs a whole number"},
        BadValue{"TextAsList", R"("social": {"appId": ["a"]})", "'social.appId' needs a text"},
        BadValue{"TextTooLong", R"("share": {"contentDescription": ")" + std::string(5000, 'd') + "\"}",
                 "is longer than"},
        BadValue{"UnknownKey", R"("promotion": {"exitURL": "https://promo.example/exit.txt"})",
                 "unknown key 'promotion.exitURL'"},
        BadValue{"UnknownGroup", R"("adverts": {"unitId": "x"})", "unknown group 'adverts'"},
        BadValue{"GroupNotAnObject", R"("rooms": "ws://127.0.0.1:7350")", "'rooms' needs an object"}),
    [](const auto& p) { return std::string(p.param.name); });

}  // namespace
