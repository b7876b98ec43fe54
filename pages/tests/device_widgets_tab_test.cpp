// The device tab: its timers driving a device's virtual operations with the stepping clock
// (connection, wireless watch, read-back armed from another thread, battery, preview, keep-alive)
// and its icons and stored values.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <optional>
#include <thread>

#include "device_core/light_pacing.h"
#include "device_core/tests/device_test_host.h"
#include "device_core/tests/device_test_link.h"
#include "device_core/tests/paced_loop_driver.h"
#include "platform/dui/headless.h"

namespace {

using device_test::RecordingDevice;
using device_test::RecordingOwner;
using device_test::Step;
using pellix::test::DuiHost;

constexpr wchar_t kTabSkin[] = LR"(<?xml version="1.0" encoding="utf-8"?>
<Window size="400,300">
  <VerticalLayout name="root">
    <DeviceOption name="tab" height="40">
      <Option name="device_select" group="devices" />
      <Option name="synchro_device_select" />
      <Label name="device_select_name" />
    </DeviceOption>
    <Control name="picture" />
  </VerticalLayout>
</Window>)";

constexpr int kTemplateIndex = 2;

// Keep-alive pairs (begin 0x01, end 0x02) among the commands a device was sent.
int KeepAlivePairs(const std::vector<int>& commands) {
  int pairs = 0;
  for (std::size_t i = 0; i + 1 < commands.size(); ++i)
    if (commands[i] == 0x01 && commands[i + 1] == 0x02) ++pairs;
  return pairs;
}

class DeviceTab : public ::testing::Test {
 protected:
  void SetUp() override {
    device_test::RegisterDeviceControls();
    ASSERT_TRUE(host.Open(400, 300));
    tab = host.FindAs<CDeviceOptionUI>(L"tab");
    ASSERT_NE(tab, nullptr);
    device.SetOwnerWindow(owner.GetHWND());
    device.SetTemplateIndex(kTemplateIndex);
    owner.ManageTab(tab);
    tab->AttachDevice(&device);
    tab->SetPreviewControl(host.Find(L"picture"));
    keyboard = device_test::PlugKeyboard(bus, false);
    receiver = device_test::PlugKeyboard(bus, true);
  }
  void TearDown() override { tab->AttachDevice(nullptr); }
  std::vector<int> Commands(const std::shared_ptr<emulator::VirtualDevice>& plugged) {
    return device_test::CommandsTaken(*plugged);
  }
  // How many times the tab ticked the device's preview while the clock moved ms on.
  static int PreviewsIn(const RecordingDevice& d, std::uint32_t ms) {
    const int before = d.GetCalls().preview;
    Step(ms);
    return d.GetCalls().preview - before;
  }

  pellix::test::DuiEnvironment env;
  test_support::ScopedEmulatedBus bus;
  RecordingOwner owner;
  RecordingDevice device;
  DuiHost host{kTabSkin};
  CDeviceOptionUI* tab = nullptr;
  std::shared_ptr<emulator::VirtualDevice> keyboard;
  std::shared_ptr<emulator::VirtualDevice> receiver;
};

TEST_F(DeviceTab, AttachingGivesTheDeviceItsTab) {
  EXPECT_EQ(device.GetOptionTab(), tab);
  EXPECT_EQ(tab->GetDevice(), &device);
}

TEST_F(DeviceTab, WiredDeviceConnectsAtOnceThenPreviewsAndPollsItsBattery) {
  ASSERT_TRUE(device_test::AttachCommandLink(device.GetCommandLink(), *keyboard, false));
  device.SetHasBattery(1);
  device_test::SleepReleaser releaser;
  tab->StartLinkCheck();

  Step(499);
  EXPECT_EQ(device.GetCalls().connected, 0);
  Step(1);
  EXPECT_EQ(device.GetCalls().connected, 1);
  EXPECT_EQ(device.GetCalls().preview, 0);
  Step(5);
  EXPECT_EQ(device.GetCalls().preview, 1);  // the first preview 5 ms after connecting
  Step(34);
  EXPECT_EQ(device.GetCalls().preview, 2);  // then every 34 ms on a cable
  EXPECT_EQ(device.GetCalls().power, 0);
  Step(11);
  EXPECT_EQ(device.GetCalls().power, 1);  // battery 50 ms after connecting
  Step(5000);
  EXPECT_EQ(device.GetCalls().power, 2);  // then every 5000 ms

  Step(200000, 10);
  // A wired link is never asked whether it is online and gets no keep-alive; the tab sends the
  // owner nothing.
  EXPECT_EQ(device.GetCalls().online, 0);
  EXPECT_EQ(KeepAlivePairs(Commands(keyboard)), 0);
  EXPECT_TRUE(owner.Messages().empty());
  EXPECT_EQ(device.GetCalls().connected, 1);
  EXPECT_TRUE(device.AllOnCreatingThread());
}

TEST_F(DeviceTab, WirelessDeviceThatDoesNotAnswerHidesItsTabOnceAndIsConnectedWhenItAnswers) {
  ASSERT_TRUE(device_test::AttachCommandLink(device.GetCommandLink(), *receiver, true));
  device.SetOnline(0);
  device_test::SleepReleaser releaser;
  tab->StartLinkCheck();

  Step(500);
  EXPECT_FALSE(tab->IsShown());
  EXPECT_EQ(owner.Results(), std::vector<LPARAM>{0});
  Step(9000);  // three more link checks, 3000 ms apart
  EXPECT_EQ(device.GetCalls().online, 4);
  EXPECT_EQ(owner.Results(), std::vector<LPARAM>{0});
  EXPECT_EQ(device.GetCalls().connected, 0);

  // The device answers at the next link check: the owner shows the tab, keep-alive after 50 ms
  // and then every 150 s, online watch after 2000 ms and then every 3000 ms.
  device.SetOnline(1);
  Step(3000);
  EXPECT_EQ(owner.Results(), (std::vector<LPARAM>{0, 1}));
  EXPECT_EQ(owner.Messages().back().wParam, static_cast<WPARAM>(kTemplateIndex));
  EXPECT_TRUE(tab->IsShown());
  EXPECT_EQ(device.GetCalls().connected, 1);
  Step(60);
  EXPECT_EQ(KeepAlivePairs(Commands(receiver)), 1);
  const int asked = device.GetCalls().online;
  Step(2000);
  EXPECT_EQ(device.GetCalls().online, asked + 1);  // online watch
  Step(3000);
  EXPECT_EQ(device.GetCalls().online, asked + 2);
  Step(140000, 10);
  EXPECT_EQ(KeepAlivePairs(Commands(receiver)), 1);
  Step(10000, 10);
  EXPECT_EQ(KeepAlivePairs(Commands(receiver)), 2);
  Step(150000, 10);
  EXPECT_EQ(KeepAlivePairs(Commands(receiver)), 3);
  // An online device whose tab is shown changes nothing.
  EXPECT_EQ(owner.Results(), (std::vector<LPARAM>{0, 1}));
  EXPECT_EQ(device.GetCalls().connected, 1);
}

TEST_F(DeviceTab, WirelessDeviceThatDisappearsIsHiddenByTheOnlineWatchAndConnectedAgain) {
  ASSERT_TRUE(device_test::AttachCommandLink(device.GetCommandLink(), *receiver, true));
  device.SetHasBattery(1);
  device_test::SleepReleaser releaser;
  tab->StartLinkCheck();
  Step(500);
  EXPECT_EQ(owner.Results(), std::vector<LPARAM>{1});
  EXPECT_EQ(device.GetCalls().connected, 1);

  device.SetOnline(0);
  Step(2000);  // first online watch
  EXPECT_EQ(owner.Results(), (std::vector<LPARAM>{1, 0}));
  EXPECT_FALSE(tab->IsShown());
  Step(3000);  // still away: nothing more while the tab stays hidden
  EXPECT_EQ(owner.Results(), (std::vector<LPARAM>{1, 0}));

  device.SetOnline(1);
  const int polls = device.GetCalls().power;
  Step(3000);
  EXPECT_EQ(owner.Results(), (std::vector<LPARAM>{1, 0, 1}));
  EXPECT_TRUE(tab->IsShown());
  EXPECT_EQ(device.GetCalls().connected, 2);
  EXPECT_GE(device.GetCalls().power, polls + 1);  // polled with the reconnection
}

TEST_F(DeviceTab, ReadBackArmedFromAnotherThreadRunsOnceOnTheUserInterfaceThread) {
  device_test::SleepReleaser releaser;
  // What an input-report thread does when the device asks to be read back.
  std::thread input([&] {
    CDeviceOptionUI* optionTab = device.GetOptionTab();
    optionTab->GetManager()->SetTimer(optionTab, TIMER_DEVICE_SYNC, 50);
  });
  input.join();
  Step(49);
  EXPECT_EQ(device.GetCalls().sync, 0);
  Step(1);
  EXPECT_EQ(device.GetCalls().sync, 1);
  Step(1000);
  EXPECT_EQ(device.GetCalls().sync, 1);  // one-shot
  EXPECT_TRUE(device.AllOnCreatingThread());

  host.Manager().SetTimer(tab, TIMER_DEVICE_1003, 10);
  host.Manager().SetTimer(tab, TIMER_DEVICE_1004, 10);
  Step(100);
  EXPECT_EQ(device.GetCalls().timer1003, 1);
  EXPECT_EQ(device.GetCalls().timer1004, 1);
}

TEST_F(DeviceTab, PreviewStopsWhenAnotherFunctionPageIsShownOrTheLinkCloses) {
  ASSERT_TRUE(device_test::AttachCommandLink(device.GetCommandLink(), *receiver, true));
  device_test::SleepReleaser releaser;
  host.Manager().SetTimer(tab, TIMER_LIGHT_PREVIEW, 5);
  Step(5);
  EXPECT_EQ(device.GetCalls().preview, 1);
  Step(50);
  EXPECT_EQ(device.GetCalls().preview, 2);  // every 50 ms through the receiver

  device.ShowFunctionPage(3);
  Step(50);
  EXPECT_EQ(device.GetCalls().preview, 3);  // this run no longer re-arms
  Step(500);
  EXPECT_EQ(device.GetCalls().preview, 3);

  device.ShowFunctionPage(1);
  device.GetCommandLink().SetOpen(FALSE);
  host.Manager().SetTimer(tab, TIMER_LIGHT_PREVIEW, 5);
  Step(500);
  EXPECT_EQ(device.GetCalls().preview, 4);
}

TEST_F(DeviceTab, PreviewRepaintsThePictureOnlyWhileTheDeviceIsSelectedAndTheWindowActive) {
  struct Case {
    const char* what;
    bool selected, active, picture;
    bool repainted;
  };
  const Case cases[] = {
      {"selected, active", true, true, true, true},
      {"not selected", false, true, true, false},
      {"window inactive", true, false, true, false},
      {"no preview control", true, true, false, false},
  };
  DuiLib::CHeadlessBackend& backend = DuiLib::GetHeadlessBackend();
  device_test::SleepReleaser releaser;
  for (const Case& c : cases) {
    tab->SelectDevice(c.selected);
    device.SetWindowActive(c.active ? 1 : 0);
    tab->SetPreviewControl(c.picture ? host.Find(L"picture") : nullptr);
    DuiHost::Pump();
    const int paints = backend.PaintCount(host.Handle());
    const int previews = device.GetCalls().preview;
    host.Manager().SetTimer(tab, TIMER_LIGHT_PREVIEW, 5);
    Step(5);
    EXPECT_EQ(device.GetCalls().preview, previews + 1) << c.what;  // the frame is shown in every case
    EXPECT_EQ(backend.PaintCount(host.Handle()) > paints, c.repainted) << c.what;
  }
}

// A device whose frame is written by a loop that sleeps on its events alone (a frame that stays)
// or, while timed is set, up to a moment 20 ms on (a frame that moves).
class LoopDevice : public RecordingDevice {
 public:
  class Loop : public lighting::PacedLoop {
   public:
    std::optional<DWORD> Advance(DWORD now, bool) override {
      return timed.load() ? std::optional<DWORD>(now + 20) : std::nullopt;
    }
    std::atomic<bool> timed{false};
  };
  // timedLoop: the loop always names its next wake (set before its thread runs its first round).
  explicit LoopDevice(bool timedLoop = false) {
    loop.timed = timedLoop;
    SetFrameLoop(loop);
    m_stop = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    m_thread = StartThread([this] {
      loop.Run(m_stop);
      return 0u;
    });
  }
  ~LoopDevice() override {
    SetEvent(m_stop);
    JoinThread(m_thread);
    CloseHandle(m_thread);
    CloseHandle(m_stop);
  }
  // Wakes the loop for a change and waits (real time, bounded) until it sleeps again.
  bool Change() {
    const unsigned waits = loop.Stats().waits.load();
    loop.Wake();
    return Parked(waits);
  }
  // Begun a wait since after and sleeps in it with nothing having ended it, timed as the loop is
  // now set. A loop woken by its own time may have begun a wait worked out before a change: that
  // wait ends at once (the change is pending) and is not the one waited for.
  bool Parked(unsigned after) const {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    for (;;) {
      const paced_test::LoopSleep sleep = paced_test::SleepOf(loop.Stats(), m_stop, after);
      if (sleep.asleep && sleep.until.has_value() == loop.timed.load()) return true;
      if (std::chrono::steady_clock::now() > until) return false;
      std::this_thread::yield();
    }
  }

  Loop loop;

 private:
  HANDLE m_stop = nullptr;
  HANDLE m_thread = nullptr;
};

TEST_F(DeviceTab, APreviewThatShowsNothingNewSleepsWhileItsFrameCannotChangeAndTheFrameLoopWakesIt) {
  LoopDevice still;
  tab->AttachDevice(&still);
  still.GetCommandLink().SetOpen(TRUE);
  ASSERT_TRUE(still.Parked(0));
  auto previewsIn = [&](std::uint32_t ms) { return PreviewsIn(still, ms); };
  host.Manager().SetTimer(tab, TIMER_LIGHT_PREVIEW, 5);
  EXPECT_EQ(previewsIn(5), 1);
  EXPECT_EQ(previewsIn(300), 0) << "nothing new, and the loop sleeps on its events: no more ticks";

  // A change wakes the loop; its wake re-arms the preview, 34 ms on, which then sleeps again.
  ASSERT_TRUE(still.Change());
  EXPECT_EQ(previewsIn(33), 0);
  EXPECT_EQ(previewsIn(1), 1);
  EXPECT_EQ(previewsIn(300), 0);

  // A loop that sleeps to a moment may change the frame by itself: the preview goes on.
  still.loop.timed = true;
  ASSERT_TRUE(still.Change());
  EXPECT_EQ(previewsIn(34), 1);
  EXPECT_EQ(previewsIn(34 * 5), 5);
  still.loop.timed = false;
  ASSERT_TRUE(still.Change());
  Step(34);
  EXPECT_EQ(previewsIn(300), 0);

  // Held by the light synchronisation, whose thread writes the frame: the preview goes on.
  still.GetCommandLink().SetSyncFlag(TRUE);
  ASSERT_TRUE(still.Change());
  EXPECT_EQ(previewsIn(34 * 4), 4);
  still.GetCommandLink().SetSyncFlag(FALSE);
  Step(34);
  EXPECT_EQ(previewsIn(300), 0);

  // Taking light control back shows the frame again (the preview shows nothing without it).
  still.SetLightControl(0);
  EXPECT_EQ(previewsIn(34), 1);
  tab->AttachDevice(&device);
}

// A preview that only shows the frame has no one to show it to while its page is hidden or the
// main window is inactive or hidden: it stops after its next tick, and the frame loop's wakes do
// not tick it again. A paint of the window ticks it once (what is painted is the current frame);
// the picture seen again ticks it at once and it runs on. A device whose preview sends the frame
// (no frame loop) ticks on whatever is seen.
TEST_F(DeviceTab, APreviewOnlyShowingTheFrameSleepsWhileNoOneSeesItAndTicksWhenPaintedOrSeen) {
  struct Case {
    const char* what;
    std::function<void(COstrelUSBDevice&, bool)> see;  // seen or unseen
  };
  const Case cases[] = {
      {"window hidden", [](COstrelUSBDevice& d, bool seen) { d.SetWindowShown(seen); }},
      {"window inactive", [](COstrelUSBDevice& d, bool seen) { d.SetWindowActive(seen ? 1 : 0); }},
      {"page hidden",
       [](COstrelUSBDevice& d, bool seen) {
         d.SetVisible(seen);
         if (seen) d.TickUnseenPreview();  // the page shown is painted
       }},
  };
  LoopDevice moving(true);  // the frame moves: the preview never sleeps on its own
  tab->AttachDevice(&moving);
  moving.GetCommandLink().SetOpen(TRUE);
  ASSERT_TRUE(moving.Parked(0));
  auto previewsIn = [&](std::uint32_t ms) { return PreviewsIn(moving, ms); };
  host.Manager().SetTimer(tab, TIMER_LIGHT_PREVIEW, 5);
  EXPECT_EQ(previewsIn(5 + 34 * 3), 4);
  for (const Case& c : cases) {
    c.see(moving, false);
    EXPECT_EQ(previewsIn(34), 1) << c.what << ": the tick that finds the picture unseen";
    EXPECT_EQ(previewsIn(34 * 10), 0) << c.what;
    ASSERT_TRUE(moving.Change());
    EXPECT_EQ(previewsIn(34 * 10), 0) << c.what << ": a wake of the frame loop does not tick it";
    int before = moving.GetCalls().preview;
    moving.TickUnseenPreview();  // a paint of the window
    EXPECT_EQ(moving.GetCalls().preview, before + 1) << c.what;
    EXPECT_EQ(previewsIn(34 * 10), 0) << c.what << ": still unseen after the paint";

    before = moving.GetCalls().preview;
    c.see(moving, true);
    EXPECT_EQ(moving.GetCalls().preview, before + 1) << c.what << ": seen again, ticked at once";
    EXPECT_EQ(previewsIn(34 * 5), 5) << c.what;
    moving.TickUnseenPreview();
    moving.SetWindowShown(true);
    moving.SetWindowActive(1);
    EXPECT_EQ(previewsIn(34), 1) << c.what << ": a running preview gets no extra tick";
  }

  // No frame loop: the preview sends the frame, seen or not.
  tab->AttachDevice(&device);
  device.GetCommandLink().SetOpen(TRUE);
  for (const Case& c : cases) c.see(device, false);
  const int sent = device.GetCalls().preview;
  host.Manager().SetTimer(tab, TIMER_LIGHT_PREVIEW, 5);
  Step(5 + 34 * 5);
  EXPECT_EQ(device.GetCalls().preview, sent + 6);
  for (const Case& c : cases) c.see(device, true);
}

// A user moving to another function page and back: the preview that stopped on the other page
// runs again as soon as the lighting page shows, whether its frame loop moves or sleeps, and a
// preview that also sends the frame to the device never stops for a page (nor is its running
// chain restarted when the lighting page comes back).
TEST_F(DeviceTab, TheLightingPageShownAgainResumesThePreviewAndOneSendingTheFrameRunsOnEveryPage) {
  LoopDevice moving(true), still;
  for (RecordingDevice* d : {static_cast<RecordingDevice*>(&device), static_cast<RecordingDevice*>(&moving),
                             static_cast<RecordingDevice*>(&still)}) {
    const char* what = d == &device ? "no frame loop" : d == &moving ? "a moving frame" : "a still frame";
    tab->AttachDevice(d);
    d->GetCommandLink().SetOpen(TRUE);
    if (d != &device) {
      ASSERT_TRUE(static_cast<LoopDevice*>(d)->Parked(0)) << what;
    }
    auto previewsIn = [&](std::uint32_t ms) { return PreviewsIn(*d, ms); };
    host.Manager().SetTimer(tab, TIMER_LIGHT_PREVIEW, 5);
    Step(5);
    for (int page : {2, 3, 4, 5, 9}) {
      if (d == &still) {
        EXPECT_EQ(previewsIn(34 * 3), 0) << what << ": asleep on the lighting page";
        ASSERT_TRUE(still.Change());  // a mode chosen: the loop's wake re-arms the preview
      }
      d->ShowFunctionPage(page);
      EXPECT_EQ(previewsIn(34), 1) << what << ", page " << page << ": the tick that finds another page";
      EXPECT_EQ(previewsIn(34 * 10), 0) << what << ", page " << page;
      d->ShowFunctionPage(1);
      EXPECT_EQ(previewsIn(34), 1) << what << ", page " << page << ": the lighting page again";
      if (d != &still) {
        EXPECT_EQ(previewsIn(34 * 5), 5) << what << ", page " << page;
      }
    }
  }

  // A preview that sends the frame runs on every page, at its interval.
  tab->AttachDevice(&device);
  device.SetPreviewSendsFrame(true);
  host.Manager().SetTimer(tab, TIMER_LIGHT_PREVIEW, 5);
  Step(5);
  for (int page : {6, 7, 2, 5}) {
    device.ShowFunctionPage(page);
    EXPECT_EQ(PreviewsIn(device, 34 * 10), 10) << "page " << page;
  }
  Step(20);
  device.ShowFunctionPage(1);
  EXPECT_EQ(PreviewsIn(device, 14), 1) << "the running chain kept its time";
  EXPECT_EQ(PreviewsIn(device, 34 * 5), 5);
  device.SetPreviewSendsFrame(false);
}

TEST_F(DeviceTab, KeepAliveRestartsAfter50MsAndTheOnlineWatchNeedsAnOpenLink) {
  ASSERT_TRUE(device_test::AttachCommandLink(device.GetCommandLink(), *receiver, true));
  device_test::SleepReleaser releaser;
  tab->RestartKeepAlive();
  Step(50);
  EXPECT_EQ(KeepAlivePairs(Commands(receiver)), 1);
  Step(1000, 10);
  tab->RestartKeepAlive();  // the running chain starts over
  Step(50);
  EXPECT_EQ(KeepAlivePairs(Commands(receiver)), 2);
  Step(149000, 10);
  EXPECT_EQ(KeepAlivePairs(Commands(receiver)), 2) << "the chain given up does not run on";
  Step(1100, 10);
  EXPECT_EQ(KeepAlivePairs(Commands(receiver)), 3);

  device.GetCommandLink().SetOpen(FALSE);
  tab->StartOnlineCheck(2000);
  Step(10000, 10);
  EXPECT_EQ(device.GetCalls().online, 0);
  device.GetCommandLink().SetOpen(TRUE);
  tab->StartOnlineCheck(2000);
  Step(2000, 10);
  EXPECT_EQ(device.GetCalls().online, 1);
}

TEST_F(DeviceTab, TimersWithoutADeviceOnlyEnd) {
  tab->AttachDevice(nullptr);
  device_test::SleepReleaser releaser;
  for (UINT id : {TIMER_LIGHT_PREVIEW, TIMER_LINK_CHECK, TIMER_DEVICE_SYNC, TIMER_POWER_POLL, TIMER_ONLINE_CHECK,
                  TIMER_LINK_KEEPALIVE})
    host.Manager().SetTimer(tab, id, 10);
  Step(200000, 10);
  EXPECT_TRUE(owner.Messages().empty());
  const RecordingDevice::Calls& calls = device.GetCalls();
  EXPECT_EQ(calls.connected + calls.sync + calls.power + calls.online + calls.preview, 0);
  EXPECT_TRUE(Commands(keyboard).empty());
  EXPECT_TRUE(Commands(receiver).empty());
}

TEST_F(DeviceTab, ADeviceAndItsTabForgetEachOtherWhenOneGoes) {
  auto gone = std::make_unique<RecordingDevice>();
  tab->AttachDevice(gone.get());
  EXPECT_EQ(device.GetOptionTab(), nullptr) << "the device given up keeps no tab";
  gone.reset();
  EXPECT_EQ(tab->GetDevice(), nullptr);
  device_test::SleepReleaser releaser;
  tab->StartLinkCheck();
  Step(1000);
  EXPECT_TRUE(owner.Messages().empty());

  // A tab that goes first leaves its device without a tab to arm.
  tab->AttachDevice(&device);
  auto other = std::make_unique<DuiHost>(kTabSkin);
  ASSERT_TRUE(other->Open(400, 300));
  other->FindAs<CDeviceOptionUI>(L"tab")->AttachDevice(&device);
  EXPECT_NE(device.GetOptionTab(), tab);
  other.reset();
  EXPECT_EQ(device.GetOptionTab(), nullptr);
}

TEST_F(DeviceTab, IconsFollowTheDeviceKind) {
  struct Case {
    int kind, subKind;
    const wchar_t* key;  // null: the icons stay as they were
  };
  const Case cases[] = {
      {1, 0, L"kb"},      {2, 0, L"ms"},  {3, 0, L"hard_mp"}, {3, 1, L"soft_mp"}, {3, 2, nullptr},
      {4, 0, L"hd"},      {7, 0, L"hd"},  {5, 0, L"hub"},     {6, 0, L"unknow"},  {9, 0, L"unknow"},
  };
  auto* option = host.FindAs<DuiLib::COptionUI>(L"device_select");
  ASSERT_NE(option, nullptr);
  for (const Case& c : cases) {
    tab->SetDeviceKind(2, 0);
    tab->SetDeviceKind(c.kind, c.subKind);
    EXPECT_EQ(tab->GetDeviceKind(), c.kind);
    EXPECT_EQ(tab->GetDeviceSubKind(), c.subKind);
    const std::wstring key = c.key != nullptr ? c.key : L"ms";
    EXPECT_EQ(std::wstring(option->GetNormalImage()), L"common/device_ico/" + key + L"_device_normal.png")
        << c.kind << "/" << c.subKind;
    EXPECT_EQ(std::wstring(option->GetSelectedImage()), L"common/device_ico/" + key + L"_device_selected.png");
    EXPECT_EQ(std::wstring(option->GetDisabledImage()), L"common/device_ico/" + key + L"_device_normal.png");
    EXPECT_EQ(option->GetToolTip().str(), key + L"_device_name_text");
  }

  // The synchro look swaps in the synchro pair of the kind.
  tab->SetDeviceKind(1, 0);
  tab->ShowSynchroOption(false);
  EXPECT_FALSE(host.Find(L"synchro_device_select")->IsOwnVisible());
  tab->ShowSynchroOption(true);
  EXPECT_TRUE(host.Find(L"synchro_device_select")->IsOwnVisible());
  EXPECT_EQ(std::wstring(option->GetNormalImage()), L"common/device_ico/kb_device_normal.png");
  tab->SetSynchroSelected(true);
  EXPECT_TRUE(tab->IsSynchroSelected());
  EXPECT_EQ(std::wstring(option->GetNormalImage()), L"common/device_ico/kb_device_synchro_normal.png");
  EXPECT_EQ(std::wstring(option->GetSelectedImage()), L"common/device_ico/kb_device_synchro_selected.png");
  tab->SetSynchroSelected(false);
  EXPECT_EQ(std::wstring(option->GetNormalImage()), L"common/device_ico/kb_device_normal.png");
}

TEST_F(DeviceTab, StoredNamesIndexesAndBindings) {
  EXPECT_EQ(tab->GetDeviceIndex(), -1);
  tab->SetDeviceName(L"Mouse", 1);
  tab->SetDeviceName(nullptr, 5);
  tab->SetDeviceName(L"Mouse 2", -1);
  EXPECT_EQ(tab->GetDeviceName().str(), L"Mouse 2");
  EXPECT_EQ(tab->GetDeviceIndex(), 1);

  EXPECT_EQ(tab->GetPowerSwitchIndex(), -1);
  tab->SetPowerSwitch(L"device_power_switch", 3);
  tab->SetPowerSwitch(nullptr, -1);
  EXPECT_EQ(tab->GetPowerSwitchName().str(), L"device_power_switch");
  EXPECT_EQ(tab->GetPowerSwitchIndex(), 3);

  tab->BindTab(L"device_switch", 4);
  EXPECT_EQ(tab->GetBindTabLayoutName().str(), L"device_switch");
  EXPECT_EQ(tab->GetBindTabIndex(), 4);

  tab->SetNameText(L"Brevik mouse");
  EXPECT_EQ(host.Find(L"device_select_name")->GetText().str(), L"Brevik mouse");

  tab->SetVisible(false);
  EXPECT_FALSE(tab->IsShown());
  EXPECT_FALSE(tab->IsVisible());
  tab->SetVisible(true);
  EXPECT_TRUE(tab->IsShown());

  host.ClearNotes();
  EXPECT_TRUE(tab->Activate());
  EXPECT_EQ(device_test::CountFrom(host, DuiLib::DUI_MSGTYPE_SELECTCHANGED, tab), 1);
  tab->SelectDevice(true);
  EXPECT_TRUE(tab->IsDeviceSelected());
  EXPECT_EQ(device_test::CountFrom(host, DuiLib::DUI_MSGTYPE_SELECTCHANGED, host.Find(L"device_select")), 1);
}

}  // namespace
