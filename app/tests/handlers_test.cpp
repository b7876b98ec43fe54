// The main window's page handlers and forwarders on a real CMainWnd (headless, stepping clock):
// devices that record the chain calls they get, a lighting page and a profile bar from a small
// skin, scripted message-box answers.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app/light_sync.h"
#include "app/tests/main_window_test_support.h"
#include "device_core/device_link.h"
#include "device_core/trace_log.h"
#include "pages/device_option_ui.h"
#include "pages/device_profile_ui.h"
#include "pages/light_control_ui.h"
#include "pages/screen_types.h"
#include "platform/dui/controls.h"
#include "platform/dui/list.h"
#include "platform/dui/tray_recording.h"
#include "tests/support/channel_peer.h"
#include "tests/support/input_support.h"

using namespace DuiLib;
using namespace pellix::test;

namespace {

// Notifications are fed straight into a real main window, and what comes back is compared: the
// ordered log of device calls, the stored light and music records, the page's controls and the
// message boxes raised. The fixture writes this skin to disk, builds the window from it and then
// takes over the message boxes. Recording devices added as tabs share the fixture's log, with the
// device kind in front of each line, so call order across devices can be checked. A test seeds the
// state, clears the log, sends a notification and compares. Screen flags are program globals, so
// the fixture resets them around a test.
constexpr char kHandlerSkin[] = R"(<?xml version="1.0" encoding="utf-8"?>
<Window size="1000,640">
  <VerticalLayout name="root">
    <HorizontalLayout height="40">
      <Button name="setbtn" virtualwnd="mainpage"/>
      <Button name="minbtn" virtualwnd="mainpage"/>
      <Button name="closebtn" virtualwnd="mainpage"/>
      <Button name="control_light_status"/>
      <Label name="str_test" visible="false"/>
    </HorizontalLayout>
    <HorizontalLayout name="device_select_layout" height="40"/>
    <VerticalLayout name="device_pages"/>
    <VerticalLayout name="No_device_Link"/>
    <HorizontalLayout name="morvel_row">
      <Edit name="morvel_DPI_edit_1"/><Slider name="morvel_DPI_slider_1" min="200" max="6500"/>
      <Edit name="morvel_DPI_edit_2"/>
      <Edit name="keyset_keyboard_text_edit"/>
    </HorizontalLayout>
    <LightControl name="light">
      <Combo name="light_combo_modeSelect">
        <ListLabelElement text="m0"/><ListLabelElement text="m1"/><ListLabelElement text="m2"/>
        <ListLabelElement text="m3"/><ListLabelElement text="m4"/>
      </Combo>
      <Slider name="deng_light_slider" min="0" max="4"/>
      <Slider name="deng_speed_slider" min="0" max="4"/>
      <Edit name="deng_edit_R"/><Edit name="deng_edit_G"/><Edit name="deng_edit_B"/>
      <ColorPalette name="deng_Color_Pallet"/>
      <Button name="deng_colordp_btn"/>
      <Button name="color_option_0" bkcolor="#FF102030"/>
      <Button name="color_option_3" bkcolor="#FFA0B0C0"/>
      <Option name="deng_7color_check"/>
      <Option name="deng_FXL_check" group="light_fx"/>
      <Option name="deng_FXR_check" group="light_fx"/>
      <Combo name="light_combo_audiomodeSelect"><ListLabelElement text="a0"/></Combo>
      <ColorPalette name="deng_audioColor_Pallet"/><Button name="deng_audiocolordp_btn"/>
      <Edit name="deng_audioedit_R"/><Edit name="deng_audioedit_G"/><Edit name="deng_audioedit_B"/>
      <Option name="audio_BkColor_check" group="audio_target"/><Option name="audio_FgColor_check" group="audio_target"/>
      <Button name="audiocolor_option_2" bkcolor="#FF445566"/>
    </LightControl>
    <LightControl name="light_without_music">
      <Edit name="deng_audioedit_R"/>
    </LightControl>
  </VerticalLayout>
</Window>
)";

// A device that records the chain calls it gets, in order.
class RecordingDevice : public COstrelUSBDevice {
 public:
  // Several devices can write to one log because the kind goes in front of each line; a keyboard's
  // save appears as "1:SaveProfile". The log is borrowed and has to outlive the device.
  RecordingDevice(int kind, std::vector<std::string>* log) : m_log(log) { SetKind(kind, 0); }
  void UsePage(CLightControlUI* page) { m_lightControlPage = page; }
  void UseProfileBar(CDeviceProfileUI* bar) { m_profileBar = bar; }
  // Logs first, then hands the record to the base class so that GetLightInfo returns what the
  // handler stored. Tests seed a record by calling the base version by its qualified name, which
  // skips this override and leaves the log untouched.
  void SetLightInfo(LightInfo info) override {
    Log("SetLightInfo");
    COstrelUSBDevice::SetLightInfo(info);
  }
  // Not passed on to the base class, unlike the two setters: the call is recorded and ends here.
  // The same holds for ApplyProfile and WriteSettings, which answer 1.
  void SaveProfile() override { Log("SaveProfile"); }
  int ApplyProfile() override {
    Log("ApplyProfile");
    return 1;
  }
  // All five arguments go into the line, so comparing it with the text from Write() checks the
  // values as well as the fact that the call was made.
  int WriteSettings(int a, int b, int c, int d, int e) override {
    Log("WriteSettings(" + std::to_string(a) + "," + std::to_string(b) + "," + std::to_string(c) + "," +
        std::to_string(d) + "," + std::to_string(e) + ")");
    return 1;
  }
  // The flag is part of the log line because handlers differ in it: the music tests expect 1 for
  // presets and for clearing the background, and 0 for a typed colour value.
  AudioLightInfo GetAudioLightInfo(int readColour) override {
    Log("GetAudioLightInfo(" + std::to_string(readColour) + ")");
    return COstrelUSBDevice::GetAudioLightInfo(readColour);
  }
  void SetAudioLightInfo(AudioLightInfo info) override {
    Log("SetAudioLightInfo");
    COstrelUSBDevice::SetAudioLightInfo(info);
  }
  // Reads the stored record directly. Going through GetAudioLightInfo would add a line to the log
  // that the handler did not cause.
  AudioLightInfo StoredAudio() const { return m_audioLightInfo; }
  // Sets the field without going through SetAudioLightInfo, so nothing is logged and the page is
  // not asked to show the record. The test with the incomplete page depends on that.
  void StoreAudio(const AudioLightInfo& info) { m_audioLightInfo = info; }

 private:
  void Log(const std::string& line) {
    if (m_log) m_log->push_back(std::to_string(GetKind()) + ":" + line);
  }
  std::vector<std::string>* m_log;
};

// Owns the environment, the window, the shared log and the scripted message-box answers for one
// test. GoogleTest builds a new fixture for each TEST_F, so these members start empty, while the
// globals have to be reset by hand.
class HandlerTest : public ::testing::Test {
 public:
  // The skin file has to exist before the window is built from it, which is why the host is
  // created here and not in the member initialisers.
  HandlerTest() {
    env.Folder().Write(L"skin/main.xml", kHandlerSkin);
    host = std::make_unique<MainWindowHost>();
    // Records the question and answers at once instead of blocking on a dialog. Null titles and
    // texts are stored as empty strings, since building a std::wstring from a null pointer is
    // undefined.
    SetMainMessageBoxForTesting([this](LPCTSTR title, LPCTSTR text, int resource, int buttons) {
      boxes.push_back({title ? title : L"", text ? text : L"", resource, buttons});
      // Answers are used front first, one per box. With none left the box returns 0, which the
      // handlers take as cancel or decline, so a test that wants a confirmation must queue a 1.
      const UINT answer = answers.empty() ? 0 : answers.front();
      if (!answers.empty()) answers.erase(answers.begin());
      return answer;
    });
    // These are globals that outlive the fixture. A value left by an earlier test would make a
    // page change raise the unsaved-frames question unexpectedly.
    g_screenFramesChanged = 0;
    g_screenPageShown = 0;
    ScreenUndoIndex = 0;
  }
  // The order matters. The message-box hook captures this fixture, so it is removed first. The
  // host is then destroyed explicitly, because members go in reverse order and the log would
  // otherwise be gone while devices in the window still point to it.
  ~HandlerTest() override {
    SetMainMessageBoxForTesting(nullptr);
    host.reset();
    g_screenFramesChanged = 0;
    ScreenUndoIndex = 0;
  }

  CMainWnd& Wnd() { return host->Window(); }
  CPaintManagerUI& Pm() { return *Wnd().GetPaintManager(); }
  // Gives null both when the name is not in the skin and when the control has another type, since
  // dynamic_cast passes a null through. Most callers use the result directly, so a renamed skin
  // control shows up as a crash in the test.
  template <class T = CControlUI>
  T* Find(LPCTSTR name) {
    return dynamic_cast<T*>(Pm().FindControl(name));
  }
  CLightControlUI* Light() { return Find<CLightControlUI>(_T("light")); }

  // A recording device in a tab of its own, listed by its kind; selected (current) when asked.
  RecordingDevice* AddDevice(int kind, bool select = true, bool open = true) {
    // The device is put into the page container before its tab is listed, and its link state is
    // set last. With open false the device stays listed but its link is closed, which is how the
    // same-mode test gets a device to be skipped.
    auto* device = new RecordingDevice(kind, &log);
    Find<CContainerUI>(_T("device_pages"))->Add(device);
    host->AddDeviceTab(device, select);
    device->GetCommandLink().SetOpen(open ? TRUE : FALSE);
    return device;
  }

  // A notification of type from the named control (or from control itself).
  void Notify(LPCTSTR type, CControlUI* control, WPARAM wParam = 0) {
    // A failed ASSERT returns from this helper, not from the calling test. The handler is then not
    // called, and the test goes on to its own checks with the failure already recorded.
    ASSERT_NE(control, nullptr);
    TNotifyUI msg;
    msg.sType = type;
    msg.pSender = control;
    msg.wParam = wParam;
    Wnd().Notify(msg);
  }
  // The looked-up control is passed on unchecked; a name missing from the skin gives null, which
  // the overload above reports as a failure.
  void Notify(LPCTSTR type, LPCTSTR name, WPARAM wParam = 0) { Notify(type, Find(name), wParam); }
  // A notification from a control made for it (names no skin holds), freed afterwards.
  void NotifyNamed(LPCTSTR type, const std::wstring& name, WPARAM wParam = 0) {
    // A control on the stack is enough because Wnd().Notify is called directly and returns before
    // the control goes out of scope. It belongs to no window, so this suits handlers that go by
    // the sender's name.
    CControlUI control;
    control.SetName(name.c_str());
    Notify(type, &control, wParam);
  }

  // The expected text of the final settings write, without the kind prefix. The screen size is
  // read from the globals when this is called, so the expectation follows whatever size is set at
  // that moment.
  std::string Write() const {
    return "WriteSettings(0,0,1," + std::to_string(g_screenWidth) + "," + std::to_string(g_screenHeight) + ")";
  }
  // The four lines a light change must produce, in order. For kind 1 they are "1:SetLightInfo",
  // "1:SaveProfile", "1:ApplyProfile" and "1:WriteSettings(0,0,1,w,h)", with w and h the current
  // screen size.
  std::vector<std::string> LightChain(int kind) const {
    const std::string k = std::to_string(kind) + ":";
    return {k + "SetLightInfo", k + "SaveProfile", k + "ApplyProfile", k + Write()};
  }

  // One recorded question, in the order the hook receives its parts. The texts are copied because
  // the pointers belong to the caller.
  struct Box {
    std::wstring title, text;
    int resource, buttons;
  };
  MainWindowEnvironment env;
  std::unique_ptr<MainWindowHost> host;
  std::vector<std::string> log;
  std::vector<Box> boxes;
  // Filled by a test before the action that raises the boxes; the hook removes an entry as it uses
  // it.
  std::vector<UINT> answers;
};

// --- The light chain -------------------------------------------------------------------------

TEST_F(HandlerTest, LightPageChangesRunTheChainAndClearTheHoldFlag) {
  // One row is one user action: act performs it, stored judges the record left on the device, and
  // holdCleared tells whether the sync flag must be off afterwards.
  struct Case {
    const char* what;
    std::function<void(HandlerTest&)> act;
    std::function<bool(const LightInfo&)> stored;
    bool holdCleared;
  };
  const Case cases[] = {
      {"mode 3 chosen",
       [](HandlerTest& t) {
         // The last argument keeps the combo from raising its own notification. The explicit
         // Notify below is then the sole trigger, and the chain is logged once instead of twice.
         // The seven-colour option is set the same way.
         t.Find<CComboUI>(_T("light_combo_modeSelect"))->SelectItem(3, false, false);
         t.Notify(DUI_MSGTYPE_ITEMSELECT, _T("light_combo_modeSelect"));
       },
       [](const LightInfo& i) { return i.SelectItem == 3; }, true},
      {"brightness 2",
       [](HandlerTest& t) {
         t.Find<CSliderUI>(_T("deng_light_slider"))->SetValue(2);
         t.Notify(DUI_MSGTYPE_VALUECHANGED, _T("deng_light_slider"));
       },
       [](const LightInfo& i) { return i.Light == 2; }, true},
      {"speed 4",
       [](HandlerTest& t) {
         t.Find<CSliderUI>(_T("deng_speed_slider"))->SetValue(4);
         t.Notify(DUI_MSGTYPE_VALUECHANGED, _T("deng_speed_slider"));
       },
       [](const LightInfo& i) { return i.Speed == 4; }, true},
      {"seven colours on",
       [](HandlerTest& t) {
         t.Find<COptionUI>(_T("deng_7color_check"))->Selected(true, false);
         t.Notify(DUI_MSGTYPE_SELECTCHANGED, _T("deng_7color_check"));
       },
       [](const LightInfo& i) { return i.MultiColor == 1; }, true},
      {"direction left",
       [](HandlerTest& t) { t.Notify(DUI_MSGTYPE_SELECTCHANGED, _T("deng_FXL_check")); },
       [](const LightInfo& i) { return i.Fx == 1; }, true},
      {"palette colour",
       [](HandlerTest& t) {
         // 0xFF0A141E splits into alpha FF, red 0x0A = 10, green 0x14 = 20 and blue 0x1E = 30, the
         // numbers the row checks in the stored record.
         t.Light()->SetPalletColor(0xFF0A141E);
         t.Notify(_T("colorchanged"), _T("deng_Color_Pallet"));
       },
       [](const LightInfo& i) { return i.Red == 10 && i.Green == 20 && i.Blue == 30 && i.MultiColor == 0; }, true},
      // A preset keeps the synchronised lighting's hold.
      {"preset 3 (upper case name)",
       [](HandlerTest& t) { t.NotifyNamed(DUI_MSGTYPE_CLICK, L"COLOR_OPTION_3"); },
       [](const LightInfo& i) { return i.Red == 0xA0 && i.Green == 0xB0 && i.Blue == 0xC0 && i.MultiColor == 0; },
       false},
      {"preset with the index left out is preset 0",
       [](HandlerTest& t) { t.NotifyNamed(DUI_MSGTYPE_CLICK, L"color_option_"); },
       [](const LightInfo& i) { return i.Red == 0x10 && i.Green == 0x20 && i.Blue == 0x30; }, false},
  };
  // Each row adds another mouse and makes it current, while those of earlier rows stay listed.
  // Since the log must hold exactly one chain, this also shows that a light change reaches the
  // current device and not its neighbours.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RecordingDevice* device = AddDevice(kDeviceKindMouse);
    device->UsePage(Light());
    LightInfo start;
    // Seven colours start switched on, so the colour rows that expect MultiColor 0 prove that
    // choosing a colour turned them off.
    start.MultiColor = 1;
    device->COstrelUSBDevice::SetLightInfo(start);
    // The hold is set before the action; otherwise a cleared flag could not be told from one that
    // was never set.
    device->GetCommandLink().SetSyncFlag(TRUE);
    // Cleared after the setup, so that lines recorded while the device was added and selected do
    // not count towards the chain.
    log.clear();
    c.act(*this);
    EXPECT_EQ(log, LightChain(kDeviceKindMouse));
    EXPECT_TRUE(c.stored(device->GetLightInfo()));
    EXPECT_EQ(device->GetCommandLink().GetSyncFlag(), c.holdCleared ? FALSE : TRUE);
  }
}

// A colour chosen whole (from the palette or a preset) shows on the page: its three numbers in the
// edits, the seven colours off, the palette and the colour button in that colour.
TEST_F(HandlerTest, AChosenColourShowsInTheEditsWithTheSevenColoursOff) {
  struct Case {
    const char* what;
    std::function<void(HandlerTest&)> act;
    DWORD colour;
    const wchar_t* red;
    const wchar_t* green;
    const wchar_t* blue;
  };
  const Case cases[] = {
      {"palette colour",
       [](HandlerTest& t) {
         t.Light()->SetPalletColor(0xFF0A141E);
         // The colour button starts black, so finding the chosen colour on it later shows that the
         // handler painted it.
         t.Find(_T("deng_colordp_btn"))->SetBkColor(0xFF000000);
         t.Notify(_T("colorchanged"), _T("deng_Color_Pallet"));
       },
       0xFF0A141E, L"10", L"20", L"30"},
      {"preset 3", [](HandlerTest& t) { t.NotifyNamed(DUI_MSGTYPE_CLICK, L"color_option_3"); }, 0xFFA0B0C0, L"160",
       L"176", L"192"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RecordingDevice* device = AddDevice(kDeviceKindMouse);
    device->UsePage(Light());
    // A start value of 7 occurs in none of the expected texts, so an edit the handler missed would
    // fail the comparison.
    for (LPCTSTR edit : {_T("deng_edit_R"), _T("deng_edit_G"), _T("deng_edit_B")}) Find(edit)->SetText(_T("7"));
    Light()->SetSevenColor(1);
    Light()->SetPalletColor(0xFF000000);
    c.act(*this);
    // For preset 3 the button's background 0xFFA0B0C0 gives 0xA0 = 160, 0xB0 = 176 and 0xC0 = 192,
    // shown as decimal text.
    EXPECT_EQ(Find(_T("deng_edit_R"))->GetText().str(), c.red);
    EXPECT_EQ(Find(_T("deng_edit_G"))->GetText().str(), c.green);
    EXPECT_EQ(Find(_T("deng_edit_B"))->GetText().str(), c.blue);
    EXPECT_FALSE(Light()->IsSevenColor());
    EXPECT_EQ(Light()->GetPalletColor(), c.colour);
    EXPECT_EQ(Find(_T("deng_colordp_btn"))->GetBkColor(), c.colour);
  }
}

// The slider reports 3 and the record already holds 3, so no chain may run. The hold must still
// go: touching the slider counts as the user taking over the light, even when the value is the
// same.
TEST_F(HandlerTest, BrightnessTheDeviceHasWritesNothingButClearsTheHold) {
  RecordingDevice* device = AddDevice(kDeviceKindMousePad);
  device->UsePage(Light());
  LightInfo start;
  start.Light = 3;
  device->COstrelUSBDevice::SetLightInfo(start);
  device->GetCommandLink().SetSyncFlag(TRUE);
  log.clear();
  Find<CSliderUI>(_T("deng_light_slider"))->SetValue(3);
  Notify(DUI_MSGTYPE_VALUECHANGED, _T("deng_light_slider"));
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(device->GetCommandLink().GetSyncFlag(), FALSE);
}

// Typed text, the byte that must be stored and the text the edit must show afterwards. Shown and
// stored can differ in form, as the "0255" row demonstrates.
TEST_F(HandlerTest, ColourEditsStoreAndShowAValueWithinTheByte) {
  struct Case {
    const wchar_t* edit;
    const wchar_t* typed;
    int stored;
    const wchar_t* shown;
  };
  // Values past the byte stop at its ends: "300" becomes 255 and "-1" becomes 0. Empty text and
  // letters count as 0. "0255" is within range, so its text stays as typed and is not rewritten to
  // "255".
  const Case cases[] = {
      {L"deng_edit_R", L"300", 255, L"255"}, {L"deng_edit_R", L"", 0, L"0"},     {L"deng_edit_G", L"abc", 0, L"0"},
      {L"deng_edit_G", L"-1", 0, L"0"},      {L"deng_edit_B", L"", 0, L"0"},     {L"deng_edit_B", L"300", 255, L"255"},
      {L"deng_edit_B", L"17", 17, L"17"},    {L"deng_edit_R", L"0255", 255, L"0255"},
  };
  RecordingDevice* device = AddDevice(kDeviceKindMouse);
  device->UsePage(Light());
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << platform::ToUtf8(c.edit) << " '" << platform::ToUtf8(c.typed) << "'");
    LightInfo start;
    // 99 is not a result in any row, so a colour byte that was not written stands out, and the two
    // channels not being edited keep a recognisable value.
    start.Red = start.Green = start.Blue = 99;
    start.MultiColor = 1;
    device->COstrelUSBDevice::SetLightInfo(start);
    Find(c.edit)->SetText(c.typed);
    log.clear();
    Notify(DUI_MSGTYPE_KILLFOCUS, c.edit);
    EXPECT_EQ(log, LightChain(kDeviceKindMouse));
    const LightInfo info = device->GetLightInfo();
    // Index 10 is the last letter of "deng_edit_R", "deng_edit_G" or "deng_edit_B" and picks the
    // channel to compare. An edit whose name has another length would need a different index.
    const BYTE value = c.edit[10] == L'R' ? info.Red : c.edit[10] == L'G' ? info.Green : info.Blue;
    EXPECT_EQ(value, c.stored);
    EXPECT_EQ(info.MultiColor, 0);
    EXPECT_EQ(Find(c.edit)->GetText().str(), c.shown);
    // The palette shows the record's colour.
    EXPECT_EQ(Light()->GetPalletColor(), 0xFF000000u | DWORD(info.Red) << 16 | DWORD(info.Green) << 8 | info.Blue);
  }
}

// Actions that must be ignored, in three stages: with no device listed, with a headset that has no
// lighting page, and with that page attached but a name that is not a light control.
TEST_F(HandlerTest, NoDeviceOrAnotherKindChangesNothing) {
  // No device at all.
  Notify(DUI_MSGTYPE_VALUECHANGED, _T("deng_light_slider"));
  NotifyNamed(DUI_MSGTYPE_CLICK, L"color_option_3");
  NotifyNamed(DUI_MSGTYPE_CLICK, L"deng_same_mode");
  Notify(DUI_MSGTYPE_KILLFOCUS, _T("deng_edit_R"));
  EXPECT_TRUE(log.empty());
  // A headset gets no keyboard or mouse page action; a device without a lighting page no light
  // action; "DPI_color_option_2" is not a light preset.
  RecordingDevice* headset = AddDevice(kDeviceKindHeadset);
  for (const wchar_t* name : {L"DPI_select_check_2", L"polling_rate_option_1", L"repeat_delay_check_1",
                              L"scrolls_page_check", L"winlockflag_option"})
    NotifyNamed(DUI_MSGTYPE_SELECTCHANGED, name);
  for (const wchar_t* name : {L"DPI_slider_1", L"scroll_speed_slider", L"repeat_rate_slider", L"key_shake_slider"})
    NotifyNamed(DUI_MSGTYPE_VALUECHANGED, name);
  NotifyNamed(DUI_MSGTYPE_KILLFOCUS, L"DPI_edit_0");
  Notify(DUI_MSGTYPE_VALUECHANGED, _T("deng_light_slider"));
  EXPECT_TRUE(log.empty());
  // The page is attached before the last check on purpose. Without it a light action would be
  // dropped anyway, and the test could not tell whether the name "DPI_color_option_2" was rejected
  // for merely containing "color_option_2".
  headset->UsePage(Light());
  NotifyNamed(DUI_MSGTYPE_CLICK, L"DPI_color_option_2");
  EXPECT_TRUE(log.empty());
}

// --- Music lighting --------------------------------------------------------------------------

TEST_F(HandlerTest, MusicColourGoesToTheEditedColourAndTheChainEndsAfterApply) {
  // Adds to the action the edited side, the flag expected in the read call and the whole record
  // expected afterwards. Rows that type into an edit also give its name and final text.
  struct Case {
    const char* what;
    BYTE colourType;  // byte 8: the foreground is edited
    std::function<void(HandlerTest&)> act;
    int flag;  // the read's flag
    AudioLightInfo expected;
    const wchar_t* edit = nullptr;  // an edit that shows the value limited to 0..255
    const wchar_t* shown = nullptr;
  };
  // Six different colour values, so a write to the wrong side or channel shows up. Seven colours
  // start on: foreground rows must clear them, while background rows must leave the 1 in place.
  AudioLightInfo base;
  base.BkColorR = 1, base.BkColorG = 2, base.BkColorB = 3;
  base.FgColorR = 4, base.FgColorG = 5, base.FgColorB = 6;
  base.SevenColorFlags = 1;
  // Builds an expected record by copying the base, setting the edited side and applying the row's
  // change. Fields a row does not mention are thereby expected to stay as they were.
  auto with = [&](std::function<void(AudioLightInfo&)> f, BYTE type) {
    AudioLightInfo a = base;
    a.ColorTypeFlags = type;
    f(a);
    return a;
  };
  const Case cases[] = {
      {"preset to the background", 0, [](HandlerTest& t) { t.NotifyNamed(DUI_MSGTYPE_CLICK, L"audiocolor_option_2"); },
       1, with([](AudioLightInfo& a) { a.BkColorR = 0x44, a.BkColorG = 0x55, a.BkColorB = 0x66; }, 0)},
      {"preset to the foreground clears seven colours", 1,
       [](HandlerTest& t) { t.NotifyNamed(DUI_MSGTYPE_CLICK, L"audiocolor_option_2"); }, 1,
       with([](AudioLightInfo& a) { a.FgColorR = 0x44, a.FgColorG = 0x55, a.FgColorB = 0x66, a.SevenColorFlags = 0; },
            1)},
      {"green edit 300 to the foreground", 1,
       [](HandlerTest& t) {
         t.Find(_T("deng_audioedit_G"))->SetText(_T("300"));
         t.Notify(DUI_MSGTYPE_KILLFOCUS, _T("deng_audioedit_G"));
       },
       0, with([](AudioLightInfo& a) { a.FgColorG = 255, a.SevenColorFlags = 0; }, 1), L"deng_audioedit_G", L"255"},
      {"blue edit -1 to the background", 0,
       [](HandlerTest& t) {
         t.Find(_T("deng_audioedit_B"))->SetText(_T("-1"));
         t.Notify(DUI_MSGTYPE_KILLFOCUS, _T("deng_audioedit_B"));
       },
       0, with([](AudioLightInfo& a) { a.BkColorB = 0; }, 0), L"deng_audioedit_B", L"0"},
      {"background cleared", 0, [](HandlerTest& t) { t.NotifyNamed(DUI_MSGTYPE_CLICK, L"Close_bkColor_btn"); }, 1,
       with([](AudioLightInfo& a) { a.BkColorR = a.BkColorG = a.BkColorB = 0; }, 0)},
  };
  RecordingDevice* device = AddDevice(kDeviceKindKeyboard);
  device->UsePage(Light());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    AudioLightInfo start = base;
    start.ColorTypeFlags = c.colourType;
    // The page must be attached before this call, because the base setter shows the record there
    // and the handlers later take the edited side from the page. The qualified call keeps the
    // seeding out of the log.
    device->COstrelUSBDevice::SetAudioLightInfo(start);  // the page shows it
    log.clear();
    c.act(*this);
    // Four lines, with a read in front and no WriteSettings at the end, unlike the light chain.
    // Comparing whole vectors makes an extra settings write a failure.
    const std::vector<std::string> chain = {"1:GetAudioLightInfo(" + std::to_string(c.flag) + ")",
                                            "1:SetAudioLightInfo", "1:SaveProfile", "1:ApplyProfile"};
    EXPECT_EQ(log, chain);
    const AudioLightInfo got = device->StoredAudio();
    EXPECT_EQ(got.BkColorR, c.expected.BkColorR);
    EXPECT_EQ(got.BkColorG, c.expected.BkColorG);
    EXPECT_EQ(got.BkColorB, c.expected.BkColorB);
    EXPECT_EQ(got.FgColorR, c.expected.FgColorR);
    EXPECT_EQ(got.FgColorG, c.expected.FgColorG);
    EXPECT_EQ(got.FgColorB, c.expected.FgColorB);
    EXPECT_EQ(got.SevenColorFlags, c.expected.SevenColorFlags);
    if (c.edit) {
      EXPECT_EQ(Find(c.edit)->GetText().str(), c.shown);
    }
  }
}

TEST_F(HandlerTest, AMusicPageWithoutItsControlsDoesNotEndTheProgram) {
  RecordingDevice* device = AddDevice(kDeviceKindKeyboard);
  // This page holds the red edit and none of the others, so a handler that reads all three colours
  // meets missing controls.
  device->UsePage(Find<CLightControlUI>(_T("light_without_music")));
  AudioLightInfo start;
  start.BkColorR = 7;
  start.FgColorG = 8;
  device->StoreAudio(start);
  log.clear();
  // The edits cannot be read: traced, nothing stored, no profile written.
  Find(_T("deng_audioedit_R"))->SetText(_T("40"));
  NotifyNamed(DUI_MSGTYPE_KILLFOCUS, L"deng_audioedit_R");
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(device->StoredAudio().BkColorR, 7);
  // Clearing the background works on the stored setting.
  NotifyNamed(DUI_MSGTYPE_CLICK, L"Close_bkColor_btn");
  EXPECT_EQ(device->StoredAudio().BkColorR, 0);
  EXPECT_EQ(device->StoredAudio().FgColorG, 8);
  // The number of calls made while clearing is left open; the one condition is that no settings
  // write is among them.
  for (const std::string& line : log) EXPECT_NE(line, "1:" + Write());
}

// --- Light to all devices --------------------------------------------------------------------

TEST_F(HandlerTest, SameModeForAllGivesEveryOpenDeviceItsFamilysCode) {
  // The devices are added in a different order from the one expected in the log, with the keyboard
  // last, so the check on order cannot pass by following the tab list.
  RecordingDevice* mouse = AddDevice(kDeviceKindMouse, false);
  RecordingDevice* pad = AddDevice(kDeviceKindMousePad, false);
  RecordingDevice* headset = AddDevice(kDeviceKindHeadset, false);
  RecordingDevice* closedPad = AddDevice(kDeviceKindMousePad, false, false);
  // Selected, so its light record is the source for the others.
  RecordingDevice* keyboard = AddDevice(kDeviceKindKeyboard, true);
  LightInfo blink;
  blink.SelectItem = 23;  // the keyboard's blink
  blink.Light = 3, blink.Speed = 2, blink.Fx = 1, blink.MultiColor = 0;
  blink.Red = 10, blink.Green = 20, blink.Blue = 30;
  blink.ZZCCLedMode = 5, blink.CustomGroup = 2;
  // Seeds the keyboard alone; the same values found later on the mouse, pad and headset must have
  // been copied by the handler.
  keyboard->COstrelUSBDevice::SetLightInfo(blink);
  log.clear();
  NotifyNamed(DUI_MSGTYPE_CLICK, L"deng_same_mode");

  // Keyboards first, then mice, pads and headsets; the closed pad is skipped.
  std::vector<std::string> expected;
  for (int kind : {kDeviceKindKeyboard, kDeviceKindMouse, kDeviceKindMousePad, kDeviceKindHeadset})
    for (const std::string& line : LightChain(kind)) expected.push_back(line);
  EXPECT_EQ(log, expected);
  // One effect has a different code per family: the keyboard's 23 becomes 4 on the mouse, pad and
  // headset. The other light fields are copied unchanged.
  const struct {
    RecordingDevice* device;
    BYTE mode;
  } got[] = {{keyboard, 23}, {mouse, 4}, {pad, 4}, {headset, 4}};
  for (const auto& g : got) {
    const LightInfo info = g.device->GetLightInfo();
    EXPECT_EQ(info.SelectItem, g.mode);
    EXPECT_EQ(info.Light, 3);
    EXPECT_EQ(info.Speed, 2);
    EXPECT_EQ(info.Fx, 1);
    EXPECT_EQ(info.Red, 10);
    EXPECT_EQ(info.Green, 20);
    EXPECT_EQ(info.Blue, 30);
    EXPECT_EQ(info.ZZCCLedMode, 5);
    EXPECT_EQ(info.CustomGroup, 2);
    EXPECT_EQ(g.device->GetCommandLink().GetSyncFlag(), TRUE);
  }
  EXPECT_EQ(closedPad->GetCommandLink().GetSyncFlag(), FALSE);
  // The stored settings use a family-neutral number for the effect, so neither 23 nor 4 is found
  // here but 2.
  const LightSyncSettings stored = LoadLightSyncSettings();
  EXPECT_EQ(stored.mode, 2);  // blink
  EXPECT_EQ(stored.brightness, 3);
  EXPECT_EQ(stored.speed, 2);
  EXPECT_EQ(stored.direction, 1);
  EXPECT_EQ(stored.red, 10);
  EXPECT_EQ(stored.green, 20);
  EXPECT_EQ(stored.blue, 30);

  // A mode outside the table (the keyboard's 7) changes nothing anywhere.
  LightInfo other = blink;
  // The brightness is changed along with the mode, so a handler that stored part of the record
  // before rejecting the mode would leave 1 instead of 3.
  other.SelectItem = 7;
  other.Light = 1;
  keyboard->COstrelUSBDevice::SetLightInfo(other);
  log.clear();
  NotifyNamed(DUI_MSGTYPE_CLICK, L"deng_same_mode");
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(mouse->GetLightInfo().SelectItem, 4);
  EXPECT_EQ(LoadLightSyncSettings().brightness, 3);
  // Puts default settings back, so the blink stored above does not stay behind.
  StoreLightSyncSettings(LightSyncSettings{});
}

// --- Window buttons --------------------------------------------------------------------------

TEST_F(HandlerTest, LightControlButtonTogglesAndTellsOtherPrograms) {
  // Declared before the channel is started, so the channel uses this folder, and the folder
  // outlives the peer declared after it.
  test_support::ScopedChannelFolder folder;
  platform::StartMessageChannel(MessagesFromOtherPrograms());
  test_support::ChannelPeer peer("900000032");
  RecordingDevice* device = AddDevice(kDeviceKindMouse);
  Notify(DUI_MSGTYPE_CLICK, _T("control_light_status"));
  EXPECT_EQ(Wnd().GetLightControl(), 0);
  EXPECT_EQ(device->HasLightControl(), 0);
  EXPECT_EQ(Find(_T("control_light_status"))->GetText().str(), L"不控制灯光");
  Notify(DUI_MSGTYPE_CLICK, _T("control_light_status"));
  EXPECT_EQ(Wnd().GetLightControl(), 1);
  EXPECT_EQ(device->HasLightControl(), 1);
  EXPECT_EQ(Find(_T("control_light_status"))->GetText().str(), L"控制灯光");
  peer.Receive(2, 2000);
  std::vector<std::pair<std::uint64_t, std::uint64_t>> seen;
  for (const auto& frame : peer.Named()) seen.emplace_back(frame.wParam, frame.lParam);
  // One message per click, both with wParam 1; lParam carries the new state, 0 for the light
  // released and 1 for it taken back. The order of arrival is checked too.
  const std::vector<std::pair<std::uint64_t, std::uint64_t>> expected = {{1, 0}, {1, 1}};
  EXPECT_EQ(seen, expected);
  platform::StopMessageChannel();
}

TEST_F(HandlerTest, ProfileMenuButtonMatchesOnlyWithItsOwnLetterCase) {
  RecordingDevice* device = AddDevice(kDeviceKindMousePad);
  // The skin has no profile bar, so a small one is built here. Its menu starts hidden, which gives
  // the first accepted click something to show and the second something to hide.
  auto* bar = new CDeviceProfileUI;
  auto* menu = new CVerticalLayoutUI;
  menu->SetName(_T("profile_menu_layout"));
  menu->SetVisible(false);
  bar->Add(menu);
  device->Add(bar);
  device->UseProfileBar(bar);
  // The light presets accept "COLOR_OPTION_3", but this button compares its name exactly. The
  // upper-case click must leave the menu hidden.
  NotifyNamed(DUI_MSGTYPE_CLICK, L"PROFILE_FUN_SPREAD_BTN");
  EXPECT_FALSE(bar->IsProfileMenuVisible());
  NotifyNamed(DUI_MSGTYPE_CLICK, L"profile_fun_spread_btn");
  EXPECT_TRUE(bar->IsProfileMenuVisible());
  NotifyNamed(DUI_MSGTYPE_CLICK, L"profile_fun_spread_btn");
  EXPECT_FALSE(bar->IsProfileMenuVisible());
}

// --- Focus and edits -------------------------------------------------------------------------

TEST_F(HandlerTest, ManualDpiEditIsLimitedAndMovesItsSlider) {
  AddDevice(kDeviceKindMouse);
  struct Case {
    const wchar_t* typed;
    const wchar_t* shown;
  };
  // The limits are 200 and 6500, the same as the slider's range in the skin. "9000" comes down to
  // 6500, "100" and "-5" go up to 200, and "abc" also ends at 200.
  const Case cases[] = {{L"100", L"200"}, {L"9000", L"6500"}, {L"abc", L"200"}, {L"3200", L"3200"}, {L"-5", L"200"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(platform::ToUtf8(c.typed));
    Find(_T("morvel_DPI_edit_1"))->SetText(c.typed);
    Notify(DUI_MSGTYPE_KILLFOCUS, _T("morvel_DPI_edit_1"));
    EXPECT_EQ(Find(_T("morvel_DPI_edit_1"))->GetText().str(), c.shown);
    // The slider is compared with the corrected text, not the typed one: after "9000" it must
    // stand at 6500.
    EXPECT_EQ(Find<CSliderUI>(_T("morvel_DPI_slider_1"))->GetValue(), std::stoi(c.shown));
  }
  // An edit without its slider is still limited.
  Find(_T("morvel_DPI_edit_2"))->SetText(_T("7"));
  Notify(DUI_MSGTYPE_KILLFOCUS, _T("morvel_DPI_edit_2"));
  EXPECT_EQ(Find(_T("morvel_DPI_edit_2"))->GetText().str(), L"200");
  // Dragging the slider shows its value in the edit.
  Find<CSliderUI>(_T("morvel_DPI_slider_1"))->SetValue(1234);
  Notify(_T("movevaluechanged"), _T("morvel_DPI_slider_1"));
  EXPECT_EQ(Find(_T("morvel_DPI_edit_1"))->GetText().str(), L"1234");
}

TEST_F(HandlerTest, KeyEditFocusInstallsTheCaptureHooksUntilTheFocusMovesInside) {
  // Set up before the edit gets the focus, so it is in place when the hooks are installed.
  test_support::InjectedInput input;
  Notify(DUI_MSGTYPE_SETFOCUS, _T("keyset_keyboard_text_edit"));
  EXPECT_TRUE(CDeviceHook::KeyboardHooked());
  EXPECT_TRUE(CDeviceHook::MouseHooked());
  // The whole window lost the focus (wParam 1): the hooks stay.
  Notify(DUI_MSGTYPE_KILLFOCUS, _T("keyset_keyboard_text_edit"), 1);
  EXPECT_TRUE(CDeviceHook::KeyboardHooked());
  // The focus moved to another control of the window: removed.
  Notify(DUI_MSGTYPE_KILLFOCUS, _T("keyset_keyboard_text_edit"), 0);
  EXPECT_FALSE(CDeviceHook::KeyboardHooked());
  EXPECT_FALSE(CDeviceHook::MouseHooked());
}

// --- The screen page guard -------------------------------------------------------------------

TEST_F(HandlerTest, LeavingTheScreenPageWithUnsavedFramesAsksFirst) {
  AddDevice(kDeviceKindKeyboard);
  // changed and undo are the two signs of unsaved work, and either one alone must raise the
  // question. asked is the number of boxes expected, and switched tells whether the page change
  // goes through.
  struct Case {
    const char* what;
    BYTE changed;
    int undo;
    std::vector<UINT> answers;
    std::size_t asked;
    bool switched;
  };
  const Case cases[] = {
      {"frames changed, cancelled", 1, 0, {0}, 1, false},
      {"undo pending, confirmed", 0, 3, {1}, 1, true},
      {"nothing pending", 0, 0, {}, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    g_screenFramesChanged = c.changed;
    ScreenUndoIndex = c.undo;
    g_screenPageShown = 1;
    isFirst = 0;
    answers = c.answers;
    boxes.clear();
    NotifyNamed(DUI_MSGTYPE_SELECTCHANGED, L"key_Op_tab");
    // An ASSERT, because boxes[0] is read next and would be out of range if no question had been
    // asked.
    ASSERT_EQ(boxes.size(), c.asked);
    if (c.asked) {
      EXPECT_EQ(boxes[0].text, L"message_text_33");
      EXPECT_EQ(boxes[0].resource, 1);
      EXPECT_EQ(boxes[0].buttons, 1);
    }
    // Going ahead discards the pending work: both signs are reset, the screen page counts as left
    // and isFirst is set. A cancelled change must leave the four values exactly as they were.
    if (c.switched) {
      EXPECT_EQ(g_screenFramesChanged, 0);
      EXPECT_EQ(ScreenUndoIndex, 0);
      EXPECT_EQ(g_screenPageShown, 0);
      EXPECT_EQ(isFirst, 1);
    } else {
      EXPECT_EQ(g_screenFramesChanged, c.changed);
      EXPECT_EQ(ScreenUndoIndex, c.undo);
      EXPECT_EQ(g_screenPageShown, 1);
      EXPECT_EQ(isFirst, 0);
    }
  }
}

// --- The firmware offer ----------------------------------------------------------------------

TEST_F(HandlerTest, TheRootsSizeNoticePlacesTheWindowAgainOnceAfterADisplayChange) {
  const HWND h = host->Handle();
  auto origin = [&] {
    RECT rc{};
    ::GetWindowRect(h, &rc);
    return std::pair{rc.left, rc.top};
  };
  // Moves the window without resizing, restacking or activating it, so the position is the one
  // thing that changes.
  auto moveAside = [&] { ::SetWindowPos(h, nullptr, 3, 4, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE); };
  host->Send(WM_DISPLAYCHANGE, 32, MAKELPARAM(1920, 1080));
  const auto placed = origin();
  moveAside();
  // If the window's regular place happened to be 3,4, the comparisons below could not tell a
  // placed window from an untouched one, so the test stops here.
  ASSERT_NE(origin(), placed);

  Notify(DUI_MSGTYPE_WINDOWSIZE, _T("No_device_Link"));
  EXPECT_EQ(origin(), (std::pair{3, 4})) << "only the root's notice places it";
  Notify(DUI_MSGTYPE_WINDOWSIZE, _T("root"));
  EXPECT_EQ(origin(), placed) << "placed again after the display change";
  moveAside();
  Notify(DUI_MSGTYPE_WINDOWSIZE, _T("root"));
  EXPECT_EQ(origin(), (std::pair{3, 4})) << "once";
}

// The close button with a tray host hides the window to it (the devices told they are
// minimised, the "first" flag set); without one it ends the program.
TEST(HandlerCloseButton, HidesToTheTrayHostOrEndsWithoutOne) {
  // Both outcomes run the same steps with their own environment, so the window ended in one pass
  // has no effect on the other.
  for (bool hostPresent : {true, false}) {
    SCOPED_TRACE(hostPresent ? "tray host" : "no tray host");
    MainWindowEnvironment env;
    CRecordingTrayBackend tray;
    tray.SetHostPresent(hostPresent);
    // The backend is installed before the window is created. The inner block then destroys the
    // window before the backend is taken away and the tray object goes out of scope.
    SetTrayBackend(&tray);
    {
      MainWindowHost host;
      FakeDevice* mouse = host.AddCurrentDevice(kDeviceKindMouse, {0});
      FakeDevice* keyboard = host.AddCurrentDevice(kDeviceKindKeyboard, {0});
      mouse->SetHasBattery(1);  // only battery devices keep the minimised state
      keyboard->SetHasBattery(1);
      isFirst = 0;
      // As a press on the button sends it (through the skin's "mainpage" virtual window).
      CPaintManagerUI& pm = *host.Window().GetPaintManager();
      CControlUI* close = pm.FindControl(_T("closebtn"));
      ASSERT_NE(close, nullptr);
      pm.SendNotify(close, DUI_MSGTYPE_CLICK);
      // Lets queued messages run; the result of the close click is checked after that and not
      // straight after the notification.
      DuiHost::Pump();
      EXPECT_EQ(::IsWindow(host.Handle()) != FALSE, hostPresent);
      if (hostPresent) {
        EXPECT_FALSE(::IsWindowVisible(host.Handle()));
        EXPECT_EQ(mouse->IsMinimized(), 1);
        EXPECT_EQ(keyboard->IsMinimized(), 1);
        EXPECT_EQ(isFirst, 1);
        std::ifstream log(platform::ToUtf8(LogFilePath()));
        // The extra parentheses around the first iterator keep the line from being parsed as a
        // function declaration.
        const std::string text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
        EXPECT_NE(text.find("OnLClick>closebtn>isFirst = true"), std::string::npos) << "the log line";
      }
    }
    SetTrayBackend(nullptr);
  }
}

TEST_F(HandlerTest, FirmwareOfferByProductAndRelease) {
  struct Case {
    WPARAM pid;
    LPARAM version;
    bool offered;
  };
  // The rows sit on both sides of each product's limit: 0x22AB is offered the update at 0x104 but
  // not at 0x105, 0x22AA at 0x103 but not at 0x104. An unknown product gets no offer, however low
  // its version.
  const Case cases[] = {{0x22AB, 0x104, true},  {0x22AB, 0x105, false}, {0x22AA, 0x103, true},
                        {0x22AA, 0x104, false}, {0x1234, 0x001, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.pid << " " << c.version);
    boxes.clear();
    // Queued afresh for each row, since rows without an offer leave it unused. Confirming also
    // matters for the window check below, because declining ends the program.
    answers = {1};  // confirmed: no updater there, which is logged
    host->Send(UWM_FIRMWARE_UPDATE_REQUEST, c.pid, c.version);
    ASSERT_EQ(boxes.size(), c.offered ? 1u : 0u);
    if (c.offered) {
      EXPECT_EQ(boxes[0].title, L"tips_text");
      EXPECT_EQ(boxes[0].text, L"message_text_24");
      EXPECT_EQ(boxes[0].buttons, 1);
    }
    EXPECT_TRUE(::IsWindow(host->Handle()));
  }
}

TEST_F(HandlerTest, AConfirmedOfferStartsTheUpdaterInItsFolder) {
  // A stand-in updater that records its working folder and its arguments.
  env.Folder().Write(L"Update/ReceiverFirmwareUpdate",
                     "#!/bin/sh\npwd > ran.tmp\necho \"$#|$1\" >> ran.tmp\nmv ran.tmp ran.txt\n");
  const std::string folder = platform::ToUtf8(env.Folder().Path()) + "Update";
  // Writing the file does not make it executable, and without that permission the script could not
  // be started.
  std::filesystem::permissions(folder + "/ReceiverFirmwareUpdate", std::filesystem::perms::owner_all);
  answers = {1};
  host->Send(UWM_FIRMWARE_UPDATE_REQUEST, 0x22AA, 0x0FF);
  ASSERT_EQ(boxes.size(), 1u);
  const std::string ran = folder + "/ran.txt";
  // The updater runs as a separate process, so the test polls for up to 500 × 10 ms, about five
  // seconds. The script writes to a temporary name and renames it at the end, so once the file
  // exists both lines are in it.
  for (int i = 0; i < 500 && !std::filesystem::exists(ran); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  std::ifstream in(ran);
  std::string workingFolder, arguments;
  std::getline(in, workingFolder);
  std::getline(in, arguments);
  // Canonical form resolves symbolic links in the temporary path, which could otherwise make two
  // names of the same folder compare as different.
  EXPECT_EQ(workingFolder, std::filesystem::canonical(folder).string());
  // The script writes its argument count before the first argument. "1|" shows that the text with
  // spaces arrived as one argument and was not split into three.
  EXPECT_EQ(arguments, "1|On the upgrade");
  EXPECT_TRUE(::IsWindow(host->Handle()));  // the program goes on
}

// The opposite of a confirmed offer: version 0x100 is low enough for 0x22AB to be asked, and the
// answer 0 must close the main window once the queued messages have run.
TEST_F(HandlerTest, DecliningTheFirmwareOfferEndsTheProgramInOrder) {
  answers = {0};
  host->Send(UWM_FIRMWARE_UPDATE_REQUEST, 0x22AB, 0x100);
  DuiHost::Pump();
  EXPECT_FALSE(::IsWindow(host->Handle()));
}

}  // namespace
