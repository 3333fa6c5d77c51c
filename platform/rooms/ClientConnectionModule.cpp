// The module the game loads at its first room connection: the socket code with Boost.Asio,
// Beast and OpenSSL, which the game's first screens never need.
#include "platform/rooms/BeastClientConnection.h"

// The module's one entry point, looked up by name when the game loads it; null when the
// connection cannot be made.
extern "C" __attribute__((visibility("default"))) ClientConnection* tavo_open_client_connection(const ServiceUrl* url,
                                                                                               const char* caFile)
{
    if (!url) return nullptr;
    try {
        return new BeastClientConnection(*url, caFile ? caFile : "");
    } catch (...) {
        return nullptr;
    }
}
