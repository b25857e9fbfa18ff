// Types keys through the compositor's fake-input protocol (org_kde_kwin_fake_input), so a
// key press takes the way a keyboard's does: the compositor's global shortcuts first, then
// the focused window. The compositor must allow the protocol to this client
// (KWIN_WAYLAND_NO_PERMISSION_CHECKS=1 for kwin_wayland).
//
//   kwin_keys F11 ctrl+F11 Escape a     each argument one chord, pressed and released in turn
#include <linux/input-event-codes.h>
#include <wayland-client.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fake-input-client-protocol.h"

namespace {

constexpr unsigned kReleased = 0;
constexpr unsigned kPressed = 1;

org_kde_kwin_fake_input* fake_input = nullptr;

void OnGlobal(void*, wl_registry* registry, uint32_t name, const char* interface, uint32_t version) {
  if (std::strcmp(interface, org_kde_kwin_fake_input_interface.name) == 0 && version >= 4) {
    fake_input =
        static_cast<org_kde_kwin_fake_input*>(wl_registry_bind(registry, name, &org_kde_kwin_fake_input_interface, 4));
  }
}
void OnGlobalRemove(void*, wl_registry*, uint32_t) {}
const wl_registry_listener kRegistryListener = {OnGlobal, OnGlobalRemove};

// The evdev key code of a key's name: F1 … F12, Escape, Return, a … z, 0 … 9; 0 when unknown.
unsigned KeyCode(const std::string& name) {
  static const unsigned kFunction[] = {KEY_F1, KEY_F2, KEY_F3, KEY_F4,  KEY_F5,  KEY_F6,
                                       KEY_F7, KEY_F8, KEY_F9, KEY_F10, KEY_F11, KEY_F12};
  if (name.size() >= 2 && name[0] == 'F') {
    const int n = std::atoi(name.c_str() + 1);
    if (n >= 1 && n <= 12) return kFunction[n - 1];
  }
  if (name == "Escape") return KEY_ESC;
  if (name == "Return") return KEY_ENTER;
  if (name == "ctrl") return KEY_LEFTCTRL;
  if (name == "shift") return KEY_LEFTSHIFT;
  if (name == "alt") return KEY_LEFTALT;
  static const char kLetters[] = "qwertyuiopasdfghjklzxcvbnm";
  static const unsigned kLetterCodes[] = {KEY_Q, KEY_W, KEY_E, KEY_R, KEY_T, KEY_Y, KEY_U, KEY_I, KEY_O,
                                          KEY_P, KEY_A, KEY_S, KEY_D, KEY_F, KEY_G, KEY_H, KEY_J, KEY_K,
                                          KEY_L, KEY_Z, KEY_X, KEY_C, KEY_V, KEY_B, KEY_N, KEY_M};
  if (name.size() == 1) {
    if (const char* at = std::strchr(kLetters, name[0]); at && name[0]) return kLetterCodes[at - kLetters];
    if (name[0] >= '1' && name[0] <= '9') return KEY_1 + (name[0] - '1');
    if (name[0] == '0') return KEY_0;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  wl_display* display = wl_display_connect(nullptr);
  if (!display) {
    std::fprintf(stderr, "kwin_keys: no Wayland display\n");
    return 1;
  }
  wl_registry* registry = wl_display_get_registry(display);
  wl_registry_add_listener(registry, &kRegistryListener, nullptr);
  wl_display_roundtrip(display);
  if (!fake_input) {
    std::fprintf(stderr, "kwin_keys: the compositor offers no org_kde_kwin_fake_input of version 4\n");
    return 1;
  }
  org_kde_kwin_fake_input_authenticate(fake_input, "gamebox tests", "key presses for the end-to-end tests");
  for (int i = 1; i < argc; ++i) {
    // "ctrl+F11": every part but the last is held while the last is pressed.
    std::vector<unsigned> codes;
    std::string chord = argv[i];
    for (std::size_t start = 0;;) {
      const std::size_t plus = chord.find('+', start);
      const unsigned code = KeyCode(chord.substr(start, plus - start));
      if (code == 0) {
        std::fprintf(stderr, "kwin_keys: unknown key in %s\n", argv[i]);
        return 2;
      }
      codes.push_back(code);
      if (plus == std::string::npos) break;
      start = plus + 1;
    }
    for (const unsigned code : codes) org_kde_kwin_fake_input_keyboard_key(fake_input, code, kPressed);
    wl_display_roundtrip(display);
    const std::vector<unsigned> releases(codes.rbegin(), codes.rend());  // the last pressed goes first
    for (const unsigned code : releases) org_kde_kwin_fake_input_keyboard_key(fake_input, code, kReleased);
    wl_display_roundtrip(display);
  }
  org_kde_kwin_fake_input_destroy(fake_input);
  wl_registry_destroy(registry);
  wl_display_disconnect(display);
  return 0;
}
