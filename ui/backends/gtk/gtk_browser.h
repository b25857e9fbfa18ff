// The embedded browser on WebKitGTK 4.1, as the GTK window backend hosts it.
#pragma once

#include <gtk/gtk.h>

#include <memory>
#include <string>

#include "ui/windows/backend.h"

namespace gamebox::ui::gtk {

class WebKitBrowser : public BrowserView {
 public:
  // Both backends' browser hosts take this contract: the control's events go to the window's `events` under
  // the control's name `control`.
  static std::unique_ptr<WebKitBrowser> Create(WindowEvents& events, std::string control);
  // The widget the window places at the control's rectangle.
  virtual GtkWidget* widget() = 0;
};

// Starts the page engine's page process now, with a hidden view of its own, so that
// it loads while the first window is being made; the program's views share it.
void StartPageEngine();

// Processes events until the page engine's page process, started by the first view, has
// begun its initialisation, or for `bound_ms` at most; returns at once when no process
// is on its way, when it has begun already, or when its start signal is not installed.
// A wait that follows it then overlaps the process's own start-up instead of holding it.
void AwaitPageProcessStart(int bound_ms);

}  // namespace gamebox::ui::gtk
