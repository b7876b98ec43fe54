// The keyboard's light, stream and input-report threads over the emulated bus on the stepping
// clock: what the stream sends and when, what idles the light thread, what the input reports
// reach, and that every thread ends when asked.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>

#include "device_core/json_file.h"
#include "device_core/light_sequence.h"
#include "device_core/tests/paced_loop_driver.h"
#include "devices/keyboard_effects.h"
#include "devices/tests/keyboard_test_support.h"
#include "emulator/report_descriptors.h"
#include "pages/device_key_button_ui.h"
#include "platform/dui/screen_copy.h"
#include "platform/win/winclock.h"
#include "platform/win/wintrace.h"

using keyboard_test::ClockReleaser;
using keyboard_test::KeyboardRig;

namespace {

constexpr int kLightFrame = 0x12;
constexpr int kEscKeyIndex = 44;  // position 0 of the standard keyboard

emulator::KeyboardDescription KeyboardInMode(int mode) {
  emulator::KeyboardDescription d = emulator::StandardKeyboard();
  for (auto& block : d.blocks) block[1] = static_cast<std::uint8_t>(mode);
  return d;
}

// Whether the keyboard's stream loop sleeps in a wait begun after `after` of its waits that
// nothing has ended yet (no change, no clock step past its time): it has done what the clock asked
// of it so far, and planned from the clock as it is.
bool StreamAsleep(const KeyboardRig& rig, unsigned after) {
  lighting::PacedLoop& loop = rig.keyboard->GetStreamLoop();
  const paced_test::LoopSleep sleep = paced_test::SleepOf(loop.Stats(), loop.ChangeEventHandle(), after);
  return sleep.asleep && (!sleep.until || !lighting::Reached(GetTickCount(), *sleep.until));
}
// Waits (real time, at most limit) until StreamAsleep holds.
bool WaitStreamAsleep(const KeyboardRig& rig, unsigned after, std::chrono::milliseconds limit) {
  const auto until = std::chrono::steady_clock::now() + limit;
  while (!StreamAsleep(rig, after))
    if (std::chrono::steady_clock::now() > until) return false;
    else std::this_thread::yield();
  return true;
}

// After a change made while the clock stood: waits until the stream loop sleeps in a wait begun
// after `after` of its waits (so it has taken the change in). A loop held up in a timed wait of
// another kind (a frame on its way when the clock stopped moving) is let go by 1 ms steps after
// a while, as StepClock does; the loop then plans from the clock as it is.
bool SettleStream(const KeyboardRig& rig, unsigned after) {
  for (int step = 0; step < 100; ++step) {
    if (WaitStreamAsleep(rig, after, std::chrono::milliseconds(200))) return true;
    platform::Clock::Advance(1);
  }
  return false;
}

// Steps the program clock by stepMs at a time, giving the threads real time in between, for at
// most totalMs of program time or until done() holds. The program time it stepped. With a rig,
// each step waits (a bounded real time) for the stream loop to be asleep, so that a loaded
// machine does not let the clock run ahead of the thread.
template <class Done>
DWORD StepClock(DWORD totalMs, Done done, DWORD stepMs = 2, const KeyboardRig* rig = nullptr) {
  DWORD stepped = 0;
  while (stepped < totalMs && !done()) {
    if (rig != nullptr) WaitStreamAsleep(*rig, 0, std::chrono::milliseconds(200));
    platform::Clock::Advance(stepMs);
    stepped += stepMs;
    std::this_thread::sleep_for(std::chrono::microseconds(300));
  }
  return stepped;
}
DWORD StepClock(DWORD totalMs) {
  return StepClock(totalMs, [] { return false; });
}
template <class Done>
DWORD StepStream(const KeyboardRig& rig, DWORD totalMs, Done done) {
  return StepClock(totalMs, done, 2, &rig);
}
DWORD StepStream(const KeyboardRig& rig, DWORD totalMs) {
  return StepStream(rig, totalMs, [] { return false; });
}

// Light frames whose first chunk the keyboard took.
int FramesStarted(const KeyboardRig& rig) {
  int n = 0;
  for (int offset : rig.OffsetsOf(kLightFrame)) n += offset == 0 ? 1 : 0;
  return n;
}

std::vector<std::uint8_t> LastWholeFrame(KeyboardRig& rig, std::size_t length) {
  auto lock = rig.device->Lock();
  const auto& frames = rig.Firmware().LightFrames();
  for (auto it = frames.rbegin(); it != frames.rend(); ++it)
    if (it->bytes.size() == length) return it->bytes;
  return {};
}

void Connect(KeyboardRig& rig) {
  ClockReleaser releaser;
  rig.keyboard->OnConnected();
}

// A solid screen for the screen-colour mode.
struct SolidScreen {
  explicit SolidScreen(DWORD rgb) { DuiLib::SetHeadlessScreenPicture(200, 100, std::vector<DWORD>(200 * 100, rgb)); }
  ~SolidScreen() { DuiLib::SetHeadlessScreenPicture(0, 0, {}); }
};

class KeyboardStream : public ::testing::TestWithParam<bool> {
 protected:
  bool Receiver() const { return GetParam(); }
  DWORD Period() const { return Receiver() ? 40 : 30; }
};

}  // namespace

TEST(KeyboardScreenColor, AverageOfAHeadlessPicture) {
  // 2 x 2: red, green, blue, white.
  DuiLib::SetHeadlessScreenPicture(2, 2, {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF});
  EXPECT_EQ(AverageScreenColor(0, 0, 2, 2), 0x7F7F7Fu);
  EXPECT_EQ(AverageScreenColor(1, 0, 1, 1), 0x00FF00u);  // 0x00BBGGRR
  EXPECT_EQ(AverageScreenColor(0, 1, 5, 5), 0xFF7F7Fu) << "cut to the picture: blue and white";
  EXPECT_EQ(AverageScreenColor(5, 5, 10, 10), 0u) << "outside the screen: black";
  DuiLib::SetHeadlessScreenPicture(0, 0, {});
  const char* display = std::getenv("DISPLAY");
  const std::string kept = display != nullptr ? display : "";
  unsetenv("DISPLAY");
  EXPECT_EQ(AverageScreenColor(0, 0, 100, 100), 0u) << "nothing to copy: black";
  if (display != nullptr) setenv("DISPLAY", kept.c_str(), 1);
}

TEST_P(KeyboardStream, ScreenColourFramesAtTheMappedLedIndexes) {
  SolidScreen screen(0xC86432);  // R 200, G 100, B 50
  KeyboardRig rig(KeyboardInMode(22), Receiver());
  ASSERT_TRUE(rig.Ready());
  Connect(rig);
  const std::size_t length = 125 * 3;
  // Every mapped LED: channel x 255 >> 8.
  std::vector<std::uint8_t> expected(length, 0);
  for (const auto& [position, led] : rig.keyboard->GetLedIndexMap())
    if (led < 170) {
      expected[3 * led] = 199;
      expected[3 * led + 1] = 99;
      expected[3 * led + 2] = 49;
    }
  StepStream(rig, 3000, [&] { return LastWholeFrame(rig, length) == expected; });
  EXPECT_EQ(LastWholeFrame(rig, length), expected);
  rig.keyboard->StopLightThreads();
}

TEST_P(KeyboardStream, OnlyInTheStreamedModesWithTheLightOn) {
  SolidScreen screen(0x102030);
  KeyboardRig rig(KeyboardInMode(5), Receiver());
  ASSERT_TRUE(rig.Ready());
  Connect(rig);
  StepClock(300);
  EXPECT_EQ(FramesStarted(rig), 0) << "static mode: nothing streamed";
  rig.keyboard->StopLightThreads();

  KeyboardRig music(KeyboardInMode(22), Receiver());
  ASSERT_TRUE(music.Ready());
  Connect(music);
  // The light switched by a settings write.
  auto switchLight = [&](WORD on) {
    const unsigned waits = music.keyboard->GetStreamLoop().Stats().waits.load();
    KeyboardSystemStages stages = music.keyboard->GetSystemSettings();
    stages.LightOnOff = on;
    music.keyboard->SetSystemSettings(stages);
    {
      ClockReleaser releaser;
      music.keyboard->WriteSettings(0, 0, 0, 0, 0);
    }
    EXPECT_TRUE(SettleStream(music, waits)) << "the stream loop took the change in";
  };
  switchLight(0);
  const int before = FramesStarted(music);
  StepStream(music, 300);
  EXPECT_EQ(FramesStarted(music), before) << "light off: nothing streamed";

  switchLight(1);
  const int off = FramesStarted(music);
  const DWORD waited = StepStream(music, 1000, [&] { return FramesStarted(music) > off; });
  EXPECT_GT(FramesStarted(music), off);
  EXPECT_LE(waited, 2 * Period() + 10) << "streaming resumes within about one period";
  music.keyboard->StopLightThreads();
}

TEST_P(KeyboardStream, AStreamedModeChosenLaterStartsTheStreamAndLeavingItEndsIt) {
  SolidScreen screen(0x102030);
  KeyboardRig rig(KeyboardInMode(5), Receiver());
  ASSERT_TRUE(rig.Ready());
  Connect(rig);
  StepClock(300);
  ASSERT_EQ(FramesStarted(rig), 0);
  // The mode a settings write keeps, with light control held and the light on.
  auto choose = [&](BYTE mode) {
    const unsigned waits = rig.keyboard->GetStreamLoop().Stats().waits.load();
    LightInfo light = rig.keyboard->GetLightInfo();
    light.SelectItem = mode;
    rig.keyboard->SetLightInfo(light);
    {
      ClockReleaser releaser;
      rig.keyboard->WriteSettings(0, 0, 0, 0, 0);
    }
    EXPECT_TRUE(SettleStream(rig, waits)) << "the stream loop took the change in";
  };
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    choose(keyboard::kModeScreenColor);
    const int before = FramesStarted(rig);
    const DWORD waited = StepStream(rig, 1000, [&] { return FramesStarted(rig) > before; });
    EXPECT_GT(FramesStarted(rig), before);
    EXPECT_LE(waited, 2 * Period() + 10) << "the first frame within about one period";
    const int first = FramesStarted(rig);
    StepStream(rig, 10 * Period());
    EXPECT_GE(FramesStarted(rig), first + 5) << "and about one every period after it";

    choose(5);
    StepStream(rig, 2 * Period());  // a frame already on its way may still go
    const int stopped = FramesStarted(rig);
    StepStream(rig, 500);
    EXPECT_EQ(FramesStarted(rig), stopped) << "nothing streamed once the mode is left";
  }
  // The thread asleep outside the streamed modes ends when asked (the join would hang otherwise).
  rig.keyboard->StopLightThreads();
}

TEST_P(KeyboardStream, EveryFailingSendCostsAPause) {
  SolidScreen screen(0x102030);
  KeyboardRig rig(KeyboardInMode(22), Receiver());
  ASSERT_TRUE(rig.Ready());
  Connect(rig);
  // Healthy: about one frame a period.
  int start = FramesStarted(rig);
  StepStream(rig, 1200);
  const int healthy = FramesStarted(rig) - start;
  EXPECT_GE(healthy, static_cast<int>(1200 / (Period() + 1)) / 2);

  if (Receiver()) {
    rig.device->SetWirelessDeviceAbsent(true);
  } else {
    auto lock = rig.device->Lock();
    for (int i = 0; i < 400; ++i) rig.Firmware().FailCommand(kLightFrame, 0, 0xFF);
  }
  StepStream(rig, 100);
  start = FramesStarted(rig);
  StepStream(rig, 2400);
  const int failing = FramesStarted(rig) - start;
  // One frame about every 230 (wired) or 240 ms: about 10 in 2400 ms.
  EXPECT_GE(failing, 5);
  EXPECT_LE(failing, 12);
  rig.keyboard->StopLightThreads();
}

INSTANTIATE_TEST_SUITE_P(WiredAndReceiver, KeyboardStream, ::testing::Bool());

TEST(KeyboardLightThread, TheHoldFlagAndAClosedLinkIdleIt) {
  KeyboardRig rig(KeyboardInMode(9), false);  // key rainbow: every step moves each colour index
  ASSERT_TRUE(rig.Ready());
  Connect(rig);
  auto& wheel = rig.keyboard->GetLightEngine().m_effect.m_ledWheelIndex[0];
  auto stepsWhile = [&](auto set, auto reset) {
    set();
    StepClock(50);  // a step already under way ends
    const BYTE before = wheel.load();
    StepClock(400);
    const bool moved = wheel.load() != before;
    reset();
    return moved;
  };
  CDeviceLink& link = rig.keyboard->GetCommandLink();
  EXPECT_FALSE(stepsWhile([&] { link.SetSyncFlag(TRUE); }, [&] { link.SetSyncFlag(FALSE); }));
  EXPECT_FALSE(stepsWhile([&] { link.SetOpen(FALSE); }, [&] { link.SetOpen(TRUE); }));
  EXPECT_TRUE(stepsWhile([] {}, [] {}));
  rig.keyboard->StopLightThreads();
}

TEST(KeyboardLightThread, StartedTwiceThenStoppedLeavesNoThread) {
  KeyboardRig rig(KeyboardInMode(5), false);
  ASSERT_TRUE(rig.Ready());
  rig.keyboard->StartLightThreads();
  rig.keyboard->StartLightThreads();
  EXPECT_TRUE(rig.keyboard->AreLightThreadsRunning());
  {
    ClockReleaser releaser;
    rig.keyboard->StopLightThreads();
  }
  EXPECT_FALSE(rig.keyboard->AreLightThreadsRunning());
  rig.keyboard->StartLightThreads();
  // The destructor stops them.
}

namespace {

struct InputRig {
  KeyboardRig rig{KeyboardInMode(6), false};
  ClockReleaser releaser{1};
  bool Open(int kind) { return rig.keyboard->OpenInputInterface(rig.device->ConsumerPath().c_str(), kind); }
  bool Send(std::vector<std::uint8_t> report) { return rig.device->SendInputReport(1, std::move(report)); }
  template <class Done>
  bool WaitFor(Done done) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!done() && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return done();
  }
  BYTE Glow(int position) { return rig.keyboard->GetLightEngine().m_effect.m_glowLevel[position].load(); }
  BYTE Reactive(int position) { return rig.keyboard->GetEffectStateCopy().reactive[position]; }
};

}  // namespace

TEST(KeyboardInputThreads, SyncRequestsAndKeyEvents) {
  InputRig in;
  ASSERT_TRUE(in.rig.Ready());
  { in.rig.keyboard->OnConnected(); }
  in.rig.keyboard->StopLightThreads();  // only the triggers move the glow
  ASSERT_TRUE(in.Open(kDeviceKindKeyboard));
  EXPECT_TRUE(in.rig.keyboard->IsInputThreadRunning(kDeviceKindKeyboard));

  using emulator::descriptors::kConsumerReportId;
  ASSERT_TRUE(in.Send({kConsumerReportId, 1, 0xA4}));
  ASSERT_TRUE(in.rig.device->SendConsumerUsage(0x500 + kEscKeyIndex));  // once it shows, the sync was read
  EXPECT_TRUE(in.WaitFor([&] { return in.Glow(0) == 255; }));
  EXPECT_EQ(in.rig.keyboard->GetAutoAdded(), 0) << "kind 1 does not touch the flag";
  ASSERT_TRUE(in.Send({kConsumerReportId, 2, 0xA4}));
  EXPECT_TRUE(in.WaitFor([&] { return in.rig.keyboard->GetAutoAdded() == 1; }));

  // Mode 6: a press of Esc (key index 44) flashes position 0 rising, its release falling.
  in.rig.keyboard->GetLightEngine().m_effect.m_glowLevel[0] = 0;
  ASSERT_TRUE(in.rig.device->SendConsumerUsage(0x500 + kEscKeyIndex));
  EXPECT_TRUE(in.WaitFor([&] { return in.Glow(0) == 255 && in.Reactive(0) == 1; }));
  ASSERT_TRUE(in.rig.device->SendConsumerUsage(0x600 + kEscKeyIndex));
  EXPECT_TRUE(in.WaitFor([&] { return in.Reactive(0) == 2; }));
  // A key index that maps to no position does nothing; a short report is no sync request.
  ASSERT_TRUE(in.rig.device->SendConsumerUsage(0x500 + 250));
  ASSERT_TRUE(in.Send({kConsumerReportId, 2}));
  in.rig.keyboard->CloseInputInterface(kDeviceKindKeyboard);
  EXPECT_FALSE(in.rig.keyboard->IsInputThreadRunning(kDeviceKindKeyboard));
}

TEST(KeyboardInputThreads, ClosingTheReceiverKindLeavesTheWiredOneAndStopsAreQuick) {
  InputRig in;
  ASSERT_TRUE(in.rig.Ready());
  in.rig.keyboard->MapKeyPositions();
  { in.rig.keyboard->OnConnected(); }
  in.rig.keyboard->StopLightThreads();
  ASSERT_TRUE(in.Open(kDeviceKindKeyboard));
  ASSERT_TRUE(in.Open(kDeviceKindKeyboardReceiver));
  in.rig.keyboard->CloseInputInterface(kDeviceKindKeyboardReceiver);
  EXPECT_FALSE(in.rig.keyboard->IsInputThreadRunning(kDeviceKindKeyboardReceiver));
  EXPECT_TRUE(in.rig.keyboard->IsInputThreadRunning(kDeviceKindKeyboard));
  ASSERT_TRUE(in.rig.device->SendConsumerUsage(0x500 + kEscKeyIndex));
  EXPECT_TRUE(in.WaitFor([&] { return in.Glow(0) == 255; }));

  // The thread is blocked in its read: the stop aborts it instead of waiting out 500 ms.
  const auto started = std::chrono::steady_clock::now();
  in.rig.keyboard->StopInputThread(kDeviceKindKeyboard);
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(400)) << "not the read's 500 ms";
  EXPECT_FALSE(in.rig.keyboard->IsInputThreadRunning(kDeviceKindKeyboard));
  // A failed open leaves the thread idling until a reopen.
  EXPECT_FALSE(in.rig.keyboard->OpenInputInterface(L"/nonexistent", kDeviceKindKeyboardReceiver));
  EXPECT_TRUE(in.rig.keyboard->IsInputThreadRunning(kDeviceKindKeyboardReceiver));
  EXPECT_TRUE(in.rig.keyboard->ReopenInputInterface(in.rig.device->ConsumerPath().c_str(), kDeviceKindKeyboardReceiver));
}

TEST(KeyboardStreamChunks, AnExchangeInFlightDropsTheChunksThatMeetItNotTheFrame) {
  KeyboardRig rig(KeyboardInMode(22), false);
  ASSERT_TRUE(rig.Ready());
  Connect(rig);
  rig.keyboard->StopLightThreads();  // only the sends below reach the keyboard
  CDeviceLink& link = rig.keyboard->GetCommandLink();
  rig.device->ClearRecords();
  rig.device->DelayReplies(10);
  platform::TraceCapture trace;
  auto traced = [&](const wchar_t* text) {
    const auto lines = trace.Lines();
    return static_cast<int>(std::count(lines.begin(), lines.end(), std::wstring(text)));
  };

  // The frame's first chunk waits for its reply while a settings read starts: the read is in
  // flight (waiting for the link) when the frame's next chunks come up.
  int sent = 0;
  std::thread stream([&] { sent = rig.keyboard->SendStreamFrame(); });
  ASSERT_TRUE(platform::Clock::WaitForTimedWaiters(1));
  LinkResult read = 0;
  BYTE profile = 0xFF;
  std::thread settings([&] { read = link.ReadConfig(&profile, 1, 0); });
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (traced(L"命令") == 0 && std::chrono::steady_clock::now() < until) std::this_thread::yield();
  ASSERT_EQ(traced(L"命令"), 1) << "the read is in flight";
  platform::Clock::Advance(10);
  stream.join();
  ASSERT_TRUE(platform::Clock::WaitForTimedWaiters(1));
  platform::Clock::Advance(10);
  settings.join();

  EXPECT_EQ(sent, 1) << "a dropped chunk is no failure: no pause follows";
  EXPECT_EQ(rig.OffsetsOf(kLightFrame), (std::vector<int>{0})) << "the first chunk went, the six after it were dropped";
  EXPECT_EQ(traced(L"放弃灯光数据"), 6);
  EXPECT_EQ(read, 1) << "the settings read is not disturbed";
  EXPECT_EQ(profile, 0);

  // With the link free the next frame goes whole: 375 bytes in seven chunks of 56.
  rig.device->DelayReplies(0);
  rig.device->ClearRecords();
  EXPECT_EQ(rig.keyboard->SendStreamFrame(), 1);
  EXPECT_EQ(rig.OffsetsOf(kLightFrame), (std::vector<int>{0, 56, 112, 168, 224, 280, 336}));
}

namespace {

// A device tab that counts its device's read-back timer instead of running it.
struct SyncCountingTab : CDeviceOptionUI {
  void DoEvent(DuiLib::TEventUI& event) override {
    if (event.Type == DuiLib::UIEVENT_TIMER && event.wParam == TIMER_DEVICE_SYNC) {
      ++syncs;
      autoAddedWhenFired = device->GetAutoAdded();
      if (GetManager() != nullptr) GetManager()->KillTimer(this, TIMER_DEVICE_SYNC);
    }
  }
  COstrelKeyboardDevice* device = nullptr;
  int syncs = 0;
  int autoAddedWhenFired = -1;
};

int BlockedReads(const emulator::VirtualDevice& device) {
  int n = 0;
  for (const auto& r : device.Reads()) n += r.timeoutMs == INFINITE ? 1 : 0;
  return n;
}

}  // namespace

TEST(KeyboardInputThreads, SyncRequestsArmTheTabsReadBackTimerAt50Ms) {
  KeyboardRig rig(KeyboardInMode(5), false);
  ASSERT_TRUE(rig.Ready());
  Connect(rig);
  rig.keyboard->StopLightThreads();
  SyncCountingTab tab;
  tab.device = rig.keyboard;
  tab.SetManager(&rig.Host().Manager(), nullptr, false);
  rig.keyboard->SetOptionTab(&tab);
  // Hands the thread 1 ms clock steps while it waits between its reads, until cond holds. After
  // each step the waiters get real time to wake before the next one, so a slow (loaded) machine
  // does not run the clock on while the thread is still on its way back to its read.
  auto waitFor = [](auto cond) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!cond() && std::chrono::steady_clock::now() < until) {
      if (platform::Clock::TimedWaiters() > 0) {
        platform::Clock::Advance(1);
        const auto woken = std::chrono::steady_clock::now() + std::chrono::milliseconds(100);
        while (platform::Clock::TimedWaiters() > 0 && !cond() && std::chrono::steady_clock::now() < woken)
          std::this_thread::yield();
      }
      std::this_thread::yield();
    }
    return cond();
  };
  // Steps the clock on to the tick count target; nothing when the clock is there already.
  auto stepTo = [](DWORD target) {
    const auto ahead = static_cast<std::int32_t>(target - GetTickCount());
    if (ahead > 0) device_test::Step(static_cast<std::uint32_t>(ahead));
  };
  int reads = BlockedReads(*rig.device);
  ASSERT_TRUE(rig.keyboard->OpenInputInterface(rig.device->ConsumerPath().c_str(), kDeviceKindKeyboard));
  ASSERT_TRUE(waitFor([&] { return BlockedReads(*rig.device) > reads; }));

  using emulator::descriptors::kConsumerReportId;
  for (BYTE kind : {1, 2}) {
    SCOPED_TRACE(kind);
    tab.syncs = 0;
    reads = BlockedReads(*rig.device);
    const DWORD sent = GetTickCount();
    ASSERT_TRUE(rig.device->SendInputReport(1, {kConsumerReportId, kind, 0xA4}));
    ASSERT_TRUE(waitFor([&] { return BlockedReads(*rig.device) > reads; })) << "handled, reading again";
    const DWORD handled = GetTickCount();
    ASSERT_LT(handled - sent, 40u) << "the clock ran on while the report was handled";
    stepTo(sent + 49);
    EXPECT_EQ(tab.syncs, 0) << "not before 50 ms";
    stepTo(handled + 51);
    EXPECT_EQ(tab.syncs, 1);
    // Kind 1 leaves the flag alone; kind 2 sets it before the timer is armed.
    EXPECT_EQ(tab.autoAddedWhenFired, kind == 2 ? 1 : 0);
  }
  rig.keyboard->CloseInputInterface(kDeviceKindKeyboard);
  rig.keyboard->SetOptionTab(nullptr);
}

TEST(KeyboardLightLayers, ApplyingAProfileRestartsTheLayersOfItsLightList) {
  KeyboardRig rig(KeyboardInMode(5), false);
  ASSERT_TRUE(rig.Ready());
  rig.keyboard->LoadProfile(1);  // the profile file now holds the keyboard's section
  const std::wstring file = rig.keyboard->GetProfilePath().str();
  Json::Value document = ReadJsonFile(file);
  Json::Value& list = document["Device"][0]["LightList"];
  // LED 0 breathes, LED 1 blinks, LED 2 runs through the wheel.
  for (int led = 0; led < 3; ++led) {
    Json::Value& item = list[led];
    item["LEDREGMode"] = led == 0 ? 0 : led == 1 ? 2 : 3;
    item["LEDSpeed"] = 2;
    item["LEDBrightness"] = 4;
    item["red"] = 200;
  }
  ASSERT_EQ(WriteJsonFile(file, document), 0);
  lighting::LightLayerState& layers = rig.keyboard->GetLightEngine().m_layers;
  layers.m_breathRamp[0] = 100;
  layers.m_blinkPeriod[1] = 0;
  layers.m_blinkPhase[1] = 1;
  layers.m_spectrumWheel[2] = 150;
  layers.m_spectrumThreshold[2] = 0;
  rig.keyboard->LoadProfile(1);
  EXPECT_EQ(layers.m_breathRamp[0], 2 + 4) << "restarted, then one ramp step at speed 2";
  EXPECT_NE(layers.m_blinkPeriod[1], 0u) << "the blink period of the item's speed";
  EXPECT_NE(layers.m_spectrumThreshold[2], 0);
  EXPECT_LE(layers.m_spectrumWheel[2], 1) << "the wheel starts again";
  EXPECT_EQ(rig.keyboard->GetLedColor(2).red, ColorWheelTable[layers.m_spectrumWheel[2]].red);
}

TEST(KeyboardPreview, PageAndLightSwitchDecideWhatTheKeysShow) {
  KeyboardRig rig(KeyboardInMode(5), false);
  ASSERT_TRUE(rig.Ready());
  Connect(rig);
  rig.keyboard->StopLightThreads();
  auto* button = rig.keyboard->GetKeyButtons()[0];
  ASSERT_NE(button, nullptr);
  rig.keyboard->SetLedColor(0, LedColor{10, 20, 30, 40});
  auto shown = [&] {
    DWORD colour = 0;
    int alpha = 0;
    BYTE on = 0;
    button->GetLightColor(&colour, &alpha, &on);
    return std::tuple<DWORD, int, int>(colour, alpha, on);
  };
  KeyboardSystemStages stages = rig.keyboard->GetSystemSettings();
  struct Case {
    int page, lightOn, control;
    std::tuple<DWORD, int, int> expected;
  } cases[] = {
      {1, 1, 1, {10u | 30u << 8 | 20u << 16, 40, 1}},
      {1, 0, 1, {0u, 0, 1}},
      {2, 1, 1, {0u, 0, 0}},
  };
  rig.keyboard->TakePreviewChange();
  for (const Case& c : cases) {
    rig.keyboard->COstrelUSBDevice::ShowFunctionPage(c.page);
    stages.LightOnOff = static_cast<WORD>(c.lightOn);
    rig.keyboard->SetSystemSettings(stages);
    rig.keyboard->ShowLightFrame();
    EXPECT_EQ(shown(), c.expected) << c.page << " " << c.lightOn;
    // The picture is repainted only for a change: each case shows something new, once.
    EXPECT_TRUE(rig.keyboard->TakePreviewChange()) << c.page << " " << c.lightOn;
    rig.keyboard->ShowLightFrame();
    EXPECT_FALSE(rig.keyboard->TakePreviewChange()) << c.page << " " << c.lightOn;
  }
  // Without light control nothing changes.
  rig.keyboard->COstrelUSBDevice::ShowFunctionPage(1);
  stages.LightOnOff = 1;
  rig.keyboard->SetSystemSettings(stages);
  rig.keyboard->SetLightControl(0);
  rig.keyboard->ShowLightFrame();
  EXPECT_EQ(shown(), (std::tuple<DWORD, int, int>{0u, 0, 0}));
}

TEST(KeyboardCustomColors, ReadFromTheGroupsPageIntoTheMappedLeds) {
  emulator::KeyboardDescription d = KeyboardInMode(5);
  for (auto& block : d.blocks) block[1] = 5;
  KeyboardRig rig(d, false);
  ASSERT_TRUE(rig.Ready());
  Connect(rig);
  rig.keyboard->StopLightThreads();
  // Page 2 of the colour area: LED l holds (l, 2l, 3l).
  {
    auto lock = rig.device->Lock();
    std::vector<std::uint8_t> page(125 * 3);
    for (int l = 0; l < 125; ++l) {
      page[3 * l] = static_cast<std::uint8_t>(l);
      page[3 * l + 1] = static_cast<std::uint8_t>(2 * l);
      page[3 * l + 2] = static_cast<std::uint8_t>(3 * l);
    }
    rig.Firmware().Areas().Write(emulator::areas::kKeyColors, 2 * 512, page.data(), page.size());
  }
  LightInfo light = rig.keyboard->GetLightInfo();
  light.CustomGroup = 2;
  rig.keyboard->SetLightInfo(light);
  {
    ClockReleaser releaser;
    rig.keyboard->ReadCustomKeyColors();
  }
  const int led0 = rig.keyboard->GetLedIndexMap().at(0);  // 80
  EXPECT_EQ(rig.keyboard->GetLedColor(0),
            (LedColor{static_cast<BYTE>(led0), static_cast<BYTE>(2 * led0), static_cast<BYTE>(3 * led0), 255}));
  EXPECT_EQ(rig.keyboard->GetProfile().ReadCustomLightColors(2, 170)[0], rig.keyboard->GetLedColor(0));

  // A read that gets no reply keeps the frame and the profile.
  rig.keyboard->SetLedColor(0, LedColor{1, 1, 1, 1});
  {
    auto lock = rig.device->Lock();
    rig.Firmware().SilenceCommand(0x0A, 0);
    rig.Firmware().SilenceCommand(0x0A, 0);
  }
  {
    ClockReleaser releaser(5000);
    rig.keyboard->ReadCustomKeyColors();
  }
  EXPECT_EQ(rig.keyboard->GetLedColor(0), (LedColor{1, 1, 1, 1}));
  EXPECT_EQ(rig.keyboard->GetProfile().ReadCustomLightColors(2, 170)[0].red, led0);
}

TEST(KeyboardOutsideData, KeepsAtMostSixValues) {
  KeyboardRig rig(KeyboardInMode(5), false);
  ASSERT_TRUE(rig.Ready());
  const int values[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  rig.keyboard->SetExternalLightData(values, 8);
  EXPECT_EQ(rig.keyboard->GetExternalLightValue(5), 6);
  const int two[2] = {9, 9};
  rig.keyboard->SetExternalLightData(two, 2);
  EXPECT_EQ(rig.keyboard->GetExternalLightValue(1), 9);
  EXPECT_EQ(rig.keyboard->GetExternalLightValue(2), 3);
  rig.keyboard->SetMusicSpectrum(values, 8);  // stored only outside the ripple style
  EXPECT_EQ(rig.keyboard->GetEffectStateCopy().musicLevels[7], 8);
  EXPECT_EQ(rig.keyboard->GetEffectStateCopy().musicLevels[8], 0);
}

// --- The paced light and stream loops against the rounds run every millisecond.

namespace {

// Reaches the keyboard's kept block and its last stream result as a settings write leaves them,
// without the write's commands (and their waits on the clock).
struct KeyboardInside : COstrelKeyboardDevice {
  static void KeepMode(COstrelKeyboardDevice& k, BYTE mode, bool lightOn) {
    keyboard::KeyboardConfigBlock block = k.GetKeptBlock();
    block[keyboard::config::kMode] = mode;
    block[keyboard::config::kLightOff] = lightOn ? 0 : 1;
    (k.*&KeyboardInside::KeepBlock)(block);
  }
  static int StreamResult(COstrelKeyboardDevice& k) { return (k.*&KeyboardInside::m_streamResult).load(); }
};

LightInfo PacedLight(BYTE mode, BYTE speed, BYTE multi) { return paced_test::Setting(mode, speed, multi, 180, 40, 220); }

// What a light change on the page does to the light thread's and the stream's inputs: the light
// setting applied, the kept block's mode.
void Show(COstrelKeyboardDevice& k, const LightInfo& info, bool lightOn = true) {
  k.SetLightInfo(info);
  k.ApplyProfile();
  KeyboardInside::KeepMode(k, info.SelectItem, lightOn);
}

// The stream thread's rounds as the thread ran them: a 1 ms wait, in a streamed mode of the kept
// block the period, then with the light on the frame, and 200 ms more after a failed send;
// outside the streamed modes it slept until such a mode was kept, then began a round 1 ms after.
class StreamEveryRound {
 public:
  StreamEveryRound(COstrelKeyboardDevice& k, DWORD start) : m_k(k), m_at(start + 1) {}
  // After the light thread's pass of the millisecond.
  void operator()(DWORD now) {
    if (m_phase == Phase::kIdle) {
      if (!Streamed()) return;
      m_phase = Phase::kWait;  // woken by the change of the millisecond before
      m_at = now;
    }
    if (now != m_at) return;
    if (m_phase == Phase::kWait) {
      if (!Streamed()) {
        m_phase = Phase::kIdle;
        return;
      }
      m_at = now + (m_k.GetCommandLink().IsWireless() ? 40 : 30);
      m_phase = Phase::kPeriod;
      return;
    }
    DWORD pause = 0;
    if (m_k.GetKeptBlock()[keyboard::config::kLightOff] == 0) {
      m_k.SendLightFrame();
      if (KeyboardInside::StreamResult(m_k) != 1) pause = 200;
    }
    m_at = now + pause + 1;
    m_phase = Phase::kWait;
  }

 private:
  enum class Phase { kIdle, kWait, kPeriod };
  bool Streamed() const { return keyboard::IsStreamedMode(m_k.GetBlockMode()); }
  COstrelKeyboardDevice& m_k;
  Phase m_phase = Phase::kWait;
  DWORD m_at;
};

// The LED words and the frames the keyboard took (how many, the last one's bytes).
paced_test::View KeyboardView(KeyboardRig& rig) {
  paced_test::View v = paced_test::FrameOf(rig.keyboard->GetLightEngine().m_frame);
  auto lock = rig.device->Lock();
  const auto& frames = rig.Firmware().LightFrames();
  v.push_back(static_cast<DWORD>(frames.size()));
  if (!frames.empty()) v.insert(v.end(), frames.back().bytes.begin(), frames.back().bytes.end());
  return v;
}

class KeyboardPacing : public ::testing::TestWithParam<int> {
 protected:
  static constexpr DWORD kRunMs = 10000;
  using ChangesOf = std::function<std::vector<paced_test::Change>(COstrelKeyboardDevice&)>;

  // Two keyboards, connected alike with their threads stopped: the first runs the rounds every
  // millisecond, the second the paced loops.
  void SetUp() override {
    for (KeyboardRig* rig : {&m_reference, &m_paced}) {
      ASSERT_TRUE(rig->Ready());
      Connect(*rig);
      rig->keyboard->StopLightThreads();
    }
  }
  // Both keyboards show a setting (chosen with the clock released: the custom colours are sent)
  // with a light list of a static and a blink item and a sequence, and run 10 s from the same
  // tick count with the changes at the same milliseconds. They start alike: whatever their
  // threads rendered while they were connected is cleared (frame, counters, player), and the
  // effect is restarted and seeded by a change of mode.
  void ExpectSame(const LightInfo& setting, const ChangesOf& changes) {
    for (KeyboardRig* rig : {&m_reference, &m_paced}) {
      ClockReleaser releaser;
      COstrelKeyboardDevice& k = *rig->keyboard;
      lighting::LightEngineState& engine = k.GetLightEngine();
      lighting::SetLedCount(engine, keyboard::kKeyPositions);
      engine.m_effect.m_colorIndex = 0;
      engine.m_effect.m_blinkPhase = 0;
      engine.m_effect.m_lastToggleTime = 0;
      for (auto& position : engine.m_effect.m_ring) position = 0;
      engine.m_player = lighting::SequencePlayerState{};
      LightInfo other = setting;
      other.SelectItem = setting.SelectItem == 5 ? 9 : 5;
      Show(k, other);
      Show(k, setting);
      std::vector<LightInfo> list(keyboard::kKeyPositions);
      list[7].SelectItem = 1;  // static
      list[7].Present = 1;
      list[7].Light = 2;
      list[7].Green = 255;
      list[9].SelectItem = 2;  // blink, 4600 ms
      list[9].Present = 1;
      list[9].Light = 4;
      list[9].Speed = 1;
      list[9].Blue = 255;
      lighting::ReplaceLightList(k.GetLightEngine(), list, GetTickCount());
      // A wave and a breathing step.
      const std::vector<LedEffectStep> steps = {paced_test::SequenceStep(4, 4, 3, 1, 0, 1500),
                                                paced_test::SequenceStep(0, 3, 0, 0, 200, 2500)};
      lighting::ReplaceLightSequence(k.GetLightEngine(), steps);
    }
    m_start += 2 * kRunMs;
    platform::Clock::UseManual(m_start);
    keyboard_lights::SeedEffectRandom(11);
    COstrelKeyboardDevice& r = *m_reference.keyboard;
    COstrelKeyboardDevice::LightPassState state{m_start, 0};
    StreamEveryRound stream(r, m_start);
    const paced_test::Recording reference = paced_test::RunReference(
        kRunMs,
        [&](DWORD now) {
          r.LightPass(state, now);
          stream(now);
        },
        changes ? changes(r) : std::vector<paced_test::Change>{}, [&] { return KeyboardView(m_reference); });

    platform::Clock::UseManual(m_start);
    keyboard_lights::SeedEffectRandom(11);
    COstrelKeyboardDevice& p = *m_paced.keyboard;
    const paced_test::Recording paced =
        paced_test::RunPaced(kRunMs, {&p.GetLightLoop(), &p.GetStreamLoop()}, changes ? changes(p) : std::vector<paced_test::Change>{},
                             [&] { return KeyboardView(m_paced); }, &m_wakes);
    EXPECT_TRUE(paced_test::SameViews(reference, paced));
    EXPECT_GT(reference.size(), 2u);
  }

  SolidScreen m_screen{0x3070B0};
  KeyboardRig m_reference{KeyboardInMode(5), false};
  KeyboardRig m_paced{KeyboardInMode(5), false};
  DWORD m_start = 5000;
  unsigned m_wakes = 0;
};

// Key presses for the reactive effects and music levels for the music effect, in every run.
std::vector<paced_test::Change> PressesAndMusic(COstrelKeyboardDevice& k) {
  std::vector<paced_test::Change> c;
  for (DWORD at : {700u, 705u, 3333u, 8000u}) c.push_back({at, [&k] { k.OnKeyEvent(kEscKeyIndex, 1); }});
  for (DWORD at : {900u, 3500u}) c.push_back({at, [&k] { k.OnKeyEvent(kEscKeyIndex, 2); }});
  for (DWORD at = 1000; at < 9000; at += 250) {
    c.push_back({at, [&k, at] {
                   int levels[25];
                   for (int i = 0; i < 25; ++i) levels[i] = static_cast<int>((at / 10 + 77 * i) % 2000);
                   k.SetMusicSpectrum(levels, 25);
                 }});
  }
  std::sort(c.begin(), c.end(), [](const auto& a, const auto& b) { return a.at < b.at; });
  return c;
}

}  // namespace

TEST_P(KeyboardPacing, TheModeAtSpeedsZeroTwoAndFourShowsAndStreamsTheFramesOfEveryRound) {
  const BYTE mode = static_cast<BYTE>(GetParam());
  for (BYTE speed : {0, 2, 4}) {
    SCOPED_TRACE("mode " + std::to_string(mode) + " speed " + std::to_string(speed));
    ExpectSame(PacedLight(mode, speed, speed == 2 ? 0 : 1), PressesAndMusic);
    if (HasFailure()) return;
  }
}

INSTANTIATE_TEST_SUITE_P(EveryMode, KeyboardPacing, ::testing::Range(0, 31));

TEST_F(KeyboardPacing, ChangesOfModeProfileHoldLinkAndLightSwitchInTheMiddleOfARun) {
  auto changes = [](COstrelKeyboardDevice& k) {
    CDeviceLink& link = k.GetCommandLink();
    return std::vector<paced_test::Change>{
        {800, [&k] { Show(k, PacedLight(5, 1, 0)); }},   // to static
        {1500, [&k] { Show(k, PacedLight(22, 3, 0)); }},  // the screen colour, streamed
        {2100, [&k] { Show(k, PacedLight(22, 3, 0), false); }},  // the light off: nothing streamed
        {2600, [&k] { Show(k, PacedLight(22, 3, 0), true); }},
        {3000, [&link] { link.SetSyncFlag(TRUE); }},  // the stream goes on with what the sync writes
        {3100, [&k] { k.SetLedColor(4, LedColor{9, 8, 7, 255}); }},
        {3600, [&link] { link.SetSyncFlag(FALSE); }},
        {4000, [&link] { link.SetOpen(FALSE); }},  // every send fails: a pause after each
        {4700, [&link] { link.SetOpen(TRUE); }},
        {5200, [&k] { Show(k, PacedLight(20, 2, 1)); }},  // music
        {6000, [&k] { Show(k, PacedLight(9, 4, 1)); }},   // out of the streamed modes
        {6800, [&k] {  // a profile switch: another light list and no sequence, the sequence's mode
           lighting::ReplaceLightList(k.GetLightEngine(), {}, GetTickCount());
           Show(k, PacedLight(28, 0, 0));
         }},
        {7600, [&k] { Show(k, PacedLight(23, 4, 1)); }},  // blink
        {8400, [&k] { Show(k, PacedLight(7, 0, 1)); }},
        {8450, [&k] { k.OnKeyEvent(kEscKeyIndex, 1); }},
        {9300, [&k] { Show(k, PacedLight(20, 0, 0), false); }},
    };
  };
  ExpectSame(PacedLight(3, 4, 1), changes);
}

TEST_F(KeyboardPacing, AStaticFrameWakesTheLoopsOnlyForItsLayersBlinkToggles) {
  ExpectSame(PacedLight(5, 0, 0), {});
  // The first rounds and steps, then the blink item every 4600 ms; the stream sleeps throughout.
  EXPECT_LE(m_wakes, 12u);
}
