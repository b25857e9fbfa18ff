#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "platform/linux/lookup_server_fixture.h"

namespace gamebox::platform::linux_ {
namespace {

using testing::LookupServer;
using testing::ScopedEnv;
using testing::TempDir;

// The probe program resolves its site with the real services: a copy under each
// file name sends the key cut from that name and prints the name the server gave.
TEST(SiteKeyProbeTest, EachFileNameSendsItsOwnKey) {
  LookupServer server;
  ASSERT_NE(server.port(), 0) << "the fixture server did not start";
  ScopedEnv host("GAMEBOX_SITE_LOOKUP_HOST", server.host().c_str());
  ScopedEnv proxy("http_proxy", "http://127.0.0.1:1");
  struct Case {
    std::string file_name;  // UTF-8, as on disk
    std::string logged_key, site_name;
  } cases[] = {
      {"abc.exe", "abc", "name-abc"},
      {"abc_2.0.exe", "abc", "name-abc"},
      {"abc-setup_2.exe", "abc", "name-abc"},
      {"_abc.exe", "", "name-"},  // an empty key is still sent
      {"len1.exe", "len1", "qolvi"},
      {"crlf.exe", "crlf", "abc\r\n"},          // kept as received
      {"status500.exe", "status500", "qolvi"},  // an error page is a failed lookup, not a name
      {"游戏盒子.exe", "\\xd3\\xce\\xcf\\xb7\\xba\\xd0\\xd7\\xd3", "name-\xd3\xce\xcf\xb7\xba\xd0\xd7\xd3"},
  };
  TempDir dir;
  for (const Case& c : cases) {
    const std::filesystem::path copy = dir.path() / c.file_name;
    std::filesystem::copy_file(GAMEBOX_SITE_KEY_PROBE, copy, std::filesystem::copy_options::overwrite_existing);
    const std::size_t before = server.Requests().size();
    std::string output;
    ASSERT_EQ(testing::RunProgram(copy.string(), output), 0) << c.file_name;
    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), before + 1) << c.file_name;
    EXPECT_EQ(requests.back().request_line, "GET /api/mysite.asp?site=" + c.logged_key + " HTTP/1.0") << c.file_name;
    EXPECT_EQ(requests.back().problems, "none") << c.file_name;
    EXPECT_EQ(output, c.site_name + "\n") << c.file_name;
  }
}

// With GAMEBOX_LOG=1 a lookup that cannot connect leaves its line on standard error,
// naming the host; without it, or with another value, standard error stays empty.
TEST(SiteKeyProbeTest, FailedLookupWritesItsLineToStandardErrorOnlyWhenAskedFor) {
  ScopedEnv host("GAMEBOX_SITE_LOOKUP_HOST", "127.0.0.1:1");  // nothing listens there
  ScopedEnv key("GAMEBOX_SIGNING_KEY", "K0K1K2K3K4");
  struct Case {
    const char* log;  // GAMEBOX_LOG, or unset
    bool writes;
  } cases[] = {{"1", true}, {nullptr, false}, {"0", false}, {"", false}, {"yes", false}};
  TempDir dir;
  const std::filesystem::path copy = dir.path() / "abc.exe";
  std::filesystem::copy_file(GAMEBOX_SITE_KEY_PROBE, copy);
  for (const Case& c : cases) {
    ScopedEnv log("GAMEBOX_LOG", c.log);
    const std::string errors_file = (dir.path() / "stderr").string();
    std::string output;
    ASSERT_EQ(testing::RunProgram(copy.string(), output, errors_file), 0);
    EXPECT_EQ(output, "qolvi\n");
    const std::string errors = testing::ReadWholeFile(errors_file);
    const std::string prefix = "gamebox: site lookup at 127.0.0.1:1 failed (";
    const std::string suffix = "); using the default site qolvi\n";
    if (c.writes) {
      EXPECT_EQ(errors.rfind(prefix, 0), 0u) << errors;
      EXPECT_GE(errors.size(), prefix.size() + suffix.size()) << errors;
      EXPECT_EQ(errors.substr(errors.size() - std::min(errors.size(), suffix.size())), suffix) << errors;
      EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
    } else {
      EXPECT_EQ(errors, "") << (c.log ? c.log : "unset");
    }
    EXPECT_EQ(errors.find("K0K1K2K3K4"), std::string::npos);
  }
}

}  // namespace
}  // namespace gamebox::platform::linux_
