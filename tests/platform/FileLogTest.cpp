/*
 * Checks a log that writes each message as one stamped line to a file and to stderr. Each test
 * captures stderr and keeps its FileLog in an inner block, so the log is gone before its output is
 * read.
 */
#include <gtest/gtest.h>

#include <regex>
#include <sstream>

#include "TempDir.h"
#include "platform/device/FileLog.h"

namespace {

std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
}

}  // namespace

TEST(FileLog, AppendsTimestampedLevelledLinesToTheFileAndStderr)
{
    TempDir dir;
    testing::internal::CaptureStderr();
    {
        FileLog log(dir / "data");
        log.info("Menu: opened");
        // The line break inside the message must come out as a space, so that one message stays
        // one line.
        log.error("Web: request failed\nwith two lines");
    }
    {
        // A second log on the same directory adds to the file: two lines and one make three.
        FileLog log(dir / "data");
        log.info("second run");
    }
    std::string err = testing::internal::GetCapturedStderr();
    auto file = lines(TempDir::readFile(dir / "data" / "tavo.log"));
    ASSERT_EQ(file.size(), 3u);
    const std::regex stamp(R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} )");
    for (const auto& l : file) EXPECT_TRUE(std::regex_search(l, stamp)) << l;
    EXPECT_NE(file[0].find(" INFO  Menu: opened"), std::string::npos) << file[0];
    EXPECT_NE(file[1].find(" ERROR Web: request failed with two lines"), std::string::npos) << file[1];
    EXPECT_NE(file[2].find("second run"), std::string::npos);
    // Whole lines are compared, stamps included, so both outputs must carry the same time for a
    // message.
    EXPECT_EQ(lines(err), file);
}

TEST(FileLog, WithoutAFileItStillWritesToStderr)
{
    TempDir dir;
    // A plain file where a directory is needed makes the log's path impossible to create.
    TempDir::writeFile(dir / "occupied", "x");
    testing::internal::CaptureStderr();
    {
        FileLog log(dir / "occupied" / "data");
        EXPECT_FALSE(log.hasFile());
        log.error("Audio: no device");
    }
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("cannot open"), std::string::npos) << err;
    EXPECT_NE(err.find("ERROR Audio: no device"), std::string::npos) << err;
}

TEST(FileLog, MovesALargeOldLogAsideOnStart)
{
    TempDir dir;
    TempDir::writeFile(dir / "tavo.log", std::string(FileLog::kRotateBytes + 10, 'x'));
    testing::internal::CaptureStderr();
    {
        FileLog log(dir.path());
        log.info("fresh");
    }
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::filesystem::file_size(dir / "tavo.log.1"), FileLog::kRotateBytes + 10);
    // Only "fresh" is in the new file; the old content went to tavo.log.1.
    EXPECT_EQ(lines(TempDir::readFile(dir / "tavo.log")).size(), 1u);
}
