/*
 * Packs a round and a word into two integers and unpacks them again, refusing what does not fit;
 * round 3 with go travels as 3, 2.
 */
#include "online/rematch/RematchCall.h"

#include <string>

#include "platform/rooms/RemoteCall.h"

namespace rematch {

std::vector<StreamValue> argsOf(Call call)
{
    std::vector<StreamValue> args;
    args.emplace_back(std::in_place_type<std::int32_t>, call.round);
    args.emplace_back(std::in_place_type<std::int32_t>, static_cast<std::int32_t>(call.word));
    return args;
}

std::optional<Call> readCall(const RemoteCall& call)
{
    // The types are checked before intArg() reads the values.
    if (call.method != kMethod || call.args.size() != 2 || !call.isInt(0) || !call.isInt(1)) return std::nullopt;
    const std::int32_t round = call.intArg(0);
    const std::int32_t word = call.intArg(1);
    if (round < 1) return std::nullopt;
    // The range rests on ask being the lowest word and left the highest, without gaps.
    if (word < static_cast<std::int32_t>(Word::ask) || word > static_cast<std::int32_t>(Word::left)) return std::nullopt;
    return Call{round, static_cast<Word>(word)};
}

const char* nameOf(Word word)
{
    switch (word) {
    case Word::ask: return "ask";
    case Word::go: return "go";
    case Word::over: return "over";
    case Word::left: return "left";
    }
    return "?";
}

}  // namespace rematch
