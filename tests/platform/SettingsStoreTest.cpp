/*
 * Checks what the settings stores promise: first the rules shared by the file and memory stores,
 * then how the file store copes with corrupt, unreadable or unwritable files, and last that its
 * data survives a killed process. Tests put files in a temporary directory before opening a store,
 * since opening is when existing files are read and moved aside. To learn what reached the disk
 * they open another store on the same directory. A recording log lets them count the errors
 * reported.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <functional>
#include <memory>
#include <random>
#include <thread>

#include "TempDir.h"
#include "platform/device/NullLog.h"
#include "platform/device/RecordingLog.h"
#include "platform/settings/FileSettingsStore.h"
#include "platform/settings/InMemorySettingsStore.h"

namespace fs = std::filesystem;

namespace {

// Counts files set aside as corrupt. Calling rfind with position 0 matches only at the start of
// the name, so it works as a prefix test.
int countAside(const fs::path& dir)
{
    int n = 0;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.path().filename().string().rfind("settings.json.corrupt-", 0) == 0) ++n;
    return n;
}

// The inode number changes when a new file takes the old one's place, which shows a rewrite
// without relying on time stamps. Zero stands for a failed stat, so callers must rule it out
// before comparing.
ino_t inodeOf(const fs::path& p)
{
    struct stat st {};
    return ::stat(p.c_str(), &st) == 0 ? st.st_ino : 0;
}

}  // namespace

// Both stores keep the same promises to the game.
class SettingsContract : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override
    {
        if (GetParam() == "file") m_store = std::make_unique<FileSettingsStore>(m_dir.path(), &m_log);
        else m_store = std::make_unique<InMemorySettingsStore>();
    }
    // The store is declared last and so destroyed first, while the directory and the log it was
    // given still exist.
    TempDir m_dir;
    RecordingLog m_log;
    std::unique_ptr<SettingsStore> m_store;
};

TEST_P(SettingsContract, MissingKeysReadAsZeroAndEmpty)
{
    EXPECT_EQ(m_store->getInt("HScore"), 0);
    EXPECT_EQ(m_store->getString("NickName"), "");
    EXPECT_FALSE(m_store->hasKey("HScore"));
}

TEST_P(SettingsContract, AKeyHoldsOneKindAtATime)
{
    m_store->setString("Multi", "two");
    EXPECT_EQ(m_store->getInt("Multi"), 0);
    EXPECT_EQ(m_store->getString("Multi"), "two");
    // Setting the other kind replaces the value instead of keeping both. Reading the wrong kind
    // gives the default and, as the check at the end shows, logs no error.
    m_store->setInt("Multi", 2);
    EXPECT_EQ(m_store->getInt("Multi"), 2);
    EXPECT_EQ(m_store->getString("Multi"), "");
    m_store->deleteKey("Multi");
    EXPECT_FALSE(m_store->hasKey("Multi"));
    EXPECT_EQ(m_store->getInt("Multi"), 0);
    EXPECT_EQ(m_log.errorCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(Stores, SettingsContract, ::testing::Values("file", "memory"));

TEST(InMemorySettingsStore, RecordsEveryWriteEvenUnchangedOnes)
{
    InMemorySettingsStore store;
    store.setInt("Sound", 1);
    store.setInt("Sound", 1);
    store.deleteKey("Login");
    // The repeated value and the delete of a missing key are recorded too, so tests can check what
    // the game asked for and not only what changed.
    ASSERT_EQ(store.writes().size(), 3u);
    EXPECT_EQ(store.writes()[2].kind, InMemorySettingsStore::Write::Kind::Delete);
    EXPECT_EQ(store.lastIntWritten("Sound"), 1);
    EXPECT_FALSE(store.lastIntWritten("Music").has_value());
    EXPECT_TRUE(store.wasWritten("Login"));
}

TEST(FileSettingsStore, ValuesSurviveReopening)
{
    TempDir dir;
    // Neither directory exists yet; the store has to create both.
    auto data = dir / "nested" / "data";
    RecordingLog log;
    {
        FileSettingsStore store(data, &log);
        store.setInt("HScore", 17);
        store.setInt("Low", INT_MIN);
        store.setInt("High", INT_MAX);
        store.setString("NickName", "Zoë \"the box\"\nsecond line");
        // An empty string reads the same as a missing key, so only hasKey can tell them apart
        // later.
        store.setString("Empty", "");
        store.setInt("Gone", 5);
        store.deleteKey("Gone");
    }
    FileSettingsStore again(data, &log);
    EXPECT_EQ(again.getInt("HScore"), 17);
    EXPECT_EQ(again.getInt("Low"), INT_MIN);
    EXPECT_EQ(again.getInt("High"), INT_MAX);
    EXPECT_EQ(again.getString("NickName"), "Zoë \"the box\"\nsecond line");
    EXPECT_TRUE(again.hasKey("Empty"));
    EXPECT_FALSE(again.hasKey("Gone"));
    EXPECT_EQ(log.errorCount(), 0);
}

TEST(FileSettingsStore, RewritesTheFileOnlyWhenAValueChanges)
{
    TempDir dir;
    FileSettingsStore store(dir.path(), nullptr);
    store.setInt("Sound", 1);
    ino_t first = inodeOf(store.path());
    // Makes sure the file exists, or two failed lookups would compare as equal below.
    ASSERT_NE(first, 0u);
    store.setInt("Sound", 1);
    store.deleteKey("NotThere");
    EXPECT_EQ(inodeOf(store.path()), first);
    store.setInt("Sound", 0);
    EXPECT_NE(inodeOf(store.path()), first);
}

struct CorruptCase {
    const char* name;
    std::string bytes;
};

// GoogleTest finds this function by its name and argument type and prints the case's name in place
// of its raw bytes.
void PrintTo(const CorruptCase& c, std::ostream* os) { *os << c.name; }

class CorruptSettingsFile : public ::testing::TestWithParam<CorruptCase> {};

TEST_P(CorruptSettingsFile, StartsFromDefaultsAndKeepsTheFileAside)
{
    TempDir dir;
    auto file = dir / "settings.json";
    TempDir::writeFile(file, GetParam().bytes);
    // Outlives both stores, so the final count of one error also shows that the second opening
    // found nothing wrong.
    RecordingLog log;
    {
        FileSettingsStore store(dir.path(), &log);
        EXPECT_FALSE(store.hasKey("Sound"));
        EXPECT_EQ(store.getInt("Sound"), 0);
        EXPECT_EQ(log.count(LogLevel::Error, "corrupt"), 1);
        auto aside = dir / "settings.json.corrupt-1";
        ASSERT_TRUE(fs::exists(aside));
        // The rejected file is kept byte for byte, so nothing in it is lost.
        EXPECT_EQ(TempDir::readFile(aside), GetParam().bytes);
        store.setInt("Sound", 1);
    }
    FileSettingsStore again(dir.path(), &log);
    EXPECT_EQ(again.getInt("Sound"), 1);
    EXPECT_EQ(log.errorCount(), 1);
}

// Some cases are not JSON at all. Others are valid JSON of the wrong shape, or hold a value that
// is neither a string nor an int, such as 3000000000, which is above INT_MAX (2147483647). One
// such value rejects the whole file. The first case gives its length because its zero byte would
// otherwise end the string early.
INSTANTIATE_TEST_SUITE_P(
    Cases, CorruptSettingsFile,
    ::testing::Values(CorruptCase{"garbage", std::string("\x89\x00\xff\x13garbage", 11)},
                      CorruptCase{"empty", ""},
                      CorruptCase{"truncated", "{\"Sound\": 1, \"NickName\": \"Bo"},
                      CorruptCase{"array", "[1, 2, 3]"},
                      CorruptCase{"number", "42"},
                      CorruptCase{"float", "{\"Sound\": 1.5}"},
                      CorruptCase{"boolean", "{\"Sound\": true}"},
                      CorruptCase{"null", "{\"NickName\": null}"},
                      CorruptCase{"nested", "{\"Sound\": {\"on\": 1}}"},
                      CorruptCase{"too_big_for_int", "{\"HScore\": 3000000000}"},
                      CorruptCase{"too_small_for_int", "{\"HScore\": -3000000000}"}),
    [](const auto& param) { return std::string(param.param.name); });

// Number 1 is already taken, so the first bad file becomes number 2 and the next one number 3. The
// stores are opened and closed at once, because opening alone moves the file aside.
TEST(FileSettingsStore, NeverOverwritesAFileKeptAside)
{
    TempDir dir;
    TempDir::writeFile(dir / "settings.json", "first bad");
    TempDir::writeFile(dir / "settings.json.corrupt-1", "older bad");
    { FileSettingsStore store(dir.path(), nullptr); }
    TempDir::writeFile(dir / "settings.json", "second bad");
    { FileSettingsStore store(dir.path(), nullptr); }
    EXPECT_EQ(TempDir::readFile(dir / "settings.json.corrupt-1"), "older bad");
    EXPECT_EQ(TempDir::readFile(dir / "settings.json.corrupt-2"), "first bad");
    EXPECT_EQ(TempDir::readFile(dir / "settings.json.corrupt-3"), "second bad");
}

TEST(FileSettingsStore, IgnoresATemporaryFileLeftByAnInterruptedWrite)
{
    TempDir dir;
    TempDir::writeFile(dir / "settings.json", "{\"HScore\": 9}");
    // Cut off in the middle, as a write that never finished would leave it. The value must come
    // from settings.json, and the leftover is removed.
    TempDir::writeFile(dir / "settings.json.tmp", "{\"HScore\": 1");
    RecordingLog log;
    FileSettingsStore store(dir.path(), &log);
    EXPECT_EQ(store.getInt("HScore"), 9);
    EXPECT_EQ(log.errorCount(), 0);
    EXPECT_FALSE(fs::exists(dir / "settings.json.tmp"));
}

TEST(FileSettingsStore, AnUnusableDataDirectoryKeepsSettingsInMemory)
{
    TempDir dir;
    // A plain file in the path makes creating the directory fail whatever rights the user has,
    // which taking away permissions would not do for root.
    TempDir::writeFile(dir / "occupied", "a file where the data directory should go");
    RecordingLog log;
    FileSettingsStore store(dir / "occupied" / "data", &log);
    store.setInt("Sound", 1);
    store.setString("NickName", "Ann");
    EXPECT_EQ(store.getInt("Sound"), 1);
    EXPECT_EQ(store.getString("NickName"), "Ann");
    EXPECT_FALSE(store.persists());
    EXPECT_TRUE(log.hasError("data directory"));
}

TEST(FileSettingsStore, AnUnreadableFileIsLeftAloneAndSettingsStayInMemory)
{
    TempDir dir;
    // A directory cannot be read as a settings file. The one inside it shows whether the store
    // cleared or replaced what it found.
    fs::create_directories(dir / "settings.json" / "inside");
    RecordingLog log;
    FileSettingsStore store(dir.path(), &log);
    store.setInt("Sound", 1);
    EXPECT_EQ(store.getInt("Sound"), 1);
    EXPECT_TRUE(log.hasError("settings.json"));
    EXPECT_TRUE(fs::is_directory(dir / "settings.json" / "inside"));
    // Unreadable is not treated as corrupt, so nothing is moved aside.
    EXPECT_EQ(countAside(dir.path()), 0);
}

TEST(FileSettingsStore, AFailedWriteIsLoggedOnceAndNothingIsLostWhenWritingWorksAgain)
{
    TempDir dir;
    RecordingLog log;
    FileSettingsStore store(dir.path(), &log);
    store.setInt("Sound", 1);
    // A directory in the way of the temporary file makes every write fail.
    fs::create_directories(dir / "settings.json.tmp");
    // This write and the next both fail, yet only one error may be logged; the values stay
    // readable from memory.
    store.setInt("HScore", 12);
    store.setString("NickName", "Ann");
    EXPECT_EQ(log.count(LogLevel::Error, "cannot write"), 1);
    EXPECT_EQ(store.getInt("HScore"), 12);
    fs::remove(dir / "settings.json.tmp");
    // The first write that works stores all values, including the two that failed to reach the
    // disk, and reports the recovery once.
    store.setInt("Login", 2);
    EXPECT_EQ(log.count(LogLevel::Info, "works again"), 1);

    FileSettingsStore again(dir.path(), &log);
    EXPECT_EQ(again.getInt("Sound"), 1);
    EXPECT_EQ(again.getInt("HScore"), 12);
    EXPECT_EQ(again.getString("NickName"), "Ann");
    EXPECT_EQ(again.getInt("Login"), 2);
}

namespace {

// The text written in round k: its number, then a long run of one letter that alternates
// with k, so a torn or mixed write would show.
std::string payload(int k) { return std::to_string(k) + ":" + std::string(48 * 1024, k % 2 ? 'b' : 'a'); }

// Takes the round from the digits before the colon, builds that round's payload again and compares
// the whole text. For "7:" exactly 49152 letters b must follow; a shorter run or a single a fails.
// Without a colon, or without anything before it, k is left unchanged.
bool payloadIsWhole(const std::string& text, int& k)
{
    auto colon = text.find(':');
    if (colon == std::string::npos || colon == 0) return false;
    k = std::stoi(text.substr(0, colon));
    return text == payload(k);
}

// The child's work: rewrite the settings as fast as it can until it is killed.
[[noreturn]] void writeForever(const fs::path& dir, int readyFd)
{
    alarm(30);  // never outlive a parent that died
    FileSettingsStore store(dir, &NullLog::instance());
    // Carries on from the stored round, so the numbers grow from one child to the next and the
    // parent can notice a step back.
    int k = store.getInt("Round");
    bool told = false;
    for (;;) {
        ++k;
        store.setInt("Round", k);
        store.setString("Payload", payload(k));
        // The parent is told only after both keys have been written once, so it never kills a
        // child before a payload exists.
        if (!told) {
            char byte = 1;
            [[maybe_unused]] auto n = ::write(readyFd, &byte, 1);
            told = true;
        }
    }
}

}  // namespace

TEST(FileSettingsStore, SurvivesAProcessKilledMidWrite)
{
    TempDir dir;
    // The fixed seed repeats the same delays on each run, though where in a write the kill lands
    // still depends on timing.
    std::mt19937 rng(20240601);
    std::uniform_int_distribution<int> delayUs(0, 20000);
    int lastRound = 0;
    for (int attempt = 0; attempt < 12; ++attempt) {
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(fds[0]);
            // Never returns, so the child cannot go on into the parent's half of the loop.
            writeForever(dir.path(), fds[1]);
        }
        ::close(fds[1]);
        char byte = 0;
        // Blocks until the child reports. The parent has closed its own write end, so if the child
        // dies first, read returns 0 instead of waiting for ever.
        ASSERT_EQ(::read(fds[0], &byte, 1), 1) << "the writer died before its first write";
        ::close(fds[0]);
        std::this_thread::sleep_for(std::chrono::microseconds(delayUs(rng)));
        ::kill(child, SIGKILL);
        int status = 0;
        // The child must be gone before the store is opened, or two processes would be using the
        // same files.
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        // An ordinary exit would mean the writer had stopped by itself and no write was
        // interrupted.
        ASSERT_TRUE(WIFSIGNALED(status));

        RecordingLog log;
        FileSettingsStore store(dir.path(), &log);
        // A kill in the middle of a write must leave the earlier file intact, so nothing is
        // reported or set aside.
        EXPECT_EQ(log.errorCount(), 0) << "attempt " << attempt;
        ASSERT_EQ(countAside(dir.path()), 0) << "attempt " << attempt;
        int round = store.getInt("Round");
        int payloadRound = -1;
        ASSERT_TRUE(payloadIsWhole(store.getString("Payload"), payloadRound)) << "attempt " << attempt;
        // The payload of round k is written just after "Round" = k, so it is k or k - 1.
        EXPECT_TRUE(payloadRound == round || payloadRound == round - 1) << round << " vs " << payloadRound;
        // A write that returned is durable: nothing goes back to an older round.
        EXPECT_GE(round, lastRound);
        lastRound = round;
    }
    // Each of the 12 children finishes at least one round before it reports, so 12 is reached
    // without any further work. A higher number shows that writing was still going on when kills
    // came.
    EXPECT_GT(lastRound, 12);
}
