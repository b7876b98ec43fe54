// Device tabs, attach and detach: a real CMainWnd on the headless backend with small skins, the
// emulated bus and the stepping clock. The test runs the hot-plug scan itself, on the window's
// thread (its SendMessageW then calls the window's handlers directly), after the window's own
// scan thread has been stopped.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include "app/control_classes.h"
#include "app/hotplug.h"
#include "app/tests/main_window_test_support.h"
#include "device_core/json_access.h"
#include "device_core/json_file.h"
#include "device_core/tests/device_test_host.h"
#include "devices/keyboard_device.h"
#include "devices/mouse_device.h"
#include "devices/mouse_pad_device.h"
#include "emulator/headset_firmware.h"
#include "emulator/keyboard_firmware.h"
#include "emulator/light_block_firmware.h"
#include "emulator/mouse_firmware.h"
#include "pages/device_option_ui.h"
#include "platform/win/winclock.h"
#include "tests/support/hid_support.h"
#include "tests/support/input_support.h"

using namespace DuiLib;
using pellix::test::DuiHost;

namespace {

constexpr char kTabsMainSkin[] = R"(<?xml version="1.0" encoding="utf-8"?>
<Window size="1000,640">
  <VerticalLayout name="root">
    <HorizontalLayout height="40">
      <Button name="setbtn" virtualwnd="mainpage"/>
      <Button name="minbtn" virtualwnd="mainpage"/>
      <Button name="closebtn" virtualwnd="mainpage"/>
      <Label name="control_light_status"/>
    </HorizontalLayout>
    <HorizontalLayout name="device_select_layout" height="60"/>
    <TabLayout name="device_power_switch" height="40"/>
    <TabLayout name="device_switch" visible="false"/>
    <VerticalLayout name="No_device_Link"/>
  </VerticalLayout>
</Window>
)";

constexpr char kOptionSkin[] = R"(<?xml version="1.0" encoding="utf-8"?>
<DeviceOption width="90" height="50">
  <Option name="device_select" width="60"/>
  <Option name="synchro_device_select" width="20" visible="false"/>
  <Label name="device_select_name" resourcetext="false"/>
</DeviceOption>
)";

constexpr char kPowerSkin[] = R"(<?xml version="1.0" encoding="utf-8"?>
<MpDevicePower height="40"><HorizontalLayout name="device_power_Layout"/></MpDevicePower>
)";

std::string PageSkin(const char* element) {
  return std::string(R"(<?xml version="1.0" encoding="utf-8"?><)") + element +
         R"(><SelectPanel name="picture"/><Label name="text_test" visible="false"/></)" + element + ">";
}

class DeviceTabs : public ::testing::Test {
 protected:
  DeviceTabs() {
    auto& folder = env.Folder();
    folder.Write(L"skin/main.xml", kTabsMainSkin);
    folder.Write(L"skin/XML/CustomControlXML/DeviceOption.xml", kOptionSkin);
    folder.Write(L"skin/XML/CustomControlXML/MpDevicePower.xml", kPowerSkin);
    folder.Write(L"skin/XML/DeviceXml/mousedevice.xml", PageSkin("OstrelMouseDevice"));
    folder.Write(L"skin/XML/DeviceXml/keyboarddevice.xml", PageSkin("OstrelKeyboardDevice"));
    folder.Write(L"skin/XML/DeviceXml/mousepaddevice.xml", PageSkin("OstrelMousePadDevice"));
    folder.Write(L"skin/XML/DeviceXml/hs6533device.xml", PageSkin("OstrelHS6533Device"));
    RegisterControlClasses();
    host = std::make_unique<pellix::test::MainWindowHost>();
    CMainWndTestAccess::StopHotPlug(W());
    scan = std::make_unique<CDeviceCapture>(CMainWndTestAccess::Found(W()), CMainWndTestAccess::FoundMutex(W()),
                                            [this] { return host->Handle(); },
                                            CDeviceCapture::Messages{UWM_DEVICE_ARRIVED, UWM_DEVICE_REMOVED, WM_NULL});
  }
  ~DeviceTabs() override {
    scan.reset();
    host.reset();
  }

  CMainWnd& W() { return host->Window(); }
  // One pass of the scan: arrivals and removals handled by the window before it returns.
  void Pass() {
    scan->RunPass();
    DuiHost::Pump();
  }
  CDeviceOptionUI* Tab(int i) {
    auto* layout = static_cast<CContainerUI*>(W().GetPaintManager()->FindControl(_T("device_select_layout")));
    return i < layout->GetCount() ? dynamic_cast<CDeviceOptionUI*>(layout->GetItemAt(i)) : nullptr;
  }
  int TabCount() {
    return static_cast<CContainerUI*>(W().GetPaintManager()->FindControl(_T("device_select_layout")))->GetCount();
  }
  CDeviceOptionUI* TabOf(COstrelUSBDevice* d) {
    for (int i = 0; i < TabCount(); ++i)
      if (Tab(i)->GetDevice() == d) return Tab(i);
    return nullptr;
  }
  bool NoDeviceShown() { return W().GetPaintManager()->FindControl(_T("No_device_Link"))->IsVisible(); }
  int SelectedPage(LPCTSTR layout) {
    return static_cast<CTabLayoutUI*>(W().GetPaintManager()->FindControl(layout))->GetCurSel();
  }
  COstrelUSBDevice* Mouse() { return CMainWndTestAccess::Mice(W()).at(0); }
  COstrelUSBDevice* Keyboard() { return CMainWndTestAccess::Keyboards(W()).at(0); }

  pellix::test::MainWindowEnvironment env;
  test_support::ScopedEmulatedBus bus;
  std::unique_ptr<pellix::test::MainWindowHost> host;
  std::unique_ptr<CDeviceCapture> scan;
};

TEST_F(DeviceTabs, MouseAndKeyboardTabsExistHiddenFromTheStartAndNothingIsCurrent) {
  ASSERT_EQ(TabCount(), 2);
  EXPECT_EQ(CMainWndTestAccess::Mice(W()).size(), 1u);
  EXPECT_EQ(CMainWndTestAccess::Keyboards(W()).size(), 1u);
  EXPECT_FALSE(Tab(0)->IsShown());
  EXPECT_FALSE(Tab(1)->IsShown());
  EXPECT_EQ(Tab(0)->GetDevice(), Mouse());
  EXPECT_EQ(Tab(1)->GetBindTabIndex(), 1);
  EXPECT_TRUE(Mouse()->GetInterfaceRecord().IsSame(HidInterfaceTable[4]));
  EXPECT_EQ(Mouse()->GetTemplateIndex(), 0);
  EXPECT_EQ(Keyboard()->GetTemplateIndex(), 1);
  EXPECT_EQ(W().GetCurrentDevice(), nullptr);
  // A selected but hidden tab is not current either.
  Tab(0)->SelectDevice(true);
  EXPECT_EQ(W().GetCurrentDevice(), nullptr);
  EXPECT_TRUE(NoDeviceShown());
}

TEST_F(DeviceTabs, PadAndHeadsetTabsAreMadeAtTheirFirstArrivalAndReusedAfterAReplug) {
  struct Case {
    const char* what;
    std::shared_ptr<emulator::VirtualDevice> device;
    std::vector<COstrelUSBDevice*>& (*list)(CMainWnd&);
    int tabs;  // after its arrival
  };
  const Case cases[] = {
      {"pad", emulator::models::MakeLightBlockDevice(), &CMainWndTestAccess::Pads, 3},
      {"headset", emulator::models::MakeHeadset(), &CMainWndTestAccess::Headsets, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    bus.Plug(c.device);
    Pass();
    ASSERT_EQ(c.list(W()).size(), 1u);
    COstrelUSBDevice* device = c.list(W())[0];
    ASSERT_EQ(TabCount(), c.tabs);
    CDeviceOptionUI* tab = TabOf(device);
    ASSERT_NE(tab, nullptr);
    EXPECT_EQ(tab->GetBindTabIndex(), c.tabs - 1);  // its page's place in "device_switch"
    EXPECT_TRUE(tab->IsShown());
    EXPECT_EQ(W().GetCurrentDevice(), device);  // the first attached tab is selected
    EXPECT_TRUE(device->GetCommandLink().IsOpen());
    EXPECT_FALSE(NoDeviceShown());
    EXPECT_EQ(SelectedPage(_T("device_switch")), c.tabs - 1);

    c.device->Unplug();
    Pass();
    EXPECT_FALSE(tab->IsShown());
    EXPECT_FALSE(device->GetCommandLink().IsOpen());
    EXPECT_EQ(W().GetCurrentDevice(), nullptr);
    EXPECT_TRUE(NoDeviceShown());

    bus.Plug(c.device);
    Pass();
    EXPECT_EQ(c.list(W()).size(), 1u);
    EXPECT_EQ(TabCount(), c.tabs);
    EXPECT_TRUE(tab->IsShown());
    EXPECT_TRUE(device->GetCommandLink().IsOpen());
    EXPECT_EQ(W().GetCurrentDevice(), device);
    c.device->Unplug();
    Pass();
  }
}

TEST_F(DeviceTabs, ThePadsSecondInterfaceOpensAndClosesWithIt) {
  auto pad = bus.Plug(emulator::models::MakeLightBlockDevice());
  Pass();
  COstrelUSBDevice* device = CMainWndTestAccess::Pads(W()).at(0);
  EXPECT_TRUE(device->GetInputLink().IsOpen());
  EXPECT_FALSE(Mouse()->GetInputLink().IsOpen());
  pad->Unplug();
  Pass();
  EXPECT_FALSE(device->GetInputLink().IsOpen());
}

TEST_F(DeviceTabs, TheFirstAttachedTabIsSelectedAndLaterOnesAreOnlyShown) {
  bus.Plug(emulator::models::MakeLightBlockDevice());
  Pass();
  COstrelUSBDevice* pad = CMainWndTestAccess::Pads(W()).at(0);
  bus.Plug(emulator::models::MakeMouse());
  bus.Plug(emulator::models::MakeKeyboard());
  Pass();
  EXPECT_TRUE(TabOf(Mouse())->IsShown());
  EXPECT_TRUE(TabOf(Keyboard())->IsShown());
  EXPECT_FALSE(TabOf(Mouse())->IsDeviceSelected());
  EXPECT_FALSE(TabOf(Keyboard())->IsDeviceSelected());
  EXPECT_EQ(W().GetCurrentDevice(), pad);
  // Wired links, their second interfaces open on the right objects.
  EXPECT_EQ(Mouse()->GetCommandLink().GetChunkSize(), kChunkSizeWired);
  EXPECT_TRUE(static_cast<COstrelMouseDevice*>(Mouse())->IsInputOpen(kDeviceKindMouse));
  EXPECT_TRUE(Keyboard()->GetInputLink().GetWiredInterface().IsOpen());
  EXPECT_FALSE(Keyboard()->GetInputLink().GetReceiverInterface().IsOpen());
}

TEST_F(DeviceTabs, HidingTheCurrentTabSelectsTheFirstOtherShownOne) {
  bus.Plug(emulator::models::MakeKeyboard());
  Pass();
  EXPECT_EQ(W().GetCurrentDevice(), Keyboard());
  auto pad = bus.Plug(emulator::models::MakeLightBlockDevice());
  bus.Plug(emulator::models::MakeMouse());
  Pass();
  ASSERT_EQ(W().GetCurrentDevice(), Keyboard());
  // A hidden tab that is not current changes nothing else.
  pad->Unplug();
  Pass();
  EXPECT_EQ(W().GetCurrentDevice(), Keyboard());
  // The keyboard (tab 1) goes: the mouse (tab 0) is the first other shown tab.
  W().HideDeviceTab(1);
  EXPECT_EQ(W().GetCurrentDevice(), Mouse());
  EXPECT_EQ(SelectedPage(_T("device_switch")), 0);
  // Out of range: nothing.
  W().HideDeviceTab(-1);
  W().HideDeviceTab(7);
  EXPECT_EQ(W().GetCurrentDevice(), Mouse());
}

TEST_F(DeviceTabs, HidingTheLastShownTabShowsNoDeviceClosesSubWindowsAndStopsARecording) {
  bus.Plug(emulator::models::MakeLightBlockDevice());
  Pass();
  auto keyboard = bus.Plug(emulator::models::MakeKeyboard());
  Pass();
  ASSERT_EQ(SelectedPage(_T("device_switch")), 2);
  int closes = 0;
  HWND settings = platform::CreateWindowHandle([&](HWND, UINT msg, WPARAM, LPARAM) -> LRESULT {
    closes += msg == WM_CLOSE ? 1 : 0;
    return 0;
  });
  CMainWndTestAccess::SetSetWnd(W(), settings);
  // A recording holds switching off (its start locks the selector).
  CMainWndTestAccess::MacroRecording(W()) = 1;
  W().EnableDeviceSwitching(1, 0);

  W().HideDeviceTab(2);  // the current pad: the keyboard remains
  EXPECT_EQ(closes, 1);
  EXPECT_EQ(CMainWndTestAccess::MacroRecording(W()), 0) << "the recording stopped";
  EXPECT_EQ(W().IsDeviceSwitchingEnabled(), 1);
  EXPECT_TRUE(W().GetPaintManager()->FindControl(_T("device_select_layout"))->IsEnabled());
  EXPECT_EQ(W().GetCurrentDevice(), Keyboard());
  EXPECT_FALSE(NoDeviceShown());
  keyboard->Unplug();
  Pass();
  EXPECT_TRUE(NoDeviceShown());
  EXPECT_FALSE(W().GetPaintManager()->FindControl(_T("device_switch"))->IsVisible());
  EXPECT_EQ(SelectedPage(_T("device_switch")), 0);
  EXPECT_EQ(SelectedPage(_T("device_power_switch")), 0);
  EXPECT_EQ(W().GetCurrentDevice(), nullptr);
  EXPECT_GE(closes, 2);
  CMainWndTestAccess::SetSetWnd(W(), nullptr);
  ::DestroyWindow(settings);
}

// The current keyboard pulled out while its key edit captures keys (hooks installed at the edit's
// focus; switching off from the first captured key on): the hooks go and switching is on again.
TEST_F(DeviceTabs, UnpluggingTheCurrentDeviceDuringKeyCaptureRemovesTheHooks) {
  test_support::InjectedInput input;  // the hooks' desktop while the test lives
  for (bool keyCaptured : {false, true}) {
    SCOPED_TRACE(keyCaptured ? "after a captured key" : "the edit focused only");
    auto keyboard = bus.Plug(emulator::models::MakeKeyboard());
    Pass();
    auto pad = bus.Plug(emulator::models::MakeLightBlockDevice());
    Pass();
    W().ShowDeviceTab(1, true, true);
    ASSERT_EQ(W().GetCurrentDevice(), Keyboard());

    CControlUI edit;
    edit.SetName(_T("keyset_keyboard_text_edit"));
    TNotifyUI focus;
    focus.sType = DUI_MSGTYPE_SETFOCUS;
    focus.pSender = &edit;
    W().Notify(focus);  // the key edit takes the focus: the capture hooks go in
    if (keyCaptured) W().ApplyKeyFunction();  // as every captured key ends
    ASSERT_TRUE(CDeviceHook::KeyboardHooked());
    ASSERT_EQ(W().IsDeviceSwitchingEnabled(), keyCaptured ? 0 : 1);

    keyboard->Unplug();
    Pass();
    EXPECT_NE(W().GetCurrentDevice(), Keyboard());
    EXPECT_FALSE(CDeviceHook::KeyboardHooked());
    EXPECT_FALSE(CDeviceHook::MouseHooked());
    EXPECT_EQ(W().IsDeviceSwitchingEnabled(), 1);
    if (CDeviceHook::KeyboardHooked()) CDeviceHook::Instance()->Unhook();  // the backend goes with the test
    pad->Unplug();
    Pass();
  }
}

TEST_F(DeviceTabs, AReceiverDeviceIsShownOnlyWhenItsLinkCheckReportsItOnline) {
  bus.Plug(emulator::models::MakeMouse(emulator::StandardMouse(), true));
  Pass();
  CDeviceLink& link = Mouse()->GetCommandLink();
  EXPECT_TRUE(link.IsOpen());
  EXPECT_TRUE(link.IsWireless());
  EXPECT_EQ(link.GetChunkSize(), kChunkSizeReceiver);
  EXPECT_TRUE(Mouse()->GetInterfaceRecord().IsSame(HidInterfaceTable[4]));  // the wired record
  EXPECT_TRUE(static_cast<COstrelMouseDevice*>(Mouse())->IsInputOpen(kDeviceKindMouseReceiver));
  EXPECT_FALSE(TabOf(Mouse())->IsShown());
  EXPECT_EQ(W().GetCurrentDevice(), nullptr);
  // What the tab's link check sends when the mouse answers through its receiver.
  host->Send(UWM_WIRELESS_MODE_RESULT, static_cast<WPARAM>(Mouse()->GetTemplateIndex()), 1);
  EXPECT_TRUE(TabOf(Mouse())->IsShown());
  EXPECT_EQ(W().GetCurrentDevice(), Mouse());
  host->Send(UWM_WIRELESS_MODE_RESULT, static_cast<WPARAM>(Mouse()->GetTemplateIndex()), 0);
  EXPECT_FALSE(TabOf(Mouse())->IsShown());
  EXPECT_TRUE(NoDeviceShown());
}

TEST_F(DeviceTabs, AReceiverArrivingWhileTheCableIsInChangesNothing) {
  bus.Plug(emulator::models::MakeMouse());
  Pass();
  bus.Plug(emulator::models::MakeMouse(emulator::StandardMouse(), true));
  Pass();
  CDeviceLink& link = Mouse()->GetCommandLink();
  EXPECT_TRUE(link.IsOpen());
  EXPECT_FALSE(link.IsWireless());
  EXPECT_FALSE(link.GetReceiverInterface().IsOpen());
  EXPECT_EQ(CMainWndTestAccess::Mice(W()).size(), 1u);
  EXPECT_EQ(TabCount(), 2);
}

TEST_F(DeviceTabs, TheMouseMovesToItsCableAndBackToItsReceiver) {
  device_test::SleepReleaser releaser;  // the connect sequences' pauses on this thread
  bus.Plug(emulator::models::MakeMouse(emulator::StandardMouse(), true));
  Pass();
  auto cable = bus.Plug(emulator::models::MakeMouse());
  Pass();
  CDeviceLink& link = Mouse()->GetCommandLink();
  EXPECT_EQ(CMainWndTestAccess::Mice(W()).size(), 1u);
  EXPECT_TRUE(link.IsOpen());
  EXPECT_FALSE(link.IsWireless());
  EXPECT_EQ(link.GetChunkSize(), kChunkSizeWired);
  EXPECT_TRUE(TabOf(Mouse())->IsShown());  // the cable's wireless-mode result showed it

  cable->Unplug();
  Pass();
  EXPECT_TRUE(link.IsOpen());
  EXPECT_TRUE(link.IsWireless());
  EXPECT_EQ(link.GetChunkSize(), kChunkSizeReceiver);
  EXPECT_EQ(CMainWndTestAccess::Mice(W()).size(), 1u);
}

TEST_F(DeviceTabs, AKeyboardThroughItsReceiverIsTheAttachedKeyboard) {
  bus.Plug(emulator::models::MakeKeyboard(emulator::StandardKeyboard(), true));
  Pass();
  EXPECT_TRUE(W().IsDeviceAttached(2));
  EXPECT_TRUE(W().IsDeviceAttached(3));
  EXPECT_FALSE(W().IsDeviceAttached(8));  // no pad tab yet
  EXPECT_TRUE(Keyboard()->GetCommandLink().IsWireless());
  EXPECT_TRUE(Keyboard()->GetInputLink().GetReceiverInterface().IsOpen());
  EXPECT_FALSE(Keyboard()->GetInputLink().GetWiredInterface().IsOpen());
  EXPECT_EQ(TabCount(), 2);
}

TEST_F(DeviceTabs, TheKeyboardIndexFollowsTheSelectedTabOnlyForKeyboards) {
  bus.Plug(emulator::models::MakeMouse());
  bus.Plug(emulator::models::MakeKeyboard());
  Pass();
  Tab(1)->SelectDevice(true);
  W().OnDeviceTabSelected();
  EXPECT_EQ(CMainWndTestAccess::CurrentKeyboard(W()), 0);
  Tab(0)->SelectDevice(true);
  W().OnDeviceTabSelected();
  EXPECT_EQ(CMainWndTestAccess::SelectedTab(W()), 0);
  EXPECT_EQ(CMainWndTestAccess::CurrentKeyboard(W()), -1);
  W().SelectNextDeviceTab();
  EXPECT_EQ(W().GetCurrentDevice(), Keyboard());
  W().SelectPreviousDeviceTab();
  EXPECT_EQ(W().GetCurrentDevice(), Mouse());
}


// The request reached the device: a write of this command byte was recorded.
bool Reached(emulator::VirtualDevice& device, BYTE command) {
  for (const auto& w : device.Writes())
    if (w.report.size() > 3 && w.report[3] == command) return true;
  return false;
}

template <class Cond>
bool WaitReal(Cond cond) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!cond() && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return cond();
}

TEST_F(DeviceTabs, DetachEndsAnExchangeInProgressBeforeItReturns) {
  auto device = bus.Plug(emulator::models::MakeKeyboard());
  Pass();
  CDeviceLink& link = Keyboard()->GetCommandLink();
  ASSERT_TRUE(link.IsOpen());
  device->DelayReplies(60000);  // no reply while the clock stands
  device->ClearRecords();
  auto read = std::async(std::launch::async, [&link] {
    BYTE info[kDeviceInfoSize] = {};
    return link.ReadDeviceInfo(info);
  });
  ASSERT_TRUE(WaitReal([&] { return Reached(*device, 0x03) && platform::Clock::TimedWaiters() >= 1; }));
  // The device is still there; its entry goes as after an unplug.
  host->Send(UWM_DEVICE_REMOVED, 0);
  EXPECT_FALSE(link.IsOpen());
  // Ended without its 5000 ms read time-out: the clock never moved.
  ASSERT_EQ(read.wait_for(std::chrono::seconds(20)), std::future_status::ready);
  EXPECT_NE(read.get(), kLinkSuccess);
  EXPECT_FALSE(link.IsBusy());
  EXPECT_FALSE(TabOf(Keyboard())->IsShown());
}

TEST_F(DeviceTabs, AnUnplugDuringASettingsWriteFailsItAtOnceAndTheKeyboardComesBack) {
  auto device = bus.Plug(emulator::models::MakeKeyboard());
  Pass();
  auto* keyboard = static_cast<COstrelKeyboardDevice*>(Keyboard());
  CDeviceLink& link = keyboard->GetCommandLink();
  ASSERT_TRUE(link.IsOpen());
  // The user's change: stored in the profile file before it is sent.
  keyboard->SetProfileId(L"p1");
  keyboard->SetProfilePaths();
  LightInfo light = keyboard->GetLightInfo();
  light.Light = 3;
  light.Red = 0x42;
  keyboard->SetLightInfo(light);
  keyboard->SaveProfile();

  device->DelayReplies(60000);
  device->ClearRecords();
  std::atomic<std::thread::id> writer{};
  auto write = std::async(std::launch::async, [keyboard, &writer] {
    writer = std::this_thread::get_id();
    return keyboard->WriteSettings(0, 0, 1, 1920, 1080);
  });
  ASSERT_TRUE(WaitReal([&] { return !device->Writes().empty() && platform::Clock::SleepsTimed(writer.load()); }));
  device->Unplug();
  // Only the end command's own 10 ms pause is left to wait out; a read still waiting for its
  // reply would need 5000 ms. The clock moves only while the writer itself sleeps on it (the
  // keyboard's light loops wait for the clock too, and a slow writer must not see it run ahead).
  std::uint32_t stepped = 0;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (write.wait_for(std::chrono::microseconds(100)) != std::future_status::ready && stepped < 100 &&
         std::chrono::steady_clock::now() < until) {
    if (platform::Clock::SleepsTimed(writer.load())) {
      platform::Clock::Advance(10);
      stepped += 10;
    }
  }
  ASSERT_EQ(write.wait_for(std::chrono::seconds(20)), std::future_status::ready);
  EXPECT_EQ(write.get(), 0);
  EXPECT_LT(stepped, 100u);

  Pass();  // the probe finds the keyboard gone
  EXPECT_FALSE(link.IsOpen());
  EXPECT_FALSE(link.IsBusy());
  EXPECT_FALSE(TabOf(keyboard)->IsShown());
  const Json::Value file = ReadJsonFile(keyboard->GetProfilePath().str());
  const Json::Value& stored = JsonMember(JsonItem(JsonMember(file, "Device"), Json::ArrayIndex{0}), "LightInfo");
  EXPECT_EQ(JsonInt(JsonMember(stored, "Light")), 3);
  EXPECT_EQ(JsonInt(JsonMember(stored, "Red")), 0x42);

  // Plugged in again: the same tab, the keyboard connected again by its link check.
  device->DelayReplies(0);
  bus.Plug(device);
  Pass();
  EXPECT_TRUE(link.IsOpen());
  EXPECT_EQ(W().GetCurrentDevice(), keyboard);
  EXPECT_EQ(CMainWndTestAccess::Keyboards(W()).size(), 1u);
  device->ClearRecords();
  {
    device_test::SleepReleaser releaser;
    env.Advance(kLinkCheckStartMs);
    ASSERT_TRUE(WaitReal([&] { return Reached(*device, 0x03); }));
  }
}

}  // namespace
