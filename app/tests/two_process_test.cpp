// Two runs of the program itself on a real display (Xvfb when none is set), with emulated
// devices and folders of their own: one instance, the show message, other programs' frames and
// the end on SIGTERM.
#include <signal.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "platform/dui/sdl/tests/xvfb_display.h"
#include "platform/win/winmsg.h"
#include "platform/win/winsession.h"
#include "tests/support/program_run.h"

using test_support::ProgramFolders;
using test_support::ProgramRun;

namespace {

constexpr int kGenerousMs = 60000;  // wall-time bounds that hold on a loaded machine

std::string Dump(ProgramRun& run) {
  std::string all;
  for (const auto& l : run.Lines()) all += l + "\n";
  return all;
}

bool Arrived(ProgramRun& run, const std::string& text, int timeoutMs = kGenerousMs) {
  return run.WaitForLine(text, timeoutMs).count() >= 0;
}

TEST(TwoProcesses, TheSecondShowsTheFirstAndEndsAndSigtermEndsTheFirstInOrder) {
  std::string why;
  if (!platform::dui::testing::EnsureDisplay(&why)) GTEST_SKIP() << why;
  ProgramFolders folders;
  auto env = folders.Environment();
  env["PELLIX_HID"] = "emulated";
  env["SDL_VIDEODRIVER"] = "x11";
  env["DBUS_SESSION_BUS_ADDRESS"] = "";  // no tray: the test touches no session of the user
  const std::string program = test_support::ExecutableFolder() + "/pellix";

  ProgramRun first;
  ASSERT_TRUE(first.Start(program, env));
  // The hot-plug thread's first pass shows the window (the show message with 0, 0).
  ASSERT_TRUE(Arrived(first, "UWM_SHOW_INSTANCE_MSG 0 0")) << Dump(first);

  ProgramRun second;
  ASSERT_TRUE(second.Start(program, env));
  EXPECT_EQ(second.WaitForExit(kGenerousMs), 0) << Dump(second);
  EXPECT_FALSE(second.HasLine("CMainWnd::InitWindow")) << "the second instance made no window";
  std::printf("second instance ended after %.0f ms\n",
              std::chrono::duration<double, std::milli>(second.RunTime()).count());
  EXPECT_TRUE(Arrived(first, "UWM_SHOW_INSTANCE_MSG 0 1")) << Dump(first);

  // Other programs may not send hook ids or private numbers.
  ::setenv("XDG_RUNTIME_DIR", folders.Runtime().c_str(), 1);
  EXPECT_EQ(platform::SendChannelFrame(L"WM_HOOK_KEY_SINGLEKEY_MSG", WM_KEYDOWN, 0x1234), 1);
  EXPECT_EQ(platform::SendChannelFrame(L"3090", 0, 0), 1);
  ::unsetenv("XDG_RUNTIME_DIR");
  EXPECT_TRUE(Arrived(first, "\"WM_HOOK_KEY_SINGLEKEY_MSG\" is not one other programs may send")) << Dump(first);
  EXPECT_TRUE(Arrived(first, "\"3090\" is not one other programs may send")) << Dump(first);

  first.Signal(SIGTERM);
  EXPECT_EQ(first.WaitForExit(kGenerousMs), 0) << Dump(first);
  const auto lines = first.Lines();
  auto at = [&](const std::string& text) {
    for (std::size_t i = 0; i < lines.size(); ++i) {
      if (lines[i].find(text) != std::string::npos) return static_cast<long>(i);
    }
    return -1L;
  };
  const long destroy = at("CMainWnd: WM_DESTROY");
  const long hotPlugEnded = at("StopThreads: thread 0 ended");
  EXPECT_GE(destroy, 0) << Dump(first);
  EXPECT_GT(hotPlugEnded, destroy) << "the workers stop when the window goes";
  EXPECT_FALSE(std::filesystem::exists(folders.Runtime() + "/pellix-messages/" + std::to_string(first.Pid())))
      << "the message channel was closed";
}

// Which display the program finds: with none at all it says so and ends with 1 instead of
// running without a window; a video driver named in SDL_VIDEODRIVER, and an X display, start it.
TEST(ProgramStart, WithoutADisplayItSaysSoAndEndsAndAnExplicitDriverStillRuns) {
  std::string why;
  if (!platform::dui::testing::EnsureDisplay(&why)) GTEST_SKIP() << why;
  const char* display = ::getenv("DISPLAY");
  ASSERT_NE(display, nullptr);
  struct Case {
    const char* what;
    std::string display;  // empty: unset
    std::string driver;   // empty: unset
    bool runs;
  };
  const Case cases[] = {
      {"no display, no driver", "", "", false},
      {"no display, the offscreen driver named", "", "offscreen", true},
      {"an X display, no driver", display, "", true},
  };
  const std::string program = test_support::ExecutableFolder() + "/pellix";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ProgramFolders folders;
    auto env = folders.Environment();
    env["PELLIX_HID"] = "emulated";
    env["DBUS_SESSION_BUS_ADDRESS"] = "";
    env["DISPLAY"] = c.display;
    env["WAYLAND_DISPLAY"] = "";
    env["SDL_VIDEODRIVER"] = c.driver;
    ProgramRun run;
    ASSERT_TRUE(run.Start(program, env));
    if (!c.runs) {
      EXPECT_EQ(run.WaitForExit(20000), 1) << Dump(run);
      EXPECT_TRUE(run.HasLine("no display")) << Dump(run);
      EXPECT_FALSE(run.HasLine("CMainWnd::InitWindow")) << "no window was made";
      continue;
    }
    EXPECT_TRUE(Arrived(run, "UWM_SHOW_INSTANCE_MSG 0 0")) << Dump(run);
    EXPECT_FALSE(run.HasLine("no display"));
    run.Signal(SIGTERM);
    EXPECT_EQ(run.WaitForExit(kGenerousMs), 0) << Dump(run);
  }
}

}  // namespace
