// Interface handles over the emulated bus: paths, collection filtering, time-outs on the
// program clock, abort, unplug.
#include <gtest/gtest.h>

#include <atomic>
#include <cwctype>
#include <mutex>
#include <thread>

#include "platform/hid/hid.h"
#include "platform/hid/tests/test_descriptors.h"
#include "platform/hid/hid_emulated.h"
#include "platform/win/winclock.h"

namespace emu = platform::hid::emulated;

namespace {

using hid_test::kSingle;
using hid_test::kTwoCollections;

struct Probe : emu::Device {
  std::atomic<emu::Take> answer{emu::Take::Taken};
  std::atomic<int> writes{0};
  std::atomic<int> reads{0};
  std::mutex mutex;
  std::vector<std::vector<std::uint8_t>> received;  // the bytes of every output report
  emu::Take OnOutputReport(const emu::Target&, const std::vector<std::uint8_t>& report, DWORD, bool) override {
    ++writes;
    {
      std::lock_guard lock(mutex);
      received.push_back(report);
    }
    return answer;
  }
  void OnReadStarted(const emu::Target&, DWORD) override { ++reads; }
  // Until the device has seen this many reads and writes begin. A transfer's deadline is fixed
  // before the device hears of it, so the clock may be stepped from then on.
  void AwaitStarted(int r, int w) const {
    while (reads < r || writes < w) std::this_thread::yield();
  }
};

class EmulatedHid : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::hid::SelectBackend(platform::hid::Backend::Emulated);
    platform::Clock::UseManual();
    emu::DeviceSpec spec;
    spec.attributes.VendorID = 0x7A3C;
    spec.attributes.ProductID = 0x22AB;
    spec.attributes.VersionNumber = 0x0105;
    spec.interfaces = {{0, kSingle}, {1, kTwoCollections}};
    m_plug = emu::Plug(spec, m_probe);
    ASSERT_NE(m_plug, 0u);
  }
  void TearDown() override {
    emu::Unplug(m_plug);
    platform::Clock::UseReal();
    EXPECT_EQ(emu::PluggedCount(), 0u);
  }
  HIDHANDLE Open(int itf, std::size_t collection, DWORD access = GENERIC_READ | GENERIC_WRITE) {
    const std::wstring path = emu::PathOf(m_plug, itf, collection);
    return HidOpenInterface(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE);
  }
  std::shared_ptr<Probe> m_probe = std::make_shared<Probe>();
  std::uint64_t m_plug = 0;
};

TEST_F(EmulatedHid, ListsOnePathPerCollectionInWindowsForm) {
  std::vector<std::wstring> paths;
  ASSERT_TRUE(HidEnumerateInterfacePaths(&paths));
  ASSERT_EQ(paths.size(), 3u);
  EXPECT_EQ(paths[0].rfind(L"\\\\?\\hid#vid_7a3c&pid_22ab&mi_00#", 0), 0u) << paths[0];
  EXPECT_EQ(paths[1].rfind(L"\\\\?\\hid#vid_7a3c&pid_22ab&mi_01&col01#", 0), 0u) << paths[1];
  EXPECT_EQ(paths[2].rfind(L"\\\\?\\hid#vid_7a3c&pid_22ab&mi_01&col02#", 0), 0u) << paths[2];

  // The probe of the hot-plug thread: access 0 opens, answers attributes and capabilities.
  HIDHANDLE h = HidOpenInterface(paths[2].c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE);
  ASSERT_NE(h, nullptr);
  HIDD_ATTRIBUTES a;
  ASSERT_TRUE(HidD_GetAttributes(h, &a));
  EXPECT_EQ(a.VendorID, 0x7A3C);
  EXPECT_EQ(a.ProductID, 0x22AB);
  EXPECT_EQ(a.VersionNumber, 0x0105);
  PHIDP_PREPARSED_DATA pp = nullptr;
  ASSERT_TRUE(HidD_GetPreparsedData(h, &pp));
  HIDP_CAPS caps;
  ASSERT_EQ(HidP_GetCaps(pp, &caps), HIDP_STATUS_SUCCESS);
  EXPECT_EQ(caps.UsagePage, 0xFF1C);
  EXPECT_EQ(caps.Usage, 0x92);
  EXPECT_EQ(caps.OutputReportByteLength, 8);
  BYTE buf[8];
  EXPECT_FALSE(HidReadReport(h, buf, sizeof buf, nullptr, 0));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  EXPECT_TRUE(HidCloseInterface(h));
  // Preparsed data outlives its handle; a closed handle is refused, not used.
  EXPECT_EQ(HidP_GetCaps(pp, &caps), HIDP_STATUS_SUCCESS);
  EXPECT_TRUE(HidD_FreePreparsedData(pp));
  EXPECT_FALSE(HidD_GetAttributes(h, &a));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);

  emu::Unplug(m_plug);
  ASSERT_TRUE(HidEnumerateInterfacePaths(&paths));
  EXPECT_TRUE(paths.empty());
  EXPECT_EQ(HidOpenInterface(paths.empty() ? L"\\\\?\\hid#vid_7a3c&pid_22ab#x#y" : paths[0].c_str(), 0, 0), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

// The probe without a handle answers as an open with access 0 does: present in any case of the
// path, also where access is denied; gone once unplugged. A listing written over an older list
// leaves exactly its own paths.
TEST_F(EmulatedHid, PresenceIsWhatAnOpenWithAccessZeroAnswers) {
  std::vector<std::wstring> paths(5, std::wstring(300, L'x'));
  ASSERT_TRUE(HidEnumerateInterfacePaths(&paths));
  ASSERT_EQ(paths.size(), 3u);
  EXPECT_EQ(paths[1].rfind(L"\\\\?\\hid#vid_7a3c&pid_22ab&mi_01&col01#", 0), 0u) << paths[1];
  std::wstring upper = paths[2];
  for (wchar_t& c : upper) c = static_cast<wchar_t>(std::towupper(c));
  emu::SetAccessDenied(m_plug, true);
  for (const std::wstring& path : {paths[0], paths[1], upper}) {
    EXPECT_TRUE(HidInterfacePresent(path.c_str()));
    HIDHANDLE h = HidOpenInterface(path.c_str(), 0, 0);
    EXPECT_NE(h, nullptr);
    HidCloseInterface(h);
  }
  EXPECT_FALSE(HidInterfacePresent(nullptr));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);

  emu::Unplug(m_plug);
  m_plug = 0;
  EXPECT_FALSE(HidInterfacePresent(paths[0].c_str()));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  ASSERT_TRUE(HidEnumerateInterfacePaths(&paths));
  EXPECT_TRUE(paths.empty());
}

TEST_F(EmulatedHid, HandleSeesOnlyItsCollectionsReports) {
  HIDHANDLE consumer = Open(1, 0);
  HIDHANDLE vendor = Open(1, 1);
  HIDHANDLE single = Open(0, 0);
  ASSERT_TRUE(consumer && vendor && single);
  ASSERT_TRUE(emu::SendInputReport(m_plug, 1, {0x04, 1, 2, 3, 4, 5, 6, 7}));
  ASSERT_TRUE(emu::SendInputReport(m_plug, 1, {0x03, 0x01, 0x04}));
  ASSERT_TRUE(emu::SendInputReport(m_plug, 0, {0x00, 0x11, 0x22}));

  BYTE buf[16] = {};
  DWORD n = 99;
  ASSERT_TRUE(HidReadReport(consumer, buf, sizeof buf, &n, 0));
  EXPECT_EQ(n, 3u);
  EXPECT_EQ(std::vector<BYTE>(buf, buf + 3), (std::vector<BYTE>{0x03, 0x01, 0x04}));
  EXPECT_FALSE(HidReadReport(consumer, buf, sizeof buf, &n, 0));  // the vendor report is not its
  EXPECT_EQ(GetLastError(), ERROR_TIMEOUT);
  EXPECT_EQ(n, 0u);
  ASSERT_TRUE(HidReadReport(vendor, buf, sizeof buf, &n, 0));
  EXPECT_EQ(n, 8u);
  EXPECT_EQ(buf[0], 0x04);
  EXPECT_EQ(buf[7], 7);
  // An interface without report ids: byte 0 is 0, as on Windows.
  ASSERT_TRUE(HidReadReport(single, buf, sizeof buf, &n, 0));
  EXPECT_EQ(n, 3u);
  EXPECT_EQ(std::vector<BYTE>(buf, buf + 3), (std::vector<BYTE>{0x00, 0x11, 0x22}));

  // Buffer rules: too short to read, another collection's report id to write, longer than the report.
  EXPECT_FALSE(HidReadReport(vendor, buf, 7, &n, 0));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  const BYTE wrongId[8] = {0x03};
  EXPECT_FALSE(HidWriteReport(vendor, wrongId, sizeof wrongId, &n, 0));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  const BYTE tooLong[9] = {0x04};
  EXPECT_FALSE(HidWriteReport(vendor, tooLong, sizeof tooLong, &n, 0));
  EXPECT_EQ(m_probe->writes.load(), 0);
  const BYTE shortReport[3] = {0x04, 9, 9};  // padded to the report's 8 bytes
  ASSERT_TRUE(HidWriteReport(vendor, shortReport, sizeof shortReport, &n, 1000));
  EXPECT_EQ(n, 8u);
  EXPECT_FALSE(HidGetLastErrorText(vendor, FALSE).empty());  // from the refused writes
  EXPECT_FALSE(HidGetLastErrorText(vendor, TRUE).empty());  // the short buffer read
  for (HIDHANDLE h : {consumer, vendor, single}) HidCloseInterface(h);
}

// What the device receives is the report at its report's length, whatever the caller's buffer:
// a short buffer padded with zeros, a longer one (up to the collection's output length) cut.
TEST_F(EmulatedHid, OutputReportsReachTheDeviceAtTheirReportsLength) {
  // A second device: vendor reports 5 with 99 data bytes out (100 with the id) and 6 with 9.
  const std::vector<std::uint8_t> kLongOutput = {0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01, 0x85, 0x05, 0x15, 0x00,
                                                 0x26, 0xFF, 0x00, 0x75, 0x08, 0x95, 0x63, 0x09, 0x02, 0x91, 0x02,
                                                 0x85, 0x06, 0x95, 0x09, 0x09, 0x03, 0x91, 0x02, 0xC0};
  auto longProbe = std::make_shared<Probe>();
  emu::DeviceSpec spec;
  spec.attributes.VendorID = 0x7A3C;
  spec.attributes.ProductID = 0x1004;
  spec.interfaces = {{0, kLongOutput}};
  const std::uint64_t longPlug = emu::Plug(spec, longProbe);
  ASSERT_NE(longPlug, 0u);
  HIDHANDLE vendor = Open(1, 1);
  const std::wstring longPath = emu::PathOf(longPlug, 0, 0);
  HIDHANDLE longOut = HidOpenInterface(longPath.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE);
  ASSERT_TRUE(vendor && longOut);

  std::vector<std::uint8_t> longBytes(100);
  for (std::size_t i = 0; i < longBytes.size(); ++i) longBytes[i] = static_cast<std::uint8_t>(i == 0 ? 5 : 200 - i);
  std::vector<std::uint8_t> longPadded(longBytes.begin(), longBytes.begin() + 30);
  longPadded.resize(100, 0);
  struct Case {
    const char* what;
    HIDHANDLE handle;
    std::shared_ptr<Probe> probe;
    std::vector<std::uint8_t> sent;
    std::vector<std::uint8_t> received;
  };
  const std::vector<Case> cases = {
      {"short", vendor, m_probe, {0x04, 9, 8}, {0x04, 9, 8, 0, 0, 0, 0, 0}},
      {"exact", vendor, m_probe, {0x04, 1, 2, 3, 4, 5, 6, 7}, {0x04, 1, 2, 3, 4, 5, 6, 7}},
      {"one byte", vendor, m_probe, {0x04}, {0x04, 0, 0, 0, 0, 0, 0, 0}},
      {"long exact", longOut, longProbe, longBytes, longBytes},
      {"long short", longOut, longProbe, std::vector<std::uint8_t>(longBytes.begin(), longBytes.begin() + 30), longPadded},
      {"cut", longOut, longProbe, {0x06, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, {0x06, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
  };
  for (const bool control : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (control ? " (set output report)" : " (write)"));
      std::vector<std::uint8_t> buffer = c.sent;
      const BOOL ok = control ? HidD_SetOutputReport(c.handle, buffer.data(), static_cast<ULONG>(buffer.size()))
                              : HidWriteReport(c.handle, buffer.data(), static_cast<DWORD>(buffer.size()), nullptr, 1000);
      ASSERT_TRUE(ok);
      EXPECT_EQ(buffer, c.sent);  // the caller's buffer is left as it was
      std::lock_guard lock(c.probe->mutex);
      ASSERT_FALSE(c.probe->received.empty());
      EXPECT_EQ(c.probe->received.back(), c.received);
    }
  }
  HidCloseInterface(vendor);
  HidCloseInterface(longOut);
  emu::Unplug(longPlug);
}

TEST_F(EmulatedHid, TimeOutsRunOnTheProgramClock) {
  HIDHANDLE vendor = Open(1, 1);
  std::atomic<int> readError{-1}, writeError{-1};
  m_probe->answer = emu::Take::Held;  // the device takes nothing
  std::thread reader([&] {
    BYTE buf[8];
    readError = HidReadReport(vendor, buf, sizeof buf, nullptr, 5000) ? 0 : static_cast<int>(GetLastError());
  });
  std::thread writer([&] {
    const BYTE out[8] = {0x04};
    writeError = HidWriteReport(vendor, out, sizeof out, nullptr, 1000) ? 0 : static_cast<int>(GetLastError());
  });
  m_probe->AwaitStarted(1, 1);
  platform::Clock::Advance(999);
  EXPECT_EQ(writeError.load(), -1);
  platform::Clock::Advance(1);
  writer.join();
  EXPECT_EQ(writeError.load(), static_cast<int>(ERROR_TIMEOUT));
  EXPECT_EQ(readError.load(), -1);
  platform::Clock::Advance(4000);
  reader.join();
  EXPECT_EQ(readError.load(), static_cast<int>(ERROR_TIMEOUT));

  // A reply that comes late is read once the clock reaches it, within the read's time-out.
  ASSERT_TRUE(emu::SendInputReport(m_plug, 1, {0x04, 0x55}, 300));
  BYTE buf[8];
  EXPECT_FALSE(HidReadReport(vendor, buf, sizeof buf, nullptr, 0));
  std::atomic<bool> got{false};
  std::thread late([&] { got = HidReadReport(vendor, buf, sizeof buf, nullptr, 1000); });
  m_probe->AwaitStarted(3, 0);
  platform::Clock::Advance(300);
  late.join();
  EXPECT_TRUE(got.load());
  EXPECT_EQ(buf[1], 0x55);
  HidCloseInterface(vendor);
}

TEST_F(EmulatedHid, AbortAndUnplugEndBlockedTransfersAtOnce) {
  struct Row {
    const char* name;
    DWORD expected;
  };
  const Row rows[] = {{"abort", ERROR_OPERATION_ABORTED}, {"close", ERROR_OPERATION_ABORTED},
                      {"unplug", ERROR_DEVICE_NOT_CONNECTED}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    HIDHANDLE vendor = Open(1, 1);
    ASSERT_NE(vendor, nullptr);
    m_probe->answer = emu::Take::Held;
    const int readsBefore = m_probe->reads, writesBefore = m_probe->writes;
    std::atomic<int> readError{-1}, writeError{-1};
    std::thread reader([&] {
      BYTE buf[8];
      readError = HidReadReport(vendor, buf, sizeof buf, nullptr, INFINITE) ? 0 : static_cast<int>(GetLastError());
    });
    std::thread writer([&] {
      const BYTE out[8] = {0x04};
      writeError = HidWriteReport(vendor, out, sizeof out, nullptr, INFINITE) ? 0 : static_cast<int>(GetLastError());
    });
    m_probe->AwaitStarted(readsBefore + 1, writesBefore + 1);
    // The clock does not move: only the abort, the close or the unplug can end them.
    if (r.expected == ERROR_DEVICE_NOT_CONNECTED) emu::Unplug(m_plug);
    else if (std::string(r.name) == "close") HidCloseInterface(vendor);
    else HidAbortTransfers(vendor);
    reader.join();
    writer.join();
    EXPECT_EQ(readError.load(), static_cast<int>(r.expected));
    EXPECT_EQ(writeError.load(), static_cast<int>(r.expected));
    // And later transfers fail at once the same way (a closed handle is no handle at all).
    BYTE buf[8] = {0x04};
    EXPECT_FALSE(HidReadReport(vendor, buf, sizeof buf, nullptr, INFINITE));
    EXPECT_EQ(GetLastError(), std::string(r.name) == "close" ? ERROR_INVALID_HANDLE : r.expected);
    EXPECT_FALSE(HidWriteReport(vendor, buf, sizeof buf, nullptr, INFINITE));
    HidCloseInterface(vendor);
  }
  // After the unplug the device's paths no longer open.
  EXPECT_EQ(Open(1, 1), nullptr);
}

TEST_F(EmulatedHid, FlushQueueDropsWhatCameInOnlyOnItsHandle) {
  HIDHANDLE vendor = Open(1, 1);
  HIDHANDLE other = Open(1, 1);
  BYTE buf[8];
  EXPECT_TRUE(HidD_FlushQueue(vendor));  // nothing queued: returns at once
  ASSERT_TRUE(emu::SendInputReport(m_plug, 1, {0x04, 0x01}));
  ASSERT_TRUE(emu::SendInputReport(m_plug, 1, {0x04, 0x02}));
  ASSERT_TRUE(emu::SendInputReport(m_plug, 1, {0x04, 0x03}, 300));  // still on its way
  const int readsBefore = m_probe->reads;
  EXPECT_TRUE(HidD_FlushQueue(vendor));
  EXPECT_EQ(m_probe->reads, readsBefore);  // no read started for the device
  platform::Clock::Advance(300);
  ASSERT_TRUE(HidReadReport(vendor, buf, sizeof buf, nullptr, 0));
  EXPECT_EQ(buf[1], 0x03);  // what had not come in yet is read as usual
  EXPECT_FALSE(HidReadReport(vendor, buf, sizeof buf, nullptr, 0));
  ASSERT_TRUE(HidReadReport(other, buf, sizeof buf, nullptr, 0));
  EXPECT_EQ(buf[1], 0x01);  // another handle keeps its reports

  HIDHANDLE writeOnly = Open(1, 1, GENERIC_WRITE);
  struct Row {
    const char* name;
    HIDHANDLE handle;
    DWORD error;
  };
  const Row rows[] = {{"unknown handle", reinterpret_cast<HIDHANDLE>(0x7777), ERROR_INVALID_HANDLE},
                      {"no read access", writeOnly, ERROR_ACCESS_DENIED}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_FALSE(HidD_FlushQueue(r.handle));
    EXPECT_EQ(GetLastError(), r.error);
  }
  emu::Unplug(m_plug);
  EXPECT_FALSE(HidD_FlushQueue(vendor));
  EXPECT_EQ(GetLastError(), ERROR_DEVICE_NOT_CONNECTED);
  for (HIDHANDLE h : {vendor, other, writeOnly}) HidCloseInterface(h);
}

TEST_F(EmulatedHid, FailedDeviceAndControlPipe) {
  HIDHANDLE vendor = Open(1, 1);
  BYTE out[8] = {0x04, 1};
  m_probe->answer = emu::Take::Failed;
  EXPECT_FALSE(HidWriteReport(vendor, out, sizeof out, nullptr, 1000));
  EXPECT_EQ(GetLastError(), ERROR_GEN_FAILURE);
  EXPECT_FALSE(HidD_SetOutputReport(vendor, out, sizeof out));
  m_probe->answer = emu::Take::Held;  // the control pipe does not wait for a device that holds
  EXPECT_FALSE(HidD_SetOutputReport(vendor, out, sizeof out));
  m_probe->answer = emu::Take::Taken;
  EXPECT_TRUE(HidD_SetOutputReport(vendor, out, sizeof out));
  HIDHANDLE readOnly = Open(1, 1, GENERIC_READ);
  EXPECT_FALSE(HidWriteReport(readOnly, out, sizeof out, nullptr, 0));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  HidCloseInterface(readOnly);
  HidCloseInterface(vendor);
}

}  // namespace
