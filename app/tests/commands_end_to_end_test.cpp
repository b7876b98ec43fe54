// A macro recorded from injected keys through the main window's hooks, assigned to a key on the
// key page and written with the keys: it reaches the emulated keyboard's macro area.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "app/tests/commands_test_support.h"
#include "device_core/json_file.h"
#include "device_core/tests/device_test_host.h"
#include "device_core/tests/device_test_link.h"
#include "emulator/keyboard_firmware.h"
#include "tests/support/hid_support.h"
#include "tests/support/input_support.h"

using namespace DuiLib;

namespace pellix::test {
namespace {

// The keyboard's own device class, nothing recorded.
class PlainKeyboard : public COstrelKeyboardDevice {
 public:
  explicit PlainKeyboard(int kind) { SetKind(kind, 0); }
};

class CommandsEndToEnd : public CommandsTest {
 protected:
  test_support::InjectedInput input;
  test_support::ScopedEmulatedBus bus;
};

TEST_F(CommandsEndToEnd, RecordedMacroReachesTheKeyboardsMacroArea) {
  std::shared_ptr<emulator::VirtualDevice> device = bus.Plug(emulator::models::MakeKeyboard());
  ASSERT_NE(device, nullptr);
  WriteTemplate(L"kb", {0x200004, 0x200005, 0x200006, 0x200007});
  auto* keyboard = Add<PlainKeyboard>(kDeviceKindKeyboard, L"kb");
  // The link's exchanges wait on the stepping clock.
  device_test::SleepReleaser releaser;
  ASSERT_TRUE(device_test::AttachCommandLink(keyboard->GetCommandLink(), *device, false));
  ASSERT_EQ(keyboard->ReadDeviceInfo(0), kReadDone);
  keyboard->LoadProfile(1);
  WriteMacros(keyboard, 1);
  Macros(keyboard)->DeleteAllEvents();

  // Recorded through the hooks: "A" pressed and released.
  ASSERT_TRUE(Window().OnMacroRecordStart());
  constexpr unsigned kLinuxA = 30;
  ASSERT_TRUE(input.Tap(kLinuxA));
  ASSERT_TRUE(test_support::PumpUntil(
      [&] { return Child<CListUI>(keyboard, L"macro_action_list")->GetCount() == 2; }));
  Window().StopMacroRecording();
  EXPECT_EQ(ReadJsonFile(UserFolder(keyboard) + L"g0.mac")["Events"].size(), 2u);

  // Key 2 runs macro 0 once.
  keyboard->SelectKey(2);
  CKeySetControlUI* keys = Keys(keyboard);
  const KeyListEntry entry = keyboard->GetKeyAssignments()[2];
  keys->SetKeyFunction(ToKeyFunctions(entry));
  keys->FillMacroCombo({L"m0"});
  keys->SelectFunctionItem(keys->FindFunctionItem(kKeyFunctionMacro));
  keys->SelectComboItem(KeySetControl::MacroCombo, 0);
  keys->SelectComboItem(KeySetControl::MacroRunModeCombo, 0);
  Window().ApplyKeyFunction();
  EXPECT_EQ(keyboard->GetKeyAssignments()[2].Assignment(), 0x700000u);

  Window().WriteKeysAndMacros();
  EXPECT_EQ(Window().IsDeviceSwitchingEnabled(), 1);
  const std::vector<std::uint8_t> area = device->FirmwareAs<emulator::KeyboardFirmware>().MacroArea();
  ASSERT_FALSE(area.empty());
  // The two events of "A" (usage 0x04): a press (type 10 with bit 7) and a release (type 10).
  auto has = [&](std::uint8_t type, std::uint8_t value) {
    for (size_t i = 0; i + 1 < area.size(); ++i)
      if (area[i] == type && area[i + 1] == value) return true;
    return false;
  };
  EXPECT_TRUE(has(0x8A, 0x04));
  EXPECT_TRUE(has(0x0A, 0x04));
}

}  // namespace
}  // namespace pellix::test
