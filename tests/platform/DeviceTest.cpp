/*
 * Checks what the two devices report and which addresses they agree to open. The headless one
 * returns readings that a test sets and keeps lists of opened and refused addresses; the SDL one
 * is asked only for refusals and for its readings on a desktop.
 */
#include <gtest/gtest.h>

#include "platform/device/RecordingLog.h"
#include "platform/headless/HeadlessDevice.h"
#include "platform/sdl/SdlDevice.h"

TEST(HeadlessDevice, OpensWebAddressesAndRefusesTheRestWithALogLine)
{
    RecordingLog log;
    HeadlessDevice device(&log);
    EXPECT_TRUE(device.openUrl("https://example.com/privacy"));
    EXPECT_FALSE(device.openUrl("file:///etc/passwd"));
    // The trailing newline gets an otherwise normal https address refused. The loop below makes
    // sure the log line does not repeat the address's session value.
    EXPECT_FALSE(device.openUrl("https://example.com/?session=secret\n"));
    ASSERT_EQ(device.openedUrls().size(), 1u);
    EXPECT_EQ(device.openedUrls()[0], "https://example.com/privacy");
    EXPECT_EQ(device.refusedUrls().size(), 2u);
    EXPECT_EQ(log.count(LogLevel::Error, "refused"), 2);
    for (const auto& e : log.entries()) EXPECT_EQ(e.line.find("secret"), std::string::npos) << e.line;
}

TEST(HeadlessDevice, ReadingsAreWhatTheTestSets)
{
    HeadlessDevice device;
    // The defaults are read before anything is set: an online Linux machine lying flat, with
    // gravity along negative z.
    EXPECT_EQ(device.platformName(), "Linux");
    EXPECT_TRUE(device.isInternetReachable());
    EXPECT_FLOAT_EQ(device.acceleration().z, -1.f);
    device.setPlatformName("Android");
    device.setBackKeyHeld(true);
    device.setAcceleration({0.5f, 0, 0});
    device.setInternetReachable(false);
    EXPECT_EQ(device.platformName(), "Android");
    EXPECT_TRUE(device.isBackKeyHeld());
    EXPECT_FLOAT_EQ(device.acceleration().x, 0.5f);
    EXPECT_FALSE(device.isInternetReachable());
    EXPECT_FALSE(device.quitRequested());
    device.quit();
    EXPECT_TRUE(device.quitRequested());
}

TEST(SdlDevice, RefusesAddressesThatAreNotWebOnes)
{
    RecordingLog log;
    SdlDevice device(&log);
    EXPECT_FALSE(device.openUrl("javascript:alert(1)"));
    // A scheme with no host behind it is refused as well.
    EXPECT_FALSE(device.openUrl("https://"));
    EXPECT_EQ(log.count(LogLevel::Error, "refused"), 2);
}

TEST(SdlDevice, ADesktopWithoutKeysHeldIsAPhoneLyingFlat)
{
    SdlDevice device(nullptr);
#if defined(__linux__) && !defined(__ANDROID__)
    // Android also defines __linux__, so the condition has to exclude it by name.
    EXPECT_EQ(device.platformName(), "Linux");
#endif
    // With a real sensor the values depend on how the machine is held, so the fixed ones below
    // would not apply.
    if (device.hasAccelerometer()) GTEST_SKIP() << "this machine has an accelerometer";
    Vec3 a = device.acceleration();
    EXPECT_FLOAT_EQ(a.x, 0.f);
    EXPECT_FLOAT_EQ(a.y, 0.f);
    EXPECT_FLOAT_EQ(a.z, -1.f);
    EXPECT_FALSE(device.isBackKeyHeld());
}
