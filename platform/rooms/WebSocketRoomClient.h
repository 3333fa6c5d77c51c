#pragma once
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <variant>
#include <vector>

#include "platform/device/Log.h"
#include "platform/rooms/RoomService.h"
#include "protocol/ServiceUrl.h"
#include "protocol/ServerMessage.h"

class ClientConnection;
struct ClientMessage;

// The game's room service: a WebSocket client of tavo-rooms. The engine polls it once a frame
// on the game thread; it uses no thread of its own, and every event reaches the listeners
// from poll(). It checks what the server sends as strictly as the server checks the client.
class WebSocketRoomClient : public RoomService {
public:
    // clock gives seconds for the serialization rate; the engine passes its unscaled frame
    // clock so that pausing a match does not stop the stream. Without it, the steady clock.
    explicit WebSocketRoomClient(Log& log, std::function<double()> clock = {});
    ~WebSocketRoomClient() override;
    WebSocketRoomClient(const WebSocketRoomClient&) = delete;
    WebSocketRoomClient& operator=(const WebSocketRoomClient&) = delete;

    void poll() override;
    // True while poll() may have something to do: a connection open, being made or closing,
    // a redirect being followed, a rejoin waiting for its next attempt, or events waiting for
    // the listeners. A game with a still screen polls only then.
    bool hasWork() const
    {
        return m_connection || !m_retired.empty() || !m_localEvents.empty() || m_link != Link::Down ||
               m_redirect.has_value() || m_roomState == RoomState::Rejoining;
    }
    bool isConnected() const override;
    void setNickName(const std::string& name) override;
    const std::string& nickName() const override { return m_nickName; }
    void leaveRoom(bool becomeInactive) override;
    void sendOutgoingCommands() override;
    void disconnect() override;

    void setGameVersion(const std::string& version) override { m_gameVersion = version; }
    const std::string& gameVersion() const override { return m_gameVersion; }
    bool connect(const RoomServiceConfig& config) override;
    const std::string& regionCode() const override { return m_region; }
    void setAutomaticallySyncScene(bool on) override { m_syncScene = on; }
    bool automaticallySyncScene() const override { return m_syncScene; }
    Subscription subscribe(RoomListener& listener) override;
    void setRejoinTime(double seconds) override { m_rejoinSeconds = seconds > 0 ? seconds : 0; }
    double rejoinTime() const override { return m_rejoinSeconds; }
    bool isRejoining() const override { return m_roomState == RoomState::Rejoining; }
    // Own updates kept per object, to send again what a dropped connection lost: enough for
    // the idle time-out and a reconnect at the highest serialization rate (100 a second).
    static constexpr std::size_t kKeptWrites = 1280;
    // How often, at most, the server is told how far this client has read the others' streams.
    static constexpr double kReadReportSeconds = 0.5;

    bool joinLobby() override;
    bool leaveLobby() override;
    bool isInLobby() const override { return m_inLobby; }
    const std::vector<RoomListEntry>& lobbyRooms() const override { return m_lobbyRooms; }
    bool requestMoreRooms() override;
    bool lobbyHasMoreRooms() const override { return m_inLobby && m_lobbyHasMore; }

    // Lobby entries kept at most; further rooms are not held until others go.
    static constexpr std::size_t kMaxLobbyRooms = 2000;
    // Redirects one room request may follow.
    static constexpr int kMaxRedirects = 3;
    // How long one poll() may spend on messages that arrived; the rest waits for the next frame.
    static constexpr double kPollBudgetSeconds = 0.004;

    bool joinRandomRoom() override;
    bool createRoom(const std::string& name, const RoomOptions& options) override;
    bool joinRoom(const std::string& name) override;
    bool isInRoom() const override { return m_roomState == RoomState::In; }
    const CurrentRoom& currentRoom() const override { return m_room; }
    bool isMasterClient() const override;
    bool closeRoom() override;

    void loadScene(const std::string& sceneName) override;

    bool createObject(const std::string& templateName, Vec3 position, Rotation rotation, int group,
                      const std::vector<StreamValue>& data) override;
    const std::vector<NetworkObject>& networkObjects() const override { return m_objects; }
    const NetworkObject* findObject(std::int32_t id) const override;
    Subscription attachView(std::int32_t viewId, NetworkViewHandler& handler) override;
    void setSerializationRate(int updatesPerSecond) override;
    int serializationRate() const override { return m_rate; }
    bool callOthers(std::int32_t viewId, const std::string& method, const std::vector<StreamValue>& args) override;

private:
    enum class Link { Down, Connecting, Up, Closing };
    enum class RoomState { None, Joining, In, Leaving, Rejoining };
    enum class JoinKind { None, Create, Join, Random };

    struct ListenerEntry {
        std::weak_ptr<void> alive;
        RoomListener* listener = nullptr;
    };
    struct ViewEntry {
        std::weak_ptr<void> alive;
        NetworkViewHandler* handler = nullptr;
    };
    struct PendingUpdate {
        std::int32_t senderActor = 0;
        std::vector<StreamValue> values;
    };
    using PendingItem = std::variant<PendingUpdate, RemoteCall>;

    template <class F>
    void emit(F&& f);
    void queueEvent(std::function<void(RoomListener&)> event);
    bool send(const ClientMessage& message);
    bool canAskForRoom(const char* what);
    bool requestRoom(JoinKind kind, const ClientMessage& message);
    void failLocally(JoinKind kind, ReturnCode code, const std::string& message);

    void processIncoming();
    // One handler per server message; false when the message is out of place, which ends the
    // session as a protocol error.
    bool handle(const ServerMessage& message);
    bool on(const ServerMessage::Welcome& m);
    bool on(const ServerMessage::Error& m);
    bool on(const ServerMessage::LobbyJoined& m);
    bool on(const ServerMessage::LobbyLeft& m);
    bool on(const ServerMessage::RoomList& m);
    bool on(const ServerMessage::JoinedRoom& m);
    bool on(const ServerMessage::RequestFailed& m);
    bool on(const ServerMessage::PlayerEntered& m);
    bool on(const ServerMessage::PlayerLeft& m);
    bool on(const ServerMessage::PlayerRenamed& m);
    bool on(const ServerMessage::LeftRoom& m);
    bool on(const ServerMessage::RoomClosed& m);
    bool on(const ServerMessage::SceneChanged& m);
    bool on(const ServerMessage::ObjectCreated& m);
    bool on(const ServerMessage::ObjectRemoved& m);
    bool on(const ServerMessage::StreamUpdate& m);
    bool on(const ServerMessage::RemoteCall& m);
    bool on(const ServerMessage::RoomPage& m);
    bool on(const ServerMessage::PlayerInactive& m);
    bool on(const ServerMessage::PlayerReturned& m);
    bool on(const ServerMessage::StreamPosition& m);
    bool on(const ServerMessage::Redirect& m);
    // The lobby's list as this client keeps it (RoomClientLobby.cpp).
    bool validRoomEntries(const std::vector<RoomListEntry>& rooms) const;
    void mergeLobbyEntry(const RoomListEntry& entry);
    void clearLobby();
    void checkWelcomeTime();
    void protocolError(const std::string& reason);
    void finishIfClosed();
    void resetSession();
    void resetLink();
    void openConnection();

    // Getting back into the room after this client's own connection dropped (RoomClientRejoin.cpp).
    bool mayRejoinAfter(ReturnCode code) const;
    void scheduleRejoin(const std::string& why);
    void continueRejoin();
    void failRejoin(ReturnCode code, const std::string& message);
    void sendRejoinRequest();
    bool finishRejoin(const ServerMessage::JoinedRoom& m);
    void announceRoomChanges(const CurrentRoom& before);
    void reportReads();
    CurrentRoom roomFrom(const ServerMessage::JoinedRoom& m) const;
    bool validJoinedRoom(const ServerMessage::JoinedRoom& m) const;
    void clearRoom();
    void removeObject(std::int32_t id, bool announce);
    void writeStreams();

    // Following a redirect: the room asked for lives on another node. A second connection
    // goes there beside the current one, says hello and redeems the ticket; once that node
    // lets this client into the room its connection becomes the session's and the old one
    // closes. If it fails, the request fails and the client stays where it was. The game sees
    // the same events as for a join on one server (RoomClientRedirects.cpp).
    struct Redirect {
        std::unique_ptr<ClientConnection> connection;
        JoinKind kind = JoinKind::None;
        double startedAt = 0;  // steady seconds
        int hops = 0;
        bool welcomed = false;
        ServiceUrl target;  // becomes the client's address once the room's node lets it in
    };
    void startRedirect(JoinKind kind, const std::string& url, const std::string& ticket, int hops);
    void pumpRedirect();
    bool handleRedirected(const ServerMessage& message);
    void adoptRedirect();
    void abandonRedirect(const std::string& reason);
    void dropRedirect();

    // Updates and calls delivered to the views, held while no component serves one
    // (RoomClientDelivery.cpp, with the objects and the own streams).
    ViewEntry* liveView(std::int32_t viewId);
    void deliver(std::int32_t viewId, PendingItem item);
    void drainPending(std::int32_t viewId);
    void drainAllPending();
    void invoke(NetworkViewHandler& handler, std::int32_t viewId, PendingItem& item);

    Log& m_log;
    std::function<double()> m_clock;
    std::string m_nickName;
    std::string m_gameVersion;
    std::string m_region;
    bool m_syncScene = false;
    int m_rate = 10;
    double m_nextWrite = 0;

    ServiceUrl m_url;             // the node of the current connection; a rejoin goes there again
    std::string m_connectVersion;
    RoomServiceConfig m_config;

    double m_rejoinSeconds = 0;
    double m_rejoinGiveUpAt = 0;
    double m_nextRejoinAt = 0;
    double m_rejoinDelay = 0;
    std::string m_rejoinSecret;   // from joined-room; never logged
    // Stream updates per object: read from the others' objects, written to this client's own.
    std::unordered_map<std::int32_t, std::uint32_t> m_streamCounts;
    std::unordered_map<std::int32_t, std::uint32_t> m_toldReads;  // the others' counts as last told the server
    double m_nextReadReport = 0;  // steady seconds
    std::unordered_map<std::int32_t, std::deque<std::vector<StreamValue>>> m_written;
    std::unordered_set<std::int32_t> m_knownObjects;     // held across a rejoin: announced again, not new
    std::unordered_set<std::int32_t> m_awaitingPosition; // own objects: writes wait for the server's count
    std::unordered_set<std::int32_t> m_gapWatch;          // the others' objects: a rejoin's position may show a gap

    std::unique_ptr<ClientConnection> m_connection;
    std::vector<std::unique_ptr<ClientConnection>> m_retired;
    Link m_link = Link::Down;
    ReturnCode m_fatalCode = ReturnCode::Ok;  // what the server said before it closed
    std::string m_fatalMessage;
    bool m_sessionOver = false;  // broken by the server, or told goodbye: no need to wait for the socket
    std::uint64_t m_session = 0;  // grows with every connect and disconnect

    double m_welcomeTimeout = 10;
    std::optional<Redirect> m_redirect;
    std::optional<double> m_upgradedAt;  // steady seconds when the WebSocket opened, until the welcome

    bool m_inLobby = false;
    bool m_lobbyHasMore = false;
    bool m_pageRequested = false;  // a more-rooms request waits for its page
    bool m_lobbyFullLogged = false;
    std::vector<RoomListEntry> m_lobbyRooms;
    std::unordered_map<std::string, std::size_t> m_lobbyIndex;  // room name: its place in m_lobbyRooms

    RoomState m_roomState = RoomState::None;
    JoinKind m_joinKind = JoinKind::None;
    JoinKind m_joinAfterLeave = JoinKind::None;
    CurrentRoom m_room;
    std::vector<NetworkObject> m_objects;

    std::vector<ListenerEntry> m_listeners;
    std::unordered_map<std::int32_t, ViewEntry> m_views;
    std::unordered_map<std::int32_t, std::deque<PendingItem>> m_pending;
    std::deque<std::function<void(RoomListener&)>> m_localEvents;
};

// Defined here: every part of the client (the lobby, redirects, rejoin, delivery) tells its
// listeners through it. A listener may unsubscribe others while it is told.
template <class F>
void WebSocketRoomClient::emit(F&& f)
{
    const std::vector<ListenerEntry> snapshot = m_listeners;
    for (const ListenerEntry& e : snapshot)
        if (auto alive = e.alive.lock()) f(*e.listener);
}
