/*
 * Finds the name of the GL renderer by making a short-lived OpenGL ES context that draws nothing.
 * The query opens a display, makes a context current on it, copies the name and takes everything
 * down again; a step that fails gives no name. The probe runs this on a worker thread, and its
 * caller collects the result with a bounded wait.
 */
#include "platform/linux/gl_renderer_linux.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES2/gl2.h>

#include <cstring>
#include <future>

namespace gamebox::platform::linux_ {
namespace {

// Matches whole names in a space-separated list, since one name may begin another: looking for
// EGL_KHR_image in "EGL_KHR_image_base EGL_KHR_image" passes over the first hit, which '_'
// follows, and takes the second.
bool HasExtension(const char* list, const char* name) {
  if (!list) return false;
  const std::size_t length = std::strlen(name);
  for (const char* at = std::strstr(list, name); at; at = std::strstr(at + 1, name)) {
    const bool starts = at == list || at[-1] == ' ';
    const bool ends = at[length] == '\0' || at[length] == ' ';
    if (starts && ends) return true;
  }
  return false;
}

// The surfaceless platform picks the same driver the page engine's EGL does (the GPU's
// render node, or the software rasteriser without one) without opening the display.
EGLDisplay OpenDisplay() {
  // The client extensions are asked for without a display; a null answer counts as an empty list.
  if (!HasExtension(eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS), "EGL_MESA_platform_surfaceless")) {
    return EGL_NO_DISPLAY;
  }
  auto get_platform_display =
      reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
  return get_platform_display ? get_platform_display(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr)
                              : EGL_NO_DISPLAY;
}

std::optional<std::string> RendererOn(EGLDisplay display) {
  if (!eglBindAPI(EGL_OPENGL_ES_API)) return std::nullopt;
  const char* extensions = eglQueryString(display, EGL_EXTENSIONS);
  EGLConfig config = nullptr;  // EGL_NO_CONFIG_KHR
  // Without this extension a context needs a real config, here one that also allows the pbuffer
  // below.
  if (!HasExtension(extensions, "EGL_KHR_no_config_context")) {
    const EGLint attributes[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_ES2_BIT, EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_NONE};
    EGLint count = 0;
    if (!eglChooseConfig(display, attributes, &config, 1, &count) || count < 1) return std::nullopt;
  }
  const EGLint context_attributes[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
  EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, context_attributes);
  if (context == EGL_NO_CONTEXT) return std::nullopt;
  EGLSurface surface = EGL_NO_SURFACE;
  // A driver that can't make a context current without a surface gets a 1x1 pbuffer.
  if (!HasExtension(extensions, "EGL_KHR_surfaceless_context") && config) {
    const EGLint size[] = {EGL_WIDTH, 1, EGL_HEIGHT, 1, EGL_NONE};
    surface = eglCreatePbufferSurface(display, config, size);
  }
  std::optional<std::string> renderer;
  if (eglMakeCurrent(display, surface, surface, context)) {
    // Copied while the context is current, because the string belongs to GL.
    if (const auto* text = reinterpret_cast<const char*>(glGetString(GL_RENDERER))) renderer = text;
    eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
  }
  if (surface != EGL_NO_SURFACE) eglDestroySurface(display, surface);
  eglDestroyContext(display, context);
  return renderer;
}

class LinuxGlRendererProbe final : public GlRendererProbe {
 public:
  LinuxGlRendererProbe() : answer_(std::async(std::launch::async, QueryEglRenderer)) {}
  // The destructor of an async future waits for the thread: the query is short.

  std::optional<std::string> Renderer(std::chrono::milliseconds wait) override {
    // get() empties the future, so later calls return the kept answer, even when it is nothing. A
    // wait that runs out leaves the future as it was, and a later call can still collect the
    // result.
    if (!answer_.valid()) return cached_;
    if (answer_.wait_for(wait) != std::future_status::ready) return std::nullopt;
    cached_ = answer_.get();
    return cached_;
  }

 private:
  std::future<std::optional<std::string>> answer_;
  std::optional<std::string> cached_;
};

}  // namespace

std::optional<std::string> QueryEglRenderer() {
  EGLDisplay display = OpenDisplay();
  if (display == EGL_NO_DISPLAY) return std::nullopt;
  std::optional<std::string> renderer;
  if (eglInitialize(display, nullptr, nullptr)) {
    renderer = RendererOn(display);
    eglTerminate(display);
  }
  // Drops the state EGL keeps for this thread, such as the bound API, which eglTerminate leaves.
  eglReleaseThread();
  return renderer;
}

std::unique_ptr<GlRendererProbe> StartGlRendererProbe() { return std::make_unique<LinuxGlRendererProbe>(); }

}  // namespace gamebox::platform::linux_
