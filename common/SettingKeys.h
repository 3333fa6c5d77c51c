#pragma once

// The keys of the settings store, in one place. Every screen reads and writes the store
// through these names; the stored files rely on their spelling.
namespace SettingKeys {
// Which record holds the last result: 2 offline, 1 online.
inline constexpr const char* Version = "Version";
// 1 when the last match ended by leaving (offline also by a dry timer), else 0.
inline constexpr const char* LeaveRoom = "LeaveRoom";
// What ended the last match when it was not the last box (core/result/MatchEndReason.h);
// written with Version, read and cleared by the result screen.
inline constexpr const char* EndReason = "EndReason";
// The best score with which the player won a match on this device.
inline constexpr const char* HScore = "HScore";
// The mode chosen: 1 online, 2 offline, 3 two players on one phone.
inline constexpr const char* Multi = "Multi";
// Sound on (1) or off (0); written 1 at every launch.
inline constexpr const char* Sound = "Sound";
// Written 1 at every launch.
inline constexpr const char* Music = "Music";
// 2 once a social network login has completed on this device.
inline constexpr const char* Login = "Login";
// 1 once this phone has taken the special-box layout of the online match.
inline constexpr const char* getValue = "getValue";
// The name typed in the room-list lobby.
inline constexpr const char* NickName = "NickName";
// The computer's level for offline matches: "Easy", "Normal", "Hard" or "Expert" (a
// missing or unknown text plays Normal).
inline constexpr const char* ComputerLevel = "ComputerLevel";
// The names typed for the two sides of a match of two players on one phone.
inline constexpr const char* TwoPlayerName1 = "TwoPlayerName1";
inline constexpr const char* TwoPlayerName2 = "TwoPlayerName2";
// The last 20 matches played on this phone, for the review (core/board/MatchHistory.h).
inline constexpr const char* MatchHistory = "MatchHistory";
// Stored match lists that could not be read, kept as they were.
inline constexpr const char* MatchHistoryAside = "MatchHistoryAside";
}  // namespace SettingKeys
