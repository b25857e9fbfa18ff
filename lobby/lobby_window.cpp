#include "lobby/lobby_window.h"
