#pragma once

class SettingsStore;
class Log;
class Device;
class AudioPlayer;
class RoomService;
class Adverts;
class WebClient;
class DeploymentSettings;
class SocialNetwork;
class GameBackend;
class ShareSheet;

// Every platform service the game may use, handed to the engine when the app starts.
// None of these is ever null: where a service is missing, a do-nothing version stands in.
struct Services {
    SettingsStore* settings = nullptr;
    Log* log = nullptr;
    Device* device = nullptr;
    AudioPlayer* audio = nullptr;
    RoomService* rooms = nullptr;
    Adverts* ads = nullptr;
    WebClient* web = nullptr;
    const DeploymentSettings* deployment = nullptr;
    SocialNetwork* social = nullptr;
    GameBackend* backend = nullptr;
    ShareSheet* share = nullptr;
};
