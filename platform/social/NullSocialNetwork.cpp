/*
 * Answers nothing inside the requesting call: callbacks wait in m_due until poll() runs them.
 * Requests pass through refuse(), which ties the answer to its owner, while initialize() has no
 * owner and its callback runs regardless.
 */
#include "platform/social/NullSocialNetwork.h"

void NullSocialNetwork::initialize(std::function<void()> done)
{
    if (done) m_due.push_back({false, {}, std::move(done)});
}

void NullSocialNetwork::refuse(SocialAnswer::Kind kind, const Lifetime& owner, AnswerCallback done)
{
    // Without a callback nothing is queued, so hasWork() is not raised.
    if (!done) return;
    SocialAnswer a;
    a.kind = kind;
    a.error = "no social network in this build";
    m_due.push_back({true, owner.watch(), [done = std::move(done), a] { done(a); }});
}

// The prompt callback is dropped and never called.
void NullSocialNetwork::logIn(const std::vector<std::string>&, const Lifetime& owner, PromptCallback, AnswerCallback done)
{
    refuse(SocialAnswer::Kind::Login, owner, std::move(done));
}

void NullSocialNetwork::graphGet(const std::string&, const Lifetime& owner, AnswerCallback done)
{
    refuse(SocialAnswer::Kind::Graph, owner, std::move(done));
}

void NullSocialNetwork::fetchPicture(const std::string&, const Lifetime& owner, AnswerCallback done)
{
    refuse(SocialAnswer::Kind::Graph, owner, std::move(done));
}

void NullSocialNetwork::share(const ShareContent&, const Lifetime& owner, AnswerCallback done)
{
    refuse(SocialAnswer::Kind::Share, owner, std::move(done));
}

void NullSocialNetwork::poll()
{
    // The queue is emptied first, so a callback may make new requests without disturbing the loop;
    // those wait for the next poll.
    auto due = std::move(m_due);
    m_due.clear();
    for (auto& d : due)
        if (!d.owned || !d.owner.expired()) d.run();
}
