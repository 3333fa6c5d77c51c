#pragma once

class Node;
class Scene;
class SoundManager;
struct Tavo_Array_Multiplayer;

// Adds the quick chat to a match screen: the chat button "Chat" in the top bar,
// its window "ChatWindow" with one control per picture ("ChatMessage1" up to
// "ChatMessage10") and "ChatClose", this player's bubble "ChatBubbleMine" under this
// player's card and the opponent's "ChatBubbleOpp" under the other card. The pause screen
// stays on top of all of it. offered: whether this match is an online one (or passes for
// one); without it the chat button is hidden. Returns the window.
Node& buildChat(Scene& scene, Tavo_Array_Multiplayer& record, bool offered, SoundManager& sound);
