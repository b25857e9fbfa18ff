/*
 * Checks claiming and signalling inside one process, with the holder and the later start on the
 * same thread. A later claim only posts a message to the holder's window, so the holder's callback
 * runs when AwaitCount dispatches messages and not before.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include "platform/win32/undef_windows_macros.h"

#include "platform/instance.h"
#include "platform/win32/win32_services.h"

namespace gamebox::platform::win32 {
namespace {

// Runs this thread's messages, as the program's loop does, until `count` reaches `expected`
// or five seconds have passed.
bool AwaitCount(const int& count, int expected) {
  const ULONGLONG deadline = GetTickCount64() + 5000;
  while (count < expected && GetTickCount64() < deadline) {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
    Sleep(10);
  }
  // Equality, not "at least": a request delivered twice while the queue is drained fails the test.
  return count == expected;
}

TEST(Win32SingleInstance, LaterClaimsSignalTheHolderUntilItLetsGo) {
  auto instance = CreateSingleInstance();
  int shows = 0;
  auto held = instance->ClaimOrSignal("abc", [&] { ++shows; });
  ASSERT_NE(held, nullptr);
  EXPECT_EQ(shows, 0);
  EXPECT_EQ(CreateSingleInstance()->ClaimOrSignal("abc", [] { ADD_FAILURE() << "a later start is shown"; }), nullptr);
  EXPECT_TRUE(AwaitCount(shows, 1));

  // Dropping the claim destroys its window and closes the last handle to the mutex, which frees
  // the name for the next claim.
  held.reset();
  auto next = instance->ClaimOrSignal("abc", nullptr);
  EXPECT_NE(next, nullptr) << "the key is free once the claim is gone";
}

TEST(Win32SingleInstance, EachSiteKeyHasItsOwnClaim) {
  auto instance = CreateSingleInstance();
  int abc_shows = 0;
  int xyz_shows = 0;
  auto abc = instance->ClaimOrSignal("abc", [&] { ++abc_shows; });
  auto xyz = instance->ClaimOrSignal("xyz", [&] { ++xyz_shows; });
  // The length is given because the key is seven raw bytes, among them a backslash, a newline and
  // two bytes above 0x7F.
  auto odd = instance->ClaimOrSignal(std::string("a\\b\n\xb0\xa1 ", 7), nullptr);
  EXPECT_NE(abc, nullptr);
  EXPECT_NE(xyz, nullptr);
  EXPECT_NE(odd, nullptr);
  EXPECT_EQ(instance->ClaimOrSignal("xyz", nullptr), nullptr);
  EXPECT_TRUE(AwaitCount(xyz_shows, 1));
  EXPECT_EQ(abc_shows, 0) << "only the key's own holder is asked";
}

}  // namespace
}  // namespace gamebox::platform::win32
