#include "platform/diagnostics.h"

#include <cstdlib>
#include <cstring>
#include <mutex>

namespace gamebox::platform {
namespace {

// Lines may come from the lookup's worker as well as from the window loop.
std::mutex& LineMutex() {
  static std::mutex mutex;
  return mutex;
}

std::function<void(std::string_view)>& Sink() {
  static std::function<void(std::string_view)> sink;
  return sink;
}

bool WantedByEnvironment() {
  static const bool wanted = [] {
    const char* value = std::getenv("GAMEBOX_LOG");
    return value != nullptr && std::strcmp(value, "1") == 0;
  }();
  return wanted;
}

}  // namespace

bool DiagnosticsOn() {
  {
    std::lock_guard lock(LineMutex());
    if (Sink()) return true;
  }
  return WantedByEnvironment();
}

void diagnostics_internal::Emit(std::string_view what) {
  std::string line(kDiagnosticPrefix);
  line.append(what);
  // One line whatever a host or a path holds.
  for (char& c : line)
    if (c == '\n' || c == '\r') c = ' ';
  std::lock_guard lock(LineMutex());
  if (Sink()) {
    Sink()(line);
  } else if (WantedByEnvironment()) {
    WriteDiagnosticLine(line);
  }
}

ScopedDiagnosticSink::ScopedDiagnosticSink(std::function<void(std::string_view line)> sink) {
  std::lock_guard lock(LineMutex());
  Sink() = std::move(sink);
}

ScopedDiagnosticSink::~ScopedDiagnosticSink() {
  std::lock_guard lock(LineMutex());
  Sink() = nullptr;
}

}  // namespace gamebox::platform
