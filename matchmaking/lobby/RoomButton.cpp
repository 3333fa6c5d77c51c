/*
 * Fills one row of the room list and turns a tap on it into a join request. SetRoom has to run
 * first, because JoinRoomOnClick sends the name stored there.
 */
#include "matchmaking/lobby/RoomButton.h"

#include "common/SoundManager.h"
#include "platform/Services.h"
#include "platform/rooms/RoomService.h"
#include "platform/ui/Text.h"

void RoomButton::SetRoom(const std::string& nameInput, int sizeInput, int countInput)
{
    roomName = nameInput;
    roomSize = sizeInput;
    playerCount = countInput;
    if (nameText) nameText->text = nameInput;
    // The count comes before the size: one player in a room for two reads "1/2".
    if (sizeText) sizeText->text = std::to_string(countInput) + "/" + std::to_string(sizeInput);
}

void RoomButton::JoinRoomOnClick()
{
    // A row that was never filled has no room to ask for, so the tap makes neither a sound nor a
    // request.
    if (roomName.empty()) return;
    m_sound.ClickSound();
    services().rooms->joinRoom(roomName);
}
