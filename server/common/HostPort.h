#pragma once
#include <string>

// Splits an address to listen on or connect to: HOST:PORT, or [IPv6]:PORT with the address in
// brackets. The host must not be empty, and outside brackets it holds no colon, so that an
// IPv6 address written without brackets ("::1:7700") is refused rather than cut at its last
// colon. The port is a decimal number from 0 to 65535 (0: the system picks one when
// listening). Host and port are set only when the whole text is valid.
bool splitHostPort(const std::string& text, std::string& host, unsigned short& port);
