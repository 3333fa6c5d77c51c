/*
 * Turns each back-end call into a failure that arrives later. The request methods drop their
 * arguments and success callback and give the owner and error callback to refuse(), which queues
 * them in m_due. poll() empties that queue and hands the same error to each callback whose owner
 * still lives, so without poll() no caller hears anything.
 */
#include "platform/backend/NullGameBackend.h"

// A call without an error callback queues nothing, so poll() can invoke each entry unchecked and
// hasWork() stays false when there is nobody to tell.
void NullGameBackend::refuse(const Lifetime& owner, ErrorCallback failed)
{
    if (failed) m_due.push_back({owner.watch(), std::move(failed)});
}

void NullGameBackend::loginWithSocialToken(const std::string&, const std::string&, bool, const Lifetime& owner,
                                           Done<BackendLoginResult>, ErrorCallback failed)
{
    refuse(owner, std::move(failed));
}

void NullGameBackend::updateDisplayName(const std::string&, const Lifetime& owner, Done<std::string>, ErrorCallback failed)
{
    refuse(owner, std::move(failed));
}

void NullGameBackend::getAccountInfo(const std::string&, const Lifetime& owner, Done<BackendAccountInfo>,
                                     ErrorCallback failed)
{
    refuse(owner, std::move(failed));
}

void NullGameBackend::updateStatistics(const std::vector<StatisticUpdate>&, const Lifetime& owner, std::function<void()>,
                                       ErrorCallback failed)
{
    refuse(owner, std::move(failed));
}

void NullGameBackend::getStatistics(const std::vector<std::string>&, const Lifetime& owner,
                                    Done<std::vector<StatisticValue>>, ErrorCallback failed)
{
    refuse(owner, std::move(failed));
}

void NullGameBackend::getLeaderboard(const std::string&, int, int, const Lifetime& owner,
                                     Done<std::vector<PlayerLeaderboardEntry>>, ErrorCallback failed)
{
    refuse(owner, std::move(failed));
}

void NullGameBackend::getFriendLeaderboard(const std::string&, int, int, bool, const Lifetime& owner,
                                           Done<std::vector<PlayerLeaderboardEntry>>, ErrorCallback failed)
{
    refuse(owner, std::move(failed));
}

// Fails rather than answering with an empty list, which by the interface's rule would mean that
// the player has no value of the statistic.
void NullGameBackend::getLeaderboardAroundPlayer(const std::string&, int, const Lifetime& owner,
                                                 Done<std::vector<PlayerLeaderboardEntry>>, ErrorCallback failed)
{
    refuse(owner, std::move(failed));
}

void NullGameBackend::getFriendLeaderboardAroundPlayer(const std::string&, int, bool, const Lifetime& owner,
                                                       Done<std::vector<PlayerLeaderboardEntry>>, ErrorCallback failed)
{
    refuse(owner, std::move(failed));
}

void NullGameBackend::poll()
{
    // Taken out first because a callback may retry at once: its new refusal goes into the emptied
    // m_due and waits for the next poll, instead of growing the vector under the loop.
    auto due = std::move(m_due);
    m_due.clear();
    BackendError e;
    e.error = "ConnectionError";
    e.errorMessage = "no game back-end in this build";
    for (auto& d : due)
        if (!d.owner.expired()) d.failed(e);
}
