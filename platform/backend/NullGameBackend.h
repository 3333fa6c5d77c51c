/*
 * Keeps two pieces of state: the title id, which is only stored and read back, and a list of
 * refusals to deliver. The request methods share refuse(), which adds to that list; hasWork()
 * tells the engine that a poll() is due, and poll() delivers the refusals and empties the list. No
 * request reaches the network or its success callback.
 */
#pragma once
#include <memory>
#include <vector>

#include "platform/backend/GameBackend.h"

// The game back-end for builds and tests without one: nobody is ever logged in and every
// call fails on the next poll with a clear error.
class NullGameBackend : public GameBackend {
public:
    void setTitleId(const std::string& titleId) override { m_titleId = titleId; }
    std::string titleId() const override { return m_titleId; }
    bool isLoggedIn() const override { return false; }
    void loginWithSocialToken(const std::string&, const std::string&, bool, const Lifetime& owner,
                              Done<BackendLoginResult>, ErrorCallback failed) override;
    void updateDisplayName(const std::string&, const Lifetime& owner, Done<std::string>, ErrorCallback failed) override;
    void getAccountInfo(const std::string&, const Lifetime& owner, Done<BackendAccountInfo>, ErrorCallback failed) override;
    void updateStatistics(const std::vector<StatisticUpdate>&, const Lifetime& owner, std::function<void()>,
                          ErrorCallback failed) override;
    void getStatistics(const std::vector<std::string>&, const Lifetime& owner, Done<std::vector<StatisticValue>>,
                       ErrorCallback failed) override;
    void getLeaderboard(const std::string&, int, int, const Lifetime& owner, Done<std::vector<PlayerLeaderboardEntry>>,
                        ErrorCallback failed) override;
    void getFriendLeaderboard(const std::string&, int, int, bool, const Lifetime& owner,
                              Done<std::vector<PlayerLeaderboardEntry>>, ErrorCallback failed) override;
    void getLeaderboardAroundPlayer(const std::string& statistic, int maxResults, const Lifetime& owner,
                                    Done<std::vector<PlayerLeaderboardEntry>> done, ErrorCallback failed) override;
    void getFriendLeaderboardAroundPlayer(const std::string& statistic, int maxResults, bool includeSocialFriends,
                                          const Lifetime& owner, Done<std::vector<PlayerLeaderboardEntry>> done,
                                          ErrorCallback failed) override;
    // No ticket is held, so there is nothing to forget; refusals already queued still arrive.
    void logOut() override {}
    void poll() override;
    // True from a refused call until the next poll(). A game with a still screen polls only while
    // this holds, so a constant false would leave the failure undelivered.
    bool hasWork() const override { return !m_due.empty(); }

private:
    void refuse(const Lifetime& owner, ErrorCallback failed);
    std::string m_titleId;
    struct Due {
        // Weak, so that a waiting refusal does not keep its owner alive; once it has expired,
        // poll() drops the entry.
        std::weak_ptr<void> owner;
        // Never empty, since refuse() queues only callbacks that can be called.
        ErrorCallback failed;
    };
    std::vector<Due> m_due;
};
