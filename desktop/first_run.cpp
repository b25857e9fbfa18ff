#include "desktop/first_run.h"
