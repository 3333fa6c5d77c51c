#pragma once
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

// The counters of one server thread, which the metrics endpoint sums over the threads. Only
// their own thread writes them; they are atomics so that the endpoint may read them meanwhile
// (an uncontended increment costs about what a plain one does).
struct ServerMetrics {
    enum class Refusal {
        ServerFull,         // --max-connections reached
        AddressConnections,  // connections from one address
        AddressHandshakes,   // connections from one address still in the handshake
        RoomRequests,        // create, join and join-random faster than allowed
        PageRequests,        // more-rooms faster than allowed
        Guesses,             // joins by name refused after too many that found no room
        HiddenRooms,         // private rooms from one address
        Rooms,               // --max-rooms reached
        AddressRooms,        // rooms of every kind from one address
        AddressShare,        // connections of an address holding its share of a nearly full server
        PrivateCreates,      // private rooms of one address, open or closed lately
        NoFreeCode,          // a private room asked for while every code was in use
        Count
    };
    static const char* name(Refusal refusal)
    {
        static constexpr const char* kNames[] = {"server_full", "address_connections", "address_handshakes",
                                                 "room_requests", "page_requests", "guesses", "hidden_rooms", "rooms",
                                                 "address_rooms", "address_share", "private_creates",
                                                 "no_free_code"};
        static_assert(std::size(kNames) == static_cast<std::size_t>(Refusal::Count));
        return kNames[static_cast<std::size_t>(refusal)];
    }
    void refuse(Refusal refusal) { refusals[static_cast<std::size_t>(refusal)].fetch_add(1, std::memory_order_relaxed); }

    std::atomic<std::uint64_t> messagesIn{0};
    std::atomic<std::uint64_t> messagesOut{0};
    std::atomic<std::uint64_t> queueDrops{0};     // connections dropped because their outgoing queue overflowed
    std::atomic<std::uint64_t> acceptErrors{0};
    std::atomic<std::uint64_t> roomsExpired{0};   // private rooms nobody joined in time
    std::atomic<std::uint64_t> roomsIdleClosed{0};  // rooms closed after no game message for the idle time
    std::atomic<std::uint64_t> refusalsClosedAtOnce{0};  // over-cap connections answered without a session
    std::array<std::atomic<std::uint64_t>, static_cast<std::size_t>(Refusal::Count)> refusals{};
    // Messages per second over the last full second, updated by the server once a second.
    std::atomic<double> messagesInPerSecond{0};
    std::atomic<double> messagesOutPerSecond{0};
};
