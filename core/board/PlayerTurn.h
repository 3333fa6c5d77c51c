#pragma once
#include <cstdint>

// Whose turn it is. Offline player1 is the person holding the phone and player2 the
// computer; online player1 is the room master's turn and player2 the other phone's.
enum class PlayerTurn : std::int32_t { player1 = 0, player2 = 1 };
