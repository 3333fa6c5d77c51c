/*
 * Drives room clients from the calling thread, polling them in the given order with a
 * millisecond's pause between rounds.
 */
#include "support/Polling.h"

#include <thread>

bool pollUntil(std::initializer_list<RoomService*> clients, const std::function<bool()>& done,
               std::chrono::milliseconds deadline)
{
    const auto end = std::chrono::steady_clock::now() + deadline;
    while (true) {
        for (RoomService* c : clients) c->poll();
        // Tested before the deadline, so even a zero deadline gives every client one poll and the
        // condition one chance.
        if (done()) return true;
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

void pollRounds(std::initializer_list<RoomService*> clients, int rounds)
{
    for (int i = 0; i < rounds; ++i) {
        for (RoomService* c : clients) c->poll();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}
