#pragma once

class Scene;
class SoundManager;
struct MatchRecords;

// Adds the rematch offer to the result screen: the Rematch control beside Menu and one line
// that says how the offer stands. Both show only after an online match against a person.
void addRematchOffer(Scene& scene, MatchRecords& records, SoundManager& sound);
// Adds to the online match screen what a rematch needs there (see RematchEcho).
void addRematchEcho(Scene& scene, MatchRecords& records);
// Adds to the computer match screen what a rematch against the stand-in needs there.
void addStandInRematchStart(Scene& scene, MatchRecords& records);
