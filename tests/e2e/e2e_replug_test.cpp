// Unplug and replug: each device pulled while its page is open, and again in the middle of an
// upload to it (the keys and macros of the keyboard and the mouse, the light block of the pad and
// the headset): its tab goes and comes back, the device takes writes again, no thread is left
// over, no file is lost or damaged. Runs in the AddressSanitizer build too.
#include <atomic>
#include <cstdio>
#include <thread>

#include "device_core/json_file.h"
#include "devices/keyboard_device.h"
#include "emulator/keyboard_firmware.h"
#include "platform/win/winshell.h"
#include "tests/e2e/e2e_support.h"

using namespace DuiLib;

namespace pellix::e2e {
namespace {

// An upload the user starts on the device's page: the keyboard and the mouse write their keys and
// macros (the key page's write button), the pad and the headset their light block.
void StartUpload(CMainWnd& window, COstrelUSBDevice* device, int which) {
  if (which == kKeyboard || which == kMouse) {
    window.WriteKeysAndMacros();
  } else {
    device->WriteSettings(0, 0, 1, g_screenWidth, g_screenHeight);
  }
}

bool IsJsonFile(const std::string& name) {
  for (const char* ext : {".Json", ".json", ".ini", ".config", ".mac"})
    if (name.size() > std::string(ext).size() && name.compare(name.size() - std::string(ext).size(), std::string::npos, ext) == 0)
      return true;
  return false;
}

TEST_F(E2eTest, EachDeviceUnpluggedAndReplugged) {
  const int threadsBefore = ThreadCount();
  Start();
  ASSERT_TRUE(WaitForTabs(4));
  // The attach's start-up exchanges settle; the threads of four attached devices are the measure.
  PumpFor(500);
  const int threadsAttached = ThreadCount();
  const std::map<std::string, std::string> filesBefore = FilesBelow(DataHome());
  ASSERT_FALSE(filesBefore.empty());

  for (int which = 0; which < kDeviceCount; ++which) {
    SCOPED_TRACE(DeviceName(which));
    COstrelUSBDevice* device = Device(which);
    ASSERT_NE(device, nullptr);
    emulator::VirtualDevice& emulated = Emulated(which);

    // Pulled while its page is open.
    ASSERT_TRUE(SelectTab(which));
    emulated.Unplug();
    ASSERT_TRUE(WaitForTabs(3)) << ShownTabs();
    EXPECT_FALSE(TabOf(device)->IsShown());
    EXPECT_FALSE(Find(_T("No_device_Link"))->IsVisible());
    ASSERT_TRUE(emulated.Plug());
    ASSERT_TRUE(WaitForTabs(4)) << "the tab did not come back";
    EXPECT_TRUE(TabOf(device)->IsShown());

    // Pulled in the middle of an upload: the device goes while it takes the upload's first
    // report. A failed upload may say so in a box: it is confirmed.
    ASSERT_TRUE(SelectTab(which));
    PumpFor(100);
    emulated.UnplugOnNextWrite();
    {
      BoxAnswers boxes({}, true);
      StartUpload(Window(), device, which);
      ASSERT_TRUE(WaitForTabs(3)) << "the tab stayed after the device went during the upload";
    }
    EXPECT_FALSE(emulated.IsPlugged());
    Snap(std::string(DeviceName(which)) + " pulled during an upload");
    ASSERT_TRUE(emulated.Plug());
    ASSERT_TRUE(WaitForTabs(4)) << "the tab did not come back after the upload";

    // The device object talks to the device again.
    PumpFor(200);
    emulated.ClearRecords();
    ASSERT_TRUE(SelectTab(which));
    {
      BoxAnswers boxes({}, true);
      StartUpload(Window(), device, which);
    }
    EXPECT_TRUE(PumpUntil([&] { return !emulated.Writes().empty(); })) << "nothing reached the replugged device";
  }

  // No thread is left over: the count of four attached devices again.
  PumpFor(300);
  EXPECT_TRUE(PumpUntil([&] { return ThreadCount() <= threadsAttached; }))
      << ThreadCount() << " threads, " << threadsAttached << " before the replugs: " << ThreadNames();
  // No file lost or damaged: every file is still there, and every JSON file still parses.
  const std::map<std::string, std::string> filesAfter = FilesBelow(DataHome());
  for (const auto& [name, bytes] : filesBefore) {
    SCOPED_TRACE(name);
    ASSERT_EQ(filesAfter.count(name), 1u) << "lost";
    if (IsJsonFile(name)) {
      EXPECT_FALSE(ReadJsonFile(platform::FromUtf8(DataHome() + name)).isNull());
    }
  }
  for (const auto& [name, bytes] : filesAfter) EXPECT_EQ(name.find(".damaged"), std::string::npos) << name;

  Stop();
  EXPECT_TRUE(PumpUntil([&] { return ThreadCount() <= threadsBefore; }, 5000))
      << ThreadCount() << " threads after the window went, " << threadsBefore << " before it came: " << ThreadNames();
}

// A keyboard with a screen pulled while its screen upload runs on the upload's own thread: the
// upload ends (the box that says so is confirmed), the tab goes and comes back, the upload's
// thread is gone, the frame files stay.
TEST_F(E2eTest, KeyboardPulledDuringAScreenUpload) {
  // The set's keyboard is replaced by one with a screen.
  Emulated(kKeyboard).Unplug();
  emulator::KeyboardDescription description = emulator::StandardKeyboard();
  description.screenWidth = 96;
  description.screenHeight = 48;
  description.screenCapacity = 60;
  const std::shared_ptr<emulator::VirtualDevice> keyboard = emulator::models::MakeKeyboard(description);
  struct Unplugged {
    emulator::VirtualDevice& device;
    ~Unplugged() { device.Unplug(); }
  } unplugAtEnd{*keyboard};
  ASSERT_TRUE(keyboard->Plug());
  auto screenMemory = [&] {
    auto lock = keyboard->Lock();
    return keyboard->FirmwareAs<emulator::KeyboardFirmware>().ScreenMemory().size();
  };

  const int threadsBefore = ThreadCount();
  Start();
  ASSERT_TRUE(WaitForTabs(4));
  ASSERT_TRUE(SelectTab(kKeyboard));
  auto* page = dynamic_cast<COstrelKeyboardDevice*>(Device(kKeyboard));
  ASSERT_NE(page, nullptr);
  // The tab shows at the attach; the keyboard reads its screen size at its first link check.
  ASSERT_TRUE(PumpUntil([&] { return page->GetScreenWidth() != 0; })) << "the keyboard's screen size was read";
  ASSERT_TRUE(Click(FindIn(page, _T("screen_Op_tab"))));
  ASSERT_TRUE(PumpUntil([&] { return page->GetScreenState().canvas != nullptr; })) << "the editor window opened";
  ASSERT_TRUE(Click(FindIn(page, _T("uploading_option"))));
  PumpFor(300);
  const int threadsAttached = ThreadCount();
  const std::map<std::string, std::string> filesBefore = FilesBelow(DataHome());

  // The keyboard goes once the first chunk of the upload has reached its screen memory.
  std::atomic<bool> pulled{false};
  std::thread puller([&] {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (screenMemory() == 0 && std::chrono::steady_clock::now() < end)
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    keyboard->Unplug();
    pulled = true;
  });
  {
    BoxAnswers boxes({}, true);
    EXPECT_TRUE(Click(FindIn(page, _T("uploading_all_frame_btn"))));
    EXPECT_TRUE(PumpUntil([&] { return pulled.load(); }));
    EXPECT_TRUE(WaitForTabs(3)) << "the tab stayed after the keyboard went during the upload";
  }
  puller.join();
  const std::size_t uploaded = screenMemory();
  Snap("pulled during the screen upload");
  std::printf("[e2e] %zu bytes of the screen upload reached the keyboard before it went\n", uploaded);
  EXPECT_GT(uploaded, 0u);

  ASSERT_TRUE(keyboard->Plug());
  ASSERT_TRUE(WaitForTabs(4)) << "the tab did not come back";
  PumpFor(300);
  EXPECT_TRUE(PumpUntil([&] { return ThreadCount() <= threadsAttached; }))
      << ThreadCount() << " threads, " << threadsAttached << " before the upload: " << ThreadNames();
  const std::map<std::string, std::string> filesAfter = FilesBelow(DataHome());
  for (const auto& [name, bytes] : filesBefore) EXPECT_EQ(filesAfter.count(name), 1u) << name << " is gone";
  Stop();
  EXPECT_TRUE(PumpUntil([&] { return ThreadCount() <= threadsBefore; }, 5000))
      << ThreadCount() << " threads after the window went, " << threadsBefore << " before it came: " << ThreadNames();
}

}  // namespace
}  // namespace pellix::e2e
