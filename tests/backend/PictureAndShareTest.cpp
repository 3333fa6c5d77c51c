/*
 * Tests the pictures and the share dialog of the social network client. Pictures are asked for
 * both directly and by way of an address, and answers that hold no picture must turn into errors.
 * Sharing is checked by the address that the device was told to open. Answers arrive through
 * callbacks while polling, so each test waits before it looks at one.
 */
#include <gtest/gtest.h>

#include "support/BackendFixture.h"
#include "support/Stores.h"

namespace {

class Pictures : public BackendTest {};

// Reads the width from a PNG header. After the 8-byte signature come the length and type of the
// first chunk, 4 bytes each, so the width starts at byte 16 with the highest byte first: 0, 0, 0,
// 140 gives 140. Data shorter than 24 bytes, where width and height end, gives -1, which matches
// no expected width.
int pngWidth(const std::vector<std::uint8_t>& png)
{
    if (png.size() < 24) return -1;
    return (png[16] << 24) | (png[17] << 16) | (png[18] << 8) | png[19];
}

// The two ways use different sizes, 100 and 140, so a picture from the wrong request would be
// noticed. With redirect=false the answer is JSON that holds an address, and the picture has to be
// fetched from there in a second step.
TEST_P(Pictures, ASquarePictureComesWithAndWithoutTheRedirect)
{
    start();
    auto players = loginPlayers({{"Ann"}, {"Ben"}});
    TestPlayer& ann = players[0];

    std::optional<SocialAnswer> direct;
    ann.social->graphGet("/" + players[1].socialId + "/picture?type=square&height=100&width=100", owner,
                         [&](const SocialAnswer& a) { direct = a; });
    ASSERT_TRUE(pollUntil([&] { return direct.has_value(); }));
    ASSERT_TRUE(direct->ok()) << direct->error;
    EXPECT_TRUE(WebSocialNetwork::looksLikePicture(direct->picture));
    EXPECT_EQ(pngWidth(direct->picture), 100);

    std::optional<SocialAnswer> address;
    ann.social->graphGet("/me/picture?type=square&height=140&width=140&redirect=false", owner,
                         [&](const SocialAnswer& a) { address = a; });
    ASSERT_TRUE(pollUntil([&] { return address.has_value(); }));
    ASSERT_TRUE(address->ok()) << address->error;
    EXPECT_TRUE(address->picture.empty());
    const std::string url = address->result["data"].value("url", "");
    ASSERT_FALSE(url.empty()) << address->result.dump();

    std::optional<SocialAnswer> fetched;
    ann.social->fetchPicture(url, owner, [&](const SocialAnswer& a) { fetched = a; });
    ASSERT_TRUE(pollUntil([&] { return fetched.has_value(); }));
    ASSERT_TRUE(fetched->ok()) << fetched->error;
    EXPECT_EQ(pngWidth(fetched->picture), 140);
}

TEST_P(Pictures, AnAnswerThatIsNotAPictureIsRejected)
{
    start();
    auto players = loginPlayers({{"Ann"}});
    struct Case {
        const char* name;
        // Each case brings its own request and takes the callback as an argument, so one loop can
        // make the same checks for fetchPicture and graphGet.
        std::function<void(SocialNetwork::AnswerCallback)> ask;
        const char* want;
    };
    // Taken before the cases are built, because their lambdas hold it by reference.
    TestPlayer& ann = players[0];
    const std::vector<Case> cases = {
        {"a JSON page where a picture was expected",
         [&](auto done) { ann.social->fetchPicture(server->url() + "/health", owner, done); }, "not a picture"},
        {"an HTML page", [&](auto done) { ann.social->fetchPicture(server->url() + "/device", owner, done); },
         "not a picture"},
        {"the picture of nobody",
         [&](auto done) { ann.social->graphGet("/999999999999999/picture?type=square&width=50&height=50", owner, done); },
         "No user"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<SocialAnswer> answer;
        c.ask([&](const SocialAnswer& a) { answer = a; });
        // The callback writes into a variable of this pass, so the wait also keeps that variable
        // alive until the answer is there.
        ASSERT_TRUE(pollUntil([&] { return answer.has_value(); }));
        EXPECT_FALSE(answer->ok());
        EXPECT_TRUE(answer->picture.empty());
        EXPECT_NE(answer->error.find(c.want), std::string::npos) << answer->error;
    }
}

// The player is made but never logged in, so there is no token to send. The refusal must come as
// an ordinary answer with an error, not as silence.
TEST_P(Pictures, GraphRequestsWithoutALoginAreRefused)
{
    start();
    TestPlayer p = makePlayer("Guest");
    std::optional<SocialAnswer> me;
    p.social->graphGet("/me", owner, [&](const SocialAnswer& a) { me = a; });
    ASSERT_TRUE(pollUntil([&] { return me.has_value(); }));
    EXPECT_FALSE(me->ok());
    EXPECT_NE(me->error.find("access token"), std::string::npos) << me->error;
}

TEST_P(Pictures, ShareOpensTheWebShareDialogInTheBrowser)
{
    start();
    TestPlayer p = makePlayer("Ann");
    std::optional<SocialAnswer> shared;
    p.social->share({"https://play.example/tavo", "Tavo", "Close a box & draw again", ""}, owner,
                    [&](const SocialAnswer& a) { shared = a; });
    // The callback must not run inside the call to share itself, so callers can rely on share
    // returning first.
    EXPECT_FALSE(shared.has_value()) << "answers come from poll()";
    ASSERT_TRUE(pollUntil([&] { return shared.has_value(); }));
    EXPECT_TRUE(shared->ok()) << shared->error;
    EXPECT_EQ(shared->kind, SocialAnswer::Kind::Share);
    ASSERT_EQ(device.openedUrls().size(), 1u);
    const std::string opened = device.openedUrls()[0];
    // Finding the text at position 0 makes this a test for how the address begins.
    EXPECT_EQ(opened.rfind(server->url() + "/dialog/share?", 0), 0u) << opened;
    EXPECT_NE(opened.find("href=https%3A%2F%2Fplay.example%2Ftavo"), std::string::npos) << opened;
    // A bare & would end the parameter and cut the text short at "Close a box", so it has to
    // travel as %26.
    EXPECT_NE(opened.find("%26"), std::string::npos) << "the & of the text is encoded: " << opened;
}

// As with the other suites, the TEST_P tests above run only through this instantiation.
TAVO_ON_EVERY_STORE(Pictures);

}  // namespace
