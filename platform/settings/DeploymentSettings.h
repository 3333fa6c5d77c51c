#pragma once
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

class Log;

// The addresses and identities that belong to one deployment of the game rather than to
// its code: store pages, promotion texts, the back-end, the social network app, the room
// service and the share content. They ship in assets/config/deployment.json; a
// deployment.json in the player's data directory replaces any of its keys.
class DeploymentSettings {
public:
    static constexpr const char* kFileName = "deployment.json";
    // A deployment file larger than this is not ours.
    static constexpr std::uintmax_t kMaxFileBytes = 256 * 1024;
    // Texts longer than this are refused.
    static constexpr std::size_t kMaxTextLength = 4096;

    // store.gameUrl: this game's store page (rating, share texts).
    std::string storeUrl;
    // promotion.*: the promotion addresses of the exit and splash screens.
    std::string exitUrl;
    std::string offlineExitUrl;
    std::string splashUrl;
    std::string offlineSplashUrl;
    // backend.titleId: the game's identifier on the game back-end; backend.baseUrl: where its
    // Client API is.
    std::string backendTitleId;
    std::string backendBaseUrl;
    // social.appId, social.appName: the game's application on the social network;
    // social.baseUrl: its graph and login for devices; social.dialogUrl: its web dialogs (share).
    std::string socialAppId;
    std::string socialAppName;
    std::string socialBaseUrl;
    std::string socialDialogUrl;
    // rooms.*: the room service's address (ws or wss), application identity and region,
    // and the game versions sent by random matchmaking and by private rooms.
    std::string roomServiceUrl;
    std::string roomAppId;
    std::string roomRegion;
    int roomGameVersion = 0;
    std::string roomVersionName;
    // share.*: what a share on the social network links to and says.
    std::string shareContentUrl;
    std::string shareContentTitle;
    std::string shareContentDescription;
    std::string sharePictureUrl;

    bool operator==(const DeploymentSettings&) const = default;

    // Called at start-up: the shipped file, then the player's override over it. Every
    // problem is logged; what could not be read leaves the values before it in place.
    static DeploymentSettings load(const std::filesystem::path& shippedFile, const std::filesystem::path& overrideFile,
                                   Log* log);

    // Called by load() and tests: lays one file's keys over the current values. A file that
    // cannot be read or parsed changes nothing and returns false; a missing file is an error
    // only when required. Single bad keys are logged and skipped.
    bool mergeFile(const std::filesystem::path& file, bool required, Log& log);
    // The same for a text already in memory; source names it in log lines.
    bool mergeText(const std::string& text, const std::string& source, Log& log);
};
