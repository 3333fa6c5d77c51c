#pragma once
#include <memory>
#include <vector>

#include "platform/social/SocialNetwork.h"

// The social network for builds and tests without one: it is ready at once, nobody is ever
// logged in, and every request fails on the next poll with a clear error.
class NullSocialNetwork : public SocialNetwork {
public:
    bool isInitialized() const override { return true; }
    void initialize(std::function<void()> done) override;
    void activateApp() override {}
    bool isLoggedIn() const override { return false; }
    std::string userId() const override { return {}; }
    std::string accessToken() const override { return {}; }
    bool hasPermission(const std::string&) const override { return false; }
    void logIn(const std::vector<std::string>& permissions, const Lifetime& owner, PromptCallback prompt,
               AnswerCallback done) override;
    void cancelLogIn() override {}
    void graphGet(const std::string& path, const Lifetime& owner, AnswerCallback done) override;
    void fetchPicture(const std::string& url, const Lifetime& owner, AnswerCallback done) override;
    void share(const ShareContent& content, const Lifetime& owner, AnswerCallback done) override;
    void logOut() override {}
    void poll() override;
    bool hasWork() const override { return !m_due.empty(); }

private:
    void refuse(SocialAnswer::Kind kind, const Lifetime& owner, AnswerCallback done);
    struct Due {
        bool owned = false;
        std::weak_ptr<void> owner;
        std::function<void()> run;
    };
    std::vector<Due> m_due;
};
