// What the embedded browser translates of a page's own requests: its script dialogs, its
// context menu and its downloads (gtk_browser.cpp connects them).
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "ui/types/types.h"

typedef struct _WebKitScriptDialog WebKitScriptDialog;
typedef struct _WebKitContextMenu WebKitContextMenu;
typedef struct _WebKitDownload WebKitDownload;

namespace gamebox::ui::gtk {

// The dialog's kind, and the answer handed back to the page (`text`: a prompt's, UTF-8).
PageDialogKind DialogKind(WebKitScriptDialog* dialog);
void AnswerDialog(WebKitScriptDialog* dialog, bool ok, const std::string& text);

// Takes out every item that navigates the view or opens another window (back, forward,
// stop, reload, open link or frame, open in a new window) and the separators left loose;
// editing items stay. True when nothing is left to show.
bool KeepNoNavigation(WebKitContextMenu* menu);

// The player's download folder: XDG_DOWNLOAD_DIR, else ~/Downloads (made when missing).
std::string DownloadFolder();
// `name` in `folder`, or "name (1).ext", "name (2).ext" … when a file of that name is there.
std::string FreeFileName(const std::string& folder, std::string_view name);

// Saves the download in the download folder under a free name, never over a file; `saved`
// is told the path (UTF-8) once the file is complete. A failure leaves a diagnostic line.
void SaveDownload(WebKitDownload* download, std::function<void(const std::string& path)> saved);

}  // namespace gamebox::ui::gtk
