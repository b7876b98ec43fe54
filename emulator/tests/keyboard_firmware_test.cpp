// The keyboard firmware model over raw command reports: what it answers from its description, the
// settings area by profile, the record of writes with their frame, and a command left unanswered.
#include <gtest/gtest.h>

#include "emulator/keyboard_firmware.h"
#include "tests/support/hid_support.h"

namespace {

using emulator::Report;
using test_support::CommandRequest;
using test_support::Exchange;
namespace command = emulator::command;

class KeyboardFirmwareModel : public ::testing::Test {
 protected:
  void Plug(const emulator::KeyboardDescription& d, bool receiver = false) {
    m_device = m_bus.Plug(emulator::models::MakeKeyboard(d, receiver));
    ASSERT_TRUE(m_device);
    m_handle = HidOpenInterface(m_device->CommandPath().c_str(), GENERIC_READ | GENERIC_WRITE,
                                FILE_SHARE_READ | FILE_SHARE_WRITE);
    ASSERT_NE(m_handle, nullptr);
  }
  void TearDown() override {
    if (m_handle) HidCloseInterface(m_handle);
  }
  // A read request of length bytes at offset; the reply's data.
  Report Read(std::uint8_t cmd, std::uint16_t offset, std::uint8_t length) {
    Report request = CommandRequest(cmd, offset, Report(length, 0));
    Report reply;
    EXPECT_TRUE(Exchange(m_handle, request, &reply));
    EXPECT_EQ(reply[command::kStatus], command::kStatusOk);
    return Report(reply.begin() + command::kData, reply.begin() + command::kData + length);
  }
  std::uint8_t Send(std::uint8_t cmd, std::uint16_t offset = 0, const Report& data = {}) {
    Report reply;
    EXPECT_TRUE(Exchange(m_handle, CommandRequest(cmd, offset, data), &reply));
    return reply[command::kStatus];
  }
  emulator::KeyboardFirmware& Firmware() { return m_device->FirmwareAs<emulator::KeyboardFirmware>(); }

  test_support::ScopedEmulatedBus m_bus;
  std::shared_ptr<emulator::VirtualDevice> m_device;
  HIDHANDLE m_handle = nullptr;
};

TEST_F(KeyboardFirmwareModel, AnswersItsDescription) {
  emulator::KeyboardDescription d = emulator::StandardKeyboard();
  d.keyCount = 200;
  d.macroSpace = 12;
  d.screenWidth = 240;
  d.screenHeight = 135;
  d.screenCapacity = 60;
  d.screenRotation = 1;
  d.profileIndex = 3;
  d.blocks[3][1] = 9;
  Plug(d);
  EXPECT_EQ(m_device->Identity().version, 0x0105);
  const Report info = Read(0x03, 0, 37);
  EXPECT_EQ(info[0], 0xAA);
  EXPECT_EQ(info[1], 0x55);
  EXPECT_EQ(info[5], 200);
  EXPECT_EQ(info[6], 12);
  EXPECT_EQ(info[31], 240);
  EXPECT_EQ(info[32], 135);
  EXPECT_EQ(info[35], 60);
  EXPECT_EQ(info[36], 1);
  EXPECT_EQ(Read(0x07, 0, 3), (Report{0x20, 0x01, 0x00})) << "key 0: left Ctrl";
  EXPECT_EQ(Read(0x07, 3 * 124, 3), (Report{0x20, 0x00, 0x00})) << "the last key has no function";
  EXPECT_EQ(Read(0x1B, 0, 2), (Report{124, 123}));
  EXPECT_EQ(Read(0x05, 0, 1), (Report{3}));
  EXPECT_EQ(Read(0x05, 3 * 64 + 1, 1), (Report{9}));
}

TEST_F(KeyboardFirmwareModel, WritesAreRecordedWithTheirFrame) {
  Plug(emulator::StandardKeyboard());
  EXPECT_EQ(Send(0x06, 0, {0, 5}), command::kStatusOk);
  EXPECT_EQ(Send(0x01), command::kStatusOk);
  EXPECT_TRUE(Firmware().InFrame());
  EXPECT_EQ(Send(0x06, 64, {0, 7}), command::kStatusOk);
  EXPECT_EQ(Send(0x02), command::kStatusOk);
  EXPECT_EQ(Send(0x06, 2, {4}), command::kStatusOk);
  // A begin the keyboard refused opens no frame.
  Firmware().FailCommand(0x01, 0, 0xFF);
  EXPECT_EQ(Send(0x01), 0xFF);
  EXPECT_EQ(Send(0x06, 3, {1}), command::kStatusOk);
  Firmware().FailCommand(0x06, 0, 0xFE);
  EXPECT_EQ(Send(0x06, 4, {1}), 0xFE);

  const auto& writes = Firmware().Writes();
  ASSERT_EQ(writes.size(), 4u) << "the refused write is not recorded";
  const bool framed[] = {false, true, false, false};
  const std::uint32_t offsets[] = {0, 64, 2, 3};
  for (std::size_t i = 0; i < writes.size(); ++i) {
    EXPECT_EQ(writes[i].command, 0x06);
    EXPECT_EQ(writes[i].framed, framed[i]) << i;
    EXPECT_EQ(writes[i].offset, offsets[i]) << i;
  }
  EXPECT_EQ(writes[1].data, (Report{0, 7}));
  EXPECT_EQ(Firmware().ProfileIndex(), 0);
  EXPECT_EQ(Firmware().Block(0)[1], 5);
  EXPECT_EQ(Firmware().Block(0)[2], 4);
  EXPECT_EQ(Firmware().Block(0)[4], 1) << "the standard block's direction, untouched by the refused write";
  EXPECT_EQ(Firmware().Block(1)[1], 7);
}

TEST_F(KeyboardFirmwareModel, ASilencedCommandGetsNoReplyOnce) {
  Plug(emulator::StandardKeyboard(), true);
  Firmware().SilenceCommand(0x03, 1);
  Report reply;
  EXPECT_TRUE(Exchange(m_handle, CommandRequest(0x03, 0, Report(24, 0)), &reply)) << "the first is answered";
  EXPECT_FALSE(Exchange(m_handle, CommandRequest(0x03, 0, Report(24, 0)), &reply, 50)) << "the second is not";
  EXPECT_TRUE(Exchange(m_handle, CommandRequest(0x03, 0, Report(24, 0)), &reply)) << "the third is again";
}

}  // namespace

namespace {

// The screen memory takes one transfer: 0x23 empties it, 0x21 stores at 24-bit offsets, and a
// chunk past 16 MiB is refused.
TEST_F(KeyboardFirmwareModel, ScreenMemoryTakesATransferAtTwentyFourBitOffsets) {
  Plug(emulator::StandardKeyboard());
  auto screenChunk = [this](std::uint32_t offset, const Report& data) {
    Report request = CommandRequest(0x21, static_cast<std::uint16_t>(offset), data);
    request[command::kOffset + 2] = static_cast<std::uint8_t>(offset >> 16);
    command::Seal(request);
    Report reply;
    EXPECT_TRUE(Exchange(m_handle, request, &reply));
    return reply[command::kStatus];
  };
  EXPECT_EQ(screenChunk(0, Report(4, 0x11)), command::kStatusOk);
  EXPECT_EQ(Send(0x23), command::kStatusOk);
  EXPECT_EQ(screenChunk(0x010002, Report{1, 2}), command::kStatusOk);
  EXPECT_EQ(screenChunk(0, Report{9}), command::kStatusOk);
  EXPECT_EQ(screenChunk(0xFFFFFF, Report{1, 2}), command::kStatusError) << "past 16 MiB";
  const auto& memory = Firmware().ScreenMemory();
  ASSERT_EQ(memory.size(), 0x010004u) << "the bytes before the 0x23 are gone";
  EXPECT_EQ(memory[0], 9);
  EXPECT_EQ(memory[1], 0);
  EXPECT_EQ(memory[0x010002], 1);
  EXPECT_EQ(memory[0x010003], 2);
  EXPECT_EQ(Firmware().ScreenPrepares(), 1);
}

}  // namespace

namespace {

// The per-key colours keep one page per custom slot. A write at page 0 holds the colours the
// keyboard shows now: they go to the page of the slot that the current settings block names
// (byte 25); reads, and writes at another page, address their page as they stand.
TEST_F(KeyboardFirmwareModel, ColoursWrittenAtPageZeroGoToTheCurrentSlotsPage) {
  emulator::KeyboardDescription d = emulator::StandardKeyboard();
  d.profileIndex = 1;
  d.blocks[1][25] = 2;  // profile 1, the current one, shows slot 2
  Plug(d);
  EXPECT_EQ(Send(0x0B, 3, Report{7, 8, 9}), command::kStatusOk);
  EXPECT_EQ(Firmware().KeyColors(2, 6), (Report{0, 0, 0, 7, 8, 9}));
  EXPECT_EQ(Firmware().KeyColors(0, 6), Report(6, 0)) << "page 0 itself is slot 0's";
  EXPECT_EQ(Read(0x0A, 2 * emulator::kKeyColorPageStride + 3, 3), (Report{7, 8, 9}));

  EXPECT_EQ(Send(0x0B, emulator::kKeyColorPageStride, Report{4, 5}), command::kStatusOk);
  EXPECT_EQ(Firmware().KeyColors(1, 2), (Report{4, 5})) << "another page as addressed";

  // Slot 0 current: page 0 is its page.
  Firmware().SelectProfile(0);
  EXPECT_EQ(Send(0x0B, 0, Report{1}), command::kStatusOk);
  EXPECT_EQ(Firmware().KeyColors(0, 1), (Report{1}));
  EXPECT_EQ(Firmware().KeyColors(2, 1), (Report{0}));
}

}  // namespace
