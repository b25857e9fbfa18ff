#include "game/page_commands.h"
