// Diagnostic lines for the page engine's events, shared by the program's views.
#pragma once

#include <webkit2/webkit2.h>

#include "platform/diagnostics.h"

namespace gamebox::ui::gtk {

// A view's "web-process-terminated" handler. The page stays as the engine left it.
inline void LogPageProcessEnded(WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer) {
  const char* why = reason == WEBKIT_WEB_PROCESS_CRASHED                 ? "it crashed"
                    : reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT ? "it ran out of memory"
                                                                         : "it was ended";
  platform::Diagnose("the page engine's process ended (", why, "); the page stays blank until it is loaded again");
}

}  // namespace gamebox::ui::gtk
