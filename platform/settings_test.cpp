/*
 * Runs a table of small texts through the settings parser and compares each result with the whole
 * expected map, so a stray extra key fails a row just as a missing one does.
 */
#include "platform/settings.h"

#include <gtest/gtest.h>

namespace gamebox::platform {
namespace {

TEST(ParseSettingsTextTest, ReadsKeyValueLinesAndSkipsTheRest) {
  using Values = std::map<std::string, std::string>;
  struct Case {
    const char* what;
    std::string text;
    Values values;
  } cases[] = {
      {"empty", "", {}},
      {"two keys",
       "SiteLookupHost=lookup.test\nSigningKey=0123456789\n",
       {{"SiteLookupHost", "lookup.test"}, {"SigningKey", "0123456789"}}},
      {"blanks and CR LF dropped", "  SiteLookupHost \t=  127.0.0.1:8080 \r\n", {{"SiteLookupHost", "127.0.0.1:8080"}}},
      {"no newline at the end", "a=1", {{"a", "1"}}},
      {"comments and blank lines", "# SiteLookupHost=x\n; SigningKey=y\n\n   \nb=2\n", {{"b", "2"}}},
      {"lines without = or without key", "novalue\n=orphan\nc=3\n", {{"c", "3"}}},
      {"first = splits, the rest is the value", "k=a=b#c\n", {{"k", "a=b#c"}}},
      {"empty value kept as empty", "k=\n", {{"k", ""}}},
      {"a later line replaces an earlier one", "k=1\nk=2\n", {{"k", "2"}}},
      {"keys are case-sensitive", "K=1\nk=2\n", {{"K", "1"}, {"k", "2"}}},
  };
  // EXPECT_EQ carries on after a mismatch, so one run reports each failing row, named by its
  // `what`. In "k=a=b#c" the split is at index 1, and '#' matters only at the start of a line.
  for (const Case& c : cases) EXPECT_EQ(ParseSettingsText(c.text), c.values) << c.what;
}

}  // namespace
}  // namespace gamebox::platform
