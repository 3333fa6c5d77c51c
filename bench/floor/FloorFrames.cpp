// Writes the few server frames the floor relay answers the load generator's setup with, made
// by the real codec: a welcome, joined-room for the first and the second player of a room and
// the two players' object-created. Each frame goes out as four bytes of length (big-endian)
// and its bytes. The relay itself has no rooms and no codec: it only passes updates on.
#include <cstdio>
#include <string>

#include "protocol/MessageCodec.h"
#include "protocol/ProtocolLimits.h"

int main()
{
    using SM = ServerMessage;
    const SM frames[] = {
        SM{SM::Welcome{ProtocolLimits::kProtocolVersion, "floor"}},
        SM{SM::JoinedRoom{"floor", true, false, 2, 1, 1, "", {{1, "load", false}}, ""}},
        SM{SM::JoinedRoom{"floor", true, false, 2, 2, 1, "", {{1, "load", false}, {2, "load", false}}, ""}},
        SM{SM::ObjectCreated{1001, 1, "Player", {}, {}, 0, {}}},
        SM{SM::ObjectCreated{1002, 2, "Player", {}, {}, 0, {}}},
    };
    for (const SM& frame : frames) {
        const std::string bytes = MessageCodec::encode(frame);
        const unsigned char size[4] = {static_cast<unsigned char>(bytes.size() >> 24), static_cast<unsigned char>(bytes.size() >> 16),
                                       static_cast<unsigned char>(bytes.size() >> 8), static_cast<unsigned char>(bytes.size())};
        std::fwrite(size, 1, 4, stdout);
        std::fwrite(bytes.data(), 1, bytes.size(), stdout);
    }
    return 0;
}
