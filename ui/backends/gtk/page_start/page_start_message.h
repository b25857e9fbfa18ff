// What the page engine's page process tells the program as soon as it has begun its
// initialisation (page_start_extension.cpp sends it, gtk_browser.cpp waits for it).
#pragma once

namespace gamebox::ui::gtk {

// The name of the user message sent from the page process to the web context.
inline constexpr char kPageStartMessage[] = "gamebox-page-process-started";
// The extension's folder beside the program (the engine loads every module in it) and
// its file there.
inline constexpr char kPageStartFolder[] = "web-extensions";
inline constexpr char kPageStartModule[] = "gamebox-page-start.so";

}  // namespace gamebox::ui::gtk
