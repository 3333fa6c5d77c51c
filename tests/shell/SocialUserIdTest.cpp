/*
 * Sends each id of one table through four manager calls that take a user id and tells refused ids
 * from accepted ones by two signs: an error line in the log and the error given to a failure
 * callback. The two texts differ, since the log line carries more words, and both are tied to the
 * manager's wording. The host is built without game screens, so the manager is driven directly.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "common/FacebookAndPlayFabManager.h"
#include "common/GraphResult.h"
#include "support/HeadlessHost.h"

namespace {

constexpr const char* kRefusal = "not a plain user id; nothing asked";

struct IdCase {
    std::string id;
    bool asked;
};

// Ids come from the other phone and from the back-end's boards; one that would change the
// request path must never reach the social network.
class SocialIds : public ::testing::TestWithParam<IdCase> {};

TEST_P(SocialIds, OnlyPlainIdsAreAskedAbout)
{
    HeadlessHost host(1, false);
    // Taken after the host is built, as the host's world installs a fresh manager as the app's.
    FacebookAndPlayFabManager& manager = FacebookAndPlayFabManager::Instance();
    const IdCase& c = GetParam();

    std::optional<GraphResult> nameError, pictureError, urlError;
    manager.GetFacebookUserName(c.id, {}, [&](const GraphResult& r) { nameError = r; });
    manager.GetFacebookUserPicture(c.id, 100, 100, {}, [&](const GraphResult& r) { pictureError = r; });
    manager.GetFacebookUserPictureFromUrl(c.id, 100, 100, {}, [&](const GraphResult& r) { urlError = r; });
    manager.GetOppInfo(c.id);
    host.frames(2);

    const int refusals = host.log.count(LogLevel::Error, kRefusal);
    if (c.asked) {
        EXPECT_EQ(refusals, 0);
        // An accepted id may still fail for other reasons, so only this one error is ruled out.
        for (const auto* e : {&nameError, &pictureError, &urlError})
            if (e->has_value()) {
                EXPECT_NE((*e)->error, "not a plain user id");
            }
    } else {
        // Three requests have a failure callback; GetOppInfo adds the fourth refusal, seen in the
        // log alone.
        EXPECT_EQ(refusals, 4) << "every request naming this id must be refused";
        for (const auto* e : {&nameError, &pictureError, &urlError}) {
            ASSERT_TRUE(e->has_value());
            EXPECT_EQ((*e)->error, "not a plain user id");
        }
    }
}

// The length limit lies between 64, accepted, and 65, refused; "null" is refused although its
// letters are plain.
INSTANTIATE_TEST_SUITE_P(Ids, SocialIds,
                         ::testing::Values(IdCase{"me", true}, IdCase{"10203040506", true}, IdCase{"ab_C-9", true},
                                           IdCase{std::string(64, '7'), true}, IdCase{"", false},
                                           IdCase{"null", false}, IdCase{"../oauth/access_token", false},
                                           IdCase{"1/friends", false}, IdCase{"1?fields=email", false},
                                           IdCase{"1#x", false}, IdCase{"1%2Fx", false}, IdCase{"a b", false},
                                           IdCase{std::string(65, '7'), false}));

}  // namespace
