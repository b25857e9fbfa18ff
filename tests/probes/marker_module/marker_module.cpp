// A module that says it was loaded: its constructor writes "loaded" to the file named by
// GAMEBOX_MARKER_FILE. The module loaders' tests plant it where a module is looked for; as
// the toolkit module it stands for one of another build, whose build id is not this one's.
#include <cstdio>
#include <cstdlib>

extern "C" __attribute__((visibility("default"))) const char gamebox_toolkit_build_id[] = "another build";

namespace {

__attribute__((constructor)) void WriteMarker() {
  const char* marker = std::getenv("GAMEBOX_MARKER_FILE");
  if (marker == nullptr) return;
  if (std::FILE* out = std::fopen(marker, "w")) {
    std::fputs("loaded\n", out);
    std::fclose(out);
  }
}

}  // namespace
