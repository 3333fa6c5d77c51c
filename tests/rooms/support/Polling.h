#pragma once
#include <chrono>
#include <functional>
#include <initializer_list>
#include "platform/rooms/RoomService.h"

// Polls every client, the way the engine does once a frame, until done() holds or a generous
// deadline passes; returns done(). Nothing waits on a fixed time.
bool pollUntil(std::initializer_list<RoomService*> clients, const std::function<bool()>& done,
               std::chrono::milliseconds deadline = std::chrono::seconds(10));

// Polls the clients for a number of rounds, to let anything that might still arrive arrive.
void pollRounds(std::initializer_list<RoomService*> clients, int rounds);
