// Tests, benchmarks and tools link the socket code into their program.
#include "platform/rooms/BeastClientConnection.h"

std::unique_ptr<ClientConnection> ClientConnection::open(ServiceUrl url, std::string caFile)
{
    return std::make_unique<BeastClientConnection>(std::move(url), std::move(caFile));
}
