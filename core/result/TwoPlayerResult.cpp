/*
 * Words and shows the ending of a match between two people on one phone. nameOf supplies a cleaned
 * or default name for each side, outcomeOf turns scores, end reason and names into a headline, and
 * showResult writes the result to nodes found by name. outcomeOf touches neither screen nor
 * settings, so MatchArchiver can use it as well.
 */
#include "core/result/TwoPlayerResult.h"

#include "common/SettingKeys.h"
#include "core/board/MatchRecord.h"
#include "platform/settings/SettingsStore.h"
#include "platform/ui/Text.h"
#include "platform/ui/Ui.h"

namespace twoPlayers {

// Copies whole UTF-8 characters, dropping broken bytes and control characters, then trims spaces
// at both ends. kNameLimit counts characters, not bytes, and is applied before the trim.
std::string cleanName(const std::string& typed)
{
    std::string out;
    std::size_t chars = 0;
    for (std::size_t i = 0; i < typed.size() && chars < kNameLimit;) {
        const auto c = static_cast<unsigned char>(typed[i]);
        // The lead byte's top bits give the length: 0xC3 >> 5 is 0x6, so 2 bytes; a continuation
        // byte such as 0xA9 fits no pattern and gives 0.
        std::size_t len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xe ? 3 : (c >> 3) == 0x1e ? 4 : 0;
        if (len == 0 || i + len > typed.size()) {
            ++i;  // a stray byte: not a character
            continue;
        }
        bool whole = true;
        for (std::size_t k = 1; k < len; ++k) whole = whole && (static_cast<unsigned char>(typed[i + k]) >> 6) == 0x2;
        // Besides the ASCII controls this catches U+0080 to U+009F, which are encoded as C2 80 to
        // C2 9F.
        const bool control = len == 1 ? (c < 0x20 || c == 0x7f)
                                      : len == 2 && c == 0xc2 && static_cast<unsigned char>(typed[i + 1]) < 0xa0;
        if (whole && !control) {
            out.append(typed, i, len);
            ++chars;
        }
        // A broken sequence advances by one byte only, so C3 41 loses the C3 but keeps the "A"
        // behind it.
        i += whole ? len : 1;
    }
    const auto first = out.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    out.erase(0, first);
    out.erase(out.find_last_not_of(' ') + 1);
    return out;
}

std::string defaultName(PlayerTurn side)
{
    return side == PlayerTurn::player1 ? "Player 1" : "Player 2";
}

std::string nameOf(const SettingsStore& settings, PlayerTurn side)
{
    std::string name = cleanName(settings.getString(side == PlayerTurn::player1 ? SettingKeys::TwoPlayerName1
                                                                                 : SettingKeys::TwoPlayerName2));
    return name.empty() ? defaultName(side) : name;
}

Outcome outcomeOf(const MatchRecord& record, MatchEndReason reason, const std::string& name1,
                  const std::string& name2)
{
    Outcome o;
    auto wins = [&](PlayerTurn side) {
        o.winner = side;
        o.headline = (side == PlayerTurn::player1 ? name1 : name2) + " wins!";
    };
    // "Your" stands for player1 here. A time-out or a stopped match is settled before the scores
    // are looked at; only LastBox goes on to compare them.
    switch (reason) {
    case MatchEndReason::YourTimeRanOut:
        wins(PlayerTurn::player2);
        o.reason = name1 + "'s time ran out.";
        return o;
    case MatchEndReason::OpponentTimeRanOut:
        wins(PlayerTurn::player1);
        o.reason = name2 + "'s time ran out.";
        return o;
    case MatchEndReason::YouLeft:
    case MatchEndReason::OpponentLeft:
    case MatchEndReason::ConnectionLost:
        o.noWinner = true;
        o.headline = "Match stopped";
        o.reason = "The match was left before the end.";
        return o;
    case MatchEndReason::LastBox: break;
    }
    if (record.score1 == record.score2) {
        o.tie = true;
        o.headline = "It's a tie!";
        return o;
    }
    wins(record.score1 > record.score2 ? PlayerTurn::player1 : PlayerTurn::player2);
    return o;
}

void showResult(Ui& ui, const SettingsStore& settings, const MatchRecord& record, MatchEndReason reason)
{
    const std::string name1 = nameOf(settings, PlayerTurn::player1);
    const std::string name2 = nameOf(settings, PlayerTurn::player2);
    const Outcome o = outcomeOf(record, reason, name1, name2);
    auto setText = [&ui](const char* name, const std::string& text) {
        if (auto* t = ui.findAs<Text>(name)) t->text = text;
    };
    auto show = [&ui](const char* name, bool on) {
        if (Node* n = ui.find(name)) n->setActive(on);
    };
    setText("YourLabel", name1);
    setText("OppLabel", name2);
    setText("YourScore", std::to_string(record.score1));
    setText("OppScore", std::to_string(record.score2));
    show("WinBanner", false);
    show("LoseBanner", false);
    show("TwoBanner", true);
    setText("TwoWinner", o.headline);
    // Either player's win is celebrated; a tie or a stopped match is not.
    show("Celebration", !o.tie && !o.noWinner);
    setText("EndReason", o.reason);
    show("EndReason", !o.reason.empty());
}

}  // namespace twoPlayers
