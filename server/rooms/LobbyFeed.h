#pragma once
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>
#include "protocol/RoomListEntry.h"
#include "protocol/ServerMessage.h"

class Room;

// The lobby's room list of one version space: the listable rooms in name order, handed out a
// page at a time, and one log of room changes that every lobby member reads from its own
// place. A change replaces the room's earlier change still in the log, so a member that
// reads a few times a second gets each room's latest state once, and the work of one read is
// bounded whatever the churn. A member that falls too far behind starts the list again.
class LobbyFeed {
public:
    // Where one lobby member is in the list and in the log.
    struct Position {
        std::string cursor;      // the last room name it was sent in a page
        bool atEnd = false;      // it has every page
        std::uint64_t next = 0;  // the first change it has not read
    };

    // Called after a room was made or changed; the room remembers whether it is listed.
    void roomChanged(Room& room);
    // Called before a room is removed.
    void roomRemoved(const Room& room);
    // A room of another node: listed while listable, reported once more when it stops.
    void remoteChanged(const RoomListEntry& entry);

    // The first page, from the start of the list; the member reads changes from now on.
    ServerMessage::RoomPage firstPage(Position& position) const;
    // The page after the member's last one.
    ServerMessage::RoomPage nextPage(Position& position) const;
    // The changes the member has not read, of rooms it has seen in a page, at most one
    // room-list's worth; false when the member fell behind the log and needs a first page.
    bool readChanges(Position& position, std::vector<RoomListEntry>& out) const;
    // Whether changes were logged since the given one.
    bool hasChangesSince(std::uint64_t seq) const { return m_firstSeq + m_log.size() > seq; }
    std::uint64_t endSeq() const { return m_firstSeq + m_log.size(); }
    // Forgets the changes before seq (every member has read them).
    void trimBefore(std::uint64_t seq);
    std::size_t listedCount() const { return m_listed.size(); }

    // Log entries a member reads in one go, and the most the log keeps.
    static constexpr std::size_t kMaxReadPerCall = 4096;
    static constexpr std::size_t kMaxLog = 65536;

private:
    struct Change {
        RoomListEntry entry;
        bool latest = true;  // no later change of the same room follows
    };
    void append(RoomListEntry entry);
    ServerMessage::RoomPage pageAfter(const std::string* cursor, Position& position) const;
    void dropFront();

    std::map<std::string, RoomListEntry> m_listed;
    std::deque<Change> m_log;
    std::uint64_t m_firstSeq = 0;
    std::unordered_map<std::string, std::uint64_t> m_latest;  // room name: its latest change in the log
};
