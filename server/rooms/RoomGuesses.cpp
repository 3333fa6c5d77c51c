#include "server/rooms/RoomHost.h"

// Guesses at private rooms. A private room's code is a short number, so every answer that
// tells whether a room of some name exists is worth a guess to someone hunting a friend's
// room: a join by name that finds no room (or a closed or full private room), a create-room
// refused because a private room holds the name, a refused rejoin. None counts for a room of
// the player's own address.
//
// A join by name reserves its guess before the answer is known, so that many connections
// asking at once cannot overrun the budgets, and gets it back when it finds its room. Every
// guess is drawn from the connection's budget, its address's, and the server's: first the
// server-wide budget, and once that is used up, only addresses without a failure in the
// window may still guess, from a second, smaller budget, of which each network (a /24 block)
// has a small allowance: a rented block cannot use it all up for everybody else. All refill
// over the guess window, which bounds what the whole server answers during a private room's
// life (bench/README.md has the sums).

bool RoomHost::takeGuess(ServerPlayer& p, Clock::time_point now, int& retrySeconds)
{
    std::lock_guard<std::mutex> lock(m_limits.mutex);
    AddressEntry& address = *p.address;
    const bool recentFailure = address.everFailed && now - address.lastGuessFailure < m_config.guessWindow;
    retrySeconds = 0;
    if (!p.guesses.hasToken(now)) retrySeconds = std::max(retrySeconds, p.guesses.secondsToToken(now));
    if (!address.guesses.hasToken(now)) retrySeconds = std::max(retrySeconds, address.guesses.secondsToToken(now));
    const bool server = m_limits.serverGuesses.hasToken(now);
    TokenBucket& network = m_limits.addresses.firstGuessesOf(address.network, now);
    const bool first = !server && !recentFailure && m_limits.firstGuesses.hasToken(now) && network.hasToken(now);
    if (!server && !first) {
        int wait = m_limits.serverGuesses.secondsToToken(now);
        if (!recentFailure)
            wait = std::min(wait, std::max(m_limits.firstGuesses.secondsToToken(now), network.secondsToToken(now)));
        retrySeconds = std::max(retrySeconds, wait);
    }
    if (retrySeconds > 0) return false;
    p.guesses.take(now);
    address.guesses.take(now);
    if (server) {
        m_limits.serverGuesses.take(now);
    } else {
        m_limits.firstGuesses.take(now);
        network.take(now);
    }
    p.guess.pending = true;
    p.guess.fromFirst = first;
    return true;
}

void RoomHost::settleGuess(ServerPlayer& p, bool failed)
{
    if (!p.guess.pending) return;
    p.guess.pending = false;
    const Clock::time_point now = Clock::now();
    std::lock_guard<std::mutex> lock(m_limits.mutex);
    if (failed) {
        p.address->everFailed = true;
        p.address->lastGuessFailure = now;
        return;
    }
    giveBackGuessLocked(p, now);
}

// The guess a player took goes back to every budget it came from; m_limits.mutex is held.
void RoomHost::giveBackGuessLocked(ServerPlayer& p, Clock::time_point now)
{
    p.guesses.giveBack(now);
    p.address->guesses.giveBack(now);
    if (p.guess.fromFirst) {
        m_limits.firstGuesses.giveBack(now);
        m_limits.addresses.firstGuessesOf(p.address->network, now).giveBack(now);
    } else {
        m_limits.serverGuesses.giveBack(now);
    }
}

void RoomHost::chargeGuess(ServerPlayer& p, Clock::time_point now)
{
    std::lock_guard<std::mutex> lock(m_limits.mutex);
    p.guesses.take(now);
    p.address->guesses.take(now);
    if (!m_limits.serverGuesses.take(now)) m_limits.firstGuesses.take(now);
    p.address->everFailed = true;
    p.address->lastGuessFailure = now;
}

void RoomHost::refundGuess(ServerPlayer& p)
{
    p.codePick.paidGuess = false;
    const Clock::time_point now = Clock::now();
    std::lock_guard<std::mutex> lock(m_limits.mutex);
    giveBackGuessLocked(p, now);
}

// Private rooms an address may make. Every private room tells its maker one code that is not
// a friend's: while it is open, since nobody else can have that code, and for the time a
// friend's room stays open unjoined after it closed (--hidden-room-timeout), since a friend's
// room made while it was open is still about. So an address may have at most
// privateRoomsPerAddress of them open, closed within that time or on their way: whatever it
// does, it never knows more than that many codes not to be any given friend's (bench/README.md
// has the sums).
bool RoomHost::takePrivateCreate(ServerPlayer& p, Clock::time_point now, int& retrySeconds)
{
    std::lock_guard<std::mutex> lock(m_limits.mutex);
    AddressEntry& address = *p.address;
    while (!address.privateClosed.empty() && address.privateClosed.front() <= now) address.privateClosed.pop_front();
    const std::size_t counted = address.hiddenRooms + address.privateClosed.size() + address.privateUnderWay;
    retrySeconds = 0;
    if (static_cast<double>(counted) < m_config.privateRoomsPerAddress) {
        ++address.privateUnderWay;
        p.codePick.underWay = true;
        return true;
    }
    // The next to stop counting, if one of them has closed (0: all are open).
    if (!address.privateClosed.empty())
        retrySeconds = std::max(1, static_cast<int>(std::chrono::ceil<std::chrono::seconds>(address.privateClosed.front() - now).count()));
    return false;
}

void RoomHost::endPrivateCreate(ServerPlayer& p)
{
    if (!p.codePick.underWay) return;
    p.codePick.underWay = false;
    p.address->privateUnderWay.fetch_sub(1);
}
