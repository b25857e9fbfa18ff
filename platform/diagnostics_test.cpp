#include "platform/diagnostics.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace gamebox::platform {
namespace {

TEST(DiagnoseTest, OneLineWithThePrefixFromTextsAndNumbers) {
  std::vector<std::string> lines;
  {
    ScopedDiagnosticSink sink([&](std::string_view line) { lines.emplace_back(line); });
    EXPECT_TRUE(DiagnosticsOn());
    const std::string host = "lookup.test:8080";
    Diagnose("site lookup at ", host, " answered with ", std::size_t{1}, " byte; code ", -3L);
    // A host or a path with a line end still makes one line.
    Diagnose("could not write ", std::string_view("a\nb\r\nc"));
  }
  Diagnose("after the sink");  // goes to the platform's writer, or nowhere: not to the old sink
  EXPECT_EQ(lines, (std::vector<std::string>{"gamebox: site lookup at lookup.test:8080 answered with 1 byte; code -3",
                                             "gamebox: could not write a b  c"}));
}

}  // namespace
}  // namespace gamebox::platform
