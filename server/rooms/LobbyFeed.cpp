/*
 * Keeps the sorted list of rooms and a numbered log of their changes, which members read through
 * their own Position. Every change passes through append, which gives it the next number; the log
 * entry at index i has number m_firstSeq + i, so dropping from the front must raise m_firstSeq. A
 * member starts with firstPage, then takes further pages and changes in turn.
 */
#include "server/rooms/LobbyFeed.h"

#include "protocol/ProtocolLimits.h"
#include "server/rooms/Room.h"

void LobbyFeed::roomChanged(Room& room)
{
    RoomListEntry entry = room.listEntry();
    const bool listable = entry.listable();
    // A room that was never listed makes no entry, but one that has just stopped being listable is
    // logged once.
    if (!listable && !room.listed) return;
    room.listed = listable;
    if (listable)
        m_listed[entry.name] = entry;
    else
        m_listed.erase(entry.name);
    append(std::move(entry));
}

void LobbyFeed::roomRemoved(const Room& room)
{
    if (!room.listed) return;
    RoomListEntry entry = room.listEntry();
    entry.playerCount = 0;
    entry.removed = true;
    m_listed.erase(entry.name);
    append(std::move(entry));
}

void LobbyFeed::remoteChanged(const RoomListEntry& entry)
{
    if (entry.listable())
        m_listed[entry.name] = entry;
    else if (m_listed.erase(entry.name) == 0)
        return;
    append(entry);
}

void LobbyFeed::append(RoomListEntry entry)
{
    const std::uint64_t seq = endSeq();
    auto [it, fresh] = m_latest.try_emplace(entry.name, seq);
    if (!fresh) {
        // With m_firstSeq 100, an earlier change numbered 103 is at index 3.
        if (it->second >= m_firstSeq) m_log[it->second - m_firstSeq].latest = false;
        it->second = seq;
    }
    m_log.push_back(Change{std::move(entry), true});
    if (m_log.size() > kMaxLog) dropFront();
}

void LobbyFeed::dropFront()
{
    const auto it = m_latest.find(m_log.front().entry.name);
    // If a later change of that room is still logged, its number must stay in the map.
    if (it != m_latest.end() && it->second == m_firstSeq) m_latest.erase(it);
    m_log.pop_front();
    ++m_firstSeq;
}

void LobbyFeed::trimBefore(std::uint64_t seq)
{
    while (!m_log.empty() && m_firstSeq < seq) dropFront();
    // Moves the numbering on, so that endSeq becomes seq.
    if (m_log.empty() && m_firstSeq < seq) m_firstSeq = seq;
}

ServerMessage::RoomPage LobbyFeed::pageAfter(const std::string* cursor, Position& position) const
{
    ServerMessage::RoomPage page{{}, cursor == nullptr, false};
    auto it = cursor ? m_listed.upper_bound(*cursor) : m_listed.begin();
    for (; it != m_listed.end() && page.rooms.size() < ProtocolLimits::kMaxRoomListEntries; ++it)
        page.rooms.push_back(it->second);
    page.more = it != m_listed.end();
    if (!page.rooms.empty()) position.cursor = page.rooms.back().name;
    position.atEnd = !page.more;
    return page;
}

ServerMessage::RoomPage LobbyFeed::firstPage(Position& position) const
{
    position = Position{};
    // Changes logged before this are already in the list.
    position.next = endSeq();
    return pageAfter(nullptr, position);
}

ServerMessage::RoomPage LobbyFeed::nextPage(Position& position) const
{
    if (position.atEnd) return ServerMessage::RoomPage{{}, false, false};
    return pageAfter(&position.cursor, position);
}

bool LobbyFeed::readChanges(Position& position, std::vector<RoomListEntry>& out) const
{
    // The next change for this member was dropped, so it can't catch up.
    if (position.next < m_firstSeq) return false;
    std::size_t i = static_cast<std::size_t>(position.next - m_firstSeq);
    const std::size_t stop = std::min(m_log.size(), i + kMaxReadPerCall);
    for (; i < stop && out.size() < ProtocolLimits::kMaxRoomListEntries; ++i) {
        const Change& c = m_log[i];
        // Rooms past the member's last page reach it with the pages that hold them.
        if (c.latest && (position.atEnd || c.entry.name <= position.cursor)) out.push_back(c.entry);
    }
    // Skipped entries count as read too.
    position.next = m_firstSeq + i;
    return true;
}
