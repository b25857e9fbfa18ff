#include <gtest/gtest.h>

#include <filesystem>

#include "platform/linux/lookup_server_fixture.h"

namespace gamebox::platform {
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
      {"crlf.exe", "crlf", "abc\r\n"},  // kept as received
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

}  // namespace
}  // namespace gamebox::platform
