/*
 * Makes JSON fit for logging by copying it recursively and replacing values whose key name is on a
 * fixed list; the input is not changed.
 */
#include "platform/social/SecretRedaction.h"

#include <array>
#include <cctype>

bool isSecretKey(const std::string& key)
{
    // Case, underscores and hyphens are dropped, so "Access_Token" and "access-token" both become
    // "accesstoken". Entries in the list must be written in that form, and the whole name has to
    // match.
    std::string k;
    for (char c : key)
        if (c != '_' && c != '-') k += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    static const std::array<const char*, 10> secrets{"accesstoken", "sessionticket", "code",      "usercode",
                                                     "token",       "xauthorization", "entitytoken", "ticket",
                                                     "authorization", "refreshtoken"};
    for (const char* s : secrets)
        if (k == s) return true;
    return false;
}

nlohmann::json withoutSecrets(const nlohmann::json& value)
{
    if (value.is_object()) {
        nlohmann::json out = nlohmann::json::object();
        for (auto it = value.begin(); it != value.end(); ++it) {
            // An object under such a key is hidden whole. A number is kept, so "code": 400 stays
            // readable.
            if (isSecretKey(it.key()) && (it->is_string() || it->is_object()))
                out[it.key()] = "[hidden]";
            else
                out[it.key()] = withoutSecrets(*it);
        }
        return out;
    }
    if (value.is_array()) {
        nlohmann::json out = nlohmann::json::array();
        for (const auto& v : value) out.push_back(withoutSecrets(v));
        return out;
    }
    return value;
}

std::string jsonTextForLog(const std::string& text)
{
    nlohmann::json parsed = nlohmann::json::parse(text, nullptr, false);
    // Text that does not parse has no keys to judge by, so only its size is given.
    if (parsed.is_discarded()) return "(not JSON, " + std::to_string(text.size()) + " bytes)";
    return withoutSecrets(parsed).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}
