#pragma once
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/rooms/StreamValue.h"

struct RemoteCall;

// The words the two phones trade on the result screen of an online match to agree on a
// rematch in the same room, as remote calls "Rematch" through one scene view. Each call
// carries the round it belongs to (how many matches the two have finished in this room), so a
// word meant for an earlier result screen is never taken for the current one.
namespace rematch {

// The scene view of the result screen's rematch offer; the same number on both phones.
constexpr std::int32_t kView = 25;
constexpr const char* kMethod = "Rematch";

enum class Word : std::int32_t {
    ask = 1,   // this player wants a rematch
    go = 2,    // from the room master: it saw both asks, start now; said back by the other phone as it starts
    over = 3,  // the offer's 20 s are over on the sender's side, without a rematch
    left = 4,  // the sender left the result screen (menu, back key)
};

struct Call {
    std::int32_t round = 0;
    Word word = Word::ask;
};

// The arguments of a call.
std::vector<StreamValue> argsOf(Call call);
// A call from the other phone, checked whole: exactly two integers, a round from 1 on and a
// known word. Anything else (another method, other arguments, a word out of range) is nothing.
std::optional<Call> readCall(const RemoteCall& call);
// For the log: the word's name.
const char* nameOf(Word word);

}  // namespace rematch
