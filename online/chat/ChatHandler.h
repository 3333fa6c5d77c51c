#pragma once
#include <vector>

#include "platform/engine/Component.h"
#include "platform/ui/Picture.h"

class SoundManager;
struct Tavo_Array_Multiplayer;
class Button;
class Image;

// Quick picture chat of a match: this player picks one of a fixed list of friendly pictures,
// which shows in this player's bubble for 20 s and travels to the other phone in the state
// stream; the other phone's pick shows in the opponent's bubble for as long as it arrives.
// The chat button is there in every online match and in the computer match that stands in
// for one after a search found nobody; the screen that builds the chat says which it is.
class ChatHandler : public Component {
public:
    // How long a picked picture stays up.
    static constexpr double kBubbleSeconds = 20;

    // sound: the world's sound player.
    ChatHandler(Tavo_Array_Multiplayer& record, bool offered, SoundManager& sound)
        : m_online(record), m_offered(offered), m_sound(sound)
    {
    }

    void start() override;
    // Every frame: shows, changes or hides the opponent's bubble.
    void update() override;
    // It only follows the other side's chat number, set in frames that run anyway.
    bool needsFrames() const override { return false; }

    // The chat button: opens the window of pictures.
    void onChatClick();
    // The window's close control.
    void onClickClose();
    // The chat button is pressed and released: press feedback.
    void onChatClickDown();
    void onChatClickUp();
    // A picture of the window; no is its number, counted from 1.
    void clickOnMessage(int no);
    // Ends this player's picture after 20 s.
    Sequence changeMessageNo();

    Node* mChatWindow = nullptr;
    Button* mChatBt = nullptr;
    Image* popBox = nullptr;
    Image* popUpBox = nullptr;
    std::vector<PicturePtr> mListMassage;
    std::vector<PicturePtr> mMyListMesaage;
    bool isPopup = false;
    int old = 0;

private:
    void showWindow(bool show);
    Tavo_Array_Multiplayer& m_online;
    const bool m_offered;
    SoundManager& m_sound;
    SequenceHandle m_ownPicture;
};
