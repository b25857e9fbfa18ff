// An animated picture played by a thread of its own. GTK may only be used from the
// user-interface thread, so the thread opens its own X connection, puts a child
// window of its own into the picture box and draws the frames there with Xlib; the
// frames are decoded by the thread itself with GdkPixbuf (no shared objects).
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <chrono>
#include <cstring>

#include "ui/backends/gtk/gtk_internal.h"

// X11 last: its macros (None, Font) clash with the names of the templates.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace gamebox::ui::gtk {
namespace {

// The frame stretched to the box (`width` × `height` logical pixels) as 32-bit pixels
// of a 24-bit true-colour visual. A picture drawn at the screen's scale is stretched
// to the box's device pixels; a layout-sized one is stretched to its logical pixels,
// each then drawn as a `scale` × `scale` block, as crisp as at scale 1.
void ToXPixels(GdkPixbuf* frame, int logical_width, int logical_height, int scale, int picture_scale,
               std::vector<std::uint8_t>& out) {
  const int stretch = picture_scale >= scale ? scale : 1;
  g_autoptr(GdkPixbuf) scaled =
      gdk_pixbuf_scale_simple(frame, logical_width * stretch, logical_height * stretch, GDK_INTERP_BILINEAR);
  if (scaled && scale > stretch) {
    GdkPixbuf* blocks =
        gdk_pixbuf_scale_simple(scaled, logical_width * scale, logical_height * scale, GDK_INTERP_NEAREST);
    g_object_unref(scaled);
    scaled = blocks;
  }
  const int width = logical_width * scale, height = logical_height * scale;
  out.assign(static_cast<std::size_t>(width) * height * 4, 0);
  if (!scaled) return;
  const int channels = gdk_pixbuf_get_n_channels(scaled);
  const int stride = gdk_pixbuf_get_rowstride(scaled);
  const guchar* pixels = gdk_pixbuf_read_pixels(scaled);
  const bool alpha = gdk_pixbuf_get_has_alpha(scaled);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const guchar* p = pixels + static_cast<std::ptrdiff_t>(y) * stride + static_cast<std::ptrdiff_t>(x) * channels;
      const unsigned a = alpha ? p[3] : 255;
      std::uint8_t* q = &out[(static_cast<std::size_t>(y) * width + x) * 4];
      // Transparent pixels over black, as the box shows its picture.
      q[0] = static_cast<std::uint8_t>(p[2] * a / 255);
      q[1] = static_cast<std::uint8_t>(p[1] * a / 255);
      q[2] = static_cast<std::uint8_t>(p[0] * a / 255);
      q[3] = 0;
    }
  }
}

}  // namespace

AnimationPlayer::AnimationPlayer(std::string display_name, unsigned long parent, int width, int height, int scale,
                                 int picture_scale, std::span<const std::uint8_t> gif)
    : display_name_(std::move(display_name)),
      parent_(parent),
      width_(width),
      height_(height),
      scale_(scale < 1 ? 1 : scale),
      picture_scale_(picture_scale < 1 ? 1 : picture_scale),
      gif_(gif.begin(), gif.end()) {
  if (width_ > 0 && height_ > 0 && !gif_.empty()) thread_ = std::thread([this] { Run(); });
}

AnimationPlayer::~AnimationPlayer() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
}

// GdkPixbufAnimation's iterator still speaks GTimeVal.
G_GNUC_BEGIN_IGNORE_DEPRECATIONS
void AnimationPlayer::Run() {
  g_autoptr(GdkPixbufLoader) loader = gdk_pixbuf_loader_new();
  const bool loaded = gdk_pixbuf_loader_write(loader, gif_.data(), gif_.size(), nullptr);
  gdk_pixbuf_loader_close(loader, nullptr);
  GdkPixbufAnimation* animation = loaded ? gdk_pixbuf_loader_get_animation(loader) : nullptr;
  if (!animation || gdk_pixbuf_animation_is_static_image(animation)) return;  // the box's own drawing shows it
  Display* display = XOpenDisplay(display_name_.c_str());
  if (!display) return;
  const int screen = DefaultScreen(display);
  Visual* visual = DefaultVisual(display, screen);
  const int depth = DefaultDepth(display, screen);
  if (depth < 24 || visual->red_mask != 0xff0000 || visual->green_mask != 0xff00 || visual->blue_mask != 0xff) {
    XCloseDisplay(display);
    return;
  }
  // No background of its own: until the first frame is put, the box's own drawing
  // (the first frame, painted by the user-interface thread) shows through.
  XSetWindowAttributes attributes{};
  attributes.background_pixmap = None;
  attributes.event_mask = ExposureMask;  // presses pass on to the box
  // The box's X window is in device pixels.
  const int width = width_ * scale_, height = height_ * scale_;
  const Window window = XCreateWindow(display, parent_, 0, 0, width, height, 0, CopyFromParent, InputOutput,
                                      CopyFromParent, CWBackPixmap | CWEventMask, &attributes);
  XMapWindow(display, window);
  GC gc = XCreateGC(display, window, 0, nullptr);
  std::vector<std::uint8_t> pixels;
  XImage* image = XCreateImage(display, visual, depth, ZPixmap, 0, nullptr, width, height, 32, width * 4);

  GTimeVal start{};
  const auto t0 = std::chrono::steady_clock::now();
  auto now_timeval = [&] {
    const auto us =
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - t0).count();
    GTimeVal tv{static_cast<glong>(us / 1000000), static_cast<glong>(us % 1000000)};
    return tv;
  };
  start = now_timeval();
  g_autoptr(GdkPixbufAnimationIter) iter = gdk_pixbuf_animation_get_iter(animation, &start);
  std::unique_lock lock(mutex_);
  while (!stop_) {
    lock.unlock();
    ToXPixels(gdk_pixbuf_animation_iter_get_pixbuf(iter), width_, height_, scale_, picture_scale_, pixels);
    image->data = reinterpret_cast<char*>(pixels.data());
    XPutImage(display, window, gc, image, 0, 0, 0, 0, width, height);
    XFlush(display);
    while (XPending(display)) {  // exposures are answered by the next frame
      XEvent ignored;
      XNextEvent(display, &ignored);
    }
    int delay = gdk_pixbuf_animation_iter_get_delay_time(iter);
    if (delay < 0) delay = 1000;  // the last frame stays: look again now and then
    if (delay < 20) delay = 20;
    lock.lock();
    wake_.wait_for(lock, std::chrono::milliseconds(delay), [this] { return stop_; });
    if (stop_) break;
    lock.unlock();
    GTimeVal tv = now_timeval();
    gdk_pixbuf_animation_iter_advance(iter, &tv);
    lock.lock();
  }
  lock.unlock();
  image->data = nullptr;
  XDestroyImage(image);
  XFreeGC(display, gc);
  XDestroyWindow(display, window);
  XCloseDisplay(display);
}
G_GNUC_END_IGNORE_DEPRECATIONS

}  // namespace gamebox::ui::gtk
