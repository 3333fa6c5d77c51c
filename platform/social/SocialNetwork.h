#pragma once
#include <functional>
#include <string>
#include <vector>

#include "platform/engine/Lifetime.h"
#include "platform/social/DeviceLoginPrompt.h"
#include "platform/social/ShareContent.h"
#include "platform/social/SocialAnswer.h"

// The social network as the game uses it: login, graph requests, pictures, share, log-out.
// Every answer comes on the game thread from a later poll(), never from inside the call,
// and is dropped when its owner has ended. The access token lives in memory only.
class SocialNetwork {
public:
    using AnswerCallback = std::function<void(const SocialAnswer&)>;
    using PromptCallback = std::function<void(const DeviceLoginPrompt&)>;

    static constexpr const char* kFriendsPermission = "user_friends";

    virtual ~SocialNetwork() = default;

    // Called when the game's manager comes to life: whether the client is ready, and
    // making it ready (done runs from a later poll()).
    virtual bool isInitialized() const = 0;
    virtual void initialize(std::function<void()> done) = 0;
    // Called once the client is ready: tells the network the app was opened, where the
    // network counts that.
    virtual void activateApp() = 0;

    // Called by the manager to know whether a person is logged in, and who.
    virtual bool isLoggedIn() const = 0;
    virtual std::string userId() const = 0;
    // Called by the manager to hand the token to the game back-end's login; never logged.
    virtual std::string accessToken() const = 0;
    // Called by the friends board: whether the person granted a permission at login.
    virtual bool hasPermission(const std::string& permission) const = 0;

    // Called by the login control. Where the person approves on another screen (login for
    // devices), prompt gets the code and address to show. done gets the login answer, with
    // "user_id", "granted_permissions" and "declined_permissions" in its result.
    virtual void logIn(const std::vector<std::string>& permissions, const Lifetime& owner, PromptCallback prompt,
                       AnswerCallback done) = 0;
    // Called when the person closes the login popup: the login ends as cancelled.
    virtual void cancelLogIn() = 0;
    // Called by the manager: a GET on a graph path such as "/me" or
    // "/{id}/picture?type=square&height=140&width=140". A picture path answers with the
    // picture's bytes (and fails when they are not a picture); others with a result dictionary.
    virtual void graphGet(const std::string& path, const Lifetime& owner, AnswerCallback done) = 0;
    // Called for a picture at an address the graph gave; fails when it is not a picture.
    virtual void fetchPicture(const std::string& url, const Lifetime& owner, AnswerCallback done) = 0;
    // Called by the share controls.
    virtual void share(const ShareContent& content, const Lifetime& owner, AnswerCallback done) = 0;
    // Called by the log-out control: forgets the token and the person.
    virtual void logOut() = 0;

    // Called once a frame by the engine's network step: moves the login on, delivers answers.
    virtual void poll() = 0;
    // True while poll() has something to do (answers due, a login being moved on); a game
    // with a still screen polls only then. Requests in flight are the web client's.
    virtual bool hasWork() const { return true; }
};
