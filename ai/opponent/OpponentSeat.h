#pragma once

class GameHandler;
class Scene;

// Seats the computer at the offline match screen: an Opponent on the same board images
// and the same match ending as the player's side, with the computer's own pictures and
// turn highlight ("SelBgP2").
void seatOpponent(Scene& scene, GameHandler& game);
