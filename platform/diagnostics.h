// One plain line for each failure the system otherwise passes over quietly: what
// failed and what the program does instead. Off unless GAMEBOX_LOG=1 is set when the
// first line is asked for; then each line goes to standard error (Linux) or to the
// debugger output and, with a console attached, standard error (Windows).
//
// A line never carries the signing key, a signature or a whole lobby address: name a
// host at most.
#pragma once

#include <concepts>
#include <functional>
#include <string>
#include <string_view>

namespace gamebox::platform {

// Every line starts with it.
inline constexpr std::string_view kDiagnosticPrefix = "gamebox: ";

// True when lines are written: GAMEBOX_LOG=1 at the first call, or a sink installed.
bool DiagnosticsOn();

namespace diagnostics_internal {
void Emit(std::string_view what);
inline void Append(std::string& line, std::string_view part) { line.append(part); }
inline void Append(std::string& line, std::integral auto number) { line.append(std::to_string(number)); }
}  // namespace diagnostics_internal

// Writes kDiagnosticPrefix and the parts (byte texts of the system, or numbers) as one
// line. Nothing is built while diagnostics are off.
template <typename... Parts>
void Diagnose(const Parts&... parts) {
  if (!DiagnosticsOn()) return;
  std::string what;
  (diagnostics_internal::Append(what, parts), ...);
  diagnostics_internal::Emit(what);
}

// For tests: while one lives, every line (prefix included, no line end) goes to its
// sink instead of the writers, whatever GAMEBOX_LOG says. Not nested.
class ScopedDiagnosticSink {
 public:
  explicit ScopedDiagnosticSink(std::function<void(std::string_view line)> sink);
  ~ScopedDiagnosticSink();
  ScopedDiagnosticSink(const ScopedDiagnosticSink&) = delete;
  ScopedDiagnosticSink& operator=(const ScopedDiagnosticSink&) = delete;
};

// The platform's writer: one line, without its end, as the system's byte text.
void WriteDiagnosticLine(std::string_view line);

}  // namespace gamebox::platform
