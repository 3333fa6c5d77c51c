#pragma once
#include <cstddef>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

class Room;
struct AddressEntry;

// The rooms a random join may pick (open, visible, with space), kept up to date as rooms
// open, fill and close, so that a pick takes constant time. Rooms are grouped by the network
// of the address that made them (AddressEntry::network) and a pick first chooses a group,
// then a room in it: a thousand waiting rooms from one network weigh as much as one room from
// another.
class JoinableIndex {
public:
    // Called whenever the room may have become joinable or stopped being it.
    void update(Room& room, bool joinable);
    // A room chosen as above, or nullptr when there is none.
    Room* pick(std::mt19937& random) const;
    std::size_t size() const { return m_size; }

private:
    struct Group {
        std::string network;
        std::vector<Room*> rooms;
    };
    void add(Room& room);
    void remove(Room& room);

    std::vector<Group> m_groups;
    std::unordered_map<std::string, std::size_t> m_groupOf;
    std::size_t m_size = 0;
};
