#include "portal/lobby_address.h"
