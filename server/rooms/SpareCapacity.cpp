// After a wave of departures, the containers that were sized for the crowd keep their
// capacity: bucket arrays and vectors of a few bytes per connection that was there at the
// peak. Each room thread gives it back on its own loop when the server is about to hand free
// memory back to the system (RoomServer::checkMemory), so that it goes back with the rest.
#include "server/rooms/IdleSweep.h"
#include "server/rooms/RoomHost.h"
#include "server/rooms/RoomThread.h"
#include "server/rooms/VersionSpace.h"

void IdleSweep::releaseSpare()
{
    m_sessions.shrink_to_fit();
    m_slice.shrink_to_fit();
}

void VersionSpace::releaseSpare()
{
    m_rooms.rehash(0);
    m_lobby.shrink_to_fit();
}

void RoomHost::releaseSpare()
{
    m_players.rehash(0);
    m_bySerial.rehash(0);
    for (auto& [version, space] : m_spaces) space->releaseSpare();
}

void RoomThread::releaseSpare()
{
    m_sessions.rehash(0);
    m_sweep.releaseSpare();
    m_host.releaseSpare();
}
