// Light synchronisation: the pattern's steps and timing on the engine, the fan-out to the
// devices of the main window's lists, the light-sync thread on the stepping clock, the desktop's
// settings programs on a fake launcher.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app/light_sync.h"
#include "app/main_wnd.h"
#include "app/tests/main_window_test_support.h"
#include "device_core/tests/paced_loop_driver.h"
#include "device_core/light_tables.h"
#include "pages/light_control_ui.h"
#include "platform/win/winclock.h"
#include "platform/win/winsync.h"
#include "platform/win/wintrace.h"

using pellix::test::FakeDevice;
using pellix::test::MainWindowEnvironment;

namespace {

LightSyncSettings Pattern(BYTE mode, BYTE brightness, BYTE speed, BYTE direction = 1, BYTE colourful = 0) {
  LightSyncSettings s;
  s.mode = mode;
  s.brightness = brightness;
  s.speed = speed;
  s.direction = direction;
  s.colourful = colourful;
  s.red = 10;
  s.green = 20;
  s.blue = 30;
  return s;
}

LedColor Wheel(int index, BYTE level) {
  const RgbTriple& c = ColorWheelTable[index];
  return {c.red, c.green, c.blue, level};
}

// Engine ---------------------------------------------------------------------------------

TEST(LightSyncEngineTest, BreathingRunsTheRampUpOrDownAndWraps) {
  struct Case {
    BYTE direction;
    BYTE from;
    BYTE to;
  };
  for (const Case& c : {Case{1, 126, 127}, Case{1, 127, 0}, Case{0, 1, 0}, Case{0, 0, 127}}) {
    LightSyncEngine e;
    e.rampPosition = c.from;
    const LedColor got = e.Step(Pattern(0, 2, 4, c.direction), 0);
    EXPECT_EQ(e.rampPosition, c.to) << int(c.direction) << " from " << int(c.from);
    // Brightness index 2 is level 0x80, scaled by the ramp.
    EXPECT_EQ(got, (LedColor{10, 20, 30, static_cast<BYTE>(0x80 * BreathingRampTable[c.to] >> 8)}));
  }
}

TEST(LightSyncEngineTest, ColourfulBreathingTurnsTheWheelAtPositionsOneAndZeroOnly) {
  LightSyncEngine e;
  std::vector<int> turnedAt;
  int wheel = e.breathWheelIndex;
  // 13 breaths upwards: the wheel goes +16 twice a breath and wraps at 192.
  for (int step = 0; step < 13 * 128; ++step) {
    const LedColor got = e.Step(Pattern(0, 4, 4, 1, 1), 0);
    if (e.breathWheelIndex != wheel) {
      turnedAt.push_back(e.rampPosition);
      EXPECT_EQ(e.breathWheelIndex, (wheel + 16) % 192);
      wheel = e.breathWheelIndex;
    }
    ASSERT_EQ(got, Wheel(wheel, static_cast<BYTE>(0xFF * BreathingRampTable[e.rampPosition] >> 8)));
  }
  ASSERT_EQ(turnedAt.size(), 26u);
  for (int p : turnedAt) EXPECT_TRUE(p == 0 || p == 1) << p;
}

TEST(LightSyncEngineTest, StaticCycleAndOffSteps) {
  LightSyncEngine e;
  EXPECT_EQ(e.Step(Pattern(1, 3, 0), 0), (LedColor{10, 20, 30, 0xC0}));
  e.cycleWheelIndex = 190;
  EXPECT_EQ(e.Step(Pattern(3, 1, 0), 0), Wheel(191, 0x40));
  EXPECT_EQ(e.Step(Pattern(3, 1, 0), 0), Wheel(0, 0x40));
  EXPECT_EQ(e.Step(Pattern(4, 4, 4), 0), (LedColor{}));
}

TEST(LightSyncEngineTest, BlinkTogglesAtTheFirstStepAfterItsPeriod) {
  struct Case {
    BYTE speed;
    DWORD period;
  };
  for (const Case& c : {Case{4, 1400}, Case{0, 5600}}) {
    LightSyncEngine e;
    e.lastBlinkToggle = 10000;
    e.blinkPhase = 1;
    e.blinkWheelIndex = 182;
    const LightSyncSettings s = Pattern(2, 4, c.speed, 1, 1);
    EXPECT_EQ(e.Step(s, 10000 + c.period - 1), Wheel(182, 0xFF)) << int(c.speed);
    // The period has passed: off, and the wheel +14 wraps to 0.
    EXPECT_EQ(e.Step(s, 10000 + c.period + 5), (LedColor{}));
    EXPECT_EQ(e.blinkWheelIndex, 0);
    EXPECT_EQ(e.lastBlinkToggle, 10000 + c.period + 5);
    EXPECT_EQ(e.Step(s, 10000 + 2 * c.period + 5), Wheel(14, 0xFF));
    EXPECT_EQ(e.Step(Pattern(2, 4, c.speed), 10000 + 2 * c.period + 6), (LedColor{10, 20, 30, 0xFF}));
  }
}

// The loop's passes, one per millisecond: a counted tick every 2 ms, a step every threshold.
std::vector<DWORD> StepTimes(const LightSyncSettings& s, DWORD passes) {
  LightSyncEngine e;
  e.Start(0);
  std::vector<DWORD> times;
  for (DWORD now = 1; now <= passes; ++now) {
    LedColor c;
    if (e.Pass(s, now, &c)) times.push_back(now);
  }
  return times;
}

TEST(LightSyncEngineTest, AStepEverySevenCountedTicksAtTheFastestSpeedAndTwentyEightAtTheSlowest) {
  struct Case {
    BYTE speed;
    DWORD every;
  };
  for (const Case& c : {Case{4, 14}, Case{0, 56}}) {
    const std::vector<DWORD> times = StepTimes(Pattern(1, 4, c.speed), 1120);
    ASSERT_EQ(times.size(), 1120 / c.every) << int(c.speed);
    for (std::size_t i = 0; i < times.size(); ++i) EXPECT_EQ(times[i], (i + 1) * c.every);
  }
  // A breath of 256 steps takes 14 s at the slowest speed.
  EXPECT_EQ(StepTimes(Pattern(0, 4, 0), 14336).size(), 256u);
}

TEST(LightSyncEngineTest, SettingsOutOfRangeReadNothingOutsideTheTables) {
  // Mode 7 never steps; speed 20 has no threshold (a step every pass); brightness 9 reads 4.
  EXPECT_TRUE(StepTimes(Pattern(7, 9, 20), 100).empty());
  EXPECT_EQ(StepTimes(Pattern(1, 9, 20), 100).size(), 100u);
  LightSyncEngine e;
  EXPECT_EQ(e.Step(Pattern(1, 9, 20), 0), (LedColor{10, 20, 30, 0xFF}));
  EXPECT_EQ(e.Step(Pattern(2, 9, 20), 5), (LedColor{10, 20, 30, 0xFF}));
  EXPECT_EQ(e.Step(Pattern(0, 9, 20), 0).alpha, static_cast<BYTE>(0xFF * BreathingRampTable[1] >> 8));
}

TEST(LightSyncSettingsTest, StoredWholeAndLoadedWhole) {
  const LightSyncSettings s = Pattern(3, 2, 1, 0, 1);
  StoreLightSyncSettings(s);
  EXPECT_EQ(LoadLightSyncSettings(), s);
  StoreLightSyncSettings(LightSyncSettings{});
}

// Devices ---------------------------------------------------------------------------------

constexpr int kLeds = 170;

// A window object with device lists, without its window or threads.
class LightSyncDevicesTest : public ::testing::Test {
 protected:
  FakeDevice* Add(std::vector<COstrelUSBDevice*>& list, int kind, bool open, bool synced) {
    return AddTo(m_window, list, kind, open, synced, kLeds);
  }
  FakeDevice* AddTo(CMainWnd& window, std::vector<COstrelUSBDevice*>& list, int kind, bool open, bool synced, int leds) {
    auto device = std::make_unique<FakeDevice>(kind, std::vector<int>{0});
    device->SetLedCount(leds);
    device->GetCommandLink().SetOpen(open);
    device->GetCommandLink().SetSyncFlag(synced);
    FakeDevice* d = device.get();
    m_devices.push_back(std::move(device));
    window.AddToDeviceList(list, d);
    return d;
  }
  static bool AllLeds(COstrelUSBDevice* d, LedColor c) {
    for (int i = 0; i < kLeds; ++i)
      if (!(d->GetLedColor(i) == c)) return false;
    return true;
  }

  MainWindowEnvironment m_env;
  std::vector<std::unique_ptr<FakeDevice>> m_devices;
  CMainWnd m_window;
};

TEST_F(LightSyncDevicesTest, ColourGoesToEveryLedOfSyncedDevicesOnlyOpenOrNot) {
  FakeDevice* mouse = Add(m_window.MouseDevices(), kDeviceKindMouse, false, true);
  FakeDevice* pad = Add(m_window.PadDevices(), kDeviceKindMousePad, true, false);
  FakeDevice* headset = Add(m_window.HeadsetDevices(), kDeviceKindHeadset, true, true);
  FakeDevice* keyboard = Add(m_window.KeyboardDevices(), kDeviceKindKeyboard, true, true);
  m_window.SetSyncColorAll(1, 2, 3, 4);
  EXPECT_TRUE(AllLeds(mouse, {1, 2, 3, 4}));
  EXPECT_TRUE(AllLeds(pad, {}));
  EXPECT_TRUE(AllLeds(headset, {1, 2, 3, 4}));
  EXPECT_TRUE(AllLeds(keyboard, {1, 2, 3, 4}));
}

// A device with a lighting page of its own (as the device classes find "LightControlItem").
class PagedDevice : public FakeDevice {
 public:
  using FakeDevice::FakeDevice;
  ~PagedDevice() override { m_lightControlPage = nullptr; }  // the page goes first
  CLightControlUI page;
  void AttachPage() { m_lightControlPage = &page; }
};

TEST_F(LightSyncDevicesTest, LightSyncOffClearsEveryFlagAndWithdrawsTheSameModeOption) {
  std::vector<FakeDevice*> all = {Add(m_window.KeyboardDevices(), kDeviceKindKeyboard, true, true),
                                  Add(m_window.MouseDevices(), kDeviceKindMouse, false, true),
                                  Add(m_window.PadDevices(), kDeviceKindMousePad, true, true),
                                  Add(m_window.HeadsetDevices(), kDeviceKindHeadset, true, true)};
  // One device of each list with a lighting page, the headset's included.
  std::vector<PagedDevice*> paged;
  for (auto [list, kind] : {std::pair{&m_window.KeyboardDevices(), kDeviceKindKeyboard},
                            {&m_window.MouseDevices(), kDeviceKindMouse},
                            {&m_window.PadDevices(), kDeviceKindMousePad},
                            {&m_window.HeadsetDevices(), kDeviceKindHeadset}}) {
    auto device = std::make_unique<PagedDevice>(kind, std::vector<int>{0});
    device->AttachPage();
    device->GetCommandLink().SetSyncFlag(TRUE);
    paged.push_back(device.get());
    m_window.AddToDeviceList(*list, device.get());
    m_devices.push_back(std::move(device));
  }
  m_window.EnableLightSyncAll(true);
  for (FakeDevice* d : all) EXPECT_TRUE(d->GetCommandLink().GetSyncFlag());
  for (PagedDevice* d : paged) {
    EXPECT_EQ(d->page.IsSameModeAllowed(), 1);
    EXPECT_TRUE(d->GetCommandLink().GetSyncFlag());
  }
  // Fewer than two tabs shown: the option goes from every page and no device stays synced.
  m_window.EnableLightSyncAll(false);
  for (FakeDevice* d : all) EXPECT_FALSE(d->GetCommandLink().GetSyncFlag());
  for (PagedDevice* d : paged) {
    EXPECT_EQ(d->page.IsSameModeAllowed(), 0);
    EXPECT_FALSE(d->GetCommandLink().GetSyncFlag());
  }
}

TEST_F(LightSyncDevicesTest, LightControlAndWindowFlagLeaveTheHeadsetsAlone) {
  FakeDevice* mouse = Add(m_window.MouseDevices(), kDeviceKindMouse, true, false);
  FakeDevice* pad = Add(m_window.PadDevices(), kDeviceKindMousePad, true, false);
  FakeDevice* keyboard = Add(m_window.KeyboardDevices(), kDeviceKindKeyboard, false, false);
  FakeDevice* headset = Add(m_window.HeadsetDevices(), kDeviceKindHeadset, true, false);
  m_window.SetLightControlAll(0);
  m_window.SetLightFlagAll(0);
  for (FakeDevice* d : {mouse, pad, keyboard}) {
    EXPECT_EQ(d->HasLightControl(), 0);
    EXPECT_EQ(d->IsWindowActive(), 0);
  }
  EXPECT_EQ(headset->HasLightControl(), 1);
  EXPECT_EQ(headset->IsWindowActive(), 1);
}

// The light-sync thread of the window, started as slot 8 starts it, on the stepping clock.
class LightSyncThreadTest : public LightSyncDevicesTest {
 protected:
  void SetUp() override {
    StoreLightSyncSettings(Pattern(1, 4, 4));
    m_others = platform::Clock::TimedWaiters();
    m_startWaits = LightSyncThreadStats().waits.load();
    m_stop = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    m_param.window = &m_window;
    m_param.stopEvent = m_stop;
    m_thread = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, &CMainWnd::LightSyncThreadProc, &m_param, 0, nullptr));
  }
  void TearDown() override {
    Stop();
    ::CloseHandle(m_stop);
    StoreLightSyncSettings(LightSyncSettings{});
  }
  // The wait the thread sleeps in now: the tick count it ends at (-1: on its events alone; -2: it
  // sleeps in no wait that nothing has ended yet).
  long Current() const {
    const paced_test::LoopSleep sleep = paced_test::SleepOf(LightSyncThreadStats(), m_stop, m_startWaits);
    if (!sleep.asleep) return -2;
    return sleep.until ? static_cast<long>(*sleep.until) : -1;
  }
  // Waits (real time, at most 20 s) until the thread sleeps in a wait that ends at tick count at
  // (-1: on its events alone), with every change made before seen.
  bool SleepsTo(long at) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (Current() != at) {
      if (std::chrono::steady_clock::now() > until) return false;
      std::this_thread::yield();
    }
    return true;
  }
  // Waits (real time, at most 20 s) until the thread sleeps on its events alone (-1) or in a wait
  // that ends after now (its tick count); -2 when it does neither.
  long NextSleep() const {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    for (;;) {
      const long at = Current();
      if (at == -1 || (at >= 0 && lighting::Reached(static_cast<DWORD>(at), GetTickCount() + 1))) return at;
      if (std::chrono::steady_clock::now() > until) return -2;
      std::this_thread::yield();
    }
  }
  // Steps the clock to each moment the thread sleeps to, until it sleeps on its events alone (at
  // most maxSteps wakes). True when it did.
  bool StepUntilAsleep(int maxSteps = 100) {
    for (int i = 0; i < maxSteps; ++i) {
      const long at = NextSleep();
      if (at < 0) return at == -1;
      platform::Clock::Advance(static_cast<DWORD>(at) - GetTickCount());
    }
    return false;
  }
  // True when the thread ended.
  bool Stop() {
    if (!m_thread) return true;
    ::SetEvent(m_stop);
    const bool ended = ::WaitForSingleObject(m_thread, 2000) == WAIT_OBJECT_0;
    JoinThread(m_thread);
    ::CloseHandle(m_thread);
    m_thread = nullptr;
    return ended;
  }

  HANDLE m_stop = nullptr;
  HANDLE m_thread = nullptr;
  ThreadParam m_param;
  std::size_t m_others = 0;
  unsigned m_startWaits = 0;
};

TEST_F(LightSyncThreadTest, OnlyAnOpenSyncedDeviceStartsThePatternAndAStaticOneEndsInASleep) {
  EXPECT_TRUE(SleepsTo(-1)) << "nothing synced: asleep on its events";
  FakeDevice* mouse = Add(m_window.MouseDevices(), kDeviceKindMouse, false, true);
  FakeDevice* keyboard = Add(m_window.KeyboardDevices(), kDeviceKindKeyboard, true, false);
  EXPECT_TRUE(SleepsTo(-1)) << "a flag without an open link, an open link without a flag";
  platform::Clock::Advance(5000);
  EXPECT_TRUE(AllLeds(mouse, {}));
  // An open link with the flag: 1 ms on the first pass, a tick; the step at the seventh tick.
  const DWORD synced = GetTickCount();
  keyboard->GetCommandLink().SetSyncFlag(TRUE);
  ASSERT_TRUE(SleepsTo(static_cast<long>(synced + 1)));
  platform::Clock::Advance(1);
  ASSERT_TRUE(SleepsTo(static_cast<long>(synced + 13)));
  platform::Clock::Advance(12);
  ASSERT_TRUE(SleepsTo(static_cast<long>(synced + 27)));
  // The static colour reached every synced device, the closed one too; the next step writes the
  // same colour and the thread sleeps on its events.
  EXPECT_TRUE(AllLeds(keyboard, {10, 20, 30, 0xFF}));
  EXPECT_TRUE(AllLeds(mouse, {10, 20, 30, 0xFF}));
  EXPECT_TRUE(StepUntilAsleep());
  // A new colour wakes it.
  LightSyncSettings green = Pattern(1, 4, 4);
  green.green = 99;
  StoreLightSyncSettings(green);
  EXPECT_TRUE(SleepsTo(static_cast<long>(GetTickCount() + 1)));
  EXPECT_TRUE(StepUntilAsleep());
  EXPECT_TRUE(AllLeds(keyboard, {10, 99, 30, 0xFF}));
}

TEST_F(LightSyncThreadTest, EndsWithinOneWaitOfItsStopEvent) {
  StoreLightSyncSettings(Pattern(3, 4, 4));  // the colour cycle steps for ever
  Add(m_window.KeyboardDevices(), kDeviceKindKeyboard, true, true);
  ASSERT_TRUE(SleepsTo(static_cast<long>(GetTickCount() + 1))) << "the first pass 1 ms after the device came";
  for (int i = 0; i < 5; ++i) {
    const long at = NextSleep();
    ASSERT_GE(at, 0);
    platform::Clock::Advance(static_cast<DWORD>(at) - GetTickCount());
  }
  ASSERT_GE(NextSleep(), 0);
  platform::TraceCapture trace;
  // Set while the thread waits: it ends without the clock moving on.
  EXPECT_TRUE(Stop());
  bool traced = false;
  for (const auto& line : trace.Lines()) traced = traced || line.find(L"同步灯光线程设定退出") != std::wstring::npos;
  EXPECT_TRUE(traced);
}

TEST_F(LightSyncThreadTest, IdleThreadEndsWithinOneWaitToo) {
  EXPECT_TRUE(SleepsTo(-1));
  EXPECT_TRUE(Stop());
}

TEST_F(LightSyncThreadTest, ListsGrowWhileTheThreadSearchesAndSteps) {
  Add(m_window.KeyboardDevices(), kDeviceKindKeyboard, true, true);
  std::atomic<bool> done{false};
  std::thread stepper([&] {
    while (!done.load()) {
      if (platform::Clock::TimedWaiters() > m_others) platform::Clock::Advance(1);
      else std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
  });
  std::vector<FakeDevice*> added;
  for (int i = 0; i < 40; ++i) {
    auto& list = i % 2 ? m_window.MouseDevices() : m_window.PadDevices();
    added.push_back(Add(list, i % 2 ? kDeviceKindMouse : kDeviceKindMousePad, true, true));
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  // Every device added takes the colour once the thread has copied the lists again: asleep on its
  // events with every addition seen, its last step has written them all.
  const bool settled = SleepsTo(-1);
  done = true;
  stepper.join();
  ASSERT_TRUE(settled);
  for (FakeDevice* d : added) EXPECT_TRUE(AllLeds(d, {10, 20, 30, 0xFF}));
}

// The paced loop against the pass run every millisecond: the colours of the synced devices, for
// every mode at speeds 0, 2 and 4 and across changes of the settings, of the flags and of the
// lists.
class LightSyncPacing : public LightSyncDevicesTest {
 protected:
  // Four devices as the lists hold them: a mouse, a pad, a headset and a keyboard, open or not.
  static constexpr int kRigLeds = 8;
  struct Rig {
    std::vector<FakeDevice*> devices;
    paced_test::View View() const {
      paced_test::View v;
      for (FakeDevice* d : devices) {
        const paced_test::View f = paced_test::FrameOf(d->GetLightEngine().m_frame);
        v.insert(v.end(), f.begin(), f.end());
      }
      return v;
    }
  };
  Rig MakeRig(CMainWnd& window) {
    Rig rig;
    rig.devices = {AddTo(window, window.MouseDevices(), kDeviceKindMouse, true, true, kRigLeds),
                   AddTo(window, window.PadDevices(), kDeviceKindMousePad, true, false, kRigLeds),
                   AddTo(window, window.HeadsetDevices(), kDeviceKindHeadset, false, true, kRigLeds),
                   AddTo(window, window.KeyboardDevices(), kDeviceKindKeyboard, true, true, kRigLeds)};
    return rig;
  }
  using ChangesOf = std::function<std::vector<paced_test::Change>(CMainWnd&, Rig&)>;

  void ExpectSameColours(const LightSyncSettings& settings, const ChangesOf& changes, unsigned* wakes = nullptr) {
    constexpr DWORD kRunMs = 10000;
    paced_test::Recording reference, paced;
    {
      platform::Clock::UseManual(5000);
      StoreLightSyncSettings(settings);
      CMainWnd window;
      Rig rig = MakeRig(window);
      LightSyncEngine engine;
      engine.Start(GetTickCount());
      // The thread's loop as it ran every millisecond: the pass while an open device is synced.
      auto pass = [&](DWORD now) {
        bool any = false;
        for (FakeDevice* d : rig.devices) any = any || (d->GetCommandLink().IsOpen() && d->GetCommandLink().GetSyncFlag());
        LedColor c;
        if (any && engine.Pass(LoadLightSyncSettings(), now, &c)) window.SetSyncColorAll(c.red, c.green, c.blue, c.alpha);
      };
      reference = paced_test::RunReference(kRunMs, pass, changes ? changes(window, rig) : std::vector<paced_test::Change>{},
                                           [&] { return rig.View(); });
    }
    {
      platform::Clock::UseManual(5000);
      StoreLightSyncSettings(settings);
      CMainWnd window;
      Rig rig = MakeRig(window);
      LightSyncEngine engine;
      engine.Start(GetTickCount());
      LightSyncLoop loop(window, engine);
      paced = paced_test::RunPaced(kRunMs, {&loop}, changes ? changes(window, rig) : std::vector<paced_test::Change>{},
                                   [&] { return rig.View(); }, wakes);
    }
    platform::Clock::UseReal();
    StoreLightSyncSettings(LightSyncSettings{});
    EXPECT_TRUE(paced_test::SameViews(reference, paced));
  }
};

TEST_F(LightSyncPacing, EveryModeAtSpeedsZeroTwoAndFourWritesTheColoursOfEveryPass) {
  for (BYTE mode : {0, 1, 2, 3, 4, 7}) {
    for (BYTE speed : {0, 2, 4}) {
      for (BYTE colourful : {0, 1}) {
        SCOPED_TRACE("mode " + std::to_string(mode) + " speed " + std::to_string(speed) + " colourful " +
                     std::to_string(colourful));
        unsigned wakes = 0;
        ExpectSameColours(Pattern(mode, 3, speed, 0, colourful), {}, &wakes);
        if (mode == 1 || mode == 4 || mode == 7) {
          EXPECT_LE(wakes, 4u) << "a colour that stays: no wakes after it";
        }
        if (HasFailure()) return;
      }
    }
  }
}

TEST_F(LightSyncPacing, ChangesOfSettingsFlagsAndListsInTheMiddleOfARunWriteTheColoursOfEveryPass) {
  auto changes = [this](CMainWnd& window, Rig& rig) {
    FakeDevice* mouse = rig.devices[0];
    FakeDevice* pad = rig.devices[1];
    FakeDevice* keyboard = rig.devices[3];
    return std::vector<paced_test::Change>{
        {900, [] { StoreLightSyncSettings(Pattern(1, 4, 2)); }},
        {1700, [] { StoreLightSyncSettings(Pattern(2, 4, 4, 1, 1)); }},
        {2500, [pad] { pad->GetCommandLink().SetSyncFlag(TRUE); }},  // joins: takes the colour at the next step
        {3100, [mouse, keyboard] {  // nothing synced and open: the count stands
           mouse->GetCommandLink().SetSyncFlag(FALSE);
           keyboard->GetCommandLink().SetOpen(FALSE);
         }},
        {3650, [keyboard] { keyboard->GetCommandLink().SetOpen(TRUE); }},
        {4200, [] { StoreLightSyncSettings(Pattern(1, 2, 0)); }},
        {4800,
         [pad] {  // a write into a held device's LEDs from outside its engine's own steps
           pad->SetLedColor(2, LedColor{1, 2, 3, 4});
           pad->GetLightEngine().m_changes.Notify();
         }},
        {5300,
         [this, &window, &rig] {
           rig.devices.push_back(AddTo(window, window.HeadsetDevices(), kDeviceKindHeadset, true, true, kRigLeds));
         }},
        {6000, [] { StoreLightSyncSettings(Pattern(0, 4, 4, 1, 1)); }},
        {7000, [] { StoreLightSyncSettings(Pattern(6, 4, 4)); }},
        {7500, [] { StoreLightSyncSettings(Pattern(3, 4, 3)); }},
        {8200, [&window] { window.EnableLightSyncAll(false); }},
        {8900, [keyboard] { keyboard->GetCommandLink().SetSyncFlag(TRUE); }},
    };
  };
  ExpectSameColours(Pattern(0, 4, 4), changes);
}

// The desktop's settings programs ------------------------------------------------------------

TEST(OpenMouseControlPanelTest, KeyboardOrMouseSettingsOfTheFirstInstalledDesktopOnly) {
  struct Case {
    int n;
    std::vector<std::wstring> installed;
    std::wstring path;
    std::wstring parameters;
  };
  const Case cases[] = {
      {0, {L"/usr/bin/gnome-control-center", L"/usr/bin/systemsettings"}, L"/usr/bin/gnome-control-center", L"keyboard"},
      {1, {L"/usr/bin/gnome-control-center"}, L"/usr/bin/gnome-control-center", L"mouse"},
      {1, {L"/usr/bin/systemsettings"}, L"/usr/bin/systemsettings", L"kcm_mouse"},
      {0, {L"/usr/bin/xfce4-keyboard-settings"}, L"/usr/bin/xfce4-keyboard-settings", L""},
      {2, {L"/usr/bin/gnome-control-center"}, L"", L""},
      {-1, {L"/usr/bin/gnome-control-center"}, L"", L""},
      {0, {}, L"", L""},
  };
  for (const Case& c : cases) {
    std::vector<std::pair<std::wstring, std::wstring>> started;
    SetDesktopSettingsLauncherForTesting(
        [&](const std::wstring& path) {
          for (const auto& i : c.installed)
            if (i == path) return true;
          return false;
        },
        [&](const std::wstring& path, const std::wstring& parameters) {
          started.emplace_back(path, parameters);
          return true;
        });
    platform::TraceCapture trace;
    EXPECT_EQ(CMainWnd::OpenMouseControlPanelThreadProc(reinterpret_cast<void*>(static_cast<std::intptr_t>(c.n))), 0u);
    if (c.path.empty()) {
      EXPECT_TRUE(started.empty()) << c.n;
    } else {
      ASSERT_EQ(started.size(), 1u) << c.n;
      EXPECT_EQ(started[0].first, c.path);
      EXPECT_EQ(started[0].second, c.parameters);
    }
    // No program for 0 or 1: a trace line says so.
    if ((c.n == 0 || c.n == 1) && c.installed.empty()) {
      EXPECT_FALSE(trace.Lines().empty());
    }
  }
  SetDesktopSettingsLauncherForTesting(nullptr, nullptr);
}

}  // namespace
