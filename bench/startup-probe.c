/* Start-up probe: how the order of the launcher's start-up steps affects the time to the lobby
 * page. Not part of the program; `bench/run --probe` builds it and runs every mode against the
 * demo portal.
 *
 *   startup-probe MODE URL [GAME-URL]
 *
 * Every mode creates a window with a web view (as the lobby window is created before its
 * creation handler runs), then:
 *   direct    shows the window and loads URL at once (a plain browser)
 *   late      blocks the main thread 1000 ms (the splash), then shows the window and loads URL
 *   blank     loads about:blank in the hidden view, blocks 1000 ms, shows the window, loads URL
 *   early     loads URL in the hidden view, blocks 1000 ms, shows the window (the navigation
 *             is asked for before the block; it still needs the main loop to go on)
 *   warm      loads about:blank and runs the main loop until it has loaded (the web process is
 *             up), then as late
 *   spawn     loads about:blank and runs only the events already pending (the web process gets
 *             started and initialises itself during the block), then as late
 *   related   as late, but the second window's view shares the first one's web process
 * With GAME-URL, SIGUSR1 opens a second window with a new view on GAME-URL (the hand-off): its
 * own web process, or with `related` the first view's.
 * The page's own marks (/bench/mark) tell when it loaded. The proxy comes from http_proxy.
 */
#include <glib-unix.h>
#include <gtk/gtk.h>
#include <signal.h>
#include <string.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

static const char* game_url;
static GtkWidget* first_view;
static gboolean related;

static gboolean OpenSecondWindow(gpointer unused) {
  (void)unused;
  GtkWidget* view = related ? GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", first_view, NULL))
                            : webkit_web_view_new_with_context(webkit_web_context_get_default());
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 1180, 820);
  gtk_container_add(GTK_CONTAINER(window), view);
  gtk_widget_show_all(window);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), game_url);
  return G_SOURCE_CONTINUE;
}

int main(int argc, char** argv) {
  if (argc != 3 && argc != 4) {
    g_printerr("usage: %s direct|late|blank|early|warm|spawn|related URL [GAME-URL]\n", argv[0]);
    return 2;
  }
  const char* mode = argv[1];
  const char* url = argv[2];
  game_url = argc == 4 ? argv[3] : NULL;
  related = strcmp(mode, "related") == 0;
  setenv("WEBKIT_DISABLE_DMABUF_RENDERER", "1", 0);
  gtk_init(&argc, &argv);

  WebKitWebContext* context = webkit_web_context_get_default();
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 831, 605);
  GtkWidget* view = webkit_web_view_new_with_context(context);
  gtk_container_add(GTK_CONTAINER(window), view);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), NULL);
  first_view = view;
  if (game_url) g_unix_signal_add(SIGUSR1, OpenSecondWindow, NULL);

  if (strcmp(mode, "direct") != 0) {
    if (strcmp(mode, "blank") == 0 || strcmp(mode, "warm") == 0 || strcmp(mode, "spawn") == 0)
      webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), "about:blank");
    if (strcmp(mode, "warm") == 0) {
      gint64 deadline = g_get_monotonic_time() + 3 * G_USEC_PER_SEC;
      while (webkit_web_view_is_loading(WEBKIT_WEB_VIEW(view)) && g_get_monotonic_time() < deadline)
        g_main_context_iteration(NULL, TRUE);
    }
    if (strcmp(mode, "spawn") == 0) {
      for (int i = 0; i < 100 && g_main_context_iteration(NULL, FALSE); i++) {
      }
    }
    if (strcmp(mode, "early") == 0) webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), url);
    g_usleep(1000 * 1000);
  }
  gtk_widget_show_all(window);
  if (strcmp(mode, "early") != 0) webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), url);
  gtk_main();
  return 0;
}
