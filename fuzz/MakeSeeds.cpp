// Writes one frame of every room message into the folder given, as the fuzzer's first corpus.
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "protocol/MessageCodec.h"

// Client messages are encoded first and server messages after them, all held in memory before
// anything is written. The position in that list becomes the file number: the 16 client frames are
// seed-0 to seed-15, the 21 server frames seed-16 to seed-36. Adding a message in the middle
// therefore renumbers the files after it.
int main(int argc, char** argv)
{
    // The exit code tells a wrong call (2) from a folder that could not be written (1).
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s CORPUS_FOLDER\n", argv[0]);
        return 2;
    }
    using CM = ClientMessage;
    using SM = ServerMessage;
    // Mixes whole numbers, strings and a float, so that the seeds carry different value kinds.
    // WriteStream and StreamUpdate share it, which gives both directions the same payload.
    const std::vector<StreamValue> update = {std::int32_t{3}, std::string("null"), std::int32_t{0}, std::string("1,2,3,1"),
                                             std::int32_t{4}, 12.5f};
    std::vector<std::string> frames;
    for (const CM::Body& b : std::vector<CM::Body>{
             CM::Hello{1, "1", "G1234", "eu"}, CM::SetNickName{"Player 7"}, CM::JoinLobby{}, CM::LeaveLobby{},
             CM::CreateRoom{"Room42", true, true, 2}, CM::JoinRoom{"4711"}, CM::JoinRandomRoom{}, CM::LeaveRoom{true},
             CM::CloseRoom{}, CM::LoadScene{"Multiplayer"}, CM::CreateObject{"Player", Vector3{}, Rotation{}, 0, {}},
             CM::WriteStream{1000, update}, CM::CallOthers{1, "RPC_SyncTimer", {17.5f}}, CM::MoreRooms{},
             CM::RejoinRoom{"Room42", "0123456789abcdef", {{1000, 12}}}, CM::StreamRead{{{1000, 12}, {1001, 0}}}})
        frames.push_back(MessageCodec::encode(CM{b}));
    for (const SM::Body& b : std::vector<SM::Body>{
             SM::Welcome{1, "eu"}, SM::Error{ReturnCode::NotOwner, "only the owner", false}, SM::LobbyJoined{},
             SM::LobbyLeft{}, SM::RoomList{{{"Room1", true, true, 1, 2, false}, {"Room2", false, true, 0, 2, true}}},
             SM::JoinedRoom{"Room1", true, true, 2, 2, 1, "Multiplayer", {{1, "A", false}, {2, "B", true}}, "0123456789abcdef"},
             SM::RequestFailed{SM::Request::CreateRoom, ReturnCode::RoomNameTaken, "taken"}, SM::PlayerEntered{{2, "B"}},
             SM::PlayerLeft{1, 2}, SM::PlayerRenamed{{2, "C"}}, SM::LeftRoom{}, SM::RoomClosed{},
             SM::SceneChanged{"Multiplayer"}, SM::ObjectCreated{1000, 1, "Player", Vector3{}, Rotation{}, 0, {}},
             SM::ObjectRemoved{1000}, SM::StreamUpdate{1000, update}, SM::RemoteCall{1, 1, "RPC_SyncTimer", {17.5f}},
             SM::RoomPage{{{"Room1", true, true, 1, 2, false}}, true, true}, SM::PlayerInactive{2},
             SM::PlayerReturned{{2, "B"}}, SM::StreamPosition{1000, 12}})
        frames.push_back(MessageCodec::encode(SM{b}));
    for (std::size_t i = 0; i < frames.size(); ++i) {
        // Binary mode keeps the frame's bytes as encoded; text mode would change newline bytes on
        // some platforms.
        std::ofstream out(std::string(argv[1]) + "/seed-" + std::to_string(i), std::ios::binary);
        out << frames[i];
        // The folder is not created here. A missing one makes the open fail, and the stream stays
        // failed through the write, so this check catches it.
        if (!out) {
            std::fprintf(stderr, "cannot write into %s\n", argv[1]);
            return 1;
        }
    }
    return 0;
}
