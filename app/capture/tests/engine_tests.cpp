// The capture engine and the manager on the fake backend and the stepping clock: what the
// thread sends and when, how captures end, restart and follow the default output.
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "app/capture/audio_manager.h"
#include "platform/win/tests/clock_guard.h"
#include "tests/support/audio_support.h"

namespace {

namespace fake = platform::audio::fake;
using test_support::PumpUntil;

// A sink that writes down what reaches it.
struct RecordingSink : IPlaybackCaptureEvent {
  std::vector<std::string> events;
  std::vector<BYTE> format;
  void OnCaptureStarted(UINT ms) override { events.push_back("started " + std::to_string(ms)); }
  void OnCaptureStopped() override { events.push_back("stopped"); }
  void OnCaptureFormat(const WAVEFORMATEX* f) override {
    events.push_back("format");
    // A WAVEFORMATEX takes 18 bytes and cbSize counts the bytes that follow it, so an extensible
    // format with cbSize 22 gives 40. The bytes are copied so that a test can still read them
    // after the callback has returned.
    format.assign(reinterpret_cast<const BYTE*>(f), reinterpret_cast<const BYTE*>(f) + 18 + f->cbSize);
  }
  void OnCaptureData(const std::int16_t* s, UINT bytes) override {
    // A null pointer with a byte count stands for silence and gets its own text, so a 480-frame
    // stereo hole reads "data 1920 silent" while a packet with samples reads "data 1920".
    events.push_back("data " + std::to_string(bytes) + (s ? "" : " silent"));
  }
  void OnCaptureError() override { events.push_back("error"); }
};

TEST(ForcePcm16, FloatBecomesSixteenBitPcmAndAnythingElseIsRefused) {
  // The cases share six channels at 44.1 kHz, and the sample size sets the derived fields: 32 bits
  // give 6 * 32 / 8 = 24 bytes per frame and 1058400 bytes per second. extra goes into cbSize,
  // where 22 covers the whole extensible tail and 10 does not.
  auto mixFormat = [](WORD tag, GUID sub, WORD bits, WORD extra) {
    WAVEFORMATEXTENSIBLE f{};
    f.Format = {tag, 6, 44100, 44100u * 6 * bits / 8, static_cast<WORD>(6 * bits / 8), bits, extra};
    f.Samples.wValidBitsPerSample = bits;
    f.dwChannelMask = 0x3F;
    f.SubFormat = sub;
    return f;
  };
  const struct {
    const char* name;
    WAVEFORMATEXTENSIBLE format;
    bool accepted;
    WORD tagAfter;
  } cases[] = {
      {"float", mixFormat(WAVE_FORMAT_IEEE_FLOAT, {}, 32, 0), true, WAVE_FORMAT_PCM},
      {"64-bit float", mixFormat(WAVE_FORMAT_IEEE_FLOAT, {}, 64, 0), true, WAVE_FORMAT_PCM},
      {"extensible float", mixFormat(WAVE_FORMAT_EXTENSIBLE, KSDATAFORMAT_SUBTYPE_IEEE_FLOAT, 32, 22), true,
       WAVE_FORMAT_EXTENSIBLE},
      {"PCM", mixFormat(WAVE_FORMAT_PCM, {}, 16, 0), false, WAVE_FORMAT_PCM},
      {"extensible PCM", mixFormat(WAVE_FORMAT_EXTENSIBLE, KSDATAFORMAT_SUBTYPE_PCM, 24, 22), false,
       WAVE_FORMAT_EXTENSIBLE},
      {"extensible float cut short", mixFormat(WAVE_FORMAT_EXTENSIBLE, KSDATAFORMAT_SUBTYPE_IEEE_FLOAT, 32, 10),
       false, WAVE_FORMAT_EXTENSIBLE},
  };
  for (auto c : cases) {
    const WAVEFORMATEXTENSIBLE before = c.format;
    EXPECT_EQ(ForcePcm16(&c.format.Format), c.accepted) << c.name;
    EXPECT_EQ(c.format.Format.wFormatTag, c.tagAfter) << c.name;
    EXPECT_EQ(c.format.Format.nChannels, 6) << c.name;
    EXPECT_EQ(c.format.Format.nSamplesPerSec, 44100u) << c.name;
    if (!c.accepted) {
      EXPECT_EQ(std::memcmp(&before, &c.format, sizeof before), 0) << c.name << ": left as it was";
      continue;
    }
    // Six channels of 2 bytes make 12 bytes per frame, and 12 * 44100 = 529200 bytes per second;
    // these fields must change with the sample size or they would contradict it.
    EXPECT_EQ(c.format.Format.wBitsPerSample, 16) << c.name;
    EXPECT_EQ(c.format.Format.nBlockAlign, 12) << c.name;
    EXPECT_EQ(c.format.Format.nAvgBytesPerSec, 12u * 44100) << c.name;
    if (c.tagAfter == WAVE_FORMAT_EXTENSIBLE) {
      EXPECT_TRUE(c.format.SubFormat == KSDATAFORMAT_SUBTYPE_PCM) << c.name;
      EXPECT_EQ(c.format.Samples.wValidBitsPerSample, 16) << c.name;
      EXPECT_EQ(c.format.dwChannelMask, 0x3Fu) << c.name;
    }
  }
  EXPECT_FALSE(ForcePcm16(nullptr));
}

// Fixture with one default output, a clock that the tests advance by hand, and a window that
// records the frames sent to it. The clock is declared first, so it is destroyed last, after the
// fake audio and the window.
struct CaptureTest : ::testing::Test {
  CaptureTest() { audio.AddDefault(L"a", L"Speakers"); }
  // The body runs before the members are destroyed, so the global target is cleared while the
  // window it points to still exists.
  ~CaptureTest() override { SetSpectrumTarget(nullptr); }

  // One 5 ms tick of a running capture thread, handled to its end (the thread back in its wait).
  void Tick() {
    // The clock may move only once the thread is in its timed wait; moved earlier, the step would
    // pass before the wait began and the tick would be lost. A failed ASSERT here leaves only this
    // helper, and the test goes on.
    ASSERT_TRUE(PumpUntil([] { return platform::Clock::TimedWaiters() >= 1; })) << "the thread waits for its tick";
    const int before = fake::Calls(fake::Step::GetNextPacketSize);
    clock.Advance(5);
    // Two conditions are needed: the higher call count shows that the thread woke and looked for a
    // packet, the waiter shows that it finished and waits again. A poll made to fail ends the
    // capture, so tests of that step advance the clock themselves instead of calling Tick.
    ASSERT_TRUE(PumpUntil([&] {
      return fake::Calls(fake::Step::GetNextPacketSize) > before && platform::Clock::TimedWaiters() >= 1;
    }));
  }
  // Steps the clock by ms in one step and dispatches the timers that came due.
  void Wait(std::uint32_t ms) {
    clock.Advance(ms);
    platform::PumpMessages();
  }
  std::vector<std::int16_t> Packet(std::int16_t value, std::size_t frames = 480) {
    // Two interleaved channels: the default 480 frames are 960 values, 1920 bytes, or 10 ms at 48
    // kHz.
    return std::vector<std::int16_t>(frames * 2, value);
  }

  ManualClock clock;
  test_support::ScopedFakeAudio audio;
  test_support::RecordingTarget target;
  platform::TraceCapture trace;
};

TEST_F(CaptureTest, FormatThenStartedWithTheTickThenDataThenStopped) {
  RecordingSink sink;
  {
    CaptureEngine engine;
    ASSERT_EQ(engine.Create(&sink), 1);
    EXPECT_EQ(engine.Create(&sink), 1) << "created once";
    ASSERT_EQ(engine.Start(), 1);
    EXPECT_EQ(engine.IsRunning(), 1);
    EXPECT_EQ(engine.Start(), 1) << "a held thread is not started twice";
    ASSERT_TRUE(PumpUntil([&] { return sink.events.size() >= 2; }));
    EXPECT_EQ(sink.events, (std::vector<std::string>{"format", "started 5"}));
    // The mix format made 16-bit PCM, as the stream was opened with it.
    ASSERT_EQ(sink.format.size(), 40u);
    auto* f = reinterpret_cast<WAVEFORMATEXTENSIBLE*>(sink.format.data());
    EXPECT_TRUE(f->SubFormat == KSDATAFORMAT_SUBTYPE_PCM);
    EXPECT_EQ(f->Format.wBitsPerSample, 16);
    EXPECT_EQ(f->Format.nBlockAlign, 4);
    EXPECT_EQ(f->Format.nAvgBytesPerSec, 192000u);
    EXPECT_EQ(fake::LastFormat(), sink.format);

    fake::QueuePacket(L"a", Packet(7));
    fake::QueueSilentHole(L"a", 480);
    Tick();
    Tick();
    Tick();  // nothing waits: no message
    EXPECT_EQ(sink.events, (std::vector<std::string>{"format", "started 5", "data 1920", "data 1920 silent"}));
    engine.Stop();
    EXPECT_EQ(engine.IsRunning(), 0);
    engine.Destroy();
    engine.JoinStoppedThreads();
  }
  EXPECT_EQ(sink.events.back(), "data 1920 silent") << "a requested stop sends nothing the window would see";
  EXPECT_EQ(fake::LiveObjects(), 0);
  EXPECT_EQ(fake::RunningStreams(), 0);
}

// A failure before the start signal: the thread ends without a message, Start reports 0, and the
// manager leaves the capture off.
TEST_F(CaptureTest, FailureBeforeTheStartSignalLeavesTheCaptureOff) {
  fake::Endpoint pcm{L"pcm", L"Old card", WAVE_FORMAT_PCM};
  pcm.bitsPerSample = 16;
  fake::Endpoint extensiblePcm{L"xpcm", L"Other card"};
  extensiblePcm.subFormat = KSDATAFORMAT_SUBTYPE_PCM;
  const struct {
    const char* name;
    fake::Step step;        // kCount: none
    const fake::Endpoint* endpoint;  // null: the float default
  } cases[] = {
      {"Activate", fake::Step::Activate, nullptr},
      {"GetDevicePeriod", fake::Step::GetDevicePeriod, nullptr},
      {"GetMixFormat", fake::Step::GetMixFormat, nullptr},
      {"a PCM mix format", fake::Step::kCount, &pcm},
      {"an extensible PCM mix format", fake::Step::kCount, &extensiblePcm},
  };
  for (const auto& c : cases) {
    if (c.endpoint) {
      fake::AddEndpoint(*c.endpoint);
      fake::SetDefault(c.endpoint->id);
    }
    // kCount is no step to fail: in those rows the PCM mix format of the endpoint is what makes
    // the start fail.
    if (c.step != fake::Step::kCount) fake::Fail(c.step);
    RecordingSink sink;
    CaptureEngine engine;
    ASSERT_EQ(engine.Create(&sink), 1) << c.name;
    EXPECT_EQ(engine.Start(), 0) << c.name;
    EXPECT_EQ(engine.IsRunning(), 0) << c.name;
    // The failed start also undid Create. Start keeps answering 0 until Create is called again, as
    // the next test does.
    EXPECT_EQ(engine.Start(), 0) << c.name << ": not created any more";
    platform::PumpMessages();
    EXPECT_TRUE(sink.events.empty()) << c.name;
    fake::SetDefault(L"a");
  }
  {
    CAudioManager manager;
    fake::Fail(fake::Step::GetMixFormat);
    EXPECT_EQ(manager.StartCapture(), 0);
    const int activations = fake::Calls(fake::Step::Activate);
    // 60 s is well past the longest restart delay of 16 s, so a restart that had been planned
    // would show as one more Activate call.
    Wait(60000);
    EXPECT_EQ(fake::Calls(fake::Step::Activate), activations) << "no restart";
    EXPECT_FALSE(manager.RestartPending());
  }
  EXPECT_EQ(fake::LiveObjects(), 0);
}

// A failure between the start signal and the client's start ends like any other capture: stopped,
// then error, and the manager starts it again.
TEST_F(CaptureTest, FailureAfterTheStartSignalRestarts) {
  for (fake::Step step : {fake::Step::Initialize, fake::Step::GetService, fake::Step::Start}) {
    RecordingSink sink;
    CaptureEngine engine;
    ASSERT_EQ(engine.Create(&sink), 1);
    fake::Fail(step);
    EXPECT_EQ(engine.Start(), 1) << "the thread had signalled";
    ASSERT_TRUE(PumpUntil([&] { return sink.events.size() >= 3; }));
    EXPECT_EQ(sink.events, (std::vector<std::string>{"format", "stopped", "error"})) << static_cast<int>(step);
    EXPECT_EQ(engine.IsRunning(), 0) << "the engine does not count as running";
    EXPECT_EQ(engine.Create(&sink), 1) << "so a later start makes it anew";
    EXPECT_EQ(engine.Start(), 1);
    // The second run adds its own format event as the fourth, so index 4 holds the start message.
    // It succeeds without clearing the fault: Fail with one argument strikes once.
    ASSERT_TRUE(PumpUntil([&] { return sink.events.size() >= 5; }));
    EXPECT_EQ(sink.events[4], "started 5");
  }
  EXPECT_EQ(fake::LiveObjects(), 0);

  CAudioManager manager;
  fake::Fail(fake::Step::Initialize);
  EXPECT_EQ(manager.StartCapture(), 1);
  ASSERT_TRUE(PumpUntil([&] { return manager.RestartPending(); }));
  EXPECT_EQ(manager.Capture().IsRunning(), 0);
  Wait(999);
  EXPECT_EQ(fake::RunningStreams(), 0);
  Wait(1);
  EXPECT_EQ(manager.Capture().IsRunning(), 1) << "restarted after 1 s";
  ASSERT_TRUE(PumpUntil([] { return fake::RunningStreams() == 1; }));
}

TEST_F(CaptureTest, PacketsBecomeFramesAtTheTarget) {
  SetSpectrumTarget(target.Handle());
  CAudioManager manager;
  ASSERT_EQ(manager.StartCapture(), 1);
  fake::QueuePacket(L"a", Packet(0));
  fake::QueuePacket(L"a", Packet(1000));
  for (int i = 0; i < 4; ++i) Tick();
  EXPECT_EQ(target.Count(kCopyDataSpectrum), 2u) << "one frame per packet, none per empty tick";
  ASSERT_EQ(manager.Format().size(), 40u);
  manager.StopCapture();
  EXPECT_EQ(fake::RunningStreams(), 0);
}

// A capture that ends by itself starts again after the restart delay, on whatever is the default
// output then; restarts that keep failing wait longer each time, up to 16 s, and data brings the
// delay back to 1 s.
TEST_F(CaptureTest, ErrorsRestartAfterAGrowingDelayOnTheNewDefault) {
  fake::Endpoint b{L"b", L"Headphones"};
  fake::AddEndpoint(b);
  CAudioManager manager;
  ASSERT_EQ(manager.StartCapture(), 1);
  Tick();
  fake::SetDefault(L"b");
  fake::Fail(fake::Step::GetNextPacketSize, AUDCLNT_E_DEVICE_INVALIDATED);
  // The clock is moved by hand because the thread ends on this tick, and Tick would wait in vain
  // for it to wait again.
  clock.Advance(5);
  ASSERT_TRUE(PumpUntil([&] { return manager.RestartPending(); }));
  Wait(999);
  EXPECT_EQ(manager.Capture().IsRunning(), 0);
  Wait(1);
  ASSERT_EQ(manager.Capture().IsRunning(), 1);
  ASSERT_TRUE(PumpUntil([] { return fake::RunningStreams() == 1; }));
  EXPECT_EQ(fake::LastEndpoint(), L"b");

  // Every restart fails at once: 2, 4, 8, 16, 16 s.
  fake::Fail(fake::Step::GetNextPacketSize, E_FAIL, -1);
  // A count of -1 keeps the fault in place, so each restarted capture fails at its first poll. The
  // 1 s delay was used up above and no data has come since, so the row begins at 2 s.
  clock.Advance(5);
  for (std::uint32_t delay : {2000u, 4000u, 8000u, 16000u, 16000u}) {
    ASSERT_TRUE(PumpUntil([&] { return manager.RestartPending(); })) << delay;
    const int starts = fake::Calls(fake::Step::Start);
    Wait(delay - 1);
    EXPECT_EQ(fake::Calls(fake::Step::Start), starts) << delay;
    Wait(1);
    ASSERT_TRUE(PumpUntil([&] { return fake::Calls(fake::Step::Start) == starts + 1; })) << delay;
    // Start itself succeeds and only the poll after it fails, so the thread must have reached its
    // wait before the clock moves on to that poll.
    ASSERT_TRUE(PumpUntil([] { return platform::Clock::TimedWaiters() >= 1; }));
    clock.Advance(5);
  }
  // Data again: the next restart waits 1 s.
  ASSERT_TRUE(PumpUntil([&] { return manager.RestartPending(); }));
  // The fault is taken away while a 16 s restart is pending. The restart then succeeds, but it is
  // the packet after it that resets the delay.
  fake::Fail(fake::Step::GetNextPacketSize, S_OK, 0);
  Wait(16000);
  ASSERT_TRUE(PumpUntil([] { return fake::RunningStreams() == 1; }));
  fake::QueuePacket(L"b", Packet(100));
  Tick();
  EXPECT_EQ(manager.NextRestartMs(), 1000u);
  manager.StopCapture();
}

TEST_F(CaptureTest, StopNeverRestartsAndJoinsTheThread) {
  SetSpectrumTarget(target.Handle());
  {
    CAudioManager manager;
    ASSERT_EQ(manager.StartCapture(), 1);
    Tick();
    manager.StopCapture();
    EXPECT_EQ(manager.Capture().IsRunning(), 0);
    EXPECT_EQ(fake::RunningStreams(), 0) << "the thread has ended: joined";
    EXPECT_EQ(fake::LiveObjects(), 0);
    const int activations = fake::Calls(fake::Step::Activate);
    Wait(60000);
    EXPECT_EQ(fake::Calls(fake::Step::Activate), activations);

    // A stop while a restart is pending cancels it.
    ASSERT_EQ(manager.StartCapture(), 1);
    fake::Fail(fake::Step::GetNextPacketSize);
    ASSERT_TRUE(PumpUntil([] { return platform::Clock::TimedWaiters() >= 1; }));
    clock.Advance(5);
    ASSERT_TRUE(PumpUntil([&] { return manager.RestartPending(); }));
    manager.StopCapture();
    Wait(60000);
    // The one extra Activate is from the second StartCapture; the cancelled restart adds none in
    // 60 s.
    EXPECT_EQ(fake::Calls(fake::Step::Activate), activations + 1);

    // The manager's end joins a capture still running.
    ASSERT_EQ(manager.StartCapture(), 1);
    // The capture is left running on purpose: leaving the scope must stop and join it, which the
    // two counts below confirm.
    Tick();
  }
  EXPECT_EQ(fake::LiveObjects(), 0);
  EXPECT_EQ(fake::RunningStreams(), 0);
}

// Every 32nd tick without a waiting packet compares the default output's friendly name with the
// captured one (without regard to case); ticks with data do not count.
TEST_F(CaptureTest, TheThirtySecondEmptyTickChecksTheDefaultOutput) {
  // In both rows the new default is endpoint b, a different device. Only its name decides whether
  // the capture moves, so in the second row it stays on a.
  const struct {
    const char* name;
    std::wstring newDefaultName;
    bool moves;
  } cases[] = {
      {"another name", L"Headphones", true},
      {"the same name in other case", L"SPEAKERS", false},
  };
  for (const auto& c : cases) {
    CAudioManager manager;
    ASSERT_EQ(manager.StartCapture(), 1);
    // Bring the counter, which lives across captures, to a check.
    const int checksBefore = fake::Calls(fake::Step::DefaultEndpoint);
    // At most 32 empty ticks lie between two checks, so 40 tries are enough whatever count earlier
    // captures left behind. After the check the count begins again, which makes the numbers below
    // exact.
    for (int i = 0; i < 40 && fake::Calls(fake::Step::DefaultEndpoint) == checksBefore; ++i) Tick();
    ASSERT_EQ(fake::Calls(fake::Step::DefaultEndpoint), checksBefore + 1) << c.name;
    fake::Endpoint b{L"b", c.newDefaultName};
    fake::AddEndpoint(b);
    fake::SetDefault(L"b");
    const int checks = fake::Calls(fake::Step::DefaultEndpoint);
    // Odd values of i get a packet: 15 of the 31 ticks carry data and 16 are empty. The 15 empty
    // ticks after the loop bring the count to 31, one short of a check.
    for (int i = 0; i < 31; ++i) {
      if (i % 2) fake::QueuePacket(L"a", Packet(3));
      Tick();  // the ticks with data in between do not count
    }
    for (int i = 0; i < 15; ++i) Tick();
    EXPECT_EQ(fake::Calls(fake::Step::DefaultEndpoint), checks) << c.name << ": 31 empty ticks counted";
    if (c.moves) {
      // This is the 32nd empty tick. The capture ends on it to move away, so Tick, which waits for
      // the thread to come back, cannot be used.
      ASSERT_TRUE(PumpUntil([] { return platform::Clock::TimedWaiters() >= 1; }));
      clock.Advance(5);
      ASSERT_TRUE(PumpUntil([&] { return manager.RestartPending(); })) << c.name;
      EXPECT_EQ(fake::Calls(fake::Step::DefaultEndpoint), checks + 1);
      Wait(1000);
      ASSERT_TRUE(PumpUntil([] { return fake::RunningStreams() == 1; }));
      EXPECT_EQ(fake::LastEndpoint(), L"b") << c.name;
    } else {
      Tick();
      EXPECT_EQ(fake::Calls(fake::Step::DefaultEndpoint), checks + 1) << c.name;
      EXPECT_EQ(manager.Capture().IsRunning(), 1) << c.name << ": not noticed";
      EXPECT_EQ(fake::LastEndpoint(), L"a");
    }
    manager.StopCapture();
    fake::RemoveEndpoint(L"b");
    fake::SetDefault(L"a");
  }
}

// No sound server or no default output: one trace line per change, tries at 1, 2, 4, 8, 16 and
// then every 16 s, and the capture starts once an output answers.
TEST_F(CaptureTest, WithoutServerItTriesAgainOnTheSchedule) {
  fake::SetServerRunning(false);
  CAudioManager manager;
  // Unlike a failed mix format, a missing sound server answers 0 but leaves retries planned.
  EXPECT_EQ(manager.StartCapture(), 0);
  auto lines = trace.Lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find(L"no sound server"), std::wstring::npos);
  // Each try asks once for the default output, so this count shows the tries even though no
  // capture gets started.
  int tries = fake::Calls(fake::Step::DefaultEndpoint);
  for (std::uint32_t delay : {1000u, 2000u, 4000u, 8000u, 16000u, 16000u}) {
    Wait(delay - 1);
    EXPECT_EQ(fake::Calls(fake::Step::DefaultEndpoint), tries) << delay;
    Wait(1);
    EXPECT_EQ(fake::Calls(fake::Step::DefaultEndpoint), ++tries) << delay;
  }
  EXPECT_EQ(trace.Lines().size(), 1u) << "no line per try";
  fake::SetServerRunning(true);
  fake::SetDefault(L"");
  // The delay has reached its top, so one wait of 16 s covers exactly one further try, and the
  // changed cause gives the second trace line.
  Wait(16000);
  lines = trace.Lines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_NE(lines[1].find(L"no default output"), std::wstring::npos);
  fake::SetDefault(L"a");
  Wait(16000);
  EXPECT_EQ(manager.Capture().IsRunning(), 1);
  ASSERT_EQ(trace.Lines().size(), 3u);
  ASSERT_TRUE(PumpUntil([] { return fake::RunningStreams() == 1; }));
  manager.StopCapture();
}

}  // namespace
