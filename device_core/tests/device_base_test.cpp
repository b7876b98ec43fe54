// The device base class on a page built headless: collecting the key and LED buttons, the
// notification filter between two device pages in one window, the function tabs, the LED count,
// light control, the preview, the battery display, the music-light setting and the data folders.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "device_core/tests/device_test_host.h"
#include "device_core/tests/device_test_link.h"
#include "platform/dui/headless.h"
#include "platform/win/winshell.h"
#include "platform/win/wintrace.h"

namespace {

using pellix::test::DuiHost;

// A device class with a message map that records the clicks reaching it, and that knows its
// lighting page as a device class does after building its page.
class PumpDevice : public COstrelUSBDevice {
  // Declares the class's own map, which is what lets DuiLib's dispatch find OnClick by message
  // type; the entries follow below the class.
  DUI_DECLARE_MESSAGE_MAP()
  void OnClick(DuiLib::TNotifyUI& msg) { clicks.push_back(msg.pSender); }
  // Sets the inherited member directly, so a test can swap the lighting page at any moment, or
  // leave it unset to see the device work without one.
  void UseLightPage(CLightControlUI* page) { m_lightControlPage = page; }

  // Senders in order of arrival, repeats kept, so a test can check both who clicked and how often.
  // The pointers are borrowed from the window and compared by identity.
  std::vector<DuiLib::CControlUI*> clicks;
};

// CNotifyPump is named as the base map, so a message type without an entry here is looked up there
// next.
DUI_BEGIN_MESSAGE_MAP(PumpDevice, DuiLib::CNotifyPump)
DUI_ON_MSGTYPE(L"click", PumpDevice::OnClick)
DUI_END_MESSAGE_MAP()

DuiLib::CControlUI* CreatePumpDevice() { return new PumpDevice; }

// Two device pages in one window, each with the same control names.
constexpr wchar_t kPagesSkin[] = LR"(<?xml version="1.0" encoding="utf-8"?>
<Window size="800,600">
  <HorizontalLayout name="root">
    <DeviceOption name="tab" width="40">
      <Option name="device_select" />
    </DeviceOption>
    <PumpDevice name="page_a">
      <Button name="apply" />
      <SelectPanel name="picture_a">
        <DeviceKeyButton name="key_0" userdata="light_2" />
        <DeviceKeyButton name="key_1" />
        <DeviceKeyButton name="key_-3" userdata="light_-1" />
        <DeviceKeyButton name="key_4" userdata="light_4" />
        <DeviceKeyButton name="KEY_2" userdata="LIGHT_0" />
        <DeviceKeyButton name="other_3" userdata="light_1" />
        <DeviceKeyButton name="key_3" userdata="light_3" visible="false" />
        <Button name="key_5" userdata="light_5" />
      </SelectPanel>
      <SelectPanel name="second_picture">
        <DeviceKeyButton name="key_6" />
      </SelectPanel>
      <TabLayout name="device_function_switch">
        <Control /><Control /><Control /><Control /><Control />
      </TabLayout>
      <TabLayout name="device_key_function_switch">
        <Control /><Control /><Control />
      </TabLayout>
      <LightControl name="LightControlItem">
        <Combo name="light_combo_audiomodeSelect">
          <ListLabelElement text="m0" /><ListLabelElement text="m1" /><ListLabelElement text="m2" />
        </Combo>
        <Button name="deng_audiocolordp_btn" />
        <Option name="deng_7audiocolor_check" />
        <Option name="audio_BkColor_check" />
        <Option name="audio_FgColor_check" />
      </LightControl>
      <LightControl name="BrokenLightControl" />
      <MpDevicePower name="power">
        <HorizontalLayout name="device_power_Layout" />
      </MpDevicePower>
    </PumpDevice>
    <PumpDevice name="page_b">
      <Button name="apply" />
      <VerticalLayout name="no_picture">
        <DeviceKeyButton name="key_0" userdata="light_0" />
      </VerticalLayout>
    </PumpDevice>
  </HorizontalLayout>
</Window>)";

// Opens a window with both device pages of the skin for each test. SetUp gives the pages counts
// but does not call InitPage, so tests that need the button lists, the picture panel or the
// preview call it themselves, directly or through PreviewTab.
class DeviceBase : public ::testing::Test {
 protected:
  // Both registrations must come before Open: the skin is built there, and its tags, PumpDevice
  // among them, are turned into controls through the factory. The assertions stop a test before it
  // uses a page that was not found.
  void SetUp() override {
    device_test::RegisterDeviceControls();
    DuiLib::CControlFactory::GetInstance()->RegistControl(L"PumpDevice", &CreatePumpDevice);
    ASSERT_TRUE(host.Open(800, 600));
    pageA = host.FindAs<PumpDevice>(L"page_a");
    pageB = host.FindAs<PumpDevice>(L"page_b");
    ASSERT_NE(pageA, nullptr);
    ASSERT_NE(pageB, nullptr);
    for (PumpDevice* page : {pageA, pageB}) {
      // Any page path will do as long as it is not empty; with an empty one InitPage sets both
      // counts to 0.
      page->SetPageXmlPath(L"XML/DeviceXml/mousedevice.xml");
      // The key and LED counts differ on purpose of the lookup: with 4 keys and 5 LEDs, the button
      // key_4 with light_4 is past the end of the key list but fits the last LED slot.
      page->SetKeyCount(4);
      page->SetLedCount(5);
    }
  }
  // Searches below one page instead of the whole window, because the two pages repeat names such
  // as "apply" and "key_0" and a window-wide search could not tell them apart.
  DuiLib::CControlUI* In(DuiLib::CControlUI* page, LPCTSTR name) {
    return host.Manager().FindSubControlByName(page, name);
  }
  // Page A built, on the tab that previews it on its picture, selected; null without the tab.
  CDeviceOptionUI* PreviewTab() {
    // InitPage has to run first, since it finds the picture panel that is handed to the tab below.
    // The tab keeps working on page A until a test detaches it with AttachDevice(nullptr).
    pageA->InitPage();
    auto* tab = host.FindAs<CDeviceOptionUI>(L"tab");
    if (tab == nullptr) return nullptr;
    tab->AttachDevice(pageA);
    tab->SetPreviewControl(pageA->GetPicturePanel());
    tab->SelectDevice(true);
    return tab;
  }
  // The names of the buttons in a list, "-" where there is none.
  static std::wstring Names(const std::vector<CDeviceKeyButtonUI*>& buttons) {
    // Each entry is followed by a blank, the last one too, so expected strings end in a blank:
    // four empty slots give "- - - - ".
    std::wstring names;
    for (CDeviceKeyButtonUI* button : buttons) names += (button ? button->GetName().str() : L"-") + L" ";
    return names;
  }

  // Declared before host so that it is constructed first and destroyed last; the window lives
  // entirely within the environment.
  pellix::test::DuiEnvironment env;
  DuiHost host{kPagesSkin};
  PumpDevice* pageA = nullptr;
  PumpDevice* pageB = nullptr;
};

// Checks the collecting rules on page A against slots 0-3 for keys and 0-4 for LEDs, then on page
// B, which has a key button but no picture panel.
TEST_F(DeviceBase, InitPageFillsTheKeyAndLedButtonsByIndex) {
  pageA->InitPage();
  EXPECT_EQ(pageA->GetPicturePanel(), In(pageA, L"picture_a"));
  // Names "key_N" by N and user data "light_N" by N, without regard to case; negative numbers,
  // numbers past the list and controls that are no key buttons are ignored; only the first
  // picture panel counts.
  EXPECT_EQ(Names(pageA->GetKeyButtons()), L"key_0 key_1 KEY_2 key_3 ");
  // The two lists are filled independently from the same buttons. KEY_2 carries LIGHT_0 and so is
  // LED 0, other_3 is LED 1 although its name makes it no key, and key_0 is LED 2. The hidden
  // key_3 is collected like the others; visibility matters only when a frame is shown.
  EXPECT_EQ(Names(pageA->GetLedButtons()), L"KEY_2 other_3 key_0 key_3 key_4 ");

  // LED buttons start white, alpha 255, shown; a key-only button keeps its start state.
  for (CDeviceKeyButtonUI* led : pageA->GetLedButtons()) {
    // Starts from values that differ from the expected ones, so a getter that left an output
    // untouched would fail the checks.
    DWORD colour = 0;
    int alpha = 0;
    BYTE shown = 0;
    led->GetLightColor(&colour, &alpha, &shown);
    EXPECT_EQ(colour, 0xFFFFFFu) << led->GetName().str().c_str();
    EXPECT_EQ(alpha, 255);
    EXPECT_EQ(shown, 1);
  }
  DWORD colour = 0;
  int alpha = 0;
  BYTE shown = 9;
  // key_1 has no user data, so it never became an LED button and InitPage did not turn it white.
  pageA->GetKeyButtons()[1]->GetLightColor(&colour, &alpha, &shown);
  EXPECT_EQ(alpha, 200);
  EXPECT_EQ(shown, 0);

  // A page without a picture panel keeps both lists empty of buttons.
  pageB->InitPage();
  EXPECT_EQ(pageB->GetPicturePanel(), nullptr);
  // The lists keep their lengths of 4 and 5 with null entries, so code that walks them by index
  // must check each pointer.
  EXPECT_EQ(Names(pageB->GetKeyButtons()), L"- - - - ");
  EXPECT_EQ(Names(pageB->GetLedButtons()), L"- - - - - ");
}

TEST_F(DeviceBase, WithoutAPageTheDeviceHasNoButtonsAndNoLeds) {
  // Overrides the path from SetUp. The counts 4 and 5 set there must then fall to 0, in the
  // engine's frame as well as in the device.
  pageA->SetPageXmlPath(L"");
  pageA->InitPage();
  EXPECT_EQ(pageA->GetKeyCount(), 0);
  EXPECT_EQ(pageA->GetLedCount(), 0);
  EXPECT_TRUE(pageA->GetKeyButtons().empty());
  EXPECT_TRUE(pageA->GetLedButtons().empty());
  EXPECT_EQ(pageA->GetLightEngine().m_frame.GetLedCount(), 0);
}

TEST_F(DeviceBase, CountsAreClampedAndSettingTheLedCountClearsTheFrame) {
  COstrelUSBDevice device;
  device.SetKeyCount(500);
  device.SetLedCount(300);
  EXPECT_EQ(device.GetKeyCount(), 170);
  EXPECT_EQ(device.GetLedCount(), 170);
  EXPECT_EQ(device.GetKeyButtons().size(), 170u);
  device.SetKeyCount(-2);
  EXPECT_EQ(device.GetKeyCount(), 0);

  device.SetLedCount(15);
  device.SetLedColor(3, LedColor{1, 2, 3, 4});
  {
    // The light list is written directly, so the frame lock is taken by hand. The block releases
    // it before the next call on the device.
    lighting::LightEngineState& engine = device.GetLightEngine();
    CSingleLock lock(&engine.m_frameLock, TRUE);
    engine.m_lightList[7].Red = 99;
  }
  device.SetLedCount(15);  // the same count still clears every colour and light item
  EXPECT_EQ(PackLedColor(device.GetLedColor(3)), 0u);
  lighting::LightEngineState& engine = device.GetLightEngine();
  // Declared after the device, so it is released before the device and its engine are destroyed at
  // the end of the test.
  CSingleLock lock(&engine.m_frameLock, TRUE);
  ASSERT_EQ(engine.m_lightList.size(), 15u);
  EXPECT_EQ(engine.m_lightList[7], LightInfo{});
}

TEST_F(DeviceBase, NotificationsReachOnlyTheDevicePageTheirSenderLiesIn) {
  // Both pages are registered with the same manager, so each is offered each click and has to drop
  // those sent from the other page.
  host.Manager().AddNotifier(pageA);
  host.Manager().AddNotifier(pageB);
  platform::TraceCapture trace;
  DuiLib::CControlUI* applyA = In(pageA, L"apply");
  DuiLib::CControlUI* applyB = In(pageB, L"apply");
  // If both lookups returned the same button, the checks below could not show which page a click
  // belongs to.
  ASSERT_NE(applyA, applyB);

  host.Manager().SendNotify(applyA, DuiLib::DUI_MSGTYPE_CLICK);
  host.Manager().SendNotify(applyB, DuiLib::DUI_MSGTYPE_CLICK);
  host.Manager().SendNotify(applyB, DuiLib::DUI_MSGTYPE_CLICK);
  EXPECT_EQ(pageA->clicks, std::vector<DuiLib::CControlUI*>{applyA});
  EXPECT_EQ(pageB->clicks, (std::vector<DuiLib::CControlUI*>{applyB, applyB}));
  // The device traces this text once for a notification it lets through. Three clicks offered to
  // two pages make six offers, of which three pass. The comparison is exact, blanks included, so
  // the literal must match the device's text character by character.
  int passed = 0;
  for (const std::wstring& line : trace.Lines()) passed += line == L"测试成功   、n" ? 1 : 0;
  EXPECT_EQ(passed, 3);
  host.Manager().RemoveNotifier(pageA);
  host.Manager().RemoveNotifier(pageB);
}

TEST_F(DeviceBase, FunctionPagesSwitchTheTwoTabLayouts) {
  auto* functions = dynamic_cast<DuiLib::CTabLayoutUI*>(In(pageA, L"device_function_switch"));
  auto* keyFunctions = dynamic_cast<DuiLib::CTabLayoutUI*>(In(pageA, L"device_key_function_switch"));
  ASSERT_NE(functions, nullptr);
  ASSERT_NE(keyFunctions, nullptr);
  struct Case {
    int page, kind;
    int f, k;  // k -1: left as it was (set to 1 before)
  };
  // Page 4 is the one that is tried with several kinds: kinds 1 and 2 select function tab 3 and
  // leave the key tab alone, while kinds 3 and 7 select function tab 0 with key tab 2. The numbers
  // 0, 10 and -1 end up on tab 0 of both layouts.
  const Case cases[] = {
      {1, 2, 0, 0},  {2, 2, 0, 1},  {3, 2, 1, -1}, {4, 1, 3, -1}, {4, 2, 3, -1}, {4, 3, 0, 2},
      {4, 7, 0, 2},  {5, 2, 2, -1}, {6, 2, 0, 1},  {7, 2, 0, 2},  {8, 2, 1, -1}, {9, 1, 4, -1},
      {0, 2, 0, 0},  {10, 2, 0, 0}, {-1, 2, 0, 0},
  };
  for (const Case& c : cases) {
    pageA->SetKind(c.kind, 0);
    // Both layouts are put back to known tabs before each call, so a case cannot inherit the
    // selection of the one before; an untouched key tab is then recognised by still being at 1.
    functions->SelectItem(2);
    keyFunctions->SelectItem(1);
    pageA->ShowFunctionPage(c.page);
    EXPECT_EQ(pageA->GetFunctionPage(), c.page);
    EXPECT_EQ(functions->GetCurSel(), c.f) << "page " << c.page << " kind " << c.kind;
    EXPECT_EQ(keyFunctions->GetCurSel(), c.k >= 0 ? c.k : 1) << "page " << c.page << " kind " << c.kind;
  }

  // A page that lacks the tab layouts only stores the page number.
  pageB->ShowFunctionPage(4);
  EXPECT_EQ(pageB->GetFunctionPage(), 4);
  // Still the 0 that the last case, page -1, left on page A; the call on page B must not reach
  // into the other page's layouts.
  EXPECT_EQ(functions->GetCurSel(), 0);
}

TEST_F(DeviceBase, LightControlOnAKeyboardStartsTheDevicesLightControl) {
  struct Case {
    int kind, flag;
    std::vector<int> commands;
  };
  // Only kind 1 with the flag set sends something, the single command 0x1C. The flag itself is
  // stored for each kind listed.
  const Case cases[] = {{1, 1, {0x1C}}, {1, 0, {}}, {2, 1, {}}, {3, 1, {}}, {7, 1, {}}};
  for (const Case& c : cases) {
    // A new bus, keyboard and device for each case, so the commands counted are those of this case
    // alone.
    test_support::ScopedEmulatedBus bus;
    std::shared_ptr<emulator::VirtualDevice> keyboard = device_test::PlugKeyboard(bus, false);
    COstrelUSBDevice device;
    ASSERT_TRUE(device_test::AttachCommandLink(device.GetCommandLink(), *keyboard, false));
    // The kind must be set and the link attached before SetLightControl, which decides by the kind
    // whether to send at that moment.
    device.SetKind(c.kind, 0);
    device.SetLightControl(c.flag);
    EXPECT_EQ(device.HasLightControl(), c.flag);
    EXPECT_EQ(device_test::CommandsTaken(*keyboard), c.commands) << "kind " << c.kind << " flag " << c.flag;
  }
}

TEST_F(DeviceBase, PreviewColoursTheVisibleLedButtonsWhileHoldingLightControl) {
  pageA->InitPage();
  const LedColor colour{0x12, 0x34, 0x56, 0x80};
  for (int led = 0; led < 5; ++led) pageA->SetLedColor(led, colour);
  // Packs a button's light state into one "word/alpha/shown" string, so a single comparison covers
  // all three and a failure prints them together.
  auto state = [](CDeviceKeyButtonUI* button) {
    DWORD word = 0;
    int alpha = 0;
    BYTE shown = 0;
    button->GetLightColor(&word, &alpha, &shown);
    return std::to_string(word) + "/" + std::to_string(alpha) + "/" + std::to_string(shown);
  };
  const std::string white = std::to_string(0xFFFFFF) + "/255/1";
  // Alpha 0x80 is 128 in decimal, hence "/128/1"; the colour goes through PreviewColorWord because
  // the button holds it as a packed word.
  const std::string lit = std::to_string(PreviewColorWord(colour)) + "/128/1";

  pageA->SetLightControl(0);
  pageA->ShowLightFrame();
  // Without light control the frame is not copied, so the button still has the white that InitPage
  // gave it.
  EXPECT_EQ(state(pageA->GetLedButtons()[0]), white);

  pageA->SetLightControl(1);
  pageA->ShowLightFrame();
  EXPECT_EQ(state(pageA->GetLedButtons()[0]), lit);
  EXPECT_EQ(state(pageA->GetLedButtons()[4]), lit);
  EXPECT_EQ(state(pageA->GetLedButtons()[3]), white) << "a hidden button is skipped";
}

TEST_F(DeviceBase, DeviceTabsPreviewTimerShowsTheFrameOnTheKeyButtons) {
  CDeviceOptionUI* tab = PreviewTab();
  ASSERT_NE(tab, nullptr);
  const LedColor colour{0x40, 0x80, 0xC0, 0xFF};
  pageA->SetLedColor(2, colour);

  // Sets a 5 ms timer and then steps by the same 5 ms, so the preview runs from the tab's timer
  // and not from a direct call.
  host.Manager().SetTimer(tab, TIMER_LIGHT_PREVIEW, 5);
  device_test::Step(5);
  DWORD word = 0;
  int alpha = 0;
  pageA->GetLedButtons()[2]->GetLightColor(&word, &alpha, nullptr);
  EXPECT_EQ(word, PreviewColorWord(colour));
  EXPECT_EQ(alpha, 0xFF);
  // The LEDs still dark in the frame show dark on the picture.
  pageA->GetLedButtons()[0]->GetLightColor(&word, &alpha, nullptr);
  // This button was white after InitPage, so a 0 here shows that the tick wrote it as well and did
  // not stop at the LED that was set.
  EXPECT_EQ(word, 0u);
  tab->AttachDevice(nullptr);
}

TEST_F(DeviceBase, PreviewRepaintsThePictureOnlyWhenWhatItShowsChanged) {
  CDeviceOptionUI* tab = PreviewTab();
  ASSERT_NE(tab, nullptr);
  DuiLib::CHeadlessBackend& backend = DuiLib::GetHeadlessBackend();
  // One run of the preview timer; true when it repainted the window.
  auto previewPaints = [&] {
    // Pumps first so that a repaint still pending from earlier steps is not counted as one caused
    // by the timer; the count is taken only afterwards.
    DuiHost::Pump();
    const int paints = backend.PaintCount(host.Handle());
    host.Manager().SetTimer(tab, TIMER_LIGHT_PREVIEW, 5);
    device_test::Step(5);
    return backend.PaintCount(host.Handle()) > paints;
  };
  EXPECT_TRUE(previewPaints()) << "the first frame";
  EXPECT_FALSE(previewPaints()) << "the same frame again";

  pageA->SetLedColor(2, LedColor{0x40, 0x80, 0xC0, 0xFF});
  EXPECT_TRUE(previewPaints()) << "one LED changed";
  EXPECT_FALSE(previewPaints());
  // Red, green and blue stay as they were and only alpha goes from 0xFF to 0x7F, so the change
  // check has to include alpha.
  pageA->SetLedColor(2, LedColor{0x40, 0x80, 0xC0, 0x7F});
  EXPECT_TRUE(previewPaints()) << "its alpha only";

  // A change while the window is inactive is painted once it is active again.
  pageA->SetWindowActive(0);
  pageA->SetLedColor(0, LedColor{1, 2, 3, 0xFF});
  // Two ticks pass without a paint, and the first one after reactivation paints: the change must
  // stay pending while the window is inactive, not be marked as shown.
  EXPECT_FALSE(previewPaints());
  EXPECT_FALSE(previewPaints());
  pageA->SetWindowActive(1);
  EXPECT_TRUE(previewPaints());
  EXPECT_FALSE(previewPaints());

  // The LED of a hidden button is not drawn.
  pageA->SetLedColor(3, LedColor{9, 9, 9, 0xFF});
  // LED 3 belongs to key_3, which the skin makes invisible, so its new colour changes nothing in
  // the picture.
  EXPECT_FALSE(previewPaints());
  tab->AttachDevice(nullptr);
}

TEST_F(DeviceBase, BatteryDisplayHidesItsPowerLayoutWhileTheDeviceHasNoBattery) {
  auto* power = dynamic_cast<CMpDevicePowerUI*>(In(pageA, L"power"));
  ASSERT_NE(power, nullptr);
  DuiLib::CControlUI* layout = In(power, L"device_power_Layout");
  COstrelUSBDevice device;
  device.SetPowerControl(power);
  // A new device has no battery, so handing it the control is enough to hide the layout.
  EXPECT_FALSE(layout->IsOwnVisible());
  EXPECT_EQ(device.GetPowerControl(), power);
  layout->SetVisible(true);  // as a reported charge shows it
  device.SetHasBattery(1);
  EXPECT_TRUE(layout->IsOwnVisible());
  EXPECT_EQ(device.HasBattery(), 1);
  device.SetHasBattery(0);
  EXPECT_FALSE(layout->IsOwnVisible());
  // The battery has to be back before SetMinimized(1), or that value would be dropped.
  device.SetHasBattery(1);

  // Minimised is kept only for a device with a battery.
  device.SetMinimized(1);
  EXPECT_EQ(device.IsMinimized(), 1);
  device.SetHasBattery(0);
  device.SetMinimized(0);
  // The 1 stored earlier survives twice: losing the battery does not reset it, and the 0 passed
  // afterwards is ignored because there is no battery.
  EXPECT_EQ(device.IsMinimized(), 1);
}

TEST_F(DeviceBase, InterfaceRecordSetsKindAndSubKind) {
  HidInterfaceRecord record;
  record.m_vendorId = 0x7A3C;
  record.m_kind = 6;
  record.m_linkRole = kLinkRoleInput;
  record.m_devicePath = L"\\\\?\\hid#vid_7a3c&pid_22ab&mi_01#x";
  COstrelUSBDevice device;
  // Fills in other values first, so 6 and 0xFF can only come from taking over the record.
  device.SetKind(9, 9);
  device.SetInterfaceRecord(record);
  EXPECT_EQ(device.GetKind(), 6);
  EXPECT_EQ(device.GetSubKind(), 0xFF);
  EXPECT_EQ(device.GetInterfaceRecord().m_devicePath, record.m_devicePath);
  EXPECT_TRUE(device.GetInterfaceRecord().IsSame(record));
}

TEST_F(DeviceBase, MusicLightSettingIsStoredAndShownOnTheLightingPage) {
  AudioLightInfo info;
  info.AudioMode = 2;
  info.FgColorR = 0x11;
  info.ColorTypeFlags = 1;

  // Before the lighting page is known the setting is only stored.
  pageA->SetAudioLightInfo(info);
  // The argument 1 asks for the values on the page; with no page set, the device answers with the
  // stored setting.
  EXPECT_EQ(pageA->GetAudioLightInfo(1), info);

  auto* page = dynamic_cast<CLightControlUI*>(In(pageA, L"LightControlItem"));
  ASSERT_NE(page, nullptr);
  pageA->UseLightPage(page);
  info.AudioMode = 1;
  pageA->SetAudioLightInfo(info);
  auto* combo = dynamic_cast<DuiLib::CComboUI*>(In(page, L"light_combo_audiomodeSelect"));
  EXPECT_EQ(combo->GetCurSel(), 1);
  // Read back from the page: the user picked mode 2 and the button's colour is taken.
  combo->SelectItem(2, false, false);
  // The colour is ARGB, so 0xFF405060 gives red 0x40, green 0x50 and blue 0x60.
  In(page, L"deng_audiocolordp_btn")->SetBkColor(0xFF405060);
  const AudioLightInfo read = pageA->GetAudioLightInfo(1);
  EXPECT_EQ(read.AudioMode, 2);
  EXPECT_EQ(read.FgColorR, 0x40);
  EXPECT_EQ(read.FgColorB, 0x60);
  // The argument 0 returns the stored setting. It was mode 1 before, so mode 2 shows that reading
  // from the page also stored what was read.
  EXPECT_EQ(pageA->GetAudioLightInfo(0).AudioMode, 2);

  // A lighting page without its music controls: the device keeps the stored setting and goes on.
  pageA->UseLightPage(dynamic_cast<CLightControlUI*>(In(pageA, L"BrokenLightControl")));
  AudioLightInfo other;
  other.AudioMode = 4;
  platform::TraceCapture trace;
  EXPECT_NO_THROW(pageA->SetAudioLightInfo(other));
  AudioLightInfo kept;
  EXPECT_NO_THROW(kept = pageA->GetAudioLightInfo(1));
  EXPECT_EQ(kept, other);
  // The absent controls are reported in the trace instead of by an exception.
  EXPECT_FALSE(trace.Lines().empty());
}

// Points XDG_DATA_HOME at a temporary folder for each test, so the folders a device creates land
// there and not in the user's own data.
class DeviceFolders : public ::testing::Test {
 protected:
  void SetUp() override {
    m_root = std::filesystem::temp_directory_path() /
             ("pellix-device-folders-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
              std::to_string(reinterpret_cast<std::uintptr_t>(this)));
    std::filesystem::create_directories(m_root);
    // Copies the old value at once, because the pointer from getenv may not outlive the setenv
    // below. The separate flag tells a variable that was unset from one that was set but empty.
    if (const char* old = std::getenv("XDG_DATA_HOME")) m_old = old, m_hadOld = true;
    setenv("XDG_DATA_HOME", m_root.c_str(), 1);
  }
  void TearDown() override {
    if (m_hadOld)
      setenv("XDG_DATA_HOME", m_old.c_str(), 1);
    else
      unsetenv("XDG_DATA_HOME");
    // With an error code the removal reports a failure instead of throwing, so a leftover folder
    // does not fail the test.
    std::error_code ignored;
    std::filesystem::remove_all(m_root, ignored);
  }

  std::filesystem::path m_root;
  std::string m_old;
  bool m_hadOld = false;
};

TEST_F(DeviceFolders, UserDataFolderIsCreatedPerDeviceInTheProductFolder) {
  COstrelUSBDevice device;
  device.SetDeviceName(L"MousePad");
  const std::filesystem::path product = m_root / "Brevik R210-NX";
  // Makes sure the folder is not there yet, so its existence afterwards is the work of
  // GetUserDataFolder, which has to create both levels.
  ASSERT_FALSE(std::filesystem::exists(product));
  const std::wstring folder = device.GetUserDataFolder().str();
  EXPECT_EQ(folder, platform::FromUtf8((product / "MousePad").string()) + L"/");
  EXPECT_TRUE(std::filesystem::is_directory(product / "MousePad"));
  EXPECT_EQ(device.GetUserDataFolder().str(), folder) << "a second call finds the folders";
}

TEST_F(DeviceFolders, DefaultDataLiesInTheProgramFolder) {
  COstrelUSBDevice device;
  device.SetDeviceName(L"mouse");
  // Compares the path texts only; neither the folder nor the profile file has to exist for this
  // test.
  EXPECT_EQ(device.GetDefaultDataFolder().str(), platform::ProgramFolder() + L"DefaultData/");
  EXPECT_EQ(device.GetDefaultProfilePath().str(), platform::ProgramFolder() + L"DefaultData/mouse.Json");
}

}  // namespace
