#pragma once

class Scene;

// Lays out the offline match screen "SampleScene": the board with its 60 line controls,
// both players' cards with names, scores and timer bars, the effects and the pause screen,
// and wires the match, touch input, turn timer and computer player to them.
void buildSampleScene(Scene& scene);
