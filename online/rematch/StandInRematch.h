#pragma once
#include <string>

#include "platform/engine/Component.h"
#include "platform/ui/Picture.h"

struct MatchRecords;
class Button;
class SoundManager;
class Text;

// The rematch offer on the result screen of the computer match that passes for an online one
// (after a random search found nobody). The computer answers as a person would: most of the
// time it wants another match, more often after a loss, and says so after a few seconds of
// its own or soon after the player asks; otherwise it leaves after a while. When both ask the
// next match starts against the same guest, the computer first; the 20 s and the screen's
// words are those of the online offer.
class StandInRematch : public Component {
public:
    static constexpr float kOfferSeconds = 20;

    // sound: the world's sound player.
    StandInRematch(MatchRecords& records, SoundManager& sound) : m_records(records), m_sound(sound) {}

    void start() override;
    void update() override;
    bool needsFrames() const override { return m_open; }
    void onDestroy() override;

    // The Rematch control (shared with the online offer: only one of the two is ever open).
    void askRematch();

    bool isOpen() const { return m_open; }
    bool computerWants() const { return m_wants; }
    bool computerAsked() const { return m_theirs; }

    Button* mRematch = nullptr;
    Text* mStatus = nullptr;
    Node* mMenu = nullptr;
    PicturePtr mAskedPicture;

private:
    void close(const char* why);
    void show();
    void forget();

    MatchRecords& m_records;
    SoundManager& m_sound;
    bool m_open = false;
    bool m_mine = false;
    bool m_theirs = false;
    bool m_wants = false;
    float m_clock = 0;
    float m_answerAt = 0;  // when the computer asks, or leaves when it does not want to
    PicturePtr m_picture;
    Vec2 m_menuAt;
};

// On the computer match screen: a rematch against the stand-in keeps its guest name and lets
// the side that did not start the last match start this one.
class StandInRematchStart : public Component {
public:
    explicit StandInRematchStart(MatchRecords& records) : m_records(records) {}
    void start() override;

private:
    MatchRecords& m_records;
};
