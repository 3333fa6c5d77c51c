#pragma once
#include <vector>

#include "ai/search/MoveChooser.h"
#include "ai/search/SearchBoard.h"

// Whether control is worth having once the boxes' real worth counts.
//
// The strings-and-coins values say which side will have to open the first long chain (the
// opener); the other side, in control, then takes all but the last two boxes of every chain
// and all but the last four of every loop, hands those back to keep control, and takes the
// last chain whole. With every box worth 1 that pays on most boards. With a bomb box (-1)
// and power boxes (+2) it may not: a bomb in a long chain costs the side that takes that
// chain, power boxes in short chains go to whichever side is handed them, and the boxes
// handed back to keep control are the two (or four) at the chain's end, whatever they
// are worth.
//
// The chains are not there yet in the middle game, so the worth is estimated: the safe
// lines are played out at random to the end of the safe part a few times (from a seed
// taken from the board, so the same board gets the same estimate), and the chains and loops
// each play-out leaves are valued exactly for the side that must open them, once with the
// boxes' real worth and once with every box worth 1.
//
// What bench/ControlValuesBench.cpp found against exact play, and why the game's Expert
// does not use it (MoveChooser::Budgets::valuesInControl): the chain rules value a chain
// with the bomb in it wrongly (the side answering may leave the bomb untaken, the opener
// may open a chain in its middle), and the safe part played out at random often ends in
// parts that are not chains at all (boxes where three chains meet), which the chain rules
// cannot value either. The boards where the estimate says the values flip who wants
// control are mostly not the boards where they do.
struct ControlWorth {
    // What the opener nets from the end of the safe part on, on average: with the real box
    // values and with every box worth 1. Negative means control is worth having.
    double valued = 0;
    double plain = 0;
    int playouts = 0;

    // Control pays with every box worth 1 but not with the real values: the box values
    // change who wants control. `margin` is how much better the opener must do under the
    // real values before that counts.
    bool valuesFlipControl(double margin) const { return playouts > 0 && plain < 0 && valued > margin; }
};

// The play-outs from this board, the side to move first.
ControlWorth controlWorthOf(const SearchBoard& board, int playouts);

// Whether any open box is worth other than 1: otherwise the values cannot change anything.
bool boxValuesDiffer(const SearchBoard& board);

// What the side that must open one of these chains and loops nets from them, both sides
// playing the chain rules (the same as MoveChooser::openerValue, worked out over subsets of
// the parts instead of their written-out signatures).
int openerNet(const std::vector<MoveChooser::Component>& parts);
