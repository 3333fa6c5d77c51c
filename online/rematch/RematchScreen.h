#pragma once

class Scene;
struct MatchRecords;

// Adds the rematch offer to the result screen: the Rematch control beside Menu and one line
// that says how the offer stands. Both show only after an online match against a person.
void addRematchOffer(Scene& scene, MatchRecords& records);
