// The embedded browser on WebKitGTK 4.1, as the GTK window backend hosts it.
#pragma once

#include <gtk/gtk.h>

#include <memory>
#include <string>

#include "ui/windows/backend.h"

namespace gamebox::ui::gtk {

class WebKitBrowser : public BrowserView {
 public:
  // A browser control named `control` whose events go to `events`.
  static std::unique_ptr<WebKitBrowser> Create(WindowEvents& events, std::string control);
  // The widget the window places at the control's rectangle.
  virtual GtkWidget* widget() = 0;
};

}  // namespace gamebox::ui::gtk
