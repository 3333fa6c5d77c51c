#include "shell/twoplayers/TwoPlayersScreen.h"

#include "core/board/MatchRecords.h"
#include "core/match/GameHandler.h"
#include "core/match/SampleSceneScreen.h"
#include "core/match/TouchHandler.h"
#include "core/result/MatchTape.h"
#include "core/result/TwoPlayerResult.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Scene.h"
#include "platform/settings/SettingsStore.h"
#include "platform/ui/Assets.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "platform/ui/Ui.h"
#include "shell/twoplayers/SecondPlayer.h"

namespace {

// Puts both typed names on the side cards once the match has set its own up.
class TwoPlayerNames : public Component {
public:
    void start() override
    {
        SettingsStore& settings = *services().settings;
        if (auto* t = ui().findAs<Text>("PlayerName")) t->text = twoPlayers::nameOf(settings, PlayerTurn::player1);
        if (auto* t = ui().findAs<Text>("OppName")) t->text = twoPlayers::nameOf(settings, PlayerTurn::player2);
        PicturePtr person = engine().assets().picture("menu/avatar_default");
        if (auto* a = ui().findAs<Image>("PlayerAvatar")) a->setPicture(person);
        if (auto* a = ui().findAs<Image>("OppAvatar")) a->setPicture(person);
        // The second side is a person too: "YOUR TURN" on its turn, not the computer's tag.
        if (auto* tag = ui().findAs<Image>("TurnTagP2")) tag->setPicture(engine().assets().picture("match/turn_p1"));
    }
};

}  // namespace

void buildTwoPlayers(Scene& scene, MatchRecords& records)
{
    buildSampleScene(scene, records);
    auto* game = scene.findComponent<GameHandler>();
    auto* touch = scene.findComponent<TouchHandler>();
    if (!game || !touch) return;

    auto& second = scene.add<SecondPlayer>(records.offline, game->matchEnding());
    second.shareBoardWith(*game);
    second.useSeatPictures(scene.engine().assets(), "p2");
    second.mSelBgP2 = scene.ui().findAs<Image>("SelBgP2");
    // Taps and keys on the second player's turn reach the second player.
    touch->secondPlayer = second.guard([&second](LineKind kind, const std::string& rc) { second.request(kind, rc); });
    // Names go on after the match's own start, which shows the computer's.
    scene.add<TwoPlayerNames>();
    scene.add<MatchTapeRecorder>(records.history, records.offline, PlayedMatch::Mode::TwoPlayers, PlayerTurn::player1);
    // Nobody may take a line back or ask the computer here, and nothing is kept as a best score.
    records.offline.assisted = false;
}
