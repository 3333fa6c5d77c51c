// The room's networked objects, and what reaches their views: stream updates and remote calls
// in, held for a view that no component serves yet; this client's own streams out at the
// serialization rate.
#include "platform/rooms/WebSocketRoomClient.h"

#include <algorithm>
#include <cmath>

#include "protocol/ClientMessage.h"
#include "protocol/MessageCodec.h"
#include "protocol/ProtocolLimits.h"
#include "protocol/TextRules.h"

using CM = ClientMessage;
using SM = ServerMessage;

namespace {
// Updates and calls kept for a view that no component serves yet.
constexpr std::size_t kMaxPendingPerView = 64;

bool isSceneView(std::int32_t id)
{
    // Scene ids need no entry in m_objects, so remote calls accept them without a look-up; zero
    // and negative ids fail.
    return id >= 1 && id <= ProtocolLimits::kMaxSceneViewId;
}

bool finite(const Vec3& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

bool finite(const Rotation& r)
{
    return std::isfinite(r.x) && std::isfinite(r.y) && std::isfinite(r.z) && std::isfinite(r.w);
}
}  // namespace

bool WebSocketRoomClient::on(const SM::ObjectCreated& m)
{
    // After a rejoin the server lists every object again; those held across it are not new.
    if (m_knownObjects.erase(m.objectId)) {
        // Erasing the id above ticks it off as listed again. The held copy must agree on owner and
        // template, otherwise the message is refused; no listener hears of an object it already
        // has.
        const NetworkObject* held = findObject(m.objectId);
        return held && held->ownerActor == m.ownerActor && held->templateName == m.templateName;
    }
    // The owner must already be among the room's players, and the id must be new. The group cap of
    // 255 is the one createObject applies before sending.
    if (m.objectId < ProtocolLimits::kFirstObjectId || findObject(m.objectId) || !m_room.findPlayer(m.ownerActor) ||
        !TextRules::isValidName(m.templateName) || m.group > 255)
        return false;
    NetworkObject object;
    object.id = m.objectId;
    object.ownerActor = m.ownerActor;
    object.templateName = m.templateName;
    object.position = Vec3{m.position.x, m.position.y, m.position.z};
    object.rotation = m.rotation;
    object.group = static_cast<int>(m.group);
    object.data = m.data;
    object.isMine = m.ownerActor == m_room.localActor;
    m_objects.push_back(object);
    // Listeners get the local copy, because a listener that changes m_objects could move or remove
    // the stored one.
    emit([&object](RoomListener& l) { l.onObjectCreated(object); });
    return true;
}

bool WebSocketRoomClient::on(const SM::ObjectRemoved& m)
{
    if (!findObject(m.objectId)) return false;
    removeObject(m.objectId, true);
    return true;
}

bool WebSocketRoomClient::on(const SM::StreamUpdate& m)
{
    const NetworkObject* object = findObject(m.objectId);
    // Only the owner writes an object's stream, so an update for an object of this client is
    // refused.
    if (!object || object->isMine) return false;
    // Counted on arrival, even if the update then waits in m_pending. writeStreams counts sent
    // updates in the same map, for this client's own objects.
    ++m_streamCounts[m.objectId];
    deliver(m.objectId, PendingUpdate{object->ownerActor, m.values});
    return true;
}

bool WebSocketRoomClient::on(const SM::RemoteCall& m)
{
    const RoomPlayer* sender = m_room.findPlayer(m.senderActor);
    if (!sender || sender->isLocal || !TextRules::isValidName(m.method) ||
        (!isSceneView(m.viewId) && !findObject(m.viewId)))
        return false;
    deliver(m.viewId, RemoteCall{m.viewId, m.senderActor, m.method, m.args});
    return true;
}

const NetworkObject* WebSocketRoomClient::findObject(std::int32_t id) const
{
    for (const NetworkObject& o : m_objects)
        if (o.id == id) return &o;
    return nullptr;
}

void WebSocketRoomClient::removeObject(std::int32_t id, bool announce)
{
    auto it = std::find_if(m_objects.begin(), m_objects.end(), [id](const NetworkObject& o) { return o.id == id; });
    if (it == m_objects.end()) return;
    // Copied before the erase so that listeners still have a whole object to look at. Updates and
    // calls still waiting for the view are discarded with it.
    const NetworkObject gone = *it;
    m_objects.erase(it);
    m_pending.erase(id);
    if (announce) emit([&gone](RoomListener& l) { l.onObjectRemoved(gone); });
}

// Only sends the request. The entry in m_objects is made by on(SM::ObjectCreated), which also sets
// isMine, so true does not mean the object exists yet.
bool WebSocketRoomClient::createObject(const std::string& templateName, Vec3 position, Rotation rotation, int group,
                                       const std::vector<StreamValue>& data)
{
    if (!isInRoom()) {
        m_log.info("rooms: create object ignored, not in a room");
        return false;
    }
    if (!TextRules::isValidName(templateName) || group < 0 || group > 255 || !finite(position) || !finite(rotation) ||
        !MessageCodec::valuesFit(data)) {
        m_log.error("rooms: create object refused, invalid template name, group or data");
        return false;
    }
    const Vector3 wirePosition{position.x, position.y, position.z};
    return send(CM{CM::CreateObject{templateName, wirePosition, rotation, static_cast<std::uint32_t>(group), data}});
}

Subscription WebSocketRoomClient::attachView(std::int32_t viewId, NetworkViewHandler& handler)
{
    // The Subscription owns the token and the view entry only watches it, so ending the
    // subscription detaches the handler. A second handler for the same id replaces the first.
    // Messages already waiting are not delivered here but by a later drain.
    auto token = std::make_shared<char>(0);
    m_views[viewId] = ViewEntry{token, &handler};
    return Subscription(std::move(token));
}

void WebSocketRoomClient::setSerializationRate(int updatesPerSecond)
{
    // The lower bound keeps the interval 1.0 / m_rate finite: 0 becomes 1, one update a second,
    // and 100 gives 10 ms.
    m_rate = std::clamp(updatesPerSecond, 1, 100);
}

// Entries whose subscription has ended are erased here, on look-up, so callers must go through
// this and not read m_views directly.
WebSocketRoomClient::ViewEntry* WebSocketRoomClient::liveView(std::int32_t viewId)
{
    auto it = m_views.find(viewId);
    if (it == m_views.end()) return nullptr;
    if (it->second.alive.expired()) {
        m_views.erase(it);
        return nullptr;
    }
    return &it->second;
}

void WebSocketRoomClient::invoke(NetworkViewHandler& handler, std::int32_t viewId, PendingItem& item)
{
    if (auto* update = std::get_if<PendingUpdate>(&item)) {
        // The values are moved out, so an item can be invoked only once.
        StateStream stream = StateStream::forReading(std::move(update->values));
        handler.onSerializeView(stream, update->senderActor);
    } else {
        RemoteCall& call = std::get<RemoteCall>(item);
        call.viewId = viewId;
        handler.onRemoteCall(call);
    }
}

void WebSocketRoomClient::deliver(std::int32_t viewId, PendingItem item)
{
    // Draining runs game code, which may leave the room or start another session; the item would
    // then belong to a room that is gone. Older messages go first so that a view sees them in
    // order of arrival.
    const std::uint64_t session = m_session;
    drainPending(viewId);
    if (session != m_session || !isInRoom()) return;
    ViewEntry* view = liveView(viewId);
    auto pending = m_pending.find(viewId);
    if (view && (pending == m_pending.end() || pending->second.empty())) {
        // Holding the token keeps the entry live until the call returns, even if the handler gives
        // up its subscription inside it.
        auto alive = view->alive.lock();
        invoke(*view->handler, viewId, item);
        return;
    }
    std::deque<PendingItem>& queue = m_pending[viewId];
    if (queue.size() >= kMaxPendingPerView) {
        if (queue.size() == kMaxPendingPerView)
            m_log.error("rooms: view " + std::to_string(viewId) + " has no component; dropping its oldest messages");
        // With 64 messages waiting, the 65th pushes out the oldest, so a component attached late
        // receives the newest 64.
        queue.pop_front();
    }
    queue.push_back(std::move(item));
}

void WebSocketRoomClient::drainPending(std::int32_t viewId)
{
    const std::uint64_t session = m_session;
    while (session == m_session && isInRoom()) {
        // Looked up afresh on each pass, because the handler just run may have changed m_pending
        // or m_views.
        auto it = m_pending.find(viewId);
        if (it == m_pending.end()) return;
        if (it->second.empty()) {
            m_pending.erase(it);
            return;
        }
        ViewEntry* view = liveView(viewId);
        if (!view) return;
        // Taken off the queue before the handler runs, so a nested drain of the same view cannot
        // deliver it twice.
        PendingItem item = std::move(it->second.front());
        it->second.pop_front();
        auto alive = view->alive.lock();
        invoke(*view->handler, viewId, item);
    }
}

void WebSocketRoomClient::drainAllPending()
{
    // The ids are gathered first because drainPending erases from m_pending, which would upset a
    // loop over it.
    std::vector<std::int32_t> ids;
    for (const auto& [id, queue] : m_pending)
        if (!queue.empty() && liveView(id)) ids.push_back(id);
    for (std::int32_t id : ids) drainPending(id);
}

void WebSocketRoomClient::writeStreams()
{
    // After a rejoin nothing new goes out before what the server missed has been sent again.
    if (!isInRoom() || !m_awaitingPosition.empty()) return;
    const double now = m_clock();
    if (now < m_nextWrite) return;
    const double interval = 1.0 / m_rate;
    // A small delay keeps the beat, a long one restarts it. At rate 10 with a write due at 5.00,
    // running at 5.03 sets the next to 5.10; running at 5.25 sets it to 5.35, so missed writes are
    // not made up in a burst.
    m_nextWrite = now - m_nextWrite > interval ? now + interval : m_nextWrite + interval;
    // Ids, not pointers, since onSerializeView may create or remove objects while this loop runs.
    std::vector<std::int32_t> mine;
    for (const NetworkObject& o : m_objects)
        if (o.isMine) mine.push_back(o.id);
    const std::uint64_t session = m_session;
    for (std::int32_t id : mine) {
        if (session != m_session || !isInRoom() || !findObject(id)) return;
        ViewEntry* view = liveView(id);
        if (!view) continue;
        auto alive = view->alive.lock();
        StateStream stream = StateStream::forWriting();
        view->handler->onSerializeView(stream, m_room.localActor);
        // A handler that writes nothing has no update this time, so nothing is sent or counted.
        if (stream.values().empty() || session != m_session || !isInRoom()) continue;
        if (!MessageCodec::valuesFit(stream.values())) {
            m_log.error("rooms: the update of view " + std::to_string(id) + " is over the caps and was not sent");
            continue;
        }
        std::vector<StreamValue> values = stream.takeValues();
        if (!send(CM{CM::WriteStream{id, values}})) continue;
        // Only updates that send accepted are counted and kept, so m_written holds the latest
        // kKeptWrites counted updates of each view, oldest first.
        ++m_streamCounts[id];
        std::deque<std::vector<StreamValue>>& kept = m_written[id];
        kept.push_back(std::move(values));
        if (kept.size() > kKeptWrites) kept.pop_front();
    }
}

bool WebSocketRoomClient::callOthers(std::int32_t viewId, const std::string& method, const std::vector<StreamValue>& args)
{
    if (!isInRoom()) {
        m_log.info("rooms: remote call ignored, not in a room");
        return false;
    }
    // The same view and name rules that on(SM::RemoteCall) applies to incoming calls. No handler
    // on this client is invoked for its own call.
    if (!TextRules::isValidName(method) || (!isSceneView(viewId) && !findObject(viewId)) || !MessageCodec::valuesFit(args)) {
        m_log.error("rooms: remote call refused, invalid view, method name or arguments");
        return false;
    }
    return send(CM{CM::CallOthers{viewId, method, args}});
}
