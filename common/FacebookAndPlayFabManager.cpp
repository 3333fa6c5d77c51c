/*
 * Carries the player's session with the social network and the game back-end: login, names,
 * pictures, statistics, leaderboards and sharing. The social login comes first; SetLoggedInfo
 * marks it, asks for the user's name and starts the back-end login with the social access token.
 * That login's success sets IsLoggedOnPlayFab, which the statistic and leaderboard calls check
 * before they send anything. Results come back through callbacks: social answers pass
 * ValidateResult, and back-end errors end in PlayFabErrorCallback. Managers also register in a
 * process-wide list whose latest entry is what Instance returns.
 */
#include "common/FacebookAndPlayFabManager.h"

#include <algorithm>
#include <stdexcept>

#include "common/GraphResult.h"
#include "common/ImageUtils.h"
#include "common/SocialUserId.h"
#include "platform/Services.h"
#include "platform/device/Log.h"
#include "platform/settings/DeploymentSettings.h"
#include "platform/social/SecretRedaction.h"
#include "platform/social/SocialNetwork.h"
#include "platform/ui/Assets.h"

namespace {

const char* trueFalse(bool b) { return b ? "True" : "False"; }

}  // namespace

// Dereferences the deployment, log, social and back-end services at once, so all four must be set
// before a manager is built. The assets are kept as a pointer and must still live when a picture
// answer is decoded.
FacebookAndPlayFabManager::FacebookAndPlayFabManager(const Services& services, Assets& assets)
    : _playFabTitleId(services.deployment->backendTitleId),
      _contentUrl(services.deployment->shareContentUrl),
      _contentTitle(services.deployment->shareContentTitle),
      _contentDescription(services.deployment->shareContentDescription),
      _pictureUrl(services.deployment->sharePictureUrl),
      m_log(*services.log),
      m_social(*services.social),
      m_backend(*services.backend),
      m_assets(&assets)
{
    m_log.info(std::string("FacebookAndPlayFabManager => social network client initialised: ") +
               trueFalse(m_social.isInitialized()));
    // With a client that is already initialised, neither initialize nor activateApp runs here. The
    // callback captures this, which is why it is wrapped by m_life.
    if (!m_social.isInitialized()) m_social.initialize(m_life.guard([this] { m_social.activateApp(); }));
    // What the manager does when it starts, before the first frame.
    m_backend.setTitleId(_playFabTitleId);
}

namespace {

// The installed managers, the latest last.
std::vector<FacebookAndPlayFabManager*>& installed()
{
    // Built on first use, so it does not depend on the order in which static objects are
    // initialised. The pointers do not own the managers; each manager takes itself out when it is
    // destroyed.
    static std::vector<FacebookAndPlayFabManager*> managers;
    return managers;
}

}  // namespace

// For a manager that was not installed the erased range is empty and nothing changes. If A and
// then B were installed, destroying B makes A the answer of Instance again.
FacebookAndPlayFabManager::~FacebookAndPlayFabManager()
{
    auto& managers = installed();
    managers.erase(std::remove(managers.begin(), managers.end(), this), managers.end());
}

// Removing first keeps a manager in the list at most once and moves it to the end: with A, B in
// the list, installing A again gives B, A.
void FacebookAndPlayFabManager::install()
{
    auto& managers = installed();
    managers.erase(std::remove(managers.begin(), managers.end(), this), managers.end());
    managers.push_back(this);
}

// Throws when no manager is installed, so code that may run outside a game world should ask
// present() first. The reference is good for as long as that manager lives.
FacebookAndPlayFabManager& FacebookAndPlayFabManager::Instance()
{
    if (installed().empty())
        throw std::logic_error("FacebookAndPlayFabManager::Instance was asked for outside a game world: the manager "
                               "is the world's, and no GameWorld lives now");
    return *installed().back();
}

bool FacebookAndPlayFabManager::present()
{
    return !installed().empty();
}

bool FacebookAndPlayFabManager::FriendsPermissionGranted() const
{
    return m_social.hasPermission(SocialNetwork::kFriendsPermission);
}

// A cancelled request counts as invalid even when its error text is empty. The JSON is dumped on
// one line with the replace handler, because the default one throws on text that is not valid
// UTF-8 and logging a failure would then raise another.
bool FacebookAndPlayFabManager::ValidateResult(const SocialAnswer& result)
{
    if (result.error.empty() && !result.cancelled) return true;
    // The answer as JSON, with every token, ticket and code hidden.
    m_log.error(std::string(result.kindName()) + " is invalid (Cancelled=" + trueFalse(result.cancelled) +
                ", Error=" + result.error + ", JSON=" +
                withoutSecrets(result.result).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + ")");
    return false;
}

void FacebookAndPlayFabManager::LogOnFacebook(AnswerCallback success, AnswerCallback error)
{
    m_log.info(std::string("ScoreDeck.LogOnFacebook => initialised: ") + trueFalse(m_social.isInitialized()) +
               ", logged in: " + trueFalse(m_social.isLoggedIn()));
    // Covers a session the client already holds, where no new login is asked for.
    if (m_social.isLoggedIn()) {
        // No login answer on this path: the client still knows who is logged in.
        FacebookUserId = m_social.userId();
        SetLoggedInfo();
        // Runs before LogOnFacebook returns, and the answer carries just its kind. A callback that
        // needs the user's id has to take it from FacebookUserId, not from the answer.
        if (success) success(SocialAnswer{SocialAnswer::Kind::Login});
        return;
    }
    m_social.logIn(
        _permissions, m_life,
        [this](const DeviceLoginPrompt& prompt) {
            // The prompt and the waiting flag are set together for a screen to show; the answer
            // below resets both, whether the login succeeded or not.
            LoginPrompt = prompt;
            IsWaitingForLoginApproval = true;
        },
        [this, success, error](const SocialAnswer& answer) {
            IsWaitingForLoginApproval = false;
            LoginPrompt = {};
            if (ValidateResult(answer)) {
                // Must be set before SetLoggedInfo: the back-end login started there ends by
                // sending this id as the display name. It becomes empty when the answer has no
                // "user_id".
                FacebookUserId = answer.result.value("user_id", "");
                m_log.info(std::string("ScoreDeck.LogOnFacebook => logged in: ") + trueFalse(m_social.isLoggedIn()));
                SetLoggedInfo();
                // Reports the social login alone. The name and the back-end login have callbacks
                // of their own, so IsLoggedOnPlayFab may still be false at this point.
                if (success) success(answer);
            } else if (error) {
                error(answer);
            }
        });
}

// Does not touch the waiting flag or LoginPrompt; they are reset in the answer callback given to
// logIn.
void FacebookAndPlayFabManager::CancelLogOnFacebook()
{
    m_social.cancelLogIn();
}

void FacebookAndPlayFabManager::SetLoggedInfo()
{
    IsLoggedOnFacebook = true;
    // No error callback is given: a failure is logged by ValidateResult and FacebookUserName keeps
    // its former value.
    GetFacebookUserName("me", [this](const GraphResult& r) { FacebookUserName = r.result.value("name", ""); });
    LogOnPlayFab();
}

void FacebookAndPlayFabManager::LogOnPlayFab()
{
    // Keeps a repeated LogOnFacebook from logging in to the back-end again while that session
    // stands.
    if (IsLoggedOnPlayFab) return;
    m_backend.loginWithSocialToken(
        m_backend.titleId(), m_social.accessToken(), true, m_life,
        [this](const BackendLoginResult& r) { PlayFabLoginSuccessCallback(r); },
        [this](const BackendError& e) { PlayFabErrorCallback(&e); });
}

void FacebookAndPlayFabManager::PlayFabLoginSuccessCallback(const BackendLoginResult& result)
{
    m_log.info("ScoreDeck.LogOnPlayFab => Success!");
    // Has to come before UpdatePlayFabDisplayUserName, which refuses while this flag is false.
    IsLoggedOnPlayFab = true;
    PlayFabUserId = result.playFabId;
    GetFacebookUserPicture("me", PictureWidth, PictureHeight, [this](const GraphResult& r) {
        FacebookUserPictureSprite = ImageUtils::CreateSprite(r.texture, {0, 0, PictureWidth, PictureHeight}, {0, 0});
    });
    UpdatePlayFabDisplayUserName();
}

// A null error and one without a message give the same fixed line; in the second case the details
// are not logged either.
void FacebookAndPlayFabManager::PlayFabErrorCallback(const BackendError* error)
{
    if (!error || error->errorMessage.empty()) {
        m_log.error("ScoreDeck.PlayFabErrorCallback => [No error message from PlayFab]");
        return;
    }
    std::string text = "ScoreDeck.PlayFabErrorCallback => " + error->errorMessage + "\r\n";
    // One line per key: a key "Name" with the texts "too long" and "taken" becomes "Name => too
    // long | taken".
    for (const auto& [key, texts] : error->errorDetails) {
        std::string joined;
        for (const auto& t : texts) joined += (joined.empty() ? "" : " | ") + t;
        text += key + " => " + joined + "\r\n";
    }
    m_log.error(text);
}

void FacebookAndPlayFabManager::UpdatePlayFabDisplayUserName()
{
    if (!IsLoggedOnPlayFab) {
        m_log.error("ScoreDeck.UpdatePlayFabDisplayUserName => Not logged on PlayFab!");
        return;
    }
    // The name sent is FacebookUserId, not FacebookUserName. Success needs no action, so its
    // callback is empty.
    m_backend.updateDisplayName(FacebookUserId, m_life, {}, [this](const BackendError& e) { PlayFabErrorCallback(&e); });
}

// Returns true when the id was refused, and the caller must then return without asking. "me" is
// let through as the logged-in user's own alias. The error callback runs before this returns, and
// the refused id itself is left out of the log.
bool FacebookAndPlayFabManager::refuseUnplainId(const std::string& id, const char* operation, const GraphCallback& error)
{
    if (id == "me" || isPlainUserId(id)) return false;
    // Never sent: a slash, a question mark or a dot-dot in it would change what is asked.
    m_log.error(std::string("FacebookAndPlayFabManager.") + operation + " => not a plain user id; nothing asked");
    if (error) {
        GraphResult r;
        r.error = "not a plain user id";
        error(r);
    }
    return true;
}

void FacebookAndPlayFabManager::GetFacebookUserName(const std::string& id, GraphCallback success, GraphCallback error)
{
    if (refuseUnplainId(id, "GetFacebookUserName", error)) return;
    m_social.graphGet("/" + id, m_life, [this, success, error](const SocialAnswer& answer) {
        GraphResult r;
        // GraphResult extends SocialAnswer, so assigning through the base copies the answer's
        // fields and leaves the texture as it was constructed.
        static_cast<SocialAnswer&>(r) = answer;
        if (ValidateResult(answer)) {
            m_log.info("FacebookAndPlayFabManager.GetFacebookUserName => Success! (name: " +
                       answer.result.value("name", "") + ")");
            if (success) success(r);
        } else if (error) {
            error(r);
        }
    });
}

// Shared by both picture requests: wantTexture decides whether the answer must hold a picture to
// decode or is passed on as JSON. The callback keeps successLine as a bare pointer until the
// answer arrives, so pass a string literal.
void FacebookAndPlayFabManager::graphPicture(const std::string& path, bool wantTexture, const char* successLine,
                                             GraphCallback success, GraphCallback error)
{
    m_social.graphGet(path, m_life, [this, wantTexture, successLine, success, error](const SocialAnswer& answer) {
        GraphResult r;
        static_cast<SocialAnswer&>(r) = answer;
        bool ok = ValidateResult(answer);
        if (ok && wantTexture) {
            std::string why;
            // An empty picture is not decoded, so the reason stays empty and the log line below
            // goes without its bracketed part.
            r.texture = answer.picture.empty() ? nullptr : m_assets->decode(answer.picture, "social picture", why);
            if (!r.texture) {
                // A picture answer without a picture counts as a failure.
                m_log.error("ScoreDeck.GetFacebookUserPicture => the answer holds no picture" +
                            (why.empty() ? std::string() : " (" + why + ")"));
                // Sends the result to the error callback, where r.error is still empty because
                // ValidateResult had already accepted the answer.
                ok = false;
            }
        }
        if (ok) {
            if (success) success(r);
            m_log.info(successLine);
        } else if (error) {
            error(r);
        }
    });
}

void FacebookAndPlayFabManager::GetFacebookUserPicture(const std::string& id, int width, int height,
                                                       GraphCallback success, GraphCallback error)
{
    if (refuseUnplainId(id, "GetFacebookUserPicture", error)) return;
    // For "me" at 100 by 100 this gives "/me/picture?type=square&height=100&width=100".
    const std::string path = "/" + id + "/picture?type=square&height=" + std::to_string(height) +
                             "&width=" + std::to_string(width);
    graphPicture(path, true, "ScoreDeck.GetFacebookUserPicture => Success!", std::move(success), std::move(error));
}

void FacebookAndPlayFabManager::GetFacebookUserPictureFromUrl(const std::string& id, int width, int height,
                                                              GraphCallback success, GraphCallback error)
{
    if (refuseUnplainId(id, "GetFacebookUserPictureUrl", error)) return;
    // With redirect=false the network answers with JSON describing the picture instead of the
    // picture itself. The result can go straight to GetTextureFromGraphResult, which reads the
    // address from its "data" object.
    const std::string path = "/" + id + "/picture?type=square&height=" + std::to_string(height) +
                             "&width=" + std::to_string(width) + "&redirect=false";
    graphPicture(path, false, "ScoreDeck.GetFacebookUserPictureUrl => Success!", std::move(success), std::move(error));
}

void FacebookAndPlayFabManager::GetTextureFromGraphResult(const SocialAnswer& result, TextureCallback callback)
{
    std::string url;
    // The key is checked first because reading a missing key from a const JSON object with [] is
    // undefined behaviour. Without a "data" object the address stays empty and the fetch is still
    // asked for.
    if (result.result.contains("data") && result.result["data"].is_object())
        url = result.result["data"].value("url", "");
    // The download runs across frames; its answer arrives between them.
    m_social.fetchPicture(url, m_life, [this, callback](const SocialAnswer& answer) {
        PicturePtr texture;
        if (ValidateResult(answer)) {
            std::string why;
            texture = m_assets->decode(answer.picture, "social picture", why);
        }
        // Called after a failed download too, so the callback must check the texture before using
        // it.
        if (callback) callback(texture);
    });
}

void FacebookAndPlayFabManager::GetOppInfo(const std::string& id)
{
    // The opponent's sprite is replaced only on success; after a failure it keeps what it held.
    GetFacebookUserPicture(id, PictureWidth, PictureHeight, [this](const GraphResult& r) {
        FacebookOppPictureSprite = ImageUtils::CreateSprite(r.texture, {0, 0, PictureWidth, PictureHeight}, {0, 0});
    });
}

void FacebookAndPlayFabManager::LogOutFacebook()
{
    m_social.logOut();
    // The session ticket goes with the login it came from.
    m_backend.logOut();
    // Clearing this flag lets the next login reach the back-end again, since LogOnPlayFab returns
    // early while it is set.
    IsLoggedOnPlayFab = false;
    IsLoggedOnFacebook = false;
    FacebookUserName.clear();
    FacebookUserPictureSprite.reset();
    m_log.info("ScoreDeck.LogOutFacebook => logged out");
}

void FacebookAndPlayFabManager::UpdateStat(const std::string& name, int value, std::function<void()> success)
{
    // Without a back-end login the refusal is just logged: success is not called and the caller
    // gets no other sign.
    if (!IsLoggedOnPlayFab) {
        m_log.error("ScoreDeck.UpdateStat => Not logged on PlayFab!");
        return;
    }
    m_backend.updateStatistics(
        {{name, value}}, m_life,
        [this, name, value, success] {
            if (success) success();
            m_log.info("ScoreDeck.UpdateStat => Success! (Statistic '" + name + "', value " + std::to_string(value) +
                       ")");
        },
        [this](const BackendError& e) { PlayFabErrorCallback(&e); });
}

void FacebookAndPlayFabManager::GetLeaderboard(const std::string& name, bool friendsOnly, int maxResults,
                                               LeaderboardCallback success, int startPosition)
{
    if (!IsLoggedOnPlayFab) {
        m_log.error("ScoreDeck.GetLeaderboard => Not logged on PlayFab!");
        return;
    }
    // Both leaderboard requests below share these two callbacks. The name and friendsOnly are
    // captured by value since the answer may come after the call has returned; an empty list is
    // still a success, logged as 0 items.
    auto done = [this, name, friendsOnly, success](const std::vector<PlayerLeaderboardEntry>& rows) {
        if (success) success(rows);
        m_log.info("ScoreDeck.GetLeaderboard => Success! (Statistic '" + name + "', " +
                   (friendsOnly ? "Friends" : "Global") + ", " + std::to_string(rows.size()) + " items found)");
    };
    auto failed = [this](const BackendError& e) { PlayFabErrorCallback(&e); };
    if (friendsOnly)
        m_backend.getFriendLeaderboard(name, startPosition, maxResults, true, m_life, done, failed);
    else
        m_backend.getLeaderboard(name, startPosition, maxResults, m_life, done, failed);
}

// Takes no start position, unlike GetLeaderboard, as the rows are placed around the player.
// Without a back-end login it logs an error and success is not called.
void FacebookAndPlayFabManager::GetLeaderboardAroundPlayer(const std::string& name, bool friendsOnly, int maxResults,
                                                           LeaderboardCallback success)
{
    if (!IsLoggedOnPlayFab) {
        m_log.error("ScoreDeck.GetLeaderboardAroundPlayer => Not logged on PlayFab!");
        return;
    }
    auto done = [this, name, friendsOnly, success](const std::vector<PlayerLeaderboardEntry>& rows) {
        if (success) success(rows);
        m_log.info("ScoreDeck.GetLeaderboardAroundPlayer => Success! (Statistic '" + name + "', " +
                   (friendsOnly ? "Friends" : "Global") + ", " + std::to_string(rows.size()) + " items found)");
    };
    auto failed = [this](const BackendError& e) { PlayFabErrorCallback(&e); };
    if (friendsOnly)
        m_backend.getFriendLeaderboardAroundPlayer(name, maxResults, true, m_life, done, failed);
    else
        m_backend.getLeaderboardAroundPlayer(name, maxResults, m_life, done, failed);
}

void FacebookAndPlayFabManager::ShareOnFacebook(AnswerCallback success, AnswerCallback error)
{
    // Sharing needs the social login but not the back-end one. When it is missing, neither
    // callback runs.
    if (!IsLoggedOnFacebook) {
        m_log.info("ScoreDeck.ShareOnFacebook => Not logged on Facebook!");
        return;
    }
    // What is shared is fixed for the manager's life by the deployment texts read in the
    // constructor; the caller chooses only the callbacks.
    m_social.share({_contentUrl, _contentTitle, _contentDescription, _pictureUrl}, m_life,
                   [this, success, error](const SocialAnswer& answer) {
                       if (ValidateResult(answer)) {
                           if (success) success(answer);
                       } else if (error) {
                           error(answer);
                       }
                   });
}
