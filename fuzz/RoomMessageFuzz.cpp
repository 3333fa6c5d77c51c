// Feeds arbitrary bytes to both room-message decoders. Whatever decodes must encode back to a
// frame that decodes to the same frame again; whatever does not must say why. Nicknames cleaned
// from arbitrary bytes must always be valid nicknames.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "protocol/MessageCodec.h"
#include "protocol/TextRules.h"

namespace {
template <class Message>
void checkDecoder(std::string_view bytes)
{
    Message message;
    MessageCodec::Failure failure;
    if (!MessageCodec::decode(bytes, message, failure)) {
        if (failure.reason.empty()) std::abort();
        return;
    }
    const std::string again = MessageCodec::encode(message);
    Message second;
    if (!MessageCodec::decode(again, second, failure)) std::abort();
    if (MessageCodec::encode(second) != again) std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    checkDecoder<ClientMessage>(bytes);
    checkDecoder<ServerMessage>(bytes);
    if (!TextRules::isValidNickName(TextRules::cleanNickName(bytes))) std::abort();
    return 0;
}
