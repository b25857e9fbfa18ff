#include "portal/site_identity.h"
