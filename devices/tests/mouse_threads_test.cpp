// The mouse's lighting pass on the stepping clock (thresholds per speed, custom modes, the hold
// flag), its effects (wave groups, running trail, reactive flash) and preview, and its threads
// on the emulated bus: the input usages as each interface acts on them, the sync request armed on
// the device tab at 50 ms, state reports applied on the user-interface thread, opening, closing
// and reopening the input interfaces, and stops of threads blocked in their reads.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>

#include "device_core/light_sequence.h"
#include "device_core/tests/paced_loop_driver.h"
#include "devices/tests/mouse_test_support.h"
#include "platform/win/winclock.h"

namespace {

using mouse_test::ClockReleaser;
using mouse_test::MouseRig;

// A mouse that counts the steps the lighting pass runs.
class CountingMouse : public COstrelMouseDevice {
 public:
  void EffectStatic() override {
    ++statics;
    COstrelMouseDevice::EffectStatic();
  }
  void PlayLightSequence() override { ++sequences; }
  int statics = 0;
  int sequences = 0;
};

LightInfo Light(BYTE mode, BYTE speed, BYTE multi = 0, BYTE fx = 1) {
  LightInfo info;
  info.SelectItem = mode;
  info.Light = 4;
  info.Speed = speed;
  info.Fx = fx;
  info.MultiColor = multi;
  info.Red = 200;
  info.Green = 100;
  info.Blue = 50;
  return info;
}

// Applies a light setting the way the forwarders do: profile, then apply.
void Apply(COstrelMouseDevice& mouse, const LightInfo& info) {
  mouse.SetLightInfo(info);
  mouse.ApplyProfile();
}

class MouseLightPass : public ::testing::Test {
 protected:
  void SetUp() override {
    mouse.SetLedCount(mouse::kLedCount);
    mouse.GetCommandLink().SetOpen(TRUE);
  }
  // Passes, each after the clock moved on by 2 ms (one counted tick).
  void Passes(int n) {
    for (int i = 0; i < n; ++i) {
      platform::Clock::Advance(2);
      mouse.LightThreadPass(state, GetTickCount());
    }
  }
  keyboard_test::ScopedUserData userData;
  pellix::test::DuiEnvironment env;
  CountingMouse mouse;
  COstrelMouseDevice::LightPassState state{GetTickCount(), 0};
};

TEST_F(MouseLightPass, StepsByTheThresholdOfTheModeAtItsSpeed) {
  struct Case {
    const char* what;
    BYTE mode, speed;
    int statics, sequences;
  };
  const Case cases[] = {
      {"static, speed 0: every 28 ticks", 3, 0, 3, 0},
      {"static, speed 4: every 7", 3, 4, 12, 0},
      {"static, speed 5: every pass", 3, 5, 84, 0},
      {"speed 255 (a read-back byte of 5) takes the last column", 3, 255, 84, 0},
      {"custom mode 10: the sequence every pass", 10, 0, 0, 84},
      {"custom mode 200 as well", 200, 4, 0, 84},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    mouse.statics = mouse.sequences = 0;
    state.count = 0;
    Apply(mouse, Light(c.mode, c.speed));
    Passes(84);
    EXPECT_EQ(mouse.statics, c.statics);
    EXPECT_EQ(mouse.sequences, c.sequences);
  }
}

TEST_F(MouseLightPass, HoldFlagStopsTheCounterAndAClosedLinkIdles) {
  Apply(mouse, Light(3, 4));
  Passes(5);
  EXPECT_EQ(mouse.statics, 0);
  mouse.GetCommandLink().SetSyncFlag(TRUE);
  Passes(50);
  EXPECT_EQ(mouse.statics, 0) << "no step while the light synchronisation drives the mouse";
  EXPECT_EQ(state.count, 5);
  mouse.GetCommandLink().SetSyncFlag(FALSE);
  Passes(2);
  EXPECT_EQ(mouse.statics, 1) << "resumes where the counter stood";
  mouse.GetCommandLink().SetOpen(FALSE);
  platform::Clock::Advance(2);
  EXPECT_FALSE(mouse.LightThreadPass(state, GetTickCount()));
}

TEST_F(MouseLightPass, WaveLightsEachGroupAlike) {
  Apply(mouse, Light(0, 0, 1));
  mouse.EffectWave();
  const auto word = [&](int led) { return PackLedColor(mouse.GetLedColor(led)); };
  EXPECT_EQ(word(14), word(6)) << "LED 14 joins group 6";
  EXPECT_EQ(word(7), word(6));
  EXPECT_EQ(word(0), word(13));
  EXPECT_NE(word(0), word(1));
  Apply(mouse, Light(0, 0, 0));
  for (int i = 0; i < 40; ++i) mouse.EffectWave();
  EXPECT_EQ(word(5), word(8));
  EXPECT_EQ(mouse.GetLedColor(3).red, 200) << "single colour: the fixed colour, the curve in alpha";
}

TEST_F(MouseLightPass, RunningLightLeavesAFadingTrail) {
  Apply(mouse, Light(5, 0));
  for (int i = 0; i < 3; ++i) mouse.EffectRunningLight();
  const auto alpha = [&](int led) { return mouse.GetLedColor(led).alpha; };
  EXPECT_GT(alpha(2), alpha(1));
  EXPECT_GT(alpha(1), alpha(0));
  EXPECT_GT(alpha(0), 0);
  EXPECT_EQ(alpha(3), 0);
  EXPECT_EQ(alpha(6), 0);
  EXPECT_EQ(alpha(11), alpha(2)) << "both strips alike";
}

TEST_F(MouseLightPass, ReactiveFlashFadesInSeventeenFramesAndOnlyInMode6) {
  Apply(mouse, Light(3, 0));
  mouse.TriggerReactiveAll(0, 1);
  EXPECT_EQ(mouse.GetReactiveState(0), 0) << "a press outside mode 6 changes nothing";
  Apply(mouse, Light(6, 0));
  for (int i = 0; i < 20; ++i) mouse.EffectReactive();
  EXPECT_EQ(mouse.GetLedColor(4).alpha, 0) << "without a press every LED stays dark";
  mouse.TriggerReactiveAll(0, 1);
  mouse.EffectReactive();
  EXPECT_EQ(mouse.GetLedColor(4).alpha, 254) << "the full flash";
  for (int i = 0; i < 16; ++i) mouse.EffectReactive();
  EXPECT_GT(mouse.GetLedColor(4).alpha, 0);
  mouse.EffectReactive();
  for (int led = 0; led < mouse::kLedCount; ++led) EXPECT_EQ(mouse.GetLedColor(led).alpha, 0) << led;
}

TEST(MousePreview, LightZeroButtonsAndTheLogoShowTheirLeds) {
  MouseRig rig(emulator::StandardMouse(), false);
  ASSERT_TRUE(rig.Ready());
  for (int led = 0; led < mouse::kLedCount; ++led) rig.mouse->SetLedColor(led, LedColor{BYTE(led), 0, 0, 100});
  rig.mouse->ShowLightFrame();
  const auto& zero = rig.mouse->GetLightZeroButtons();
  ASSERT_EQ(zero.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    DWORD colour = 0;
    int alpha = 0;
    BYTE shown = 0;
    zero[i]->GetLightColor(&colour, &alpha, &shown);
    EXPECT_EQ(colour, static_cast<DWORD>(i)) << "light_0_" << i << " shows its own LED";
    EXPECT_EQ(alpha, 100);
  }
  DWORD colour = 0;
  int alpha = 0;
  BYTE shown = 0;
  rig.mouse->GetLogoButton()->GetLightColor(&colour, &alpha, &shown);
  EXPECT_EQ(colour, 14u) << "the logo shows the logo LED";
  rig.mouse->SetLogoLedIndex(-1);
  rig.mouse->SetLedColor(14, LedColor{99, 0, 0, 100});
  rig.mouse->ShowLightFrame();
  rig.mouse->GetLogoButton()->GetLightColor(&colour, &alpha, &shown);
  EXPECT_EQ(colour, 14u) << "no logo LED: the logo keeps what it had";
}

// --- The paced lighting loop against the pass run every millisecond.

std::vector<LedEffectStep> PacedSequence() {
  return {paced_test::SequenceStep(5, 4, 1, 0, 0, 1300), paced_test::SequenceStep(2, 3, 0, 1, 0, 2100)};
}

class MousePacing : public ::testing::Test {
 protected:
  static constexpr DWORD kRunMs = 10000;
  using ChangesOf = std::function<std::vector<paced_test::Change>(COstrelMouseDevice&)>;

  // A connected mouse showing setting, with a custom sequence for the custom modes.
  static void Prepare(COstrelMouseDevice& mouse, const LightInfo& setting) {
    mouse.SetLedCount(mouse::kLedCount);
    Show(mouse, setting);
    mouse.GetCommandLink().SetOpen(TRUE);
  }
  static void Show(COstrelMouseDevice& mouse, const LightInfo& setting) {
    Apply(mouse, setting);
    lighting::ReplaceLightSequence(mouse.GetLightEngine(), PacedSequence());
  }
  static paced_test::View View(COstrelMouseDevice& mouse) { return paced_test::FrameOf(mouse.GetLightEngine().m_frame); }

  // Runs a setting 10 s both ways, with the changes (made per mouse) at the same milliseconds.
  void ExpectSameFrames(const LightInfo& setting, const ChangesOf& changes, unsigned* wakes = nullptr) {
    paced_test::Recording reference, paced;
    {
      platform::Clock::UseManual(5000);
      COstrelMouseDevice mouse;
      Prepare(mouse, setting);
      COstrelMouseDevice::LightPassState state{GetTickCount(), 0};
      reference = paced_test::RunReference(
          kRunMs, [&](DWORD now) { mouse.LightThreadPass(state, now); },
          changes ? changes(mouse) : std::vector<paced_test::Change>{}, [&] { return View(mouse); });
    }
    {
      platform::Clock::UseManual(5000);
      COstrelMouseDevice mouse;
      Prepare(mouse, setting);
      paced = paced_test::RunPaced(kRunMs, {&mouse.GetLightLoop()}, changes ? changes(mouse) : std::vector<paced_test::Change>{},
                                   [&] { return View(mouse); }, wakes);
    }
    EXPECT_TRUE(paced_test::SameViews(reference, paced));
  }

  keyboard_test::ScopedUserData userData;
  pellix::test::DuiEnvironment env;
};

TEST_F(MousePacing, EveryModeAtSpeedsZeroTwoAndFourShowsTheFramesOfEveryPass) {
  for (BYTE mode : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}) {
    for (BYTE speed : {0, 2, 4}) {
      for (BYTE multi : {0, 1}) {
        SCOPED_TRACE("mode " + std::to_string(mode) + " speed " + std::to_string(speed) + " multi-colour " +
                     std::to_string(multi));
        unsigned wakes = 0;
        // The reactive mode flashes at presses.
        auto presses = [](COstrelMouseDevice& mouse) {
          std::vector<paced_test::Change> c;
          for (DWORD at : {1000u, 1003u, 4321u, 8000u}) c.push_back({at, [&mouse] { mouse.TriggerReactiveAll(0, 1); }});
          return c;
        };
        ExpectSameFrames(Light(mode, speed, multi), presses, &wakes);
        EXPECT_LE(wakes, kRunMs) << "never more wakes than passes";
        if (mode == 3 || mode == 9) {
          EXPECT_LE(wakes, 8u) << "a frame that stays: no wakes after it";
        }
        if (HasFailure()) return;
      }
    }
  }
}

TEST_F(MousePacing, ChangesOfModeProfileHoldAndLinkInTheMiddleOfARunShowTheFramesOfEveryPass) {
  auto changes = [](COstrelMouseDevice& mouse) {
    CDeviceLink& link = mouse.GetCommandLink();
    return std::vector<paced_test::Change>{
        {1200, [&mouse] { Show(mouse, Light(3, 1)); }},     // to static
        {2000, [&mouse] { Show(mouse, Light(4, 4, 1)); }},  // to blink
        {3100, [&link] { link.SetSyncFlag(TRUE); }},
        {3300, [&mouse] { mouse.SetLedColor(2, LedColor{1, 2, 3, 4}); }},  // the light sync's colour
        {3901, [&link] { link.SetSyncFlag(FALSE); }},
        {4500, [&mouse] { Show(mouse, Light(6, 2, 1)); }},  // reactive
        {4600, [&mouse] { mouse.TriggerReactiveAll(0, 1); }},
        {5200, [&link] { link.SetOpen(FALSE); }},
        {5207, [&mouse] { mouse.TriggerReactiveAll(0, 1); }},
        {5777, [&link] { link.SetOpen(TRUE); }},
        {6500, [&mouse] { Show(mouse, Light(12, 0)); }},  // a custom mode: the sequence
        {7700, [&mouse] { Show(mouse, Light(2, 0, 1)); }},
        {8300, [&mouse] {  // a profile switch from the device's read-back: mode and speed alone
           LightInfo info = mouse.GetLightInfo();
           info.SelectItem = 9;
           info.Speed = 3;
           mouse.SetLightInfo(info);
           mouse.ApplyProfile();
         }},
        {9100, [&mouse] { Show(mouse, Light(8, 2, 1)); }},
    };
  };
  ExpectSameFrames(Light(0, 4, 1), changes);
}

// --- Threads on the bus.

// Waits (real time, at most 10 s) until cond holds, handing the user-interface thread its
// messages and 1 ms clock steps meanwhile.
template <class Cond>
bool WaitFor(Cond cond) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!cond()) {
    if (std::chrono::steady_clock::now() > until) return false;
    pellix::test::DuiHost::Pump();
    // An input thread waits 1 ms of the program clock between its reads. After each step the
    // waiters get real time to wake before the next one, so a loaded machine does not run the
    // clock on while the thread is still on its way back to its read.
    if (platform::Clock::TimedWaiters() > 0) {
      platform::Clock::Advance(1);
      const auto woken = std::chrono::steady_clock::now() + std::chrono::milliseconds(100);
      while (platform::Clock::TimedWaiters() > 0 && !cond() && std::chrono::steady_clock::now() < woken)
        std::this_thread::yield();
    }
    std::this_thread::yield();
  }
  return true;
}

int BlockedReads(const emulator::VirtualDevice& device) {
  int n = 0;
  for (const auto& r : device.Reads()) n += r.timeoutMs == INFINITE ? 1 : 0;
  return n;
}

class MouseInputThreads : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(rig.Ready());
    tab = new CDeviceOptionUI;
    static_cast<DuiLib::CContainerUI*>(rig.Host().Find(L"root"))->Add(tab);
    tab->AttachDevice(rig.mouse);
    rig.mouse->SetOptionTab(tab);
  }
  // Opens the wired mouse's consumer interface as kind and waits for the thread's first read.
  void Open(int kind) {
    const int before = BlockedReads(*rig.device);
    rig.mouse->OpenInputInterface(rig.device->ConsumerPath().c_str(), kind);
    ASSERT_TRUE(rig.mouse->IsInputOpen(kind));
    ASSERT_TRUE(WaitFor([&] { return BlockedReads(*rig.device) > before; }));
  }
  // Sends a usage and waits until the input thread has acted on it and reads again.
  void Send(WORD usage) {
    const int before = BlockedReads(*rig.device);
    ASSERT_TRUE(rig.device->SendConsumerUsage(usage));
    ASSERT_TRUE(WaitFor([&] { return BlockedReads(*rig.device) > before; }));
  }
  int ReadBacks() {
    const auto c = rig.Commands();
    return static_cast<int>(std::count(c.begin(), c.end(), 0x05));
  }
  void TearDown() override {
    rig.mouse->CloseInputInterface(kDeviceKindMouse);
    rig.mouse->CloseInputInterface(kDeviceKindMouseReceiver);
  }

  MouseRig rig{emulator::StandardMouse(), false};
  CDeviceOptionUI* tab = nullptr;
};

TEST_F(MouseInputThreads, StateReportsAreAppliedOnTheUserInterfaceThread) {
  Open(kDeviceKindMouse);
  struct Case {
    WORD usage;
    int profile;
    int stage;
  };
  const Case cases[] = {
      {0x1123, 3, 2},  // profile 3 and stage 2
      {0x1045, 5, 2},  // profile 5, the stage stays
      {0x1223, 5, 2},  // ignored
      {0x0402, 5, 2},  // ignored
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.usage);
    Send(c.usage);
    device_test::Step(2);
    EXPECT_EQ(rig.mouse->GetOnDeviceProfile(), c.profile);
    EXPECT_EQ(rig.mouse->GetSettingsMirror()[12], c.stage);
  }
  rig.mouse->GetCommandLink().SetOpen(FALSE);
  Send(0x1107);
  device_test::Step(2);
  EXPECT_EQ(rig.mouse->GetOnDeviceProfile(), 5) << "a closed command link ignores every report";
}

TEST_F(MouseInputThreads, SyncRequestArmsTheTabTimerAt50Ms) {
  Open(kDeviceKindMouse);
  const DWORD sent = GetTickCount();
  Send(kUsageSyncRequest);
  const DWORD handled = GetTickCount();
  const int before = ReadBacks();
  ASSERT_LT(handled - sent, 40u) << "the clock ran on while the report was handled";
  // Steps the clock on to the tick count target; nothing when the clock is there already.
  const auto stepTo = [](DWORD target) {
    const auto ahead = static_cast<std::int32_t>(target - GetTickCount());
    if (ahead > 0) device_test::Step(static_cast<std::uint32_t>(ahead));
  };
  stepTo(sent + 49);
  EXPECT_EQ(ReadBacks(), before) << "not before 50 ms";
  stepTo(handled + 51);
  EXPECT_GT(ReadBacks(), before) << "the read-back ran when timer 1002 fired";
}

TEST_F(MouseInputThreads, ReactiveTriggerOnlyFromTheWiredInterfaceInMode6) {
  Apply(*rig.mouse, Light(6, 0));
  Open(kDeviceKindMouseReceiver);
  Send(kUsageReactive);
  EXPECT_EQ(rig.mouse->GetReactiveState(0), 0) << "the receiver's 0x403 is a state report, ignored";
  rig.mouse->CloseInputInterface(kDeviceKindMouseReceiver);
  Open(kDeviceKindMouse);
  Send(kUsageReactive);
  for (int led = 0; led < mouse::kLedCount; ++led) EXPECT_EQ(rig.mouse->GetReactiveState(led), 1) << led;
}

TEST_F(MouseInputThreads, OpenCloseAndReopenLeaveNoStrayThread) {
  Open(kDeviceKindMouse);
  Open(kDeviceKindMouseReceiver);
  rig.mouse->CloseInputInterface(kDeviceKindMouseReceiver);
  EXPECT_FALSE(rig.mouse->IsInputThreadRunning(kDeviceKindMouseReceiver));
  EXPECT_TRUE(rig.mouse->IsInputThreadRunning(kDeviceKindMouse)) << "closing kind 6 keeps kind 2";
  Send(0x1102);
  device_test::Step(2);
  EXPECT_EQ(rig.mouse->GetOnDeviceProfile(), 2) << "the wired thread still reads";

  rig.mouse->OpenInputInterface(L"/no/such/interface", kDeviceKindMouseReceiver);
  EXPECT_FALSE(rig.mouse->IsInputOpen(kDeviceKindMouseReceiver));
  EXPECT_TRUE(rig.mouse->IsInputThreadRunning(kDeviceKindMouseReceiver)) << "a failed open still starts the thread";
  rig.mouse->CloseInputInterface(kDeviceKindMouseReceiver);
  EXPECT_FALSE(rig.mouse->IsInputThreadRunning(kDeviceKindMouseReceiver)) << "closed whatever the open flag";
  rig.mouse->ReopenInputInterface(L"/no/such/interface", kDeviceKindMouseReceiver);
  rig.mouse->ReopenInputInterface(rig.device->ConsumerPath().c_str(), kDeviceKindMouseReceiver);
  EXPECT_TRUE(rig.mouse->IsInputOpen(kDeviceKindMouseReceiver));
}

TEST_F(MouseInputThreads, AStopDuringABlockedReadEndsAtOnce) {
  Open(kDeviceKindMouse);
  rig.mouse->StartLightThread();
  const DWORD tick = GetTickCount();
  const auto start = std::chrono::steady_clock::now();
  rig.mouse->CloseInputInterface(kDeviceKindMouse);
  rig.mouse->StopLightThread();
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_LT(took, std::chrono::milliseconds(400));
  EXPECT_EQ(GetTickCount(), tick) << "no bounded wait ran out";
  EXPECT_FALSE(rig.mouse->IsInputThreadRunning(kDeviceKindMouse));
  EXPECT_FALSE(rig.mouse->IsLightThreadRunning());
}

}  // namespace
