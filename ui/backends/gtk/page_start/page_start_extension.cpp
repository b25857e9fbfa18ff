// Loaded by the page engine into its page process while that process initialises:
// says so to the program at once, so that the start-up can let the process go on with
// its own start-up (libraries, GL) while the splash waits, instead of after it.
#include <webkit2/webkit-web-extension.h>

#include "ui/backends/gtk/page_start/page_start_message.h"

extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize(WebKitWebExtension* extension) {
  // Floating: the send takes it. No reply is wanted.
  webkit_web_extension_send_message_to_context(
      extension, webkit_user_message_new(gamebox::ui::gtk::kPageStartMessage, nullptr), nullptr, nullptr, nullptr);
}
