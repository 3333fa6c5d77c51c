#include "online/multiplayer/GameSetupController.h"

#include "online/multiplayer/Player.h"
#include "platform/Services.h"
#include "platform/device/Log.h"
#include "platform/engine/Scene.h"
#include "platform/rooms/RoomService.h"

void GameSetupController::start()
{
    RoomService& rooms = *services().rooms;
    m_events = rooms.subscribe(*this);
    // Objects that were in the room before the subscription are picked up here, under the same
    // template and duplicate checks as announced ones.
    for (const NetworkObject& o : rooms.networkObjects()) onObjectCreated(o);
    CreatePlayer();
}

void GameSetupController::CreatePlayer()
{
    // A rematch in the same room plays on with the player objects of the match before.
    for (const NetworkObject& o : services().rooms->networkObjects())
        if (o.isMine && o.templateName == kPlayerTemplate) return;
    services().log->info("Creating Player");
    services().rooms->createObject(kPlayerTemplate, Vec3{0, 0, 0}, Rotation{}, 0, {});
}

void GameSetupController::onObjectCreated(const NetworkObject& object)
{
    if (object.templateName != kPlayerTemplate) return;
    // One Player per object, even when the object is both listed and announced.
    if (m_players.count(object.id)) return;
    m_players[object.id] = &scene().add<Player>(m_online, object);
}

void GameSetupController::onObjectRemoved(const NetworkObject& object)
{
    auto it = m_players.find(object.id);
    // Objects of other templates were never put in the map, so their removal ends here.
    if (it == m_players.end()) return;
    scene().destroy(*it->second);
    m_players.erase(it);
}
