/*
 * Turns a page's own requests into the terms of the surrounding program: script dialogs become a
 * kind and an answer, context menus lose their navigating items, and downloads are written under a
 * free name. The dialog and menu functions act at once and keep nothing. A download runs on
 * signals instead: one heap state is shared by three handlers, the first choosing the path, the
 * second marking failure and the last reporting the path if neither was missed.
 */
#include "ui/backends/gtk/gtk_browser_page.h"

#include <glib/gstdio.h>
#include <webkit2/webkit2.h>

#include <memory>
#include <utility>

#include "platform/diagnostics.h"

namespace gamebox::ui::gtk {

PageDialogKind DialogKind(WebKitScriptDialog* dialog) {
  switch (webkit_script_dialog_get_dialog_type(dialog)) {
    case WEBKIT_SCRIPT_DIALOG_ALERT: return PageDialogKind::Alert;
    case WEBKIT_SCRIPT_DIALOG_CONFIRM: return PageDialogKind::Confirm;
    case WEBKIT_SCRIPT_DIALOG_PROMPT: return PageDialogKind::Prompt;
    case WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM: return PageDialogKind::LeavePage;
  }
  // Reached only for a type outside the four cases; it is then treated as a plain alert, the kind
  // that needs no answer.
  return PageDialogKind::Alert;
}

// The setter must match the dialog's type, so the type is read again here. `text` matters only for
// a prompt, and `ok` is ignored for an alert.
void AnswerDialog(WebKitScriptDialog* dialog, bool ok, const std::string& text) {
  switch (webkit_script_dialog_get_dialog_type(dialog)) {
    case WEBKIT_SCRIPT_DIALOG_CONFIRM:
    case WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM: webkit_script_dialog_confirm_set_confirmed(dialog, ok); break;
    // A prompt left without text answers null, as one cancelled does.
    case WEBKIT_SCRIPT_DIALOG_PROMPT: webkit_script_dialog_prompt_set_text(dialog, ok ? text.c_str() : nullptr); break;
    case WEBKIT_SCRIPT_DIALOG_ALERT: break;
  }
}

namespace {

// Decides by stock action, not by label. Whatever is not listed, such as copying or an item with
// no stock action, falls to the default and stays.
bool Navigates(WebKitContextMenuAction action) {
  switch (action) {
    case WEBKIT_CONTEXT_MENU_ACTION_GO_BACK:
    case WEBKIT_CONTEXT_MENU_ACTION_GO_FORWARD:
    case WEBKIT_CONTEXT_MENU_ACTION_STOP:
    case WEBKIT_CONTEXT_MENU_ACTION_RELOAD:
    case WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK:
    case WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK_IN_NEW_WINDOW:
    case WEBKIT_CONTEXT_MENU_ACTION_OPEN_FRAME_IN_NEW_WINDOW:
    case WEBKIT_CONTEXT_MENU_ACTION_OPEN_IMAGE_IN_NEW_WINDOW:
    case WEBKIT_CONTEXT_MENU_ACTION_OPEN_VIDEO_IN_NEW_WINDOW:
    case WEBKIT_CONTEXT_MENU_ACTION_OPEN_AUDIO_IN_NEW_WINDOW: return true;
    default: return false;
  }
}

}  // namespace

bool KeepNoNavigation(WebKitContextMenu* menu) {
  // Removing an item changes the menu's own list, so the walk goes over a shallow copy; only the
  // copy's links are freed afterwards.
  GList* items = g_list_copy(webkit_context_menu_get_items(menu));
  for (GList* i = items; i; i = i->next) {
    auto* item = static_cast<WebKitContextMenuItem*>(i->data);
    if (Navigates(webkit_context_menu_item_get_stock_action(item))) webkit_context_menu_remove(menu, item);
  }
  g_list_free(items);
  // No separator first, last or after another.
  bool after_item = false;
  // Copied afresh because the first pass may have removed items that the old copy still named.
  items = g_list_copy(webkit_context_menu_get_items(menu));
  for (GList* i = items; i; i = i->next) {
    auto* item = static_cast<WebKitContextMenuItem*>(i->data);
    const bool separator = webkit_context_menu_item_is_separator(item);
    const bool last = i->next == nullptr;
    if (separator && (!after_item || last)) {
      webkit_context_menu_remove(menu, item);
      continue;
    }
    // Holds whether the last item kept was a real one. A removed separator skips this line and
    // leaves the value as it was.
    after_item = !separator;
  }
  g_list_free(items);
  return webkit_context_menu_get_n_items(menu) == 0;
}

std::string DownloadFolder() {
  // Null when no download folder is configured, which leads to the fallback under the home folder.
  const char* special = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
  // The folder settings give a folder that is off as the home folder itself.
  std::string folder = special != nullptr && g_strcmp0(special, g_get_home_dir()) != 0
                           ? special
                           : std::string(g_get_home_dir()) + "/Downloads";
  g_mkdir_with_parents(folder.c_str(), 0755);
  return folder;
}

std::string FreeFileName(const std::string& folder, std::string_view name) {
  std::string base(name), extension;
  // The extension is what follows the last dot that does not lead the name.
  if (const std::size_t dot = base.rfind('.'); dot != std::string::npos && dot > 0) {
    // The dot stays with the extension: "save.tar.gz" splits into "save.tar" and ".gz", so its
    // first alternative is "save.tar (1).gz".
    extension = base.substr(dot);
    base.resize(dot);
  }
  std::string path = folder + "/" + std::string(name);
  // The existence test follows links and so misses one whose target is gone; the symlink test
  // catches that. Numbering starts at 1 and rises until a path is free.
  for (int n = 1; g_file_test(path.c_str(), G_FILE_TEST_EXISTS) || g_file_test(path.c_str(), G_FILE_TEST_IS_SYMLINK);
       ++n) {
    path = folder;
    path.append("/").append(base).append(" (").append(std::to_string(n)).append(")").append(extension);
  }
  return path;
}

namespace {

struct Saving {
  std::function<void(const std::string&)> saved;
  // Empty until a destination has been decided.
  std::string path;
  bool failed = false;
};

gboolean OnDecideDestination(WebKitDownload* download, const gchar* suggested, gpointer data) {
  auto* saving = static_cast<Saving*>(data);
  // Only the name of what the server suggests: never a folder of its choice.
  g_autofree gchar* name = g_path_get_basename(suggested && *suggested ? suggested : "download");
  // These results name a folder rather than a file, as a suggestion of "/" or ".." would. The old
  // string is freed by hand because g_autofree releases only the final value.
  if (g_strcmp0(name, ".") == 0 || g_strcmp0(name, "/") == 0 || g_strcmp0(name, "..") == 0) {
    g_free(name);
    name = g_strdup("download");
  }
  saving->path = FreeFileName(DownloadFolder(), name);
  // The free name was only checked a moment ago. If a file appears there in between, the download
  // fails instead of replacing it.
  webkit_download_set_allow_overwrite(download, FALSE);
  webkit_download_set_destination(download, saving->path.c_str());  // a path since the engine's 2.40
  return TRUE;
}

void OnFailed(WebKitDownload*, GError* error, gpointer data) {
  // Must be set before "finished" arrives, since OnFinished reads it to decide whether to report
  // the path.
  static_cast<Saving*>(data)->failed = true;
  platform::Diagnose("a download was not saved (", error ? g_quark_to_string(error->domain) : "?", " ",
                     error ? error->code : 0, ")");
}

void OnFinished(WebKitDownload*, gpointer data) {
  auto* saving = static_cast<Saving*>(data);
  // "finished" follows "failed" too.
  if (!saving->failed && !saving->path.empty()) saving->saved(saving->path);
}

}  // namespace

// Call it once per download, before the destination is decided. A second call would replace the
// state stored under the same key and free the first, which the earlier handlers still point to.
void SaveDownload(WebKitDownload* download, std::function<void(const std::string& path)> saved) {
  auto* saving = new Saving{std::move(saved), {}, false};
  g_signal_connect(download, "decide-destination", G_CALLBACK(OnDecideDestination), saving);
  g_signal_connect(download, "failed", G_CALLBACK(OnFailed), saving);
  g_signal_connect(download, "finished", G_CALLBACK(OnFinished), saving);
  // The state goes with the download.
  g_object_set_data_full(G_OBJECT(download), "gamebox-saving", saving,
                         [](gpointer data) { delete static_cast<Saving*>(data); });
}

}  // namespace gamebox::ui::gtk
