#pragma once
#include <string>

// Whether an address may be handed to the browser or store app: http:// or https://
// (any letter case) with a non-empty host, and no spaces or control characters anywhere.
// Every Device::openUrl checks this first.
bool isOpenableUrl(const std::string& url);

// The address cut down for a log line: no user name or password, no query or fragment
// (they may carry tokens), control characters replaced and the length capped.
std::string urlForLog(const std::string& url);
