// The settings the site operator supplies. Read once at start-up: the environment
// (GAMEBOX_SITE_LOOKUP_HOST, GAMEBOX_SIGNING_KEY, GAMEBOX_GAME_WEBGL) wins; then
// gamebox.ini beside the executable; then gamebox.ini in the user's configuration
// folder. The file holds key=value lines with the keys SiteLookupHost, SigningKey and
// GameWebGL. Loading removes GAMEBOX_SIGNING_KEY from the process environment, so that
// no program started later inherits the key: load before anything starts a child.
#pragma once

#include <map>
#include <string>
#include <string_view>

namespace gamebox::platform {

struct Settings {
  std::string site_lookup_host;  // may carry a port: 127.0.0.1:8080
  std::string signing_key;       // never printed, logged or shown
  std::string game_webgl;        // auto, on or off (platform/gl_renderer.h); empty is auto
};

// Parses key=value lines; blank lines and lines starting with '#' or ';' are skipped,
// blanks around keys and values are dropped. Pure.
std::map<std::string, std::string> ParseSettingsText(std::string_view text);

class SettingsSource {
 public:
  virtual ~SettingsSource() = default;
  virtual Settings Load() = 0;
};

}  // namespace gamebox::platform
