// The embedded browser on WebKitGTK 4.1, as the GTK window backend hosts it.
#pragma once

#include <gtk/gtk.h>

#include <memory>
#include <string>

#include "ui/backends/gtk/gtk_page_engine.h"
#include "ui/windows/backend.h"

namespace gamebox::ui::gtk {

class WebKitBrowser : public BrowserView {
 public:
  // Both backends' browser hosts take this contract: the control's events go to the window's `events` under
  // the control's name `control`. The view joins `engine`'s context and page process.
  static std::unique_ptr<WebKitBrowser> Create(PageEngine& engine, WindowEvents& events, std::string control);
  // The widget the window places at the control's rectangle.
  virtual GtkWidget* widget() = 0;
};

}  // namespace gamebox::ui::gtk
