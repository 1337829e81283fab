// Kelvarine: steer a frozen planet to a new sun.
#include "game/app/Game.h"

int main(int argc, char** argv) { return kel::game::run_game(argc, argv); }
