#pragma once
#include <functional>
#include <string>

#include "core/board/BoardRules.h"
#include "platform/engine/Component.h"

struct Tavo_Array;

// Turns the player's tap on a line of the offline board into a line request, which the
// match draws on its next frame. The layout binds every line control to LineV or LineH
// with that line's grid address, "row,col".
class TouchHandler : public Component {
public:
    explicit TouchHandler(Tavo_Array& record) : m_tavo(record) {}

    void start() override;

    void LineV(const std::string& rc);
    void LineH(const std::string& rc);

    // With two people on one phone, a tap on the second player's turn goes here instead of
    // being refused; that side decides whether it is drawn.
    std::function<void(LineKind, const std::string& rc)> secondPlayer;

private:
    void request(LineKind kind, const std::string& rc);
    bool accept(const std::string& rc, LineKind kind, Line& line);
    // A tap can arrive in the screen's first frame, before the match has set its turn up.
    bool m_started = false;
    Tavo_Array& m_tavo;
};
