// The StatusNotifierItem's icon pictures: icon-file bytes to ARGB32 in network byte order.
#include "ui/backends/gtk/gtk_tray_status_notifier.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "ui/resources/resources.h"

namespace gamebox::ui::gtk {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Appends the low `bytes` bytes of `value`, least significant first, as icon files store their
// numbers: `PutLe(ico, 40, 4)` adds 40, 0, 0, 0. Higher bytes are dropped.
void PutLe(Bytes& out, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// An icon file with one 32-bit image; `rgba` holds its pixels top row first, R, G, B, A each.
Bytes IcoFile(int width, int height, const Bytes& rgba) {
  // `rgba` must hold width × height × 4 bytes, since the pixel loop indexes it unchecked.
  Bytes ico;
  PutLe(ico, 0, 2);  // reserved
  PutLe(ico, 1, 2);  // an icon
  PutLe(ico, 1, 2);  // one image
  // The mask has one bit a pixel, and its rows are padded to a multiple of 4 bytes: widths 1 to 32
  // take 4 bytes, 33 takes 8.
  const int mask_row = ((width + 31) / 32) * 4;
  // Header, colour rows and mask together: a 2 × 2 icon gives 40 + 16 + 8 = 64.
  const std::uint32_t image_size = 40 + width * height * 4 + mask_row * height;
  // The directory entry has one byte for each side, so this builder suits sides up to 255.
  ico.push_back(static_cast<std::uint8_t>(width));
  ico.push_back(static_cast<std::uint8_t>(height));
  ico.push_back(0);   // no palette
  ico.push_back(0);   // reserved
  PutLe(ico, 1, 2);   // planes
  PutLe(ico, 32, 2);  // bits a pixel
  PutLe(ico, image_size, 4);
  // 6 bytes of file header and the 16 of this single directory entry come before it.
  PutLe(ico, 22, 4);  // where the image starts
  PutLe(ico, 40, 4);  // BITMAPINFOHEADER
  PutLe(ico, width, 4);
  PutLe(ico, height * 2, 4);  // the colour rows and the mask's
  PutLe(ico, 1, 2);
  PutLe(ico, 32, 2);
  PutLe(ico, 0, 4);  // no compression
  PutLe(ico, width * height * 4, 4);
  // Resolution and palette counts, left at zero; these 16 bytes complete the 40 announced as the
  // header's size.
  for (int i = 0; i < 4; ++i) PutLe(ico, 0, 4);
  for (int y = height - 1; y >= 0; --y) {  // bottom row first, B, G, R, A
    for (int x = 0; x < width; ++x) {
      const std::uint8_t* p = &rgba[static_cast<std::size_t>(y * width + x) * 4];
      ico.insert(ico.end(), {p[2], p[1], p[0], p[3]});
    }
  }
  ico.insert(ico.end(), static_cast<std::size_t>(mask_row) * height, 0);  // the mask shows every pixel
  return ico;
}

TEST(ArgbFromRgbRows, ReordersEachPixelAndSkipsRowPadding) {
  struct Case {
    std::string name;
    int width, height, rowstride, channels;
    Bytes pixels, argb;
  };
  // In the first case a row is 2 × 4 = 8 bytes of pixels in a stride of 12, so an 0xEE in the
  // result would mean that padding was read as a pixel.
  const std::vector<Case> cases = {
      {"rgba rows with padding",
       2,
       2,
       12,
       4,
       {1, 2, 3, 4, 5, 6, 7, 8, 0xEE, 0xEE, 0xEE, 0xEE, 9, 10, 11, 12, 13, 14, 15, 16, 0xEE, 0xEE, 0xEE, 0xEE},
       {4, 1, 2, 3, 8, 5, 6, 7, 12, 9, 10, 11, 16, 13, 14, 15}},
      {"rgb is opaque", 1, 2, 4, 3, {10, 20, 30, 0xEE, 40, 50, 60, 0xEE}, {0xFF, 10, 20, 30, 0xFF, 40, 50, 60}},
      {"transparent stays transparent", 1, 1, 4, 4, {0xFF, 0xFF, 0, 0}, {0, 0xFF, 0xFF, 0}},
      {"two channels are not a picture", 1, 1, 2, 2, {1, 2}, {}},
      {"no rows", 1, 0, 4, 4, {1, 2, 3, 4}, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.argb, ArgbFromRgbRows(c.pixels.data(), c.width, c.height, c.rowstride, c.channels)) << c.name;
  }
  EXPECT_TRUE(ArgbFromRgbRows(nullptr, 1, 1, 4, 4).empty());
}

TEST(IconPixmapsFromIco, GivesTheIconFilesPixelsTopRowFirstAsArgb) {
  // Red, green / blue, half-transparent white.
  const Bytes rgba = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 128};
  // At the icon's own size no scaling blends neighbouring pixels, so the bytes can be compared
  // exactly.
  const std::array<int, 1> same_size = {2};
  const std::vector<IconPixmap> pixmaps = IconPixmapsFromIco(IcoFile(2, 2, rgba), same_size);
  ASSERT_EQ(1u, pixmaps.size());
  EXPECT_EQ(2, pixmaps[0].width);
  EXPECT_EQ(2, pixmaps[0].height);
  // The last pixel stays 128, 255, 255, 255: its colour is not multiplied by its alpha.
  EXPECT_EQ((Bytes{255, 255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 128, 255, 255, 255}), pixmaps[0].argb);
}

TEST(IconPixmapsFromIco, ScalesToEachSizeInTheOrderAsked) {
  const Bytes rgba(64, 200);  // 4 × 4 pixels
  // Larger, smaller and equal to the source, and unsorted, so that a reordered result shows.
  const std::array<int, 3> sizes = {8, 1, 4};
  const std::vector<IconPixmap> pixmaps = IconPixmapsFromIco(IcoFile(4, 4, rgba), sizes);
  ASSERT_EQ(3u, pixmaps.size());
  for (std::size_t i = 0; i < sizes.size(); ++i) {
    EXPECT_EQ(sizes[i], pixmaps[i].width);
    EXPECT_EQ(sizes[i], pixmaps[i].height);
    // Fatal on a mismatch, because the next check reads the first 4 bytes.
    ASSERT_EQ(static_cast<std::size_t>(sizes[i] * sizes[i] * 4), pixmaps[i].argb.size());
    // A uniform picture stays uniform: alpha first, then the colour.
    EXPECT_EQ((Bytes{200, 200, 200, 200}), Bytes(pixmaps[i].argb.begin(), pixmaps[i].argb.begin() + 4));
  }
}

TEST(IconPixmapsFromIco, GivesNothingForBytesThatAreNoPicture) {
  const std::array<int, 1> sizes = {16};
  EXPECT_TRUE(IconPixmapsFromIco({}, sizes).empty());
  // A valid start announcing one icon image, then 3 bytes where a 16-byte directory entry belongs.
  const Bytes garbage = {0, 0, 1, 0, 1, 0, 9, 9, 9};
  EXPECT_TRUE(IconPixmapsFromIco(garbage, sizes).empty());
}

TEST(IconPixmapsFromIco, TheProgramIconIsAPawOnATransparentGround) {
  const std::array<int, 2> sizes = {64, 16};
  const std::vector<IconPixmap> pixmaps = IconPixmapsFromIco(ProgramIconBytes(), sizes);
  ASSERT_EQ(2u, pixmaps.size());
  const Bytes& big = pixmaps[0].argb;
  ASSERT_EQ(64u * 64u * 4u, big.size());
  EXPECT_EQ(0, big[0]) << "the top-left corner is transparent";
  int yellow = 0;
  // Steps a pixel at a time: alpha at `i`, then red, green and blue. Only fully opaque pixels
  // count, which leaves out blended edges.
  for (std::size_t i = 0; i < big.size(); i += 4) {
    if (big[i] == 255 && big[i + 1] > 200 && big[i + 2] > 150 && big[i + 3] < 100) ++yellow;
  }
  // 64 × 64 / 10 is 409 in whole numbers, so at least 410 pixels must match.
  EXPECT_GT(yellow, 64 * 64 / 10) << "opaque yellow pixels";
}

}  // namespace
}  // namespace gamebox::ui::gtk
