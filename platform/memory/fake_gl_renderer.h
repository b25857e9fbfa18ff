// An in-memory GL renderer probe for the behaviour tests: a scripted answer, or none,
// and a record of how long it was asked to wait.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "platform/gl_renderer.h"

namespace gamebox::platform::memory {

struct FakeGlRendererProbe final : GlRendererProbe {
  std::optional<std::string> renderer;  // nothing: the probe found nothing in time
  std::vector<std::chrono::milliseconds> waits;
  std::optional<std::string> Renderer(std::chrono::milliseconds wait) override {
    waits.push_back(wait);
    return renderer;
  }
};

}  // namespace gamebox::platform::memory
