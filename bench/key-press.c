// Key presses for the bench's key scenario: for every line on stdin, one press and release of
// the letter key given as the argument, sent with XTEST; prints the wall-clock time (ms since the
// epoch, as a page's performance.timeOrigin + performance.now() counts) taken just before the press.
//   cc -O2 -o key-press bench/key-press.c $(pkg-config --cflags --libs x11 xtst)
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <stdio.h>
#include <time.h>

int main(int argc, char **argv) {
  Display *display = XOpenDisplay(NULL);
  if (!display) {
    fprintf(stderr, "key-press: cannot open the display\n");
    return 1;
  }
  KeySym sym = XStringToKeysym(argc > 1 ? argv[1] : "a");
  KeyCode code = XKeysymToKeycode(display, sym);
  if (!code) {
    fprintf(stderr, "key-press: no key for %s\n", argc > 1 ? argv[1] : "a");
    return 1;
  }
  char line[64];
  while (fgets(line, sizeof line, stdin)) {
    struct timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    XTestFakeKeyEvent(display, code, True, CurrentTime);
    XFlush(display);
    XTestFakeKeyEvent(display, code, False, CurrentTime);
    XFlush(display);
    printf("%.3f\n", now.tv_sec * 1e3 + now.tv_nsec / 1e6);
    fflush(stdout);
  }
  XCloseDisplay(display);
  return 0;
}
