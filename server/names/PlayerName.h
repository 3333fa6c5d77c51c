#pragma once
#include <optional>
#include <string>
#include <string_view>

// What is wrong with a name a player chose, if anything.
enum class NameFault {
    None,
    NotUtf8,     // the bytes are not UTF-8
    Control,     // a control character: C0, DEL, C1, or the line and paragraph separators
    Format,      // an invisible format character: zero-width ones, bidi overrides and isolates, ...
    NoVisible,   // only spaces, marks or invisible letters: nothing anyone could read
};

// Checks every character of a name. A name is readable when it holds at least one letter,
// digit, punctuation mark or symbol that is not one of Unicode's default-ignorable characters.
NameFault checkPlayerName(std::string_view utf8);

// The key under which two names are the same name: NFKC, full case folding, NFKC again (so
// "ZOË", "zoë" and "ｚｏë" share one). Nothing when the text is not UTF-8.
std::optional<std::string> playerNameKey(std::string_view utf8);

// How many characters (code points) a UTF-8 text holds.
std::size_t playerNameLength(std::string_view utf8);

// A sentence for the player about the fault.
const char* nameFaultText(NameFault fault);
