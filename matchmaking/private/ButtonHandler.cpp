/*
 * Switches the private-room panels on taps and keeps their texts in step with PhHandler. Clicks
 * pass create and join requests to PhHandler, whose answers arrive later as a room code or a
 * problem text. Nothing is pushed back here: update reads both on each call and rewrites the
 * labels. The handler and the panels are wired in from outside, and photonHandler must be set
 * before a control is tapped.
 */
#include "matchmaking/private/ButtonHandler.h"

#include "common/SoundManager.h"
#include "matchmaking/private/PhHandler.h"
#include "platform/Services.h"
#include "platform/rooms/RoomService.h"
#include "platform/share/ShareSheet.h"
#include "platform/ui/Node.h"
#include "platform/ui/Text.h"

namespace {
void show(Node* n, bool on)
{
    if (n) n->setActive(on);
}
}  // namespace

void ButtonHandler::awake()
{
    m_events = services().rooms->subscribe(*this);
}

void ButtonHandler::onConnectionLost(ReturnCode, const std::string&)
{
    // Whichever panel was open is closed, including DisconectPanel, which holds the code input.
    // PhotonConnect::onJoinedLobby later brings the create and join choices back.
    show(shareCodePanel, false);
    show(DisconectPanel, false);
    show(ConnectedPanel, false);
    show(ConnectingPanel, true);
}

void ButtonHandler::update()
{
    if (!photonHandler) return;
    const std::string& code = photonHandler->roomname;
    if (mCodeText) mCodeText->text = code.empty() ? "- - - -" : code;
    show(shareButton, !code.empty());
    if (statusText) {
        // The problem is tested first because a failed create also leaves the code empty, which
        // would otherwise read as "Making your room..." for good.
        if (!photonHandler->problem().empty()) statusText->text = photonHandler->problem();
        else if (code.empty()) statusText->text = "Making your room...";
        else statusText->text = "Waiting for your friend to join...";
    }
    // Create and join share one problem text in PhHandler, and each new attempt clears it, so an
    // old message disappears with the next try.
    if (joinMessage) joinMessage->text = photonHandler->problem();
}

void ButtonHandler::onClickCreateRoom()
{
    m_sound.ClickSound();
    photonHandler->CreateRoom();
    show(ConnectedPanel, false);
    show(shareCodePanel, true);
    if (shareNotice) shareNotice->text.clear();
    // CreateRoom has just cleared the old code and problem, so refreshing now opens the panel with
    // "- - - -" rather than the previous room's code. A request refused on the spot shows its
    // reason here too.
    update();
}

void ButtonHandler::OnClickJoinRoomScene()
{
    m_sound.ClickSound();
    show(DisconectPanel, true);
    show(ConnectedPanel, false);
    show(ConnectingPanel, false);
}

void ButtonHandler::OnClickJoinRoom()
{
    m_sound.ClickSound();
    photonHandler->joinOnCreateRoom();
}

void ButtonHandler::shareClick()
{
    m_sound.ClickSound();
    ShareAndroidText();
}

std::string ButtonHandler::invitationText() const
{
    // For code 1234 the first line ends in "CODE 1234 .", subject1 follows on the second line and
    // body, the store link set by the screen's builder, on the third.
    return subject + " " + photonHandler->roomname + " .\n" + subject1 + "\n" + body;
}

void ButtonHandler::ShareAndroidText()
{
    // Only a code that names this player's room is ever sent.
    if (photonHandler->roomname.empty()) return;
    const ShareResult result = services().share->share(ShareText{"", invitationText()});
    if (shareNotice) shareNotice->text = result.notice;
}
