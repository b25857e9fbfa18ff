/*
 * Maps image ids to the embedded image data. A macro declares an array and its size for each
 * picture, and a switch pairs each id with those names; the double-size set exists only when
 * GAMEBOX_ART_AT_TWICE is set. The returned spans point straight at the arrays, so nothing is
 * copied and callers free nothing. A new picture needs a macro line and a case in each set that
 * holds it.
 */
#include "ui/resources/resources.h"

#include <cstddef>

namespace gamebox::ui {
namespace art {
// GAMEBOX_ART(refresh_bmp) declares refresh_bmp and refresh_bmp_size. The extern matters: a const
// at namespace scope would otherwise be private to this file.
#define GAMEBOX_ART(id)           \
  extern const std::uint8_t id[]; \
  extern const std::size_t id##_size;
GAMEBOX_ART(close_normal_bmp)
GAMEBOX_ART(close_hover_bmp)
GAMEBOX_ART(close_pressed_bmp)
GAMEBOX_ART(minimise_normal_bmp)
GAMEBOX_ART(minimise_hover_bmp)
GAMEBOX_ART(minimise_pressed_bmp)
GAMEBOX_ART(refresh_bmp)
GAMEBOX_ART(lobby_corner_bmp)
GAMEBOX_ART(lobby_strip_bmp)
GAMEBOX_ART(splash_background_jpg)
GAMEBOX_ART(splash_progress_gif)
#if GAMEBOX_ART_AT_TWICE
GAMEBOX_ART(close_normal_2x_png)
GAMEBOX_ART(close_hover_2x_png)
GAMEBOX_ART(close_pressed_2x_png)
GAMEBOX_ART(minimise_normal_2x_png)
GAMEBOX_ART(minimise_hover_2x_png)
GAMEBOX_ART(minimise_pressed_2x_png)
GAMEBOX_ART(refresh_2x_png)
GAMEBOX_ART(lobby_corner_2x_png)
GAMEBOX_ART(lobby_strip_2x_png)
GAMEBOX_ART(splash_background_2x_jpg)
GAMEBOX_ART(splash_progress_2x_gif)
#endif
#undef GAMEBOX_ART
}  // namespace art

namespace {
// The size is passed in because an extern array declared without a bound does not carry one.
std::span<const std::uint8_t> Bytes(const std::uint8_t* data, std::size_t size) { return {data, size}; }
}  // namespace

std::span<const std::uint8_t> ImageBytes(ImageId id) {
  using namespace art;
  // With no default label, compilers can warn when a new ImageId has no case.
  switch (id) {
    case ImageId::None: return {};
    case ImageId::CloseNormal: return Bytes(close_normal_bmp, close_normal_bmp_size);
    case ImageId::CloseHover: return Bytes(close_hover_bmp, close_hover_bmp_size);
    case ImageId::ClosePressed: return Bytes(close_pressed_bmp, close_pressed_bmp_size);
    case ImageId::MinimiseNormal: return Bytes(minimise_normal_bmp, minimise_normal_bmp_size);
    case ImageId::MinimiseHover: return Bytes(minimise_hover_bmp, minimise_hover_bmp_size);
    case ImageId::MinimisePressed: return Bytes(minimise_pressed_bmp, minimise_pressed_bmp_size);
    case ImageId::Refresh: return Bytes(refresh_bmp, refresh_bmp_size);
    case ImageId::LobbyCorner: return Bytes(lobby_corner_bmp, lobby_corner_bmp_size);
    case ImageId::LobbyStrip: return Bytes(lobby_strip_bmp, lobby_strip_bmp_size);
    case ImageId::SplashBackground: return Bytes(splash_background_jpg, splash_background_jpg_size);
    case ImageId::SplashProgress: return Bytes(splash_progress_gif, splash_progress_gif_size);
  }
  // Reached only by a value outside the listed ids, which gets the same empty span as None.
  return {};
}

#if GAMEBOX_ART_AT_TWICE
// The larger splash pictures are JPEG and GIF while the rest are PNG, so a caller cannot assume
// one format.
std::span<const std::uint8_t> ImageBytesAtTwice(ImageId id) {
  using namespace art;
  switch (id) {
    case ImageId::None: return {};
    case ImageId::CloseNormal: return Bytes(close_normal_2x_png, close_normal_2x_png_size);
    case ImageId::CloseHover: return Bytes(close_hover_2x_png, close_hover_2x_png_size);
    case ImageId::ClosePressed: return Bytes(close_pressed_2x_png, close_pressed_2x_png_size);
    case ImageId::MinimiseNormal: return Bytes(minimise_normal_2x_png, minimise_normal_2x_png_size);
    case ImageId::MinimiseHover: return Bytes(minimise_hover_2x_png, minimise_hover_2x_png_size);
    case ImageId::MinimisePressed: return Bytes(minimise_pressed_2x_png, minimise_pressed_2x_png_size);
    case ImageId::Refresh: return Bytes(refresh_2x_png, refresh_2x_png_size);
    case ImageId::LobbyCorner: return Bytes(lobby_corner_2x_png, lobby_corner_2x_png_size);
    case ImageId::LobbyStrip: return Bytes(lobby_strip_2x_png, lobby_strip_2x_png_size);
    case ImageId::SplashBackground: return Bytes(splash_background_2x_jpg, splash_background_2x_jpg_size);
    case ImageId::SplashProgress: return Bytes(splash_progress_2x_gif, splash_progress_2x_gif_size);
  }
  return {};
}
#else
// Keeps the function defined in builds without the larger set, so callers link unchanged and see
// an empty span for every id.
std::span<const std::uint8_t> ImageBytesAtTwice(ImageId) { return {}; }
#endif

}  // namespace gamebox::ui
