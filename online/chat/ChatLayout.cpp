/*
 * Creates the chat's button, bubbles and window and connects them to a ChatHandler. The picture
 * lists are filled first, because the bubbles and the window's controls take their pictures from
 * them. Clicks go to the handler's methods, and the handler reaches the controls through the
 * pointers stored here.
 */
#include "online/chat/ChatLayout.h"

#include <string>

#include "core/ScreenLayout.h"
#include "online/chat/ChatHandler.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Scene.h"
#include "platform/ui/Assets.h"
#include "platform/ui/Button.h"
#include "platform/ui/Panel.h"
#include "platform/ui/Text.h"

namespace {

// The screen's settings: how many pictures the chat offers, and where things sit.
constexpr int kPictures = 10;
constexpr int kPerRow = 5;
constexpr Vec2 kChatButton{420, 60};
// The two bubbles mirror each other about x 360, the window's centre line: each stands 298 away
// from it.
constexpr Vec2 kMyBubble{62, 362};
constexpr Vec2 kOppBubble{658, 362};
constexpr float kBubbleSize = 96;
constexpr float kPictureSpacing = 100;

using layout::at;
using layout::label;

}  // namespace

Node& buildChat(Scene& scene, Tavo_Array_Multiplayer& record, bool offered, SoundManager& sound)
{
    Assets& assets = scene.engine().assets();
    Node& root = scene.ui().root();
    auto& chat = scene.add<ChatHandler>(record, offered, sound);

    // Picture n lands at index n - 1 in both lists, which is how ChatHandler looks it up. At least
    // one picture is needed, since front() below is undefined on an empty list.
    for (int n = 1; n <= kPictures; ++n) {
        chat.mMyListMesaage.push_back(assets.picture("chat/mine_" + std::to_string(n)));
        chat.mListMassage.push_back(assets.picture("chat/opp_" + std::to_string(n)));
    }

    // The button is built even when the chat is not offered; ChatHandler::start then hides it.
    auto& button = at(root.add<Button>("Chat", assets.picture("chat/button")), kChatButton);
    button.onClick = chat.guard([&chat] { chat.onChatClick(); });
    button.onPress = chat.guard([&chat] { chat.onChatClickDown(); });
    button.onRelease = chat.guard([&chat] { chat.onChatClickUp(); });
    chat.mChatBt = &button;

    auto& mine = at(root.add<Image>("ChatBubbleMine", chat.mMyListMesaage.front()), kMyBubble);
    mine.size = {kBubbleSize, kBubbleSize};
    chat.popUpBox = &mine;
    auto& theirs = at(root.add<Image>("ChatBubbleOpp", chat.mListMassage.front()), kOppBubble);
    theirs.size = {kBubbleSize, kBubbleSize};
    chat.popBox = &theirs;

    auto& window = at(root.add<Panel>("ChatWindow", assets.picture("chat/window")), {360, 640});
    window.size = window.naturalSize();
    label(window, "ChatTitle", "Quick chat", 34, {400, 50}, {0, -140}, layout::kLabelInk);
    auto& close = window.add<Button>("ChatClose", assets.picture("chat/close"));
    close.position = {230, -150};
    close.onClick = chat.guard([&chat] { chat.onClickClose(); });
    for (int n = 1; n <= kPictures; ++n) {
        auto& pick = window.add<Button>("ChatMessage" + std::to_string(n), chat.mMyListMesaage[static_cast<std::size_t>(n - 1)]);
        const int i = n - 1;
        // Columns are centred on 0 and rows run downwards by 120. Picture 1 has i = 0 and sits at
        // (-200, -10); picture 10 has i = 9, so column 4 and row 1, and sits at (200, 110). The
        // row relies on integer division.
        pick.position = {(static_cast<float>(i % kPerRow) - (kPerRow - 1) / 2.0f) * kPictureSpacing,
                         -10 + static_cast<float>(i / kPerRow) * kPictureSpacing * 1.2f};
        // At 90 wide with a spacing of 100, neighbours in a row keep a gap of 10.
        pick.size = {kBubbleSize - 6, kBubbleSize - 6};
        // n is captured by value because the loop variable is gone by the time of a click; it
        // stays counted from 1, as clickOnMessage expects.
        pick.onClick = chat.guard([&chat, n] { chat.clickOnMessage(n); });
    }
    chat.mChatWindow = &window;

    // The pause screen covers the chat like everything else of the match.
    if (Node* pause = root.find("PauseScreen"); pause && pause->parent() == &root)
        pause->setSiblingIndex(static_cast<int>(root.children().size()) - 1);
    return window;
}
