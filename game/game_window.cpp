#include "game/game_window.h"
