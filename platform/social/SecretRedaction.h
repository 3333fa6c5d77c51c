#pragma once
#include <string>

#include <nlohmann/json.hpp>

// Log lines never carry an access token, a session ticket or a login code. These helpers
// hide them in anything written out: every text value under a key that names a secret
// ("access_token", "SessionTicket", "code", ...) becomes "[hidden]", at any depth.
nlohmann::json withoutSecrets(const nlohmann::json& value);
// The same for a text that holds JSON; a text that is not JSON is not logged at all.
std::string jsonTextForLog(const std::string& text);
// Whether a key names a secret.
bool isSecretKey(const std::string& key);
