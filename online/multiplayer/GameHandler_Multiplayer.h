#pragma once
#include <string>

#include "core/match/BoardSide.h"
#include "core/match/MatchEnding.h"
#include "platform/rooms/RoomListener.h"
#include "platform/rooms/Subscription.h"

#include "core/board/Tavo_Array_Multiplayer.h"
class Image;
class Text;
class TimeManager;
class Player;
struct NetworkObject;
struct RemoteCall;

// Runs the online match screen on one phone: places the special boxes on the room master,
// draws this phone's own lines and takes their boxes, takes the boxes the opponent's lines
// close (those lines arrive through the state stream), drives the turn timer, freezes the
// match while the opponent is missing and ends it on a full board, a dry timer, the
// opponent's absence or the leave control. When this phone's own connection drops it waits
// as for a missing opponent while the room service gets it back into the room; if that
// fails the match ends as a leave.
class GameHandler_Multiplayer : public BoardSide, public RoomListener {
public:
    // isMaster: whether this phone is the room master, which decides its own turn value.
    GameHandler_Multiplayer(Tavo_Array_Multiplayer& record, bool isMaster);

    void start() override;
    void update() override;

    void SetPower();
    // Called by each networked player object when it starts, with its object.
    void SetName(const NetworkObject& view);
    void gameLogic();
    // Takes for the opponent every box that the line the stream just stored completed.
    void boxCreate();
    void checkCurrenPlayerInRoom();
    // Asks the social network for the opponent's picture once per opponent id that names
    // a user ("" and "null" do not).
    void askOppInfo();
    void onRejoinFailed(ReturnCode code, const std::string& message) override;
    // Back in the room, but some of the opponent's updates are lost for good: the phones go on
    // from the master's record (MatchResync.cpp).
    void onStreamGap(std::int32_t objectId, std::uint32_t missed) override;
    // The connection ended with no way back (the server said goodbye): the match ends as a leave.
    void onConnectionLost(ReturnCode code, const std::string& message) override;
    void LeaveRoom();
    void onPause();
    void onResume();
    // This phone's pause screen is up; the stream tells the other phone.
    bool isPaused() const { return m_paused; }
    // Seconds the turn in progress has lasted, counted here in real time, and the limit at
    // which it ends as a time-out of its side: a full turn plus the wait for a missing player.
    float turnSeconds() const { return m_turnSeconds; }
    float turnLimitSeconds() const;

    // The opponent's line after 1 s: its picture and flame, nothing else.
    Sequence DrawVerticleLineStatic(Image* image);
    Sequence DrawHorizontalLineStatic(Image* image);
    // After 0.8 s: the badge over an opponent's box (no score: that arrives in the stream).
    Sequence DrawPointSecond(int num, int i, int j);
    // After 0.8 s: an opponent's box in the opponent's colours.
    Sequence DrawBoxBgOpp(int i, int j, int number);

    bool isRoomMaster() const { return m_isMaster; }
    // This phone's own turn value: player1 on the room master, player2 on the other phone.
    PlayerTurn ownTurn() const { return m_side; }
    Tavo_Array_Multiplayer& record() { return m_online; }

    Image* mSelBgP1 = nullptr;
    Image* mSelBgP2 = nullptr;
    Image* mAvtar1 = nullptr;
    Image* mAvtar2 = nullptr;
    Node* mImg_wait = nullptr;
    Text* mWaitingText = nullptr;  // on mImg_wait: says whose connection is missing
    Text* mWaitingTime = nullptr;  // on mImg_wait: how long the match still waits
    Node* mOppPaused = nullptr;    // on the opponent's card: "Opponent paused"
    Node* mOppTurnTag = nullptr;   // the opponent's turn tag, which the words replace
    Node* mPauseScreen = nullptr;
    TimeManager* timeManager = nullptr;
    Text* mTex_Player1 = nullptr;
    Text* mTex_Player2 = nullptr;
    Text* mTex_ScoreMaster = nullptr;
    Text* mTex_ScoreOpp = nullptr;
    PicturePtr boxOpp;
    PicturePtr boxPoweOpp;
    PicturePtr boxBombOpp;

    // The opponent is missing and the match is frozen.
    bool reConnect = false;
    // The line message the stream carries: "null", or kind,row,col,1 while a line is drawn.
    std::string MessageText = "null";
    // Seconds left to wait for a missing opponent.
    float waitRoomTime = 10;
    // The opponent's pause screen is up, as its last update said.
    bool opponentPaused = false;
    // The stream reader calls it for every update of the opponent's it takes.
    void opponentUpdated();
    // A remote call of the opponent's, through its networked player from (MatchResync.cpp).
    void onMatchCall(const RemoteCall& call, Player& from);
    int count = 0;

protected:
    double secondsBeforeTurn(LineKind) const override { return 2.0; }
    void turnDecided() override;
    double secondsAfterTurn(LineKind) const override { return 0; }
    void lineDrawn(Line line) override;
    void showResult() override;
    bool cracksAloud() const override { return false; }
    bool endsOnEachBox() const override { return false; }
    // Online score1 is always this phone's score, whichever turn value it plays.
    std::int32_t& score() override;

private:
    void beginEnding();
    // Ends the match for the reason given (once): the side that left or ran out of time
    // forfeits its points, and the record keeps the reason for the result screen.
    void endWith(Tavo_Array_Multiplayer::Ending ending);
    void countTurn();
    // Both phones wait on each other past the turn and the wait: they go on from the room
    // master's record, or end by the scores when that cannot be (MatchResync.cpp).
    void stalled();
    void sendRecord();
    void goOnAfterResync();
    std::int32_t ownViewId() const;
    void showOpponentPaused();
    void endAsLeave();
    void showPauseScreen(bool show);
    // ownConnection: this phone's own connection is being restored, not the opponent's.
    void showWaiting(bool show, bool ownConnection = false);

    Tavo_Array_Multiplayer& m_online;
    const bool m_isMaster;
    MatchEnding m_matchEnding;
    Subscription m_roomEvents;
    std::string m_oppInfoAskedFor;
    struct RoundCopy {
        PicturePtr of;
        PicturePtr round;
    };
    RoundCopy m_roundMine;
    RoundCopy m_roundOpp;
    float m_turnSeconds = 0;
    bool m_turnWasMine = true;
    bool m_paused = false;
    double m_lastOpponentUpdate = 0;  // unscaled time of the opponent's last update
    enum class Resync { none, awaitingRecord, awaitingAnswer };
    Resync m_resync = Resync::none;
    double m_resyncDeadline = 0;  // unscaled time by which the resynchronisation must be done
};
