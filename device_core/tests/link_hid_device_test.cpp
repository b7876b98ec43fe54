// CHidDevice over the emulated bus: path listing, opening, capability tables, report decoding,
// and transfers that end by time-out or by a Close from another thread.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "device_core/hid_device.h"
#include "platform/hid/hid_emulated.h"
#include "platform/win/winclock.h"
#include "platform/win/wintrace.h"
#include "tests/support/peak_memory.h"

namespace emu = platform::hid::emulated;

namespace {

// Interface 1 with two top-level collections: a consumer-control one (report 3) and a vendor
// one whose report 1 holds two button capabilities of page 9 (usages 1-4 and 5-8, one bit each)
// and a value range of usages 1-3 (a byte each), and whose report 2 holds value usage 0x10.
const std::vector<std::uint8_t> kDescriptor = {
    0x05, 0x0C, 0x09, 0x01, 0xA1, 0x01,                    // consumer control
    0x85, 0x03, 0x19, 0x00, 0x2A, 0xFF, 0x03, 0x15, 0x00, 0x26, 0xFF, 0x03,
    0x75, 0x10, 0x95, 0x01, 0x81, 0x00, 0xC0,              // 16-bit array
    0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01,              // vendor collection
    0x85, 0x01,                                            // report 1
    0x05, 0x09, 0x19, 0x01, 0x29, 0x04, 0x15, 0x00, 0x25, 0x01, 0x75, 0x01, 0x95, 0x04, 0x81, 0x02,
    0x19, 0x05, 0x29, 0x08, 0x81, 0x02,
    0x06, 0x00, 0xFF, 0x19, 0x01, 0x29, 0x03, 0x15, 0x00, 0x26, 0xFF, 0x00, 0x75, 0x08, 0x95, 0x03,
    0x81, 0x02,
    0x85, 0x02, 0x09, 0x10, 0x95, 0x01, 0x81, 0x02,        // report 2
    0x85, 0x04, 0x09, 0x20, 0x95, 0x02, 0x91, 0x02,        // output report 4, two bytes
    0xC0,
};

// Records the time-outs asked for; takes or holds writes as told.
class ProbeDevice : public emu::Device {
 public:
  emu::Take OnOutputReport(const emu::Target&, const std::vector<std::uint8_t>& report, DWORD timeoutMs,
                           bool controlPipe) override {
    writeTimeout = timeoutMs;
    lastWrite = report;
    lastControlPipe = controlPipe;
    if (gateClosed) {
      // The device takes its time: the transfer stays pending until the test opens the gate.
      inGate = true;
      while (gateClosed) std::this_thread::yield();
    }
    return holdWrites ? emu::Take::Held : emu::Take::Taken;
  }
  void OnReadStarted(const emu::Target&, DWORD timeoutMs) override { readTimeout = timeoutMs; }
  std::atomic<bool> holdWrites{false};
  std::atomic<bool> lastControlPipe{false};
  std::atomic<bool> gateClosed{false}, inGate{false};
  std::atomic<DWORD> writeTimeout{0}, readTimeout{0};
  std::vector<std::uint8_t> lastWrite;
};

class HidDeviceTest : public testing::Test {
 protected:
  void SetUp() override {
    platform::hid::SelectBackend(platform::hid::Backend::Emulated);
    platform::Clock::UseManual();
    emu::DeviceSpec spec;
    spec.attributes.VendorID = 0x7A3C;
    spec.attributes.ProductID = 0x22AB;
    spec.attributes.VersionNumber = 0x0105;
    spec.interfaces.push_back({1, kDescriptor});
    m_probe = std::make_shared<ProbeDevice>();
    m_plug = emu::Plug(spec, m_probe);
    ASSERT_NE(m_plug, 0u);
  }
  void TearDown() override {
    emu::Unplug(m_plug);
    platform::Clock::UseReal();
  }
  // The path of the vendor collection.
  std::wstring VendorPath() {
    CHidDevice lister;
    EXPECT_TRUE(lister.Enumerate());
    while (const wchar_t* path = lister.NextPath())
      if (std::wstring(path).find(L"&col02") != std::wstring::npos) return path;
    return L"";
  }

  std::shared_ptr<ProbeDevice> m_probe;
  std::uint64_t m_plug = 0;
};

TEST_F(HidDeviceTest, ListsPathsAndWalksThemOnce) {
  CHidDevice device;
  EXPECT_EQ(device.NextPath(), nullptr);  // no list yet
  ASSERT_TRUE(device.Enumerate());
  std::vector<std::wstring> paths;
  while (const wchar_t* path = device.NextPath()) paths.emplace_back(path);
  ASSERT_EQ(paths.size(), 2u);
  EXPECT_NE(paths[0].find(L"vid_7a3c&pid_22ab&mi_01&col01"), std::wstring::npos);
  EXPECT_EQ(device.NextPath(), nullptr);
  ASSERT_TRUE(device.Enumerate());  // the cursor starts again
  EXPECT_EQ(std::wstring(device.NextPath()), paths[0]);
  device.FreePathList();
  EXPECT_EQ(device.NextPath(), nullptr);

  emu::Unplug(m_plug);
  m_plug = 0;
  ASSERT_TRUE(device.Enumerate());  // nothing present: true, empty
  EXPECT_EQ(device.NextPath(), nullptr);
}

TEST_F(HidDeviceTest, OpenLoadsAttributesCapabilitiesAndItemTables) {
  CHidDevice device;
  const std::wstring path = VendorPath();
  ASSERT_TRUE(device.Open(path.c_str(), TRUE, TRUE, TRUE, FALSE));
  EXPECT_TRUE(device.IsOpen());
  EXPECT_EQ(device.GetAttributes().VendorID, 0x7A3C);
  EXPECT_EQ(device.GetAttributes().ProductID, 0x22AB);
  EXPECT_EQ(device.GetCaps().UsagePage, 0xFF00);
  EXPECT_EQ(device.GetCaps().InputReportByteLength, 5);
  EXPECT_EQ(device.GetInterfaceNumber(), 1u);
  EXPECT_EQ(device.GetCollectionNumber(), 2u);
  EXPECT_EQ(std::wstring(device.GetDevicePath()), path);

  // Buttons first in capability order, then one value item per usage.
  ASSERT_EQ(device.GetInputItemCount(), 6u);
  const HidDataItem* items = device.GetInputItems();
  struct Expect {
    BYTE isButton;
    ULONG reportId;
    ULONG first, last;  // button range, or the value usage twice
  } expected[] = {{1, 1, 1, 4}, {1, 1, 5, 8}, {0, 1, 1, 1}, {0, 1, 2, 2}, {0, 1, 3, 3}, {0, 2, 0x10, 0x10}};
  for (ULONG i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(items[i].isButton, expected[i].isButton);
    EXPECT_EQ(items[i].reportId, expected[i].reportId);
    EXPECT_EQ(items[i].status, ULONG(HIDP_STATUS_SUCCESS));
    EXPECT_EQ(items[i].isSet, 0);
    if (items[i].isButton) {
      EXPECT_EQ(items[i].button.usageMin, expected[i].first);
      EXPECT_EQ(items[i].button.usageMax, expected[i].last);
      EXPECT_EQ(items[i].button.maxUsageCount, 4u);  // the usages of its own range
      ASSERT_NE(items[i].button.usages, nullptr);
    } else {
      EXPECT_EQ(items[i].value.usage, expected[i].first);
    }
  }
  ASSERT_NE(device.GetInputReportBuffer(), nullptr);
  EXPECT_EQ(device.GetItemCount(HidP_Output), 1u);

  device.Close();
  EXPECT_FALSE(device.IsOpen());
  EXPECT_EQ(device.GetInputItems(), nullptr);
  EXPECT_EQ(device.GetPreparsedData(), nullptr);
  device.Close();  // harmless twice
}

TEST_F(HidDeviceTest, OpenFailuresLeaveTheObjectClosed) {
  CHidDevice device;
  const std::wstring path = VendorPath();
  const std::wstring tooLong = path + std::wstring(MAX_PATH, L'x');
  const std::wstring gone = L"\\\\?\\hid#vid_7a3c&pid_9999&mi_00#0#{4d1e55b2-f16f-11cf-88cb-001111000030}";
  for (const std::wstring& bad : {tooLong, gone}) {
    ASSERT_TRUE(device.Open(path.c_str(), TRUE, TRUE, TRUE, FALSE));
    EXPECT_FALSE(device.Open(bad.c_str(), TRUE, TRUE, TRUE, FALSE));
    EXPECT_FALSE(device.IsOpen());
    EXPECT_EQ(device.GetInputItemCount(), 0u);
  }
  EXPECT_FALSE(device.Open(nullptr, TRUE, TRUE, TRUE, FALSE));
}

TEST_F(HidDeviceTest, UnpackReportDecodesButtonsWithinRangeAndValues) {
  CHidDevice device;
  ASSERT_TRUE(device.Open(VendorPath().c_str(), TRUE, FALSE, TRUE, FALSE));
  HidDataItem* items = device.GetInputItems();

  // Buttons 2, 3 and 5 down; values 10, 20, 30.
  const BYTE report1[] = {0x01, 0x16, 10, 20, 30};
  ASSERT_TRUE(device.UnpackReport(report1, sizeof report1, HidP_Input));
  EXPECT_EQ(items[0].button.usages[0], 2);
  EXPECT_EQ(items[0].button.usages[1], 3);
  EXPECT_EQ(items[0].button.usages[2], 0);  // usage 5 lies outside 1-4
  EXPECT_EQ(items[1].button.usages[0], 5);
  EXPECT_EQ(items[1].button.usages[1], 0);
  EXPECT_EQ(items[2].value.value, 10u);
  EXPECT_EQ(items[3].value.value, 20u);
  EXPECT_EQ(items[4].value.value, 30u);
  EXPECT_EQ(items[4].value.scaledValue, 30);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(items[i].isSet, 1) << i;
  EXPECT_EQ(items[5].isSet, 0);

  // A report id that no item carries changes nothing.
  const BYTE report9[] = {0x09, 0xFF, 0xFF, 0xFF, 0xFF};
  EXPECT_TRUE(device.UnpackReport(report9, sizeof report9, HidP_Input));
  EXPECT_EQ(items[2].value.value, 10u);
  EXPECT_EQ(items[5].isSet, 0);
  // The event of a report is its own first item's: report 9 has none, whatever report 1 left.
  EXPECT_EQ(FirstUsageOfReport(report1, items, device.GetInputItemCount()), 2u);
  EXPECT_EQ(FirstUsageOfReport(report9, items, device.GetInputItemCount()), 0u);
  EXPECT_EQ(FirstUsageOfReport(nullptr, items, device.GetInputItemCount()), 0u);

  // The is-set flags stay once set; a new report replaces the usages.
  const BYTE report1b[] = {0x01, 0x01, 1, 2, 3};
  ASSERT_TRUE(CHidDevice::UnpackReport(report1b, sizeof report1b, HidP_Input, items, device.GetInputItemCount(),
                                       device.GetPreparsedData()));
  EXPECT_EQ(items[0].button.usages[0], 1);
  EXPECT_EQ(items[0].button.usages[1], 0);
  EXPECT_EQ(items[1].button.usages[0], 0);
  EXPECT_EQ(items[3].value.value, 2u);
  EXPECT_EQ(items[1].isSet, 1);

  // All eight buttons down: more usages of the page than either item holds; each keeps its own
  // four (a full list has no terminating 0).
  const BYTE report1c[] = {0x01, 0xFF, 1, 2, 3};
  ASSERT_TRUE(device.UnpackReport(report1c, sizeof report1c, HidP_Input));
  EXPECT_EQ(std::vector<USAGE>(items[0].button.usages, items[0].button.usages + 4), (std::vector<USAGE>{1, 2, 3, 4}));
  EXPECT_EQ(std::vector<USAGE>(items[1].button.usages, items[1].button.usages + 4), (std::vector<USAGE>{5, 6, 7, 8}));
  EXPECT_EQ(items[0].status, ULONG(HIDP_STATUS_SUCCESS));

  EXPECT_FALSE(device.UnpackReport(nullptr, 0, HidP_Input));
}

// 255 report ids, each with an array of 32767 one-bit slots on the button page naming the usages
// 0 to usageMax, as input only or as input, output and feature reports (4 KB to 6 KB of
// descriptor).
std::vector<std::uint8_t> ManySlotsDescriptor(std::uint16_t usageMax, bool everyReportType) {
  std::vector<std::uint8_t> d = {0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01, 0x05, 0x09, 0x15, 0x00,
                                 0x25, 0x01, 0x75, 0x01, 0x96, 0xFF, 0x7F};
  for (int id = 1; id <= 255; ++id) {
    d.insert(d.end(), {0x85, static_cast<std::uint8_t>(id)});
    for (std::uint8_t main : {0x81, 0x91, 0xB1}) {
      d.insert(d.end(), {0x19, 0x00, 0x2A, static_cast<std::uint8_t>(usageMax), static_cast<std::uint8_t>(usageMax >> 8),
                         main, 0x00});
      if (!everyReportType) break;
    }
  }
  d.push_back(0xC0);
  return d;
}

TEST_F(HidDeviceTest, ManyButtonCapabilitiesStayWithinBoundedMemory) {
  struct Case {
    const char* name;
    std::vector<std::uint8_t> descriptor;
    bool opens;
  } cases[] = {
      // Each item's usage list holds its own two usages, not every usage of the page.
      {"255 x 32767 slots naming 2 usages", ManySlotsDescriptor(1, false), true},
      // 255 x 3 items of 65536 usages each are still more than an interface may take.
      {"255 x 3 x 32767 slots naming 65536 usages", ManySlotsDescriptor(0xFFFF, true), false},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    emu::DeviceSpec spec;
    spec.attributes.VendorID = 0x7A3C;
    spec.attributes.ProductID = 0x1234;
    spec.interfaces.push_back({0, c.descriptor});
    const std::uint64_t plug = emu::Plug(spec, m_probe);
    ASSERT_NE(plug, 0u);
    const std::wstring path = emu::PathOf(plug, 0, 0);

    test_support::PeakMemoryScope memory;
    const auto start = std::chrono::steady_clock::now();
    platform::TraceCapture trace;
    CHidDevice device;
    EXPECT_EQ(device.Open(path.c_str(), TRUE, FALSE, TRUE, FALSE), c.opens);
    if (c.opens) {
      ASSERT_EQ(device.GetInputItemCount(), 255u);
      HidDataItem* items = device.GetInputItems();
      EXPECT_EQ(items[6].button.maxUsageCount, 2u);
      // Report 7 with its first slot naming usage 1.
      std::vector<BYTE> report(device.GetCaps().InputReportByteLength, 0);
      report[0] = 7;
      report[1] = 0x01;
      ASSERT_TRUE(device.UnpackReport(report.data(), static_cast<USHORT>(report.size()), HidP_Input));
      EXPECT_EQ(items[6].button.usages[0], 1);
      EXPECT_EQ(items[6].button.usages[1], 0);
      EXPECT_EQ(items[5].isSet, 0);
    } else {
      EXPECT_FALSE(device.IsOpen());
      bool traced = false;
      for (const std::wstring& line : trace.Lines()) traced |= line.find(path) != std::wstring::npos;
      EXPECT_TRUE(traced) << "the refusal names the interface";
    }
    device.Close();
    // Generous for loaded sanitizer runs; the memory bound is the sharper check.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    EXPECT_LT(memory.PeakBytes(), 256u << 20);
    emu::Unplug(plug);
  }
}

TEST_F(HidDeviceTest, UnpackReportStopsAtAValueThatCannotBeRead) {
  CHidDevice device;
  ASSERT_TRUE(device.Open(VendorPath().c_str(), TRUE, FALSE, TRUE, FALSE));
  HidDataItem* items = device.GetInputItems();
  const BYTE shortReport[] = {0x01, 0x16};  // report 1 is five bytes long
  EXPECT_FALSE(device.UnpackReport(shortReport, sizeof shortReport, HidP_Input));
  EXPECT_EQ(items[0].isSet, 1);  // button items come before the failing value
  EXPECT_NE(items[2].status, ULONG(HIDP_STATUS_SUCCESS));
  EXPECT_EQ(items[2].isSet, 0);
  EXPECT_EQ(items[3].isSet, 0);
}

TEST_F(HidDeviceTest, ReadDeliversAQueuedReportWithTheTimeoutAsked) {
  CHidDevice device;
  ASSERT_TRUE(device.Open(VendorPath().c_str(), TRUE, TRUE, TRUE, FALSE));
  ASSERT_TRUE(emu::SendInputReport(m_plug, 1, {0x01, 0x02, 7, 8, 9}));
  BYTE buffer[5] = {};
  DWORD got = 99;
  ASSERT_TRUE(device.ReadReport(buffer, sizeof buffer, &got, 1234));
  EXPECT_EQ(got, 5u);
  EXPECT_EQ(buffer[4], 9);
  EXPECT_EQ(m_probe->readTimeout.load(), 1234u);

  const BYTE out[] = {0x04, 0xAB, 0xCD};
  ASSERT_TRUE(device.WriteReport(out, sizeof out, &got, 1000));
  EXPECT_EQ(m_probe->lastWrite, (std::vector<std::uint8_t>{0x04, 0xAB, 0xCD}));
  EXPECT_EQ(m_probe->writeTimeout.load(), 1000u);

  device.Close();
  got = 99;
  EXPECT_FALSE(device.ReadReport(buffer, sizeof buffer, &got, 0));
  EXPECT_EQ(got, 0u);
}

TEST_F(HidDeviceTest, WriteNotTakenEndsAtItsTimeout) {
  CHidDevice device;
  ASSERT_TRUE(device.Open(VendorPath().c_str(), TRUE, TRUE, TRUE, FALSE));
  m_probe->holdWrites = true;
  std::atomic<int> result{-1};
  std::thread writer([&] {
    const BYTE out[] = {0x04, 1, 2};
    DWORD written = 99;
    result = device.WriteReport(out, sizeof out, &written, 1000) ? 1 : 0;
    EXPECT_EQ(written, 0u);
  });
  ASSERT_TRUE(platform::Clock::WaitForTimedWaiters(1));
  platform::Clock::Advance(999);
  EXPECT_EQ(result.load(), -1);
  EXPECT_TRUE(device.IsWritePending());
  platform::Clock::Advance(1);
  writer.join();
  EXPECT_EQ(result.load(), 0);
  EXPECT_FALSE(device.IsWritePending());
}

TEST_F(HidDeviceTest, CloseAndReopenEndEveryBlockedTransfer) {
  CHidDevice device;
  const std::wstring path = VendorPath();
  for (int reopen = 0; reopen < 2; ++reopen) {
    SCOPED_TRACE(reopen ? "Open" : "Close");
    ASSERT_TRUE(device.Open(path.c_str(), TRUE, TRUE, TRUE, FALSE));
    m_probe->holdWrites = true;
    std::atomic<int> readResult{-1}, writeResult{-1};
    std::thread reader([&] {
      BYTE buffer[5];
      readResult = device.ReadReport(buffer, sizeof buffer, nullptr, INFINITE) ? 1 : 0;
    });
    std::thread writer([&] {
      const BYTE out[] = {0x04, 1, 2};
      writeResult = device.WriteReport(out, sizeof out, nullptr, INFINITE) ? 1 : 0;
    });
    while (!device.IsReadPending() || !device.IsWritePending()) std::this_thread::yield();
    if (reopen) {
      ASSERT_TRUE(device.Open(path.c_str(), TRUE, TRUE, TRUE, FALSE));
    } else {
      device.Close();
    }
    reader.join();
    writer.join();
    EXPECT_EQ(readResult.load(), 0);
    EXPECT_EQ(writeResult.load(), 0);
    m_probe->holdWrites = false;
    if (reopen) {
      // The new handle starts without the old abort.
      ASSERT_TRUE(emu::SendInputReport(m_plug, 1, {0x02, 0x44}));
      BYTE buffer[5];
      EXPECT_TRUE(device.ReadReport(buffer, sizeof buffer, nullptr, 0));
      EXPECT_EQ(buffer[1], 0x44);
    }
  }
}

TEST_F(HidDeviceTest, AbortEndsTransfersAndKeepsTheTablesUntilClose) {
  CHidDevice device;
  const std::wstring path = VendorPath();
  ASSERT_TRUE(device.Open(path.c_str(), TRUE, TRUE, TRUE, FALSE));
  std::atomic<int> readResult{-1};
  std::thread reader([&] {
    BYTE buffer[5];
    readResult = device.ReadReport(buffer, sizeof buffer, nullptr, INFINITE) ? 1 : 0;
  });
  while (!device.IsReadPending()) std::this_thread::yield();
  device.AbortTransfers();
  reader.join();
  EXPECT_EQ(readResult.load(), 0);
  // The reader may still decode what it read last: nothing is released.
  EXPECT_TRUE(device.IsOpen());
  EXPECT_EQ(device.GetInputItemCount(), 6u);
  EXPECT_NE(device.GetInputItems(), nullptr);
  EXPECT_NE(device.GetPreparsedData(), nullptr);
  // Later transfers fail at once, even with a report waiting.
  ASSERT_TRUE(emu::SendInputReport(m_plug, 1, {0x02, 0x44}));
  BYTE buffer[5];
  EXPECT_FALSE(device.ReadReport(buffer, sizeof buffer, nullptr, INFINITE));
  device.Close();
  device.AbortTransfers();  // harmless when closed
  ASSERT_TRUE(device.Open(path.c_str(), TRUE, TRUE, TRUE, FALSE));
  ASSERT_TRUE(emu::SendInputReport(m_plug, 1, {0x02, 0x45}));
  EXPECT_TRUE(device.ReadReport(buffer, sizeof buffer, nullptr, 0));
  EXPECT_EQ(buffer[1], 0x45);
}

TEST_F(HidDeviceTest, UnplugFailsTransfersAtOnce) {
  CHidDevice device;
  ASSERT_TRUE(device.Open(VendorPath().c_str(), TRUE, TRUE, TRUE, FALSE));
  emu::Unplug(m_plug);
  m_plug = 0;
  BYTE buffer[5];
  EXPECT_FALSE(device.ReadReport(buffer, sizeof buffer, nullptr, INFINITE));
  const BYTE out[] = {0x04, 1, 2};
  EXPECT_FALSE(device.WriteReport(out, sizeof out, nullptr, INFINITE));
}

TEST_F(HidDeviceTest, SetOutputReportGoesThroughTheControlPipeAndCloseWaitsForIt) {
  CHidDevice device;
  BYTE out[] = {0x04, 1, 2};
  EXPECT_FALSE(device.SetOutputReport(out, sizeof out)) << "closed";
  ASSERT_TRUE(device.Open(VendorPath().c_str(), TRUE, TRUE, TRUE, FALSE));
  EXPECT_TRUE(device.SetOutputReport(out, sizeof out));
  EXPECT_TRUE(m_probe->lastControlPipe.load());
  EXPECT_EQ(m_probe->lastWrite, (std::vector<std::uint8_t>{0x04, 1, 2}));
  BYTE notOutput[] = {0x03, 0, 0};
  EXPECT_FALSE(device.SetOutputReport(notOutput, sizeof notOutput));
  // A device that holds the report fails the control transfer at once.
  m_probe->holdWrites = true;
  EXPECT_FALSE(device.SetOutputReport(out, sizeof out));
  m_probe->holdWrites = false;

  // A Close from another thread waits for the transfer in progress, which ends as the device
  // answers it.
  m_probe->gateClosed = true;
  std::atomic<int> result{-1};
  std::thread sender([&] { result = device.SetOutputReport(out, sizeof out) ? 1 : 0; });
  while (!m_probe->inGate || !device.IsWritePending()) std::this_thread::yield();
  std::atomic<bool> closed{false};
  std::thread closer([&] {
    device.Close();
    closed = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_FALSE(closed.load()) << "Close returned while the transfer was pending";
  m_probe->gateClosed = false;
  sender.join();
  closer.join();
  EXPECT_TRUE(closed.load());
  EXPECT_EQ(result.load(), 1);
  EXPECT_FALSE(device.IsWritePending());
  EXPECT_FALSE(device.SetOutputReport(out, sizeof out));
}

}  // namespace
