#pragma once
#include <string>
#include <string_view>

// The text checks the server and the client apply to every name and text on the wire.
class TextRules {
public:
    // Well-formed UTF-8: no overlong forms, no surrogates, nothing past U+10FFFF.
    static bool isValidUtf8(std::string_view s);
    // A name: 1 to kMaxNameBytes bytes of UTF-8 without control characters.
    static bool isValidName(std::string_view s);
    // A nickname: like a name, but it may be empty.
    static bool isValidNickName(std::string_view s);
    // The nickname as it can travel and as the server's player-name rules accept it: control
    // characters (C0, DEL, C1, line and paragraph separators), invisible format characters
    // (zero-width ones, bidi overrides and isolates, tags...) and broken UTF-8 dropped, cut to
    // kMaxNameBytes at a character boundary; empty when nothing surely visible is left, since
    // the server refuses a nickname that nobody could read.
    static std::string cleanNickName(std::string_view s);
};
