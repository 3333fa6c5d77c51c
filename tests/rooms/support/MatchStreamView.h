#pragma once
#include <vector>
#include "platform/rooms/NetworkViewHandler.h"
#include "support/MatchUpdate.h"

// Stands in for the networked match player: on the owner it writes next (and then counts the
// score up, and turns a one-shot event code 4 back to 0 as the match does); on a copy it
// reads each update the way the match reads it, taking the boxes only when asked to.
class MatchStreamView : public NetworkViewHandler {
public:
    explicit MatchStreamView(bool readsBoxes) : m_readsBoxes(readsBoxes) {}

    void onSerializeView(StateStream& stream, std::int32_t senderActor) override;

    MatchUpdate next;                   // what the owner writes next
    int writes = 0;
    std::vector<MatchUpdate> received;  // what a copy read, in order
    std::vector<std::int32_t> senders;
    int malformed = 0;                  // updates that did not read as a match update

private:
    bool m_readsBoxes;
};
