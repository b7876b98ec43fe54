// The emulated set as the program makes it over a state folder: what each device stored comes
// back in the next set, the headset's library values with it; a file that cannot be taken gives
// the factory state and is kept aside; changes reach the files a short while after they are made,
// without the set's end.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "emulator/emulated_set.h"
#include "emulator/firmware_commands.h"
#include "emulator/keyboard_firmware.h"
#include "emulator/state_file.h"
#include "platform/conflib/control.h"
#include "platform/win/tests/clock_guard.h"
#include "platform/win/winclock.h"
#include "platform/win/winshell.h"
#include "platform/win/wintrace.h"
#include "tests/support/hid_support.h"

namespace {

namespace fs = std::filesystem;
using emulator::DeviceMemory;
using emulator::KeptEmulatedSet;
using emulator::Report;
namespace areas = emulator::areas;

constexpr std::size_t kKeyboard = 0, kMouse = 1, kPad = 2, kHeadset = 3;
// The emulated headset's playback device in the library's store.
constexpr int kPlayback = 1;

std::string FileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

void WriteArea(emulator::VirtualDevice& device, int area, std::size_t offset, const Report& bytes) {
  auto lock = device.Lock();
  device.FirmwareAs<emulator::GenericFirmware>().Areas().Write(area, offset, bytes.data(), bytes.size());
}

class KeptSet : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/pellix-kept-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    m_root = pattern;
    m_folder = m_root + "/state/emulated/";
    ASSERT_TRUE(m_library.Loaded());
    m_library.Reset(true);  // the store as a process under PELLIX_HID=emulated starts it
  }
  void TearDown() override {
    m_library.Reset(false);
    std::error_code ignored;
    fs::remove_all(m_root, ignored);
  }
  // A set over the folder, plugged as the program plugs it.
  std::unique_ptr<KeptEmulatedSet> Open() {
    auto set = std::make_unique<KeptEmulatedSet>(platform::FromUtf8(m_folder));
    for (const auto& d : set->Devices()) EXPECT_NE(m_bus.Plug(d), nullptr);
    return set;
  }
  std::string File(std::size_t device) const {
    static const char* const names[] = {"keyboard.state", "mouse.state", "mousepad.state", "headset.state"};
    return m_folder + names[device];
  }
  // What each device of a fresh set holds.
  static DeviceMemory Factory(std::size_t device) { return emulator::MakeEmulatedSet()[device]->Memory(); }

  test_support::ScopedEmulatedBus m_bus;
  conflib::Control m_library;
  std::string m_root, m_folder;
};

TEST_F(KeptSet, WhatEachDeviceStoredComesBackInTheNextSet) {
  auto first = Open();
  for (std::size_t d = 0; d < first->Devices().size(); ++d)
    EXPECT_EQ(first->Devices()[d]->Memory(), Factory(d)) << "without files every device starts at its factory state";
  auto& keyboard = *first->Devices()[kKeyboard];
  WriteArea(keyboard, areas::kConfig, 16, {1});                        // the lights off
  WriteArea(keyboard, areas::kKeyMap, 3 * 5, {0x30, 0xE2, 0x00});     // key 5: mute
  WriteArea(keyboard, areas::kKeyColors, 2 * 512, {9, 8, 7});          // a colour page
  WriteArea(keyboard, areas::kMacro, 0, {0xAA, 0x55, 20, 0});          // a macro area
  WriteArea(keyboard, areas::kScreen, 70000, Report(300, 0x5A));       // screen memory
  WriteArea(keyboard, areas::kLightFrame, 0, Report(56, 0x11));        // a streamed frame: not kept
  WriteArea(*first->Devices()[kMouse], areas::kConfig, 14 + 9 + 2, {31, 0});  // a DPI stage
  WriteArea(*first->Devices()[kMouse], areas::kShoot, 0, {0xAA, 0x55});
  WriteArea(*first->Devices()[kPad], areas::kConfig, 1, {7});
  WriteArea(*first->Devices()[kHeadset], areas::kConfig, 6, {1, 2, 3});
  m_library.SetAnswer(kPlayback, "EQ_Slider3", "-7");
  std::vector<DeviceMemory> stored;
  for (const auto& d : first->Devices()) stored.push_back(d->Memory());
  EXPECT_EQ(stored[kKeyboard].count(areas::kLightFrame), 0u);
  first->End();
  for (std::size_t d = 0; d < stored.size(); ++d) EXPECT_TRUE(fs::exists(File(d))) << File(d);

  m_library.Reset(true);  // a new process: the library starts empty
  auto second = Open();
  for (std::size_t d = 0; d < stored.size(); ++d) EXPECT_EQ(second->Devices()[d]->Memory(), stored[d]) << "device " << d;
  EXPECT_EQ(m_library.Value(kPlayback, "EQ_Slider3"), "-7");
  EXPECT_EQ(second->SaveNow(), 0) << "nothing changed, nothing written";
}

// Each way a file can be unfit for its device: the device starts at its factory state, the file
// is kept aside as it was (an empty one has nothing to keep) with a trace line that says why, and
// the next change writes a new file.
TEST_F(KeptSet, AFileThatCannotBeTakenGivesTheFactoryStateAndIsKeptAside) {
  // A good keyboard file, and what the cases make of it.
  std::string good;
  {
    auto set = Open();
    WriteArea(*set->Devices()[kKeyboard], areas::kConfig, 16, {1});
    set->End();
    good = FileText(File(kKeyboard));
  }
  ASSERT_FALSE(good.empty());
  emulator::KeptState state;
  const emulator::DeviceIdentity keyboardId = emulator::MakeEmulatedSet()[kKeyboard]->Identity();
  ASSERT_EQ(emulator::DecodeStateFile(good, keyboardId.vendorId, keyboardId.productId, &state), nullptr);
  // The bytes before the check sum, changed, and sealed with a new one.
  auto resealed = [&](std::string bytes) {
    bytes.resize(bytes.size() - 4);
    const std::uint32_t crc = emulator::Crc32(bytes);
    for (int shift = 0; shift < 32; shift += 8) bytes += static_cast<char>(crc >> shift);
    return bytes;
  };
  auto encoded = [&](const emulator::KeptState& s, std::uint16_t product = 0) {
    return emulator::EncodeStateFile(s, keyboardId.vendorId, product ? product : keyboardId.productId);
  };
  std::string flipped = good;
  flipped[flipped.size() / 2] = static_cast<char>(flipped[flipped.size() / 2] ^ 0x40);
  std::string otherVersion = good;
  otherVersion[8] = 2;
  std::string trailing = good;
  trailing.insert(trailing.size() - 4, "\0\0\0\0", 4);
  emulator::KeptState shortBlock = state;
  shortBlock.memory[areas::kConfig].resize(10);
  emulator::KeptState frames = state;
  frames.memory[areas::kLightFrame] = Report(56, 1);
  emulator::KeptState badValues;
  badValues.memory = Factory(kHeadset);
  badValues.libraryValues = "9 EQ_Slider1 3\n";  // a device the library does not list

  struct Case {
    const char* name;
    std::size_t device;
    std::string bytes;
    const char* why;  // in the trace line
  };
  const Case cases[] = {
      {"empty", kKeyboard, "", "not a state file"},
      {"not a state file", kKeyboard, "keyboard settings\n", "not a state file"},
      {"cut short", kKeyboard, good.substr(0, good.size() / 2), "damaged"},
      {"a byte changed", kKeyboard, flipped, "damaged"},
      {"of another version", kKeyboard, resealed(otherVersion), "of another version"},
      {"of another device", kKeyboard, encoded(state, emulator::models::kMouseReceiver), "of another device"},
      {"bytes after the sections", kKeyboard, resealed(trailing), "of the wrong size"},
      {"a settings area of another size", kKeyboard, encoded(shortBlock), "does not fit"},
      {"an area the keyboard does not keep", kKeyboard, encoded(frames), "does not fit"},
      {"library values the library refuses", kHeadset,
       emulator::EncodeStateFile(badValues, 0, 0), "the library refuses"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(m_folder);
    fs::create_directories(m_folder);
    WriteFile(File(c.device), c.bytes);
    platform::TraceCapture trace;
    auto set = Open();
    EXPECT_EQ(set->Devices()[c.device]->Memory(), Factory(c.device));
    if (c.bytes.empty()) {
      EXPECT_FALSE(fs::exists(File(c.device) + ".damaged")) << "nothing to keep";
    } else {
      EXPECT_EQ(FileText(File(c.device) + ".damaged"), c.bytes) << "kept aside as it was";
      EXPECT_FALSE(fs::exists(File(c.device)));
    }
    bool said = false;
    for (const std::wstring& line : trace.Lines())
      said = said || (line.find(platform::FromUtf8(File(c.device))) != std::wstring::npos &&
                      line.find(platform::FromUtf8(c.why)) != std::wstring::npos);
    EXPECT_TRUE(said) << "a trace line names the file and says " << c.why;

    // The device works on from its factory state, and its next change makes a new file.
    WriteArea(*set->Devices()[c.device], areas::kConfig, 2, {3});
    const DeviceMemory changed = set->Devices()[c.device]->Memory();
    set->End();
    emulator::KeptState written;
    const emulator::DeviceIdentity id = set->Devices()[c.device]->Identity();
    ASSERT_EQ(emulator::DecodeStateFile(FileText(File(c.device)), id.vendorId, id.productId, &written), nullptr);
    EXPECT_EQ(written.memory, changed);
    if (!c.bytes.empty()) {
      EXPECT_EQ(FileText(File(c.device) + ".damaged"), c.bytes) << "the kept copy stays";
    }
  }
}

// The saver on the stepped clock: a change is written once the changes pause for kQuietMs, and
// changes that go on are written kLongestDelayMs after the first one; neither waits for the end.
TEST_F(KeptSet, ChangesAreWrittenAShortWhileAfterTheyAreMade) {
  ManualClock clock;
  auto set = Open();
  auto& keyboard = *set->Devices()[kKeyboard];
  HIDHANDLE handle = HidOpenInterface(keyboard.CommandPath().c_str(), GENERIC_READ | GENERIC_WRITE,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE);
  ASSERT_NE(handle, nullptr);
  // A settings write of the program (byte 16 of the block at offset 0), as the keyboard takes it;
  // then the saver has seen it and sleeps again, so that the clock's next step counts from there.
  auto writeBlockByte = [&](std::uint8_t value) {
    Report reply;
    ASSERT_TRUE(test_support::Exchange(handle, test_support::CommandRequest(0x06, 16, {value}), &reply));
    ASSERT_EQ(reply[emulator::command::kStatus], emulator::command::kStatusOk);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!set->SaverSleeps() && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_TRUE(set->SaverSleeps()) << "the saver took the change";
  };
  auto fileByte = [&]() -> int {
    emulator::KeptState kept;
    const emulator::DeviceIdentity id = keyboard.Identity();
    if (emulator::DecodeStateFile(FileText(File(kKeyboard)), id.vendorId, id.productId, &kept) != nullptr) return -1;
    return kept.memory[areas::kConfig][16];
  };
  auto waitForFileByte = [&](int value) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (fileByte() != value && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    return fileByte() == value;
  };

  writeBlockByte(1);
  clock.Advance(KeptEmulatedSet::kQuietMs - 1);
  EXPECT_FALSE(fs::exists(File(kKeyboard))) << "not before the pause";
  clock.Advance(1);
  EXPECT_TRUE(waitForFileByte(1)) << "written after the pause";

  // Changes every 400 ms never pause long enough; they are written 3 s after the first.
  writeBlockByte(2);
  std::uint8_t last = 2;
  DWORD elapsed = 0;
  for (; elapsed + 400 < KeptEmulatedSet::kLongestDelayMs; elapsed += 400) {
    clock.Advance(400);
    writeBlockByte(++last);
  }
  EXPECT_EQ(fileByte(), 1) << "not while the changes go on";
  clock.Advance(KeptEmulatedSet::kLongestDelayMs - elapsed);
  EXPECT_TRUE(waitForFileByte(last)) << "written 3 s after the first change";
  HidCloseInterface(handle);
}

}  // namespace
