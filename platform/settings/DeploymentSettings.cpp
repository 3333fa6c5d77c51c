/*
 * Fills a DeploymentSettings from JSON by looking up each group and name pair in one table, which
 * gives the check a value must pass and the member it goes to. load() merges the shipped file and
 * then the override into the same object, so a later accepted value replaces an earlier one.
 * mergeFile() settles whether the file can be read at all, and mergeText() then judges its content
 * key by key. A further setting of an existing kind needs a member in the class and a row in the
 * table, with no change to the merging code.
 */
#include "platform/settings/DeploymentSettings.h"

#include <nlohmann/json.hpp>

#include <array>
#include <cctype>
#include <climits>
#include <fstream>
#include <iterator>
#include <system_error>

#include "platform/device/Log.h"
#include "platform/device/NullLog.h"
#include "platform/device/UrlPolicy.h"

namespace {

// Selects the check made by problemWith(). Version values are stored as an int through
// Key::number, the other kinds as strings through Key::text.
enum class Kind { WebAddress, RoomAddress, Text, Version };

// Each row sets exactly one of text and number, and it must agree with kind: mergeText() writes
// through number when that is set and through text otherwise, without testing text for null.
struct Key {
    const char* group;
    const char* name;
    Kind kind;
    std::string DeploymentSettings::*text = nullptr;
    int DeploymentSettings::*number = nullptr;
};

using D = DeploymentSettings;
const std::array kKeys{
    Key{"store", "gameUrl", Kind::WebAddress, &D::storeUrl},
    Key{"promotion", "exitUrl", Kind::WebAddress, &D::exitUrl},
    Key{"promotion", "offlineExitUrl", Kind::WebAddress, &D::offlineExitUrl},
    Key{"promotion", "splashUrl", Kind::WebAddress, &D::splashUrl},
    Key{"promotion", "offlineSplashUrl", Kind::WebAddress, &D::offlineSplashUrl},
    Key{"backend", "titleId", Kind::Text, &D::backendTitleId},
    Key{"backend", "baseUrl", Kind::WebAddress, &D::backendBaseUrl},
    Key{"social", "appId", Kind::Text, &D::socialAppId},
    Key{"social", "appName", Kind::Text, &D::socialAppName},
    Key{"social", "baseUrl", Kind::WebAddress, &D::socialBaseUrl},
    Key{"social", "dialogUrl", Kind::WebAddress, &D::socialDialogUrl},
    Key{"rooms", "address", Kind::RoomAddress, &D::roomServiceUrl},
    Key{"rooms", "appId", Kind::Text, &D::roomAppId},
    Key{"rooms", "region", Kind::Text, &D::roomRegion},
    Key{"rooms", "gameVersion", Kind::Version, nullptr, &D::roomGameVersion},
    Key{"rooms", "versionName", Kind::Text, &D::roomVersionName},
    Key{"share", "contentUrl", Kind::WebAddress, &D::shareContentUrl},
    Key{"share", "contentTitle", Kind::Text, &D::shareContentTitle},
    Key{"share", "contentDescription", Kind::Text, &D::shareContentDescription},
    Key{"share", "pictureUrl", Kind::WebAddress, &D::sharePictureUrl},
};

// Both parts must match exactly, case included: "store" with "gameUrl" is found, "store" with
// "gameurl" is not. The result points into the constant table, so it stays valid.
const Key* findKey(const std::string& group, const std::string& name)
{
    for (const Key& k : kKeys)
        if (group == k.group && name == k.name) return &k;
    return nullptr;
}

// Lets mergeText() report an unknown group once instead of once for every key inside it.
bool knownGroup(const std::string& group)
{
    for (const Key& k : kKeys)
        if (group == k.group) return true;
    return false;
}

// ws:// or wss:// with a host, held to the same character rules as web addresses.
bool isRoomAddress(const std::string& url)
{
    std::string head;
    for (char c : url.substr(0, 6)) head += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (head.rfind("wss://", 0) == 0) return isOpenableUrl("https" + url.substr(3));
    if (head.rfind("ws://", 0) == 0) return isOpenableUrl("http" + url.substr(2));
    return false;
}

// Why value cannot be used for key, or empty when it can.
std::string problemWith(const Key& key, const nlohmann::json& value)
{
    if (key.kind == Kind::Version) {
        // The JSON type decides, not the numeric value: 3 passes, while 3.0 and "3" are refused.
        if (!value.is_number_integer()) return "needs a whole number";
        // An unsigned value beyond long long wraps to a negative one here, so 18446744073709551615
        // becomes -1 and fails the range test as well.
        auto n = value.get<long long>();
        if (n < 0 || n > INT_MAX) return "needs a whole number from 0 to " + std::to_string(INT_MAX);
        return {};
    }
    if (!value.is_string()) return "needs a text";
    const auto& s = value.get_ref<const std::string&>();
    // A text of exactly kMaxTextLength passes. An empty one passes too for Kind::Text, so an
    // override can blank a shipped text, but an empty room address is refused below.
    if (s.size() > DeploymentSettings::kMaxTextLength)
        return "is longer than " + std::to_string(DeploymentSettings::kMaxTextLength) + " characters";
    if (key.kind == Kind::WebAddress && !isOpenableUrl(s))
        return "needs an http or https address, found '" + urlForLog(s) + "'";
    if (key.kind == Kind::RoomAddress && !isRoomAddress(s))
        return "needs a ws or wss address, found '" + urlForLog(s) + "'";
    return {};
}

}  // namespace

DeploymentSettings DeploymentSettings::load(const std::filesystem::path& shippedFile,
                                            const std::filesystem::path& overrideFile, Log* log)
{
    Log& out = log ? *log : NullLog::instance();
    DeploymentSettings settings;
    // The merge results are not used: when both files fail, the caller still gets an object, with
    // empty texts and version 0.
    settings.mergeFile(shippedFile, true, out);
    if (!overrideFile.empty()) settings.mergeFile(overrideFile, false, out);
    return settings;
}

bool DeploymentSettings::mergeFile(const std::filesystem::path& file, bool required, Log& log)
{
    std::error_code ec;
    const bool exists = std::filesystem::exists(file, ec);
    if (!exists) {
        if (required) log.error("Deployment: the settings file " + file.string() + " is missing; its values stay empty");
        return !required;
    }
    // The size is checked before reading, so an oversized file is never loaded into memory.
    const auto size = std::filesystem::file_size(file, ec);
    if (ec) {
        log.error("Deployment: cannot read " + file.string() + " (" + ec.message() + "); ignored");
        return false;
    }
    if (size > kMaxFileBytes) {
        log.error("Deployment: " + file.string() + " is " + std::to_string(size) + " bytes, more than " +
                  std::to_string(kMaxFileBytes) + "; ignored");
        return false;
    }
    std::ifstream in(file, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A file that could not be opened has failbit set without eofbit, which is what stops it here.
    if (!in.good() && !in.eof()) {
        log.error("Deployment: cannot read " + file.string() + "; ignored");
        return false;
    }
    return mergeText(text, file.string(), log);
}

bool DeploymentSettings::mergeText(const std::string& text, const std::string& source, Log& log)
{
    // The false argument turns exceptions off: bad text gives a discarded value, tested next.
    nlohmann::json doc = nlohmann::json::parse(text, nullptr, false);
    if (doc.is_discarded()) {
        log.error("Deployment: " + source + " is not valid JSON; ignored");
        return false;
    }
    if (!doc.is_object()) {
        log.error("Deployment: " + source + " does not hold a JSON object; ignored");
        return false;
    }
    int applied = 0;
    // Values are stored as they are met, so a bad key costs only itself and those already applied
    // stay.
    for (auto& [group, members] : doc.items()) {
        if (!knownGroup(group)) {
            log.error("Deployment: " + source + ": unknown group '" + group + "' ignored");
            continue;
        }
        if (!members.is_object()) {
            log.error("Deployment: " + source + ": '" + group + "' needs an object of keys; ignored");
            continue;
        }
        for (auto& [name, value] : members.items()) {
            const std::string dotted = group + "." + name;
            const Key* key = findKey(group, name);
            if (!key) {
                log.error("Deployment: " + source + ": unknown key '" + dotted + "' ignored");
                continue;
            }
            if (std::string why = problemWith(*key, value); !why.empty()) {
                log.error("Deployment: " + source + ": '" + dotted + "' " + why + "; the value before it stays");
                continue;
            }
            // get<int>() cannot cut the value short, because problemWith() has limited it to 0 to
            // INT_MAX.
            if (key->number) this->*(key->number) = value.get<int>();
            else this->*(key->text) = value.get<std::string>();
            ++applied;
        }
    }
    // True means the text was a JSON object, not that every key was taken: rooms.gameVersion 5
    // with rooms.region 7 stores the 5, logs the region, counts 1 and returns true.
    log.info("Deployment: " + std::to_string(applied) + " settings from " + source);
    return true;
}
