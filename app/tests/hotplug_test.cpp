// The supported-interface table, the found-device list's rules and the hot-plug scan on its own
// thread, over the emulated bus, with the stepping clock and a window that records what the scan
// sends and posts.
#include "app/hotplug.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <thread>

#include "device_core/ostrel_usb_device.h"
#include "emulator/headset_firmware.h"
#include "emulator/keyboard_firmware.h"
#include "emulator/mouse_firmware.h"
#include "emulator/light_block_firmware.h"
#include "emulator/report_descriptors.h"
#include "platform/hid/hid_emulated.h"
#include "platform/win/winclock.h"
#include "platform/win/winmsg.h"
#include "platform/win/winsync.h"
#include "platform/win/wintrace.h"
#include "tests/support/hid_support.h"

namespace {

constexpr UINT kArrived = 3090;
constexpr UINT kRemoved = 3091;
constexpr UINT kShow = 0xC123;

// A keyboard whose command collection has another usage page than the table's.
std::shared_ptr<emulator::VirtualDevice> MakeKeyboardWithWrongUsagePage() {
  std::vector<std::uint8_t> vendor = emulator::descriptors::VendorInterface();
  const std::vector<std::uint8_t> page = {0x06, 0x1C, 0xFF};  // Usage Page (0xFF1C)
  auto it = std::search(vendor.begin(), vendor.end(), page.begin(), page.end());
  EXPECT_NE(it, vendor.end());
  if (it != vendor.end()) it[1] = 0x00;  // 0xFF00
  emulator::DeviceIdentity id;
  id.vendorId = emulator::models::kVendor;
  id.productId = emulator::models::kKeyboard;
  return emulator::VirtualDevice::Create(
      id, {{0, emulator::descriptors::BootKeyboard()}, {1, vendor}}, std::make_unique<emulator::GenericFirmware>());
}

struct Report {
  UINT msg;
  WPARAM index;
};

// The scan on its own thread, reporting to a window of the test thread.
class HotPlugScan : public ::testing::Test {
 protected:
  HotPlugScan() {
    platform::Clock::UseManual(1000);
    m_window = platform::CreateWindowHandle([this](HWND, UINT msg, WPARAM w, LPARAM) -> LRESULT {
      if (msg == kArrived || msg == kRemoved || msg == kShow || msg == UWM_DEVICE_ACCESS_DENIED) {
        reports.push_back({msg, w});
        // What the main window's handlers read: the entry as the scan left it.
        if (msg == kArrived) {
          std::lock_guard lock(mutex);
          EXPECT_EQ(list[w].m_connected, 1);
          EXPECT_FALSE(list[w].m_devicePath.empty());
        }
      }
      return 0;
    });
    list = MakeFoundDeviceList();
    m_stop = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
  }

  ~HotPlugScan() override {
    Stop();
    ::CloseHandle(m_stop);
    ::DestroyWindow(m_window);
    platform::Clock::UseReal();
  }

  void Start() {
    m_capture = std::make_unique<CDeviceCapture>(list, mutex, [this] { return m_window; },
                                                 CDeviceCapture::Messages{kArrived, kRemoved, kShow});
    m_done = std::async(std::launch::async, [this] { return m_capture->Run(m_stop); });
    // The first pass runs at once; wait for it (its reports are served here).
    ASSERT_TRUE(PumpUntilWaiting(1));
  }

  void Stop() {
    if (!m_done.valid()) return;
    ::SetEvent(m_stop);
    while (m_done.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready) platform::PumpMessages();
    m_done.get();
  }

  // Serves the scan's messages until it has finished `passes` passes in all and waits again.
  bool PumpUntilWaiting(std::uint64_t passes) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
      platform::PumpMessages();
      if (m_capture->GetCounters().passes.load() >= passes && platform::Clock::TimedWaiters() >= 1) return true;
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return false;
  }

  // Lets the pause end and the next pass run.
  void NextPass() {
    const std::uint64_t before = m_capture->GetCounters().passes.load();
    ASSERT_TRUE(platform::Clock::WaitForTimedWaiters(1));
    platform::Clock::Advance(CDeviceCapture::kPassIntervalMs);
    ASSERT_TRUE(PumpUntilWaiting(before + 1));
  }

  std::vector<WPARAM> Indexes(UINT msg) const {
    std::vector<WPARAM> out;
    for (const Report& r : reports)
      if (r.msg == msg) out.push_back(r.index);
    return out;
  }
  int Count(UINT msg) const { return static_cast<int>(Indexes(msg).size()); }
  const CDeviceCapture::Counters& Counters() const { return m_capture->GetCounters(); }
  bool Claimed(std::size_t i) {
    std::lock_guard lock(mutex);
    return list[i].m_connected == 1 && !list[i].m_devicePath.empty();
  }

  test_support::ScopedEmulatedBus bus;
  std::vector<HidInterfaceRecord> list;
  std::mutex mutex;
  std::vector<Report> reports;

 private:
  HWND m_window = nullptr;
  HANDLE m_stop = nullptr;
  std::unique_ptr<CDeviceCapture> m_capture;
  std::future<unsigned> m_done;
};

TEST_F(HotPlugScan, WithoutDevicesTheWindowIsToldToShowOnceAfterTheFirstPass) {
  Start();
  EXPECT_EQ(Count(kShow), 1);
  NextPass();
  NextPass();
  EXPECT_EQ(Count(kShow), 1);
  EXPECT_EQ(Count(kArrived), 0);
  EXPECT_EQ(Counters().listings.load(), 3u);  // some entry stays free: every pass lists
}

TEST_F(HotPlugScan, AWiredKeyboardArrivesAsTwoEntriesAndLeavesInEntryOrder) {
  Start();
  auto keyboard = bus.Plug(emulator::models::MakeKeyboard());
  NextPass();
  std::vector<WPARAM> arrived = Indexes(kArrived);
  std::sort(arrived.begin(), arrived.end());
  EXPECT_EQ(arrived, (std::vector<WPARAM>{0, 1}));
  EXPECT_EQ(list[0].m_devicePath, keyboard->CommandPath());
  EXPECT_EQ(list[1].m_devicePath, keyboard->ConsumerPath());
  // Claimed entries are not claimed twice.
  NextPass();
  EXPECT_EQ(Count(kArrived), 2);

  keyboard->Unplug();
  NextPass();
  EXPECT_EQ(Indexes(kRemoved), (std::vector<WPARAM>{0, 1}));
  EXPECT_FALSE(Claimed(0));
  EXPECT_FALSE(Claimed(1));
  EXPECT_TRUE(list[0].m_devicePath.empty());

  // Plugged in again: the same entries come back.
  bus.Plug(keyboard);
  NextPass();
  EXPECT_EQ(Count(kArrived), 4);
  EXPECT_TRUE(Claimed(0) && Claimed(1));
}

TEST_F(HotPlugScan, AKeyboardThroughItsReceiverTakesTheReceiverEntriesAndIsFoundByItsPartner) {
  Start();
  bus.Plug(emulator::models::MakeKeyboard(emulator::StandardKeyboard(), true));
  NextPass();
  std::vector<WPARAM> arrived = Indexes(kArrived);
  std::sort(arrived.begin(), arrived.end());
  EXPECT_EQ(arrived, (std::vector<WPARAM>{2, 3}));
  // The device object keeps the wired command record: both receiver entries lead to it.
  std::lock_guard lock(mutex);
  for (int i : {2, 3}) {
    const HidInterfaceRecord* r = AttachedRecordOf(list, i);
    ASSERT_NE(r, nullptr);
    EXPECT_TRUE(r->IsSame(HidInterfaceTable[0])) << "entry " << i;
  }
}

TEST_F(HotPlugScan, AnInterfaceOfAnotherUsagePageIsNotClaimedAndLookedAtAgain) {
  auto keyboard = bus.Plug(MakeKeyboardWithWrongUsagePage());
  Start();
  // The first pass opened both collections of interface 1; the consumer one was claimed.
  EXPECT_EQ(Counters().opens.load(), 2u);
  // The command collection's path matches the table: it is opened again on every pass.
  NextPass();
  NextPass();
  EXPECT_EQ(Counters().opens.load(), 4u);
  EXPECT_FALSE(Claimed(0));
  // Only its consumer collection (entry 1) was claimed.
  EXPECT_EQ(Indexes(kArrived), (std::vector<WPARAM>{1}));
}

TEST_F(HotPlugScan, WithEveryEntryClaimedTheScanOnlyProbesUntilOneIsFreed) {
  bus.Plug(emulator::models::MakeKeyboard());
  bus.Plug(emulator::models::MakeKeyboard(emulator::StandardKeyboard(), true));
  bus.Plug(emulator::models::MakeMouse());
  auto receiver = bus.Plug(emulator::models::MakeMouse(emulator::StandardMouse(), true));
  bus.Plug(emulator::models::MakeLightBlockDevice());
  bus.Plug(emulator::models::MakeHeadset());
  Start();
  ASSERT_EQ(Count(kArrived), kHidInterfaceRowCount);
  for (std::size_t i = 0; i < kHidInterfaceRowCount; ++i) EXPECT_TRUE(Claimed(i)) << i;

  const std::uint64_t listings = platform::hid::emulated::ListingCount();
  const std::uint64_t probes = Counters().probes.load();
  NextPass();
  NextPass();
  EXPECT_EQ(platform::hid::emulated::ListingCount(), listings);
  EXPECT_EQ(Counters().probes.load(), probes + 2 * kHidInterfaceRowCount);

  receiver->Unplug();
  NextPass();
  EXPECT_EQ(Indexes(kRemoved), (std::vector<WPARAM>{6, 7}));
  NextPass();  // an entry is free again: the scan lists
  EXPECT_EQ(platform::hid::emulated::ListingCount(), listings + 1);
}

TEST_F(HotPlugScan, AFailedListingIsLoggedSkippedAndListedAgain) {
  platform::TraceCapture trace;
  bus.Plug(emulator::models::MakeKeyboard());
  platform::hid::emulated::FailNextListings(1);
  Start();
  EXPECT_EQ(Count(kShow), 1);  // the window shows even when the first listing failed
  EXPECT_EQ(Count(kArrived), 0);
  EXPECT_EQ(Counters().failedListings.load(), 1u);
  const auto lines = trace.Lines();
  EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
                          [](const std::wstring& l) { return l.find(L"listing the HID interfaces failed") != std::wstring::npos; }));
  NextPass();
  EXPECT_EQ(Count(kArrived), 2);
  EXPECT_EQ(Count(kShow), 1);
}

TEST_F(HotPlugScan, AnInterfaceTheUserMayNotOpenIsReportedOncePerRun) {
  platform::TraceCapture trace;
  auto keyboard = bus.Plug(emulator::models::MakeKeyboard());
  keyboard->SetAccessDenied(true);
  Start();
  NextPass();
  NextPass();
  EXPECT_EQ(Count(kArrived), 0);
  EXPECT_EQ(Count(UWM_DEVICE_ACCESS_DENIED), 1);
  const auto lines = trace.Lines();
  const auto denied = std::count_if(lines.begin(), lines.end(), [&](const std::wstring& l) {
    return l.find(L"no access to") != std::wstring::npos && l.find(keyboard->CommandPath()) != std::wstring::npos;
  });
  EXPECT_EQ(denied, 1);  // once per path, not once per pass

  // A probe opens no device node: the entry of a claimed interface that becomes refused stays.
  keyboard->SetAccessDenied(false);
  NextPass();
  EXPECT_EQ(Count(kArrived), 2);
  keyboard->SetAccessDenied(true);
  NextPass();
  EXPECT_EQ(Count(kRemoved), 0);
  EXPECT_TRUE(Claimed(0));
}

TEST_F(HotPlugScan, TheThreadEndsOnItsStopEventWithoutWaitingOutThePause) {
  Start();
  ASSERT_TRUE(platform::Clock::WaitForTimedWaiters(1));
  const auto before = std::chrono::steady_clock::now();
  Stop();  // the clock does not move: only the event can end the pause
  EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(2));
  EXPECT_EQ(Counters().passes.load(), 1u);
}

// --- The tables and the list's rules.

TEST(SupportedInterfaces, EveryRowIsFoundByItsOwnValuesAndPartnersPointBack) {
  for (int i = 0; i < kHidInterfaceRowCount; ++i) {
    const HidInterfaceRecord& r = HidInterfaceTable[static_cast<std::size_t>(i)];
    EXPECT_EQ(FindHidInterfaceRow(r.m_vendorId, r.m_productId, r.m_kind, r.m_linkRole), i);
    EXPECT_EQ(r.m_connected, 0);
    EXPECT_TRUE(r.m_devicePath.empty());
    for (int j = 0; j < i; ++j) EXPECT_FALSE(r.IsSame(HidInterfaceTable[static_cast<std::size_t>(j)])) << i << " " << j;
    if (!r.m_hasPartner) continue;
    const HidInterfaceRecord& p = HidInterfaceTable[r.m_partnerIndex];
    EXPECT_EQ(p.m_partnerIndex, i);
    EXPECT_EQ(p.m_linkRole, r.m_linkRole);
    EXPECT_EQ(p.m_usagePage, r.m_usagePage);
    EXPECT_NE(p.m_productId, r.m_productId);
  }
  for (int t = 0; t < kDeviceTabTemplateCount; ++t) {
    const DeviceTabTemplateRow& row = DeviceTabTemplate[static_cast<std::size_t>(t)];
    EXPECT_EQ(FindDeviceTabTemplate(row.vendorId, row.productId, row.kind, row.subKind), t);
    // Each template has the command row of its device type.
    EXPECT_GE(FindHidInterfaceRow(row.vendorId, row.productId, row.kind, kLinkRoleCommand), 0) << t;
  }
  EXPECT_EQ(FindDeviceTabTemplate(0x7A3C, 0x221D, kDeviceKindMouseReceiver, 0), -1);
}

TEST(SupportedInterfaces, ClaimingTakesTheFirstFreeEntryOfTheSixValues) {
  struct Case {
    const char* what;
    WORD vid, pid, mi, col, page, usage;
    bool claimed;
    int index;
    WORD kind, role;
  };
  const Case cases[] = {
      {"keyboard command", 0x7A3C, 0x22AB, 1, 4, 0xFF1C, 0x92, true, 0, kDeviceKindKeyboard, kLinkRoleCommand},
      {"mouse receiver input", 0x7A3C, 0x221D, 1, 3, 0x0C, 0x01, true, 7, kDeviceKindMouseReceiver, kLinkRoleInput},
      {"headset, no collection", 0, 0, 3, 0, 0x0C, 0x01, true, 10, kDeviceKindHeadset, kLinkRoleCommand},
      {"wrong usage", 0x7A3C, 0x22AB, 1, 4, 0xFF1C, 0x93, false, -1, 0, 0},
      {"headset usage with a collection", 0, 0, 3, 1, 0x0C, 0x01, false, -1, 0, 0},
      {"unknown product", 0x7A3C, 0x9999, 1, 4, 0xFF1C, 0x92, false, -1, 0, 0},
  };
  for (const Case& c : cases) {
    std::vector<HidInterfaceRecord> list = MakeFoundDeviceList();
    HidInterfaceRecord r;
    r.m_vendorId = c.vid;
    r.m_productId = c.pid;
    r.m_interfaceNumber = c.mi;
    r.m_collectionNumber = c.col;
    r.m_usagePage = c.page;
    r.m_usage = c.usage;
    r.m_devicePath = L"\\\\?\\hid#x";
    EXPECT_EQ(MatchFoundDevice(list, r), c.claimed || c.usage == 0x93) << c.what;
    int index = -1;
    EXPECT_EQ(ClaimFoundDevice(list, r, &index), c.claimed) << c.what;
    if (!c.claimed) continue;
    EXPECT_EQ(index, c.index) << c.what;
    EXPECT_EQ(r.m_kind, c.kind) << c.what;
    EXPECT_EQ(r.m_linkRole, c.role) << c.what;
    EXPECT_EQ(list[static_cast<std::size_t>(index)].m_devicePath, r.m_devicePath) << c.what;
    // One interface per row at a time: a second one of the model is ignored.
    EXPECT_FALSE(MatchFoundDevice(list, r)) << c.what;
    EXPECT_FALSE(ClaimFoundDevice(list, r, &index)) << c.what;
  }
}

TEST(SupportedInterfaces, PartnersAndTheRecordADeviceKeeps) {
  std::vector<HidInterfaceRecord> list = MakeFoundDeviceList();
  auto claim = [&](std::size_t i) {
    list[i].m_connected = 1;
    list[i].m_devicePath = L"p" + std::to_wstring(i);
  };
  EXPECT_FALSE(IsPartnerConnected(list, 4));
  claim(6);  // the mouse's receiver
  EXPECT_TRUE(IsPartnerConnected(list, 4));
  EXPECT_FALSE(IsPartnerConnected(list, 6));
  EXPECT_FALSE(IsPartnerConnected(list, 8));  // the pad has no partner
  EXPECT_FALSE(IsPartnerConnected(list, 99));
  struct Case {
    int entry;
    int record;  // the table row of the record its device object keeps
  };
  for (const Case& c : {Case{0, 0}, Case{1, 0}, Case{2, 0}, Case{3, 0}, Case{5, 4}, Case{6, 4}, Case{7, 4}, Case{9, 8},
                        Case{10, 10}}) {
    const HidInterfaceRecord* r = AttachedRecordOf(list, c.entry);
    ASSERT_NE(r, nullptr) << c.entry;
    EXPECT_TRUE(r->IsSame(HidInterfaceTable[static_cast<std::size_t>(c.record)])) << c.entry;
  }
  EXPECT_EQ(AttachedRecordOf(list, -1), nullptr);
  EXPECT_EQ(AttachedRecordOf(list, kHidInterfaceRowCount), nullptr);
}

TEST(SupportedInterfaces, PathNumbersKeepTheirLowSixteenBitsHoweverWide) {
  struct Case {
    const wchar_t* path;
    WORD vid, pid, mi, col;
  };
  const Case cases[] = {
      {L"\\\\?\\hid#vid_7a3c&pid_22ab&mi_01&col04#x", 0x7A3C, 0x22AB, 1, 4},
      {L"\\\\?\\hid#VID_7A3C&PID_22AB&MI_01#x", 0x7A3C, 0x22AB, 1, 0},
      {L"\\\\?\\hid#vid_123456789&pid_0000000022ab&mi_1000000001&col100000000000004#x", 0x6789, 0x22AB, 1, 4},
      {L"\\\\?\\hid#vid_&pid_zz#x", 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ParseDevicePathVid(c.path), c.vid) << c.path;
    EXPECT_EQ(ParseDevicePathPid(c.path), c.pid) << c.path;
    EXPECT_EQ(ParseDevicePathInterface(c.path), c.mi) << c.path;
    EXPECT_EQ(ParseDevicePathCollection(c.path), c.col) << c.path;
  }
}

}  // namespace
