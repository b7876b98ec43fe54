// Virtual devices on the emulated bus: what the program finds, what the generic firmware
// answers, and every failure a test can inject.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

#include "emulator/report_descriptors.h"
#include "platform/win/winclock.h"
#include "tests/support/hid_support.h"

namespace {

using emulator::Report;
using test_support::CommandRequest;
using test_support::Exchange;
namespace command = emulator::command;

// Both access rights are requested because the tests write requests and read answers through the
// same handle, and both share modes so that other handles to the path can be open at the same
// time.
HIDHANDLE OpenRw(const std::wstring& path) {
  return HidOpenInterface(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE);
}

// The checksum is stored low byte first: bytes 0x34, 0x12 compare as 0x1234. The report must reach
// past kChecksum + 1, since the indexing is not checked.
bool ChecksumHolds(const Report& r) {
  return (r[command::kChecksum] | r[command::kChecksum + 1] << 8) == command::Checksum(r);
}

TEST(VirtualDevice, ModelsPresentTheInterfacesOfTheSupportedTable) {
  test_support::ScopedEmulatedBus bus;
  const std::uint16_t products[] = {emulator::models::kKeyboard, emulator::models::kKeyboardReceiver,
                                    emulator::models::kMouse, emulator::models::kMouseReceiver,
                                    emulator::models::kMousePad};
  for (std::uint16_t pid : products) {
    SCOPED_TRACE(pid);
    auto dev = bus.Plug(pid);
    ASSERT_TRUE(dev);
    wchar_t ids[64];
    // Both tested collections sit on interface 1, hence the fixed mi_01. The product id is printed
    // as four lower-case hex digits, so 0x221C gives "pid_221c", and each row adds its own
    // collection number.
    std::swprintf(ids, 64, L"#vid_7a3c&pid_%04x&mi_01&col", pid);
    struct Row {
      std::wstring path;
      const wchar_t* col;
      USAGE page, usage;
      USHORT in, out;
    };
    // The lengths include the report id byte: the consumer collection's 3 are the id and one
    // 16-bit usage. Its output length of 0 means that it takes no output reports.
    const Row rows[] = {{dev->CommandPath(), L"04#", 0xFF1C, 0x92, 64, 64},
                        {dev->ConsumerPath(), L"03#", 0x0C, 0x01, 3, 0}};
    for (const Row& r : rows) {
      EXPECT_NE(r.path.find(std::wstring(ids) + r.col), std::wstring::npos) << r.path;
      HIDHANDLE h = HidOpenInterface(r.path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE);
      ASSERT_NE(h, nullptr);
      PHIDP_PREPARSED_DATA pp;
      ASSERT_TRUE(HidD_GetPreparsedData(h, &pp));
      HIDP_CAPS caps;
      HidP_GetCaps(pp, &caps);
      EXPECT_EQ(caps.UsagePage, r.page);
      EXPECT_EQ(caps.Usage, r.usage);
      EXPECT_EQ(caps.InputReportByteLength, r.in);
      EXPECT_EQ(caps.OutputReportByteLength, r.out);
      HidD_FreePreparsedData(pp);
      HidCloseInterface(h);
    }
    // Letting dev go out of scope would not remove it, because the bus holds a plugged device.
    // Without this call the next model would share the bus with this one.
    dev->Unplug();
  }
}

TEST(VirtualDevice, DeviceEventsDecodeAsConsumerUsages) {
  test_support::ScopedEmulatedBus bus;
  auto mouse = bus.Plug(emulator::models::kMouse);
  HIDHANDLE h = OpenRw(mouse->ConsumerPath());
  PHIDP_PREPARSED_DATA pp;
  ASSERT_TRUE(HidD_GetPreparsedData(h, &pp));
  // 0x1123 and the others need both bytes of the report, so a lost or swapped high byte would show
  // up here.
  for (USAGE usage : {0x401, 0x403, 0x1123}) {
    ASSERT_TRUE(mouse->SendConsumerUsage(usage));
    BYTE report[3];
    DWORD n = 0;
    // A time-out of 0 is enough, because the report is sent without a delay and must be waiting
    // once SendConsumerUsage has returned.
    ASSERT_TRUE(HidReadReport(h, report, sizeof report, &n, 0));
    USAGE got[2];
    // The count goes in as the capacity of the list and comes back as the number of usages found,
    // which is why it is checked both before and after the call.
    ULONG count = HidP_MaxUsageListLength(HidP_Input, 0x0C, pp);
    ASSERT_EQ(count, 1u);
    ASSERT_EQ(HidP_GetUsages(HidP_Input, 0x0C, 0, got, &count, pp, reinterpret_cast<PCHAR>(report), n),
              HIDP_STATUS_SUCCESS);
    ASSERT_EQ(count, 1u);
    EXPECT_EQ(got[0], usage);
  }
  HidD_FreePreparsedData(pp);
  HidCloseInterface(h);
}

// Commands 0x06 and 0x05 are mapped to the same area, so what one writes the other must read back.
// 0xAA has a handler of its own, and 0x01 is left without any mapping.
TEST(GenericFirmware, EchoesCommandsAndKeepsAreas) {
  test_support::ScopedEmulatedBus bus;
  auto firmware = std::make_unique<emulator::GenericFirmware>();
  firmware->MapWriteCommand(0x06, 1);
  firmware->MapReadCommand(0x05, 1);
  firmware->SetCommandHandler(0xAA, [](const Report&, Report& reply) { reply[command::kData] = 0xFF; });
  auto kb = bus.Plug(emulator::models::kKeyboard, std::move(firmware));
  HIDHANDLE h = OpenRw(kb->CommandPath());
  Report reply;

  // An unmapped command: echoed with status 0 and a checksum of its own.
  ASSERT_TRUE(Exchange(h, CommandRequest(0x01), &reply));
  EXPECT_EQ(reply[0], command::kReportId);
  EXPECT_EQ(reply[command::kCommand], 0x01);
  EXPECT_EQ(reply[command::kStatus], command::kStatusOk);
  EXPECT_TRUE(ChecksumHolds(reply));

  // Four bytes go to offsets 128 to 131. The read of five bytes from 129 must give 2, 3, 4 and two
  // untouched zeros. The 0xEE filler shows that the data comes from the area and is not an echo,
  // and the sixth compared byte lies past the requested length.
  ASSERT_TRUE(Exchange(h, CommandRequest(0x06, 128, {1, 2, 3, 4}), &reply));
  EXPECT_EQ(reply[command::kStatus], command::kStatusOk);
  ASSERT_TRUE(Exchange(h, CommandRequest(0x05, 129, std::vector<std::uint8_t>(5, 0xEE)), &reply));
  EXPECT_EQ(Report(reply.begin() + command::kData, reply.begin() + command::kData + 6), (Report{2, 3, 4, 0, 0, 0}));
  ASSERT_TRUE(Exchange(h, CommandRequest(0xAA), &reply));
  EXPECT_EQ(reply[command::kData], 0xFF);
  {
    // The firmware has no lock of its own here and is reached under the device's. The scope must
    // end before the next Exchange: the write handler takes the same non-recursive mutex and would
    // wait forever.
    auto lock = kb->Lock();
    auto& fw = kb->FirmwareAs<emulator::GenericFirmware>();
    EXPECT_EQ(fw.Areas().Read(1, 128, 4), (Report{1, 2, 3, 4}));
    EXPECT_EQ(fw.Commands(), (std::vector<std::uint8_t>{0x01, 0x06, 0x05, 0xAA}));
  }

  // A damaged request is answered with status 0xFF and changes nothing.
  Report bad = CommandRequest(0x06, 128, {9});
  // The payload stays as it was and one checksum bit is flipped. Had the request been accepted,
  // the 9 would replace the 1 at offset 128, which the last check of this test reads.
  bad[command::kChecksum] ^= 1;
  ASSERT_TRUE(Exchange(h, bad, &reply));
  EXPECT_EQ(reply[command::kStatus], command::kStatusError);
  Report tooLong = CommandRequest(0x06, 0, {9});
  // Sealing again after the length was changed makes the checksum valid, so the error must come
  // from the length alone.
  tooLong[command::kLength] = 57;
  command::Seal(tooLong);
  ASSERT_TRUE(Exchange(h, tooLong, &reply));
  EXPECT_EQ(reply[command::kStatus], command::kStatusError);
  {
    auto lock = kb->Lock();
    EXPECT_EQ(kb->FirmwareAs<emulator::GenericFirmware>().Areas().Read(1, 128, 1), Report{1});
  }
  HidCloseInterface(h);
}

// Each row gets a fresh bus and receiver and injects one failure. A write and a read that do not
// wait come first, then a whole exchange that shows whether the failure lasts.
TEST(VirtualDevice, InjectedFailures) {
  struct Row {
    const char* name;
    std::function<void(emulator::VirtualDevice&)> scenario;
    DWORD writeError;         // ERROR_SUCCESS: the write goes through
    DWORD readError;          // of a read that does not wait
    // Compared only when the read succeeds, so rows whose read fails leave it at 0.
    std::uint8_t replyCommand;
  };
  const Row rows[] = {
      {"fail the next write", [](auto& d) { d.FailNextWrites(); }, ERROR_GEN_FAILURE, ERROR_TIMEOUT, 0},
      {"drop the next reply", [](auto& d) { d.DropNextReplies(); }, ERROR_SUCCESS, ERROR_TIMEOUT, 0},
      {"delay the reply", [](auto& d) { d.DelayReplies(300); }, ERROR_SUCCESS, ERROR_TIMEOUT, 0},
      {"answer another command", [](auto& d) { d.AnswerWithCommandByte(0x33); }, ERROR_SUCCESS, ERROR_SUCCESS, 0x33},
      {"receiver without its device", [](auto& d) { d.SetWirelessDeviceAbsent(true); }, ERROR_SUCCESS, ERROR_SUCCESS,
       command::kAbsentDevice},
      {"hold writes", [](auto& d) { d.HoldWrites(true); }, ERROR_TIMEOUT, ERROR_TIMEOUT, 0},
      {"unplug during the write", [](auto& d) { d.UnplugOnNextWrite(); }, ERROR_DEVICE_NOT_CONNECTED,
       ERROR_DEVICE_NOT_CONNECTED, 0},
  };
  // With a manual clock the delayed reply becomes due only when the test advances the time, so the
  // row does not depend on how fast the machine runs.
  platform::Clock::UseManual();
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    test_support::ScopedEmulatedBus bus;
    auto dev = bus.Plug(emulator::models::kKeyboardReceiver);
    HIDHANDLE h = OpenRw(dev->CommandPath());
    r.scenario(*dev);
    const Report request = CommandRequest(0x05);
    DWORD n;
    const BOOL wrote = HidWriteReport(h, request.data(), 64, &n, 0);
    // The last error means something only after a failed call, so a success is mapped to
    // ERROR_SUCCESS by hand. It has to be fetched before another call can replace it.
    EXPECT_EQ(wrote ? ERROR_SUCCESS : GetLastError(), r.writeError);
    Report reply(64, 0);
    const BOOL read = HidReadReport(h, reply.data(), 64, &n, 0);
    EXPECT_EQ(read ? ERROR_SUCCESS : GetLastError(), r.readError);
    if (read) {
      EXPECT_EQ(reply[command::kCommand], r.replyCommand);
      EXPECT_TRUE(ChecksumHolds(reply));
    }
    if (std::string(r.name) == "delay the reply") {  // there once the clock has moved on
      // At 299 of 300 ms the reply is still held back, and one more millisecond makes it due. The
      // second read also takes it off the queue before the exchange below.
      platform::Clock::Advance(299);
      EXPECT_FALSE(HidReadReport(h, reply.data(), 64, &n, 0));
      platform::Clock::Advance(1);
      EXPECT_TRUE(HidReadReport(h, reply.data(), 64, &n, 0));
    }
    // The write that failed or lost its reply was the only one: the next exchange works,
    // except for the scenarios that last.
    const bool lasting = r.replyCommand == command::kAbsentDevice || r.writeError == ERROR_TIMEOUT ||
                         r.writeError == ERROR_DEVICE_NOT_CONNECTED;
    // The delay has no count and would last too, so it is taken back for the exchange, which does
    // not wait.
    dev->DelayReplies(0);
    // With the wireless device absent the exchange itself can succeed, so the command byte has to
    // be compared as well.
    EXPECT_EQ(Exchange(h, CommandRequest(0x05), &reply, 0) && reply[command::kCommand] == 0x05, !lasting);
    EXPECT_EQ(dev->IsPlugged(), r.writeError != ERROR_DEVICE_NOT_CONNECTED);
    HidCloseInterface(h);
  }
  // The loop uses EXPECT throughout: an ASSERT would return from the test on failure and leave the
  // manual clock in place for the tests after it.
  platform::Clock::UseReal();
}

TEST(VirtualDevice, RecordsWritesAndReadTimeOuts) {
  test_support::ScopedEmulatedBus bus;
  auto kb = bus.Plug(emulator::models::kKeyboard);
  HIDHANDLE cmd = OpenRw(kb->CommandPath());
  HIDHANDLE consumer = OpenRw(kb->ConsumerPath());
  Report reply;
  ASSERT_TRUE(Exchange(cmd, CommandRequest(0x1A, 0, {1, 2}), &reply, 5000));
  BYTE buf[3];
  // Nothing was sent on this collection, so the read fails at once, but it must still be recorded.
  EXPECT_FALSE(HidReadReport(consumer, buf, sizeof buf, nullptr, 0));
  const auto writes = kb->Writes();
  ASSERT_EQ(writes.size(), 1u);
  EXPECT_EQ(writes[0].report, CommandRequest(0x1A, 0, {1, 2}));
  EXPECT_EQ(writes[0].timeoutMs, 5000u);
  // Targets count collections from 0 while paths count from 1, so index 3 goes with col04 and
  // index 2 with col03.
  EXPECT_EQ(writes[0].target.interfaceNumber, 1);
  EXPECT_EQ(writes[0].target.collection, 3u);  // col04
  EXPECT_FALSE(writes[0].controlPipe);
  const auto reads = kb->Reads();
  // The first read is the one Exchange made for its reply, with the same 5000 ms as its write; the
  // second is the direct read above.
  ASSERT_EQ(reads.size(), 2u);
  EXPECT_EQ(reads[0].timeoutMs, 5000u);
  EXPECT_EQ(reads[0].target.collection, 3u);
  EXPECT_EQ(reads[1].timeoutMs, 0u);
  EXPECT_EQ(reads[1].target.collection, 2u);  // col03
  HidCloseInterface(cmd);
  HidCloseInterface(consumer);
}

TEST(VirtualDevice, UnplugWakesABlockedReadAtOnce) {
  test_support::ScopedEmulatedBus bus;
  auto mouse = bus.Plug(emulator::models::kMouse);
  HIDHANDLE h = OpenRw(mouse->ConsumerPath());
  // -1 is neither success nor a Windows error code, so a thread that never stored its result
  // cannot pass for either.
  std::atomic<int> error{-1};
  std::thread reader([&] {
    BYTE buf[3];
    // The last error is kept per thread, so it must be fetched here and not after the join.
    error = HidReadReport(h, buf, sizeof buf, nullptr, INFINITE) ? 0 : static_cast<int>(GetLastError());
  });
  while (mouse->Reads().empty()) std::this_thread::yield();
  mouse->Unplug();
  reader.join();
  EXPECT_EQ(error.load(), static_cast<int>(ERROR_DEVICE_NOT_CONNECTED));
  std::vector<std::wstring> paths;
  ASSERT_TRUE(HidEnumerateInterfacePaths(&paths));
  // The enumeration itself must succeed and list nothing, as this was the only device on the bus.
  EXPECT_TRUE(paths.empty());
  HidCloseInterface(h);
}

}  // namespace
