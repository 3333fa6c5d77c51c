#pragma once
#include <array>
#include <string>
#include <vector>

struct Board;
class Random;

// The computer's greedy move choice over one board, shared by the offline computer and the
// one that plays on the online board: take a box whenever one has three sides, else open a
// random untouched box on the side facing the emptiest neighbour, else play on the box with
// the fewest sides. The queries only read the board and leave their last results in the
// scratch fields; drawing the chosen line is the player's own.
class MoveChoice {
public:
    explicit MoveChoice(Board& board);
    virtual ~MoveChoice() = default;

    bool checkLineNotDrawHor(int row, int col) const;
    bool checkLineNotDrawVer(int row, int col) const;
    int numberOfLineInBox(int row, int col);
    bool CheckThreeLineInBox(int row, int col);
    std::string boxCreateCheck();
    int getEmptyBoxCount();
    std::string minimumLineOnBox();
    int minimumLineOnBoxOnPos(int row, int col);
    int getFillCountHori() const;
    int getFillCountVer() const;

    // Draws the chosen horizontal or vertical line; called once per decide() at most.
    virtual bool checkLineDrawHor(int row, int col) = 0;
    virtual bool checkLineDrawVer(int row, int col) = 0;

    std::string rc;
    // Scratch of the board queries.
    std::vector<std::string> value;
    int counter = 0;
    std::string str = "null";
    int num = 0;
    int min = 0;
    int tempMin = 0;
    std::array<int, 4> chota{};
    int pos = 0;

protected:
    // Chooses one line and draws it, drawing on random for the untouched-box pick.
    void decide(Random& random);

private:
    void drawSide(int row, int col, int side);
    int neighbourCount(int row, int col, int side);
    Board& m_board;
};
