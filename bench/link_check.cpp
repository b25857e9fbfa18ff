// The link check against crafted addresses: the worst time of one call at the longest
// address that is still matched (2083 bytes), and for longer texts, which are refused
// before the pattern runs. Not a test. Usage: build/bench/link_check_bench [rounds]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "game/page_commands.h"

namespace {

using gamebox::game::IsOpenableLink;
using gamebox::game::kMaxLinkBytes;

// Texts of `bytes` bytes that make the pattern retry: each repeats `unit` and ends in
// `last`, a byte the pattern cannot end on.
std::string Repeated(std::size_t bytes, const std::string& head, const std::string& unit, const std::string& last) {
  std::string text = head;
  while (text.size() + unit.size() + last.size() <= bytes) text += unit;
  while (text.size() + last.size() < bytes) text += unit.substr(0, 1);
  return text + last;
}

struct Shape {
  const char* name;
  std::function<std::string(std::size_t)> make;
};

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
  const std::vector<Shape> shapes = {
      {"six-letter labels, last colon", [](std::size_t n) { return Repeated(n, "a", ".aaaaaa", ":"); }},
      {"dotted name, last dot", [](std::size_t n) { return Repeated(n, "a", ".a", "."); }},
      {"dotted name, last comma", [](std::size_t n) { return Repeated(n, "a", ".a", ","); }},
      {"dashed name, last dot", [](std::size_t n) { return Repeated(n, "a", "-.a", "."); }},
      {"long tail, last colon", [](std::size_t n) { return Repeated(n, "http://a.b/", "a.", ":"); }},
      {"long tail, bad byte", [](std::size_t n) { return Repeated(n, "a.b", "/.", "!"); }},
      {"scheme-like name, last dot", [](std::size_t n) { return Repeated(n, "http://a", ".http", "."); }},
  };
  std::printf("link check, worst of %d calls per text (ms)\n", rounds);
  std::printf("%-30s %12s %12s %12s\n", "text", "2083 bytes", "20 KB", "200 KB");
  double worst_at_limit = 0;
  const char* worst_shape = "";
  for (const Shape& shape : shapes) {
    std::printf("%-30s", shape.name);
    for (const std::size_t bytes : {kMaxLinkBytes, std::size_t{20'000}, std::size_t{200'000}}) {
      const std::string text = shape.make(bytes);
      double worst = 0;
      for (int i = 0; i < rounds; ++i) {
        const auto start = std::chrono::steady_clock::now();
        volatile bool openable = IsOpenableLink(text);
        (void)openable;
        worst = std::max(worst,
                         std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
      }
      std::printf(" %12.3f", worst);
      if (bytes == kMaxLinkBytes && worst > worst_at_limit) worst_at_limit = worst, worst_shape = shape.name;
    }
    std::printf("\n");
  }
  std::printf("worst case at the %zu-byte limit: %.3f ms (%s)\n", kMaxLinkBytes, worst_at_limit, worst_shape);
  return 0;
}
