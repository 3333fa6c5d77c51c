/*
 * Writes or reads one match update per call, depending on the stream's direction. Both branches
 * must keep the same field order, since values are matched by position.
 */
#include "support/MatchStreamView.h"

void MatchStreamView::onSerializeView(StateStream& stream, std::int32_t senderActor)
{
    if (stream.isWriting()) {
        stream.write(next.score);
        stream.write(next.userId);
        stream.write(next.chat);
        stream.write(next.lineMessage);
        stream.write(next.eventCode);
        stream.write(next.turnTime);
        stream.write(next.paused);
        for (std::int32_t box : next.boxes) stream.write(box);
        ++writes;
        ++next.score;
        if (next.eventCode == 4) next.eventCode = 0;
        return;
    }
    MatchUpdate u;
    if (!stream.read(u.score) || !stream.read(u.userId) || !stream.read(u.chat) || !stream.read(u.lineMessage) ||
        !stream.read(u.eventCode) || !stream.read(u.turnTime) || !stream.read(u.paused)) {
        ++malformed;
        return;
    }
    if (m_readsBoxes) {
        // Boxes are optional: the loop stops at the first one that does not read, and the update
        // still counts as received.
        for (int i = 0; i < 25; ++i) {
            std::int32_t box = 0;
            if (!stream.read(box)) break;
            u.boxes.push_back(box);
        }
    }
    received.push_back(u);
    senders.push_back(senderActor);
}
