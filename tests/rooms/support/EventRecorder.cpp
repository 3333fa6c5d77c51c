/*
 * Searches the recorded events and formats the two that need more than one line of code. has() and
 * count() compare whole strings, while find() and findSince() match beginnings.
 */
#include "support/EventRecorder.h"

#include <algorithm>

bool EventRecorder::has(const std::string& event) const
{
    return std::find(events.begin(), events.end(), event) != events.end();
}

int EventRecorder::count(const std::string& event) const
{
    return static_cast<int>(std::count(events.begin(), events.end(), event));
}

std::string EventRecorder::find(const std::string& prefix) const
{
    return findSince(0, prefix);
}

// Passing the events.size() noted before an action skips older matches. The prefix "playerLeft:1"
// also matches "playerLeft:12".
std::string EventRecorder::findSince(std::size_t from, const std::string& prefix) const
{
    for (std::size_t i = from; i < events.size(); ++i)
        if (events[i].rfind(prefix, 0) == 0) return events[i];
    return "";
}

// One open, visible room "duel" with 1 of 2 players gives "roomList:duel/1/2/open/visible;", and
// an empty list gives just "roomList:".
void EventRecorder::onRoomListUpdate(const std::vector<RoomListEntry>& rooms)
{
    lastRoomList = rooms;
    std::string line = "roomList:";
    for (const RoomListEntry& r : rooms)
        line += r.name + "/" + std::to_string(r.playerCount) + "/" + std::to_string(r.maxPlayers) + (r.open ? "/open" : "/closed") +
                (r.visible ? "/visible" : "/hidden") + (r.removed ? "/removed" : "") + ";";
    events.push_back(line);
}

void EventRecorder::onObjectCreated(const NetworkObject& o)
{
    events.push_back("objectCreated:" + std::to_string(o.id) + ":" + std::to_string(o.ownerActor) + ":" + o.templateName +
                     (o.isMine ? ":mine" : ""));
}
