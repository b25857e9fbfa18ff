// The program's images as GDI bitmaps, decoded with the Windows Imaging Component;
// icons from the bytes of an icon file.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "platform/win32/undef_windows_macros.h"

namespace gamebox::ui::win32 {

// A decoded picture: one frame, or the composed frames of an animation.
class Picture {
 public:
  struct Frame {
    HBITMAP bitmap = nullptr;  // 32-bit top-down DIB section, premultiplied alpha
    int delay_ms = 0;
  };
  ~Picture();
  Picture() = default;
  Picture(const Picture&) = delete;
  Picture& operator=(const Picture&) = delete;

  int width = 0, height = 0;
  std::vector<Frame> frames;
  bool repeats = true;
};

// Decodes a BMP, JPEG, GIF (all frames) or ICO file; null when it cannot be read.
std::unique_ptr<Picture> DecodePicture(std::span<const std::uint8_t> file);

// The picture at `width` × `height` pixels, every frame resampled with the imaging
// component's Fant filter (an area average going down, smooth going up); null when it
// cannot be made.
std::unique_ptr<Picture> ScalePicture(const Picture& picture, int width, int height);

// Draws a frame at (x, y) at its natural size or stretched to `width` × `height`.
void DrawFrame(HDC dc, const Picture& picture, std::size_t frame, int x, int y, int width, int height, bool stretch);

// An icon of about `size` pixels from the first image of an icon file; null when
// the bytes are no icon file.
HICON IconFromFile(std::span<const std::uint8_t> ico_file, int size);

}  // namespace gamebox::ui::win32
