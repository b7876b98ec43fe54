// The keyboard's light, stream and input-report threads over the emulated bus on the stepping
// clock: what the stream sends and when, what idles the light thread, what the input reports
// reach, and that every thread ends when asked.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <thread>

#include "device_core/json_file.h"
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

// Steps the program clock by stepMs at a time, giving the threads real time in between, for at
// most totalMs of program time or until done() holds. The program time it stepped.
template <class Done>
DWORD StepClock(DWORD totalMs, Done done, DWORD stepMs = 2) {
  DWORD stepped = 0;
  while (stepped < totalMs && !done()) {
    platform::Clock::Advance(stepMs);
    stepped += stepMs;
    std::this_thread::sleep_for(std::chrono::microseconds(300));
  }
  return stepped;
}
DWORD StepClock(DWORD totalMs) {
  return StepClock(totalMs, [] { return false; });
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
  StepClock(3000, [&] { return LastWholeFrame(rig, length) == expected; });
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
    KeyboardSystemStages stages = music.keyboard->GetSystemSettings();
    stages.LightOnOff = on;
    music.keyboard->SetSystemSettings(stages);
    ClockReleaser releaser;
    music.keyboard->WriteSettings(0, 0, 0, 0, 0);
  };
  switchLight(0);
  const int before = FramesStarted(music);
  StepClock(300);
  EXPECT_EQ(FramesStarted(music), before) << "light off: nothing streamed";

  switchLight(1);
  const int off = FramesStarted(music);
  const DWORD waited = StepClock(1000, [&] { return FramesStarted(music) > off; });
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
    LightInfo light = rig.keyboard->GetLightInfo();
    light.SelectItem = mode;
    rig.keyboard->SetLightInfo(light);
    ClockReleaser releaser;
    rig.keyboard->WriteSettings(0, 0, 0, 0, 0);
  };
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    choose(keyboard::kModeScreenColor);
    const int before = FramesStarted(rig);
    const DWORD waited = StepClock(1000, [&] { return FramesStarted(rig) > before; });
    EXPECT_GT(FramesStarted(rig), before);
    EXPECT_LE(waited, 2 * Period() + 10) << "the first frame within about one period";
    const int first = FramesStarted(rig);
    StepClock(10 * Period());
    EXPECT_GE(FramesStarted(rig), first + 5) << "and about one every period after it";

    choose(5);
    StepClock(2 * Period());  // a frame already on its way may still go
    const int stopped = FramesStarted(rig);
    StepClock(500);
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
  StepClock(1200);
  const int healthy = FramesStarted(rig) - start;
  EXPECT_GE(healthy, static_cast<int>(1200 / (Period() + 1)) / 2);

  if (Receiver()) {
    rig.device->SetWirelessDeviceAbsent(true);
  } else {
    auto lock = rig.device->Lock();
    for (int i = 0; i < 400; ++i) rig.Firmware().FailCommand(kLightFrame, 0, 0xFF);
  }
  StepClock(100);
  start = FramesStarted(rig);
  StepClock(2400);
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
