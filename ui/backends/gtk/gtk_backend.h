// The GTK 3 window backend (X11 display backend forced).
#pragma once

#include <memory>

#include "ui/windows/backend.h"

namespace gamebox::ui::gtk {

// Initialises GTK; null when no display can be opened.
std::unique_ptr<WindowBackend> CreateBackend(int* argc, char*** argv);

}  // namespace gamebox::ui::gtk
