#pragma once

// The one end of a match screen. The 25th box, a dry timer and the leave control can all
// try to end it, on either side's path, sometimes in the same frame; only the first counts.
class MatchEnding {
public:
    // True for the first caller only; everyone after it must leave the match alone.
    bool claim()
    {
        if (m_claimed) return false;
        m_claimed = true;
        return true;
    }
    bool claimed() const { return m_claimed; }

private:
    bool m_claimed = false;
};
