// The lobby of one version space with tens of thousands of listable rooms, measured without
// sockets: what joining the lobby, a page, a change and one member's read of the changes
// cost the server thread. One member per room would need more descriptors than a test
// machine has; the lobby's work does not depend on who is in the rooms.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "server/rooms/AddressBook.h"
#include "server/rooms/VersionSpace.h"

namespace {

struct Lobby {
    explicit Lobby(int rooms) : space("1"), book(30, std::chrono::seconds(600))
    {
        AddressEntry& owner = book.entry("192.0.2.1", std::chrono::steady_clock::now());
        players.resize(static_cast<std::size_t>(rooms));
        for (int i = 0; i < rooms; ++i) {
            Room& room = space.createRoom("room" + std::to_string(i), true, true, 2, &owner);
            room.add(players[static_cast<std::size_t>(i)]);
            space.roomChanged(room);
            names.push_back(room.name());
        }
        space.feed().trimBefore(space.feed().endSeq());
    }
    VersionSpace space;
    AddressBook book;
    std::vector<ServerPlayer> players;
    std::vector<std::string> names;
};

void BM_FirstPage(benchmark::State& state)
{
    Lobby lobby(static_cast<int>(state.range(0)));
    LobbyFeed::Position position;
    for (auto _ : state) benchmark::DoNotOptimize(lobby.space.feed().firstPage(position));
}
BENCHMARK(BM_FirstPage)->Arg(1000)->Arg(50000);

void BM_NextPage(benchmark::State& state)
{
    Lobby lobby(static_cast<int>(state.range(0)));
    LobbyFeed::Position position;
    lobby.space.feed().firstPage(position);
    for (auto _ : state) {
        if (position.atEnd) lobby.space.feed().firstPage(position);
        benchmark::DoNotOptimize(lobby.space.feed().nextPage(position));
    }
}
BENCHMARK(BM_NextPage)->Arg(50000);

// A player enters or leaves one room: the lobby entry and the random-join index follow.
void BM_RoomChange(benchmark::State& state)
{
    Lobby lobby(static_cast<int>(state.range(0)));
    ServerPlayer visitor;
    std::size_t i = 0;
    for (auto _ : state) {
        Room& room = *lobby.space.findRoom(lobby.names[i++ % lobby.names.size()]);
        room.add(visitor);
        lobby.space.roomChanged(room);
        room.remove(visitor);
        lobby.space.roomChanged(room);
        if (lobby.space.feed().endSeq() % 4096 == 0) lobby.space.feed().trimBefore(lobby.space.feed().endSeq());
    }
}
BENCHMARK(BM_RoomChange)->Arg(50000);

// One member reads a flush interval's worth of changes (state.range(1) of them) with every
// page seen: what a churn of that many changes per 250 ms costs per lobby member.
void BM_ReadChanges(benchmark::State& state)
{
    Lobby lobby(static_cast<int>(state.range(0)));
    ServerPlayer visitor;
    const auto changes = static_cast<std::size_t>(state.range(1));
    for (std::size_t i = 0; i < changes; ++i) {
        Room& room = *lobby.space.findRoom(lobby.names[i % lobby.names.size()]);
        room.add(visitor);
        lobby.space.roomChanged(room);
        room.remove(visitor);
    }
    std::vector<RoomListEntry> out;
    for (auto _ : state) {
        LobbyFeed::Position position;
        position.atEnd = true;
        position.next = lobby.space.feed().endSeq() - changes;
        out.clear();
        lobby.space.feed().readChanges(position, out);
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_ReadChanges)->Args({50000, 100})->Args({50000, 4096});

void BM_RandomPick(benchmark::State& state)
{
    Lobby lobby(static_cast<int>(state.range(0)));
    std::mt19937 random(1);
    for (auto _ : state) benchmark::DoNotOptimize(lobby.space.pickRandomJoinable(random));
}
BENCHMARK(BM_RandomPick)->Arg(50000);

}  // namespace
