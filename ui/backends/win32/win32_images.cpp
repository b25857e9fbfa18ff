/*
 * Turns image files into 32-bit bitmaps with premultiplied alpha through the Windows Imaging
 * Component, and draws them with AlphaBlend. Decoding composes each animation frame over the ones
 * before it, so that every stored bitmap is a complete screen and can be scaled or drawn alone.
 * The Picture owns its bitmaps and frees them. Decoding and scaling need COM initialized on the
 * calling thread and return null on failure. Icons take a separate path, straight from the file's
 * bytes to the system.
 */
#include "ui/backends/win32/win32_images.h"

#include <objbase.h>
#include <wincodec.h>

#include <algorithm>
#include <cstring>

#include "platform/win32/com_ptr.h"

namespace gamebox::ui::win32 {
namespace {

using platform::win32::ComPtr;

// Accepts 8, 16 and 32 bit unsigned values, as the width depends on the field. A missing reader, a
// missing entry or another type gives the fallback.
unsigned MetadataNumber(IWICMetadataQueryReader* reader, const wchar_t* name, unsigned fallback) {
  if (!reader) return fallback;
  PROPVARIANT value;
  PropVariantInit(&value);
  unsigned result = fallback;
  if (SUCCEEDED(reader->GetMetadataByName(name, &value))) {
    if (value.vt == VT_UI2)
      result = value.uiVal;
    else if (value.vt == VT_UI1)
      result = value.bVal;
    else if (value.vt == VT_UI4)
      result = value.ulVal;
  }
  PropVariantClear(&value);
  return result;
}

// Rows of 32-bit pixels have no padding, so `bits` can be filled as one block of width * height *
// 4 bytes. The caller owns the bitmap.
HBITMAP CreateCanvas(int width, int height, void** bits) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;  // top-down
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  return CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, bits, nullptr, 0);
}

}  // namespace

Picture::~Picture() {
  for (auto& f : frames) DeleteObject(f.bitmap);
}

std::unique_ptr<Picture> DecodePicture(std::span<const std::uint8_t> file) {
  if (file.empty()) return nullptr;
  ComPtr<IWICImagingFactory> factory;
  if (FAILED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                              factory.PutVoid()))) {
    return nullptr;
  }
  ComPtr<IWICStream> stream;
  if (FAILED(factory->CreateStream(stream.Put())) ||
      FAILED(stream->InitializeFromMemory(const_cast<BYTE*>(file.data()), static_cast<DWORD>(file.size())))) {
    return nullptr;
  }
  ComPtr<IWICBitmapDecoder> decoder;
  if (FAILED(factory->CreateDecoderFromStream(stream.get(), nullptr, WICDecodeMetadataCacheOnLoad, decoder.Put()))) {
    return nullptr;
  }
  UINT count = 0;
  if (FAILED(decoder->GetFrameCount(&count)) || count == 0) return nullptr;

  auto picture = std::make_unique<Picture>();
  // An animation's frames are parts of one logical screen; a still picture is its frame.
  ComPtr<IWICMetadataQueryReader> global;
  decoder->GetMetadataQueryReader(global.Put());
  const bool animated = count > 1;
  if (animated) {
    picture->width = static_cast<int>(MetadataNumber(global.get(), L"/logscrdesc/Width", 0));
    picture->height = static_cast<int>(MetadataNumber(global.get(), L"/logscrdesc/Height", 0));
  }
  std::vector<std::uint32_t> canvas;  // the composed screen so far (frames are not disposed)
  for (UINT i = 0; i < count; ++i) {
    ComPtr<IWICBitmapFrameDecode> frame;
    // A failure at a later frame ends the loop but keeps the frames decoded so far; null is
    // returned only when there are none.
    if (FAILED(decoder->GetFrame(i, frame.Put()))) break;
    UINT w = 0, h = 0;
    frame->GetSize(&w, &h);
    // Also covers an animation whose logical screen size is missing: its first frame sets the size
    // for all.
    if (picture->width == 0 || picture->height == 0) {
      picture->width = static_cast<int>(w);
      picture->height = static_cast<int>(h);
    }
    ComPtr<IWICFormatConverter> converter;
    if (FAILED(factory->CreateFormatConverter(converter.Put())) ||
        FAILED(converter->Initialize(frame.get(), GUID_WICPixelFormat32bppPBGRA, WICBitmapDitherTypeNone, nullptr, 0.0,
                                     WICBitmapPaletteTypeCustom))) {
      break;
    }
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(w) * h);
    if (FAILED(converter->CopyPixels(nullptr, w * 4, static_cast<UINT>(pixels.size() * 4),
                                     reinterpret_cast<BYTE*>(pixels.data())))) {
      break;
    }
    ComPtr<IWICMetadataQueryReader> reader;
    frame->GetMetadataQueryReader(reader.Put());
    const int left = animated ? static_cast<int>(MetadataNumber(reader.get(), L"/imgdesc/Left", 0)) : 0;
    const int top = animated ? static_cast<int>(MetadataNumber(reader.get(), L"/imgdesc/Top", 0)) : 0;
    // The file counts in hundredths of a second: 7 becomes 70 ms and a missing entry 10 * 10 = 100
    // ms. A stored 0 is replaced by 100 when the frame is added, so that playing never spins
    // without a pause.
    const int delay = animated ? static_cast<int>(MetadataNumber(reader.get(), L"/grctlext/Delay", 10)) * 10 : 0;

    const int cw = picture->width, ch = picture->height;
    // Allocates transparent pixels in the first pass; later the size is unchanged and the earlier
    // frames' pixels stay.
    canvas.resize(static_cast<std::size_t>(cw) * ch, 0);
    for (int y = 0; y < static_cast<int>(h); ++y) {
      for (int x = 0; x < static_cast<int>(w); ++x) {
        const int cx = left + x, cy = top + y;
        // A frame may reach beyond the screen; pixels outside are dropped, or they would be
        // written outside the canvas.
        if (cx < 0 || cy < 0 || cx >= cw || cy >= ch) continue;
        const std::uint32_t p = pixels[static_cast<std::size_t>(y) * w + x];
        if (animated && (p >> 24) == 0) continue;  // transparent: the frames below show
        canvas[static_cast<std::size_t>(cy) * cw + cx] = p;
      }
    }
    void* bits = nullptr;
    HBITMAP bitmap = CreateCanvas(cw, ch, &bits);
    if (!bitmap) break;
    std::memcpy(bits, canvas.data(), canvas.size() * 4);
    picture->frames.push_back({bitmap, delay > 0 ? delay : 100});
  }
  if (picture->frames.empty()) return nullptr;
  return picture;
}

std::unique_ptr<Picture> ScalePicture(const Picture& picture, int width, int height) {
  if (width <= 0 || height <= 0 || picture.width <= 0 || picture.height <= 0) return nullptr;
  ComPtr<IWICImagingFactory> factory;
  if (FAILED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                              factory.PutVoid()))) {
    return nullptr;
  }
  auto scaled = std::make_unique<Picture>();
  scaled->width = width;
  scaled->height = height;
  scaled->repeats = picture.repeats;
  const UINT source_stride = static_cast<UINT>(picture.width) * 4;
  const UINT source_size = source_stride * static_cast<UINT>(picture.height);
  for (const Picture::Frame& frame : picture.frames) {
    DIBSECTION section{};
    // The full DIBSECTION size comes back only for a bitmap made as a DIB section, whose pixels
    // can be read directly.
    if (GetObjectW(frame.bitmap, sizeof section, &section) != sizeof section || !section.dsBm.bmBits) return nullptr;
    ComPtr<IWICBitmap> source;
    ComPtr<IWICBitmapScaler> scaler;
    if (FAILED(factory->CreateBitmapFromMemory(static_cast<UINT>(picture.width), static_cast<UINT>(picture.height),
                                               GUID_WICPixelFormat32bppPBGRA, source_stride, source_size,
                                               static_cast<BYTE*>(section.dsBm.bmBits), source.Put())) ||
        FAILED(factory->CreateBitmapScaler(scaler.Put())) ||
        FAILED(scaler->Initialize(source.get(), static_cast<UINT>(width), static_cast<UINT>(height),
                                  WICBitmapInterpolationModeFant))) {
      return nullptr;
    }
    void* bits = nullptr;
    HBITMAP bitmap = CreateCanvas(width, height, &bits);
    if (!bitmap) return nullptr;
    // Added before the pixels are copied, so that the Picture already owns the bitmap and frees it
    // if the copy fails.
    scaled->frames.push_back({bitmap, frame.delay_ms});
    const UINT stride = static_cast<UINT>(width) * 4;
    if (FAILED(scaler->CopyPixels(nullptr, stride, stride * static_cast<UINT>(height), static_cast<BYTE*>(bits)))) {
      return nullptr;
    }
  }
  if (scaled->frames.empty()) return nullptr;
  return scaled;
}

void DrawFrame(HDC dc, const Picture& picture, std::size_t frame, int x, int y, int width, int height, bool stretch) {
  if (picture.frames.empty()) return;
  // The frame number wraps around: 5 in a picture of three frames draws frame 2.
  HBITMAP bitmap = picture.frames[frame % picture.frames.size()].bitmap;
  HDC memory = CreateCompatibleDC(dc);
  HGDIOBJ old = SelectObject(memory, bitmap);
  // The constant alpha of 255 leaves the blending to the pixels' own alpha, which must be
  // premultiplied.
  BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  if (stretch) {
    AlphaBlend(dc, x, y, width, height, memory, 0, 0, picture.width, picture.height, blend);
  } else {
    AlphaBlend(dc, x, y, picture.width, picture.height, memory, 0, 0, picture.width, picture.height, blend);
  }
  SelectObject(memory, old);
  DeleteDC(memory);
}

HICON IconFromFile(std::span<const std::uint8_t> ico_file, int size) {
  // ICONDIR: reserved, type 1, count; then 16-byte entries.
  auto word = [&](std::size_t at) { return static_cast<unsigned>(ico_file[at] | (ico_file[at + 1] << 8)); };
  auto dword = [&](std::size_t at) { return word(at) | (word(at + 2) << 16); };
  // The size is tested first because the readers do not check bounds: 6 header bytes and one
  // 16-byte entry make 22. Only the first entry is used.
  if (ico_file.size() < 22 || word(0) != 0 || word(2) != 1 || word(4) == 0) return nullptr;
  const unsigned length = dword(6 + 8);
  const unsigned offset = dword(6 + 12);
  // Testing the offset first keeps the subtraction from wrapping: with 1000 bytes and offset 22, a
  // length up to 978 passes.
  if (offset > ico_file.size() || length > ico_file.size() - offset) return nullptr;
  return CreateIconFromResourceEx(const_cast<PBYTE>(ico_file.data() + offset), length, TRUE, 0x00030000, size, size,
                                  LR_DEFAULTCOLOR);
}

}  // namespace gamebox::ui::win32
