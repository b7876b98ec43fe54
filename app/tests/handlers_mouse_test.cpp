// The mouse rows of the main window's selection, value and focus handlers over the emulated
// mouse: the mouse's page inside a real CMainWnd (headless) as the current device, its settings
// block as the firmware keeps it and its profile file as saved. DPI stages (choosing a stage
// rewrites all five from the sliders before one write; a slider dragged only moves its edit, a
// released slider or a typed DPI is stored and written) and the host-side options (scroll speed
// and scrolling by page, pointer speed and precision, double-click time) that are stored in the
// profile only, beside the polling rate that is written.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/tests/main_window_test_support.h"
#include "device_core/mouse_profile.h"
#include "device_core/tests/device_test_host.h"
#include "device_core/tests/device_test_link.h"
#include "devices/mouse_codec.h"
#include "devices/mouse_device.h"
#include "emulator/mouse_firmware.h"
#include "pages/device_option_ui.h"
#include "platform/win/winshell.h"
#include "tests/support/hid_support.h"

using namespace DuiLib;
using namespace pellix::test;

namespace {

// The control names are the contract here: the tests look controls up by these names, and the
// numbered rows run from 0 to 4. The DPI sliders hold scale positions up to 320 and not DPI
// numbers, so the test positions must stay within that.
constexpr char kMouseMainSkin[] = R"(<?xml version="1.0" encoding="utf-8"?>
<Window size="1000,640">
  <VerticalLayout name="root">
    <HorizontalLayout height="40">
      <Button name="closebtn" virtualwnd="mainpage"/>
      <Label name="str_test" visible="false"/>
    </HorizontalLayout>
    <HorizontalLayout name="device_select_layout" height="40"/>
    <VerticalLayout name="device_pages">
      <OstrelMouseDevice name="mouse">
        <SelectPanel name="mouse_picture"/>
        <HorizontalLayout name="DPI_layout_0"><Option name="DPI_enable_check_0"/><Option name="DPI_select_check_0"/>
          <Slider name="DPI_slider_0" max="320"/><Edit name="DPI_edit_0"/></HorizontalLayout>
        <HorizontalLayout name="DPI_layout_1"><Option name="DPI_enable_check_1"/><Option name="DPI_select_check_1"/>
          <Slider name="DPI_slider_1" max="320"/><Edit name="DPI_edit_1"/></HorizontalLayout>
        <HorizontalLayout name="DPI_layout_2"><Option name="DPI_enable_check_2"/><Option name="DPI_select_check_2"/>
          <Slider name="DPI_slider_2" max="320"/><Edit name="DPI_edit_2"/></HorizontalLayout>
        <HorizontalLayout name="DPI_layout_3"><Option name="DPI_enable_check_3"/><Option name="DPI_select_check_3"/>
          <Slider name="DPI_slider_3" max="320"/><Edit name="DPI_edit_3"/></HorizontalLayout>
        <HorizontalLayout name="DPI_layout_4"><Option name="DPI_enable_check_4"/><Option name="DPI_select_check_4"/>
          <Slider name="DPI_slider_4" max="320"/><Edit name="DPI_edit_4"/></HorizontalLayout>
        <Option name="polling_rate_option_0"/><Option name="polling_rate_option_1"/><Option name="polling_rate_option_2"/>
        <Option name="polling_rate_option_3"/><Option name="polling_rate_option_4"/>
        <Slider name="pointer_speed_slider" max="20"/>
        <Option name="pointer_precision_check"/>
        <Option name="scrolls_page_check"/>
        <Slider name="scroll_speed_slider" max="100"/>
        <Slider name="double_click_slider" max="900"/>
        <TabLayout name="device_function_switch"><Control/><Control/><Control/><Control/><Control/></TabLayout>
      </OstrelMouseDevice>
    </VerticalLayout>
    <VerticalLayout name="No_device_Link"/>
  </VerticalLayout>
</Window>
)";

// The command byte of a settings report; SettingsWrites() picks these out of the reports the mouse
// took.
constexpr std::uint8_t kWriteConfig = 0x06;

// GoogleTest builds a new fixture for each test, so window, mouse and profile start afresh. A
// constructor cannot use ASSERT macros, so set-up failures are left in `ms` and `attached`, and
// each test begins by asserting Ready(). A test then changes real controls, sends a notification
// by name and compares three places: the page, the block in the mouse and the saved file.
class MouseHandlerTest : public ::testing::Test {
 public:
  MouseHandlerTest() {
    // Written before the host is made, because the window builds its controls from this skin and
    // the lookup of "mouse" below depends on it.
    env.Folder().Write(L"skin/main.xml", kMouseMainSkin);
    host = std::make_unique<MainWindowHost>();
    // Plugged once the hot-plug thread has ended: the mouse is this fixture's alone.
    CMainWndTestAccess::StopHotPlug(host->Window());
    device = bus.Plug(emulator::models::MakeMouse());
    ms = dynamic_cast<COstrelMouseDevice*>(Pm().FindControl(_T("mouse")));
    // Leaving early keeps `attached` false, so Ready() fails and Why() gives the reason instead of
    // a test running on a null pointer.
    if (!ms || !device) return;
    ms->SetPageXmlPath(L"XML/DeviceXml/mousedevice.xml");
    ms->SetOwnerWindow(host->Handle());
    ms->SetKeyCount(mouse::kKeyCount);
    ms->SetLedCount(mouse::kLedCount);
    ms->SetProfileId(L"profile1");
    ms->SetDeviceName(L"mouse");
    ms->SetDeviceIndex(1);
    ms->SetLightConfigName(L"morvel_light");
    ms->InitPage();
    attached = device_test::AttachCommandLink(ms->GetCommandLink(), *device, false);
    host->AddDeviceTab(ms, true);
    // What the connect does, without the light thread: the device information (the DPI scale),
    // the profile and the page.
    device_test::SleepReleaser release(10, 50);
    ms->ReadDeviceInfo(0);
    ms->LoadProfile(1);
    ms->RefreshPage(1);
  }
  // Ends the window while the emulated device, the bus and the environment still exist, whatever
  // order the members are declared in.
  ~MouseHandlerTest() override { host.reset(); }

  CPaintManagerUI& Pm() { return *host->Window().GetPaintManager(); }
  // The current device matters because the notifications go to the main window and name no device:
  // with another one current they would not test this mouse.
  bool Ready() const { return ms && attached && ms == host->Window().GetCurrentDevice(); }
  // The reasons add up. With no mouse object the text is "no mouse object; not attached; not
  // current", so the first entry is the one to look at.
  std::string Why() const {
    return std::string(ms ? "" : "no mouse object; ") + (attached ? "" : "not attached; ") +
           (ms && ms == host->Window().GetCurrentDevice() ? "" : "not current");
  }
  // Gives null when the name is missing or belongs to a control of another type. The tests use the
  // result unchecked, so a control they look up must be in the skin under that name and type.
  template <class T>
  T* Find(const std::wstring& name) {
    return dynamic_cast<T*>(Pm().FindControl(name.c_str()));
  }
  CSliderUI* Slider(const std::wstring& name) { return Find<CSliderUI>(name); }
  COptionUI* Option(const std::wstring& name) { return Find<COptionUI>(name); }
  // Joins prefix and number: Stage(L"DPI_slider_", 3) is L"DPI_slider_3".
  std::wstring Stage(const wchar_t* prefix, int i) { return prefix + std::to_wstring(i); }

  // The sender is a temporary control that carries nothing but a name. Handlers must therefore
  // find the real control themselves, and a test sets the real slider, edit or option before
  // calling this. It also lets a test send names the skin does not have, such as DPI_slider_5.
  void Notify(LPCTSTR type, const std::wstring& name, WPARAM wParam = 0) {
    CControlUI control;
    control.SetName(name.c_str());
    TNotifyUI msg;
    msg.sType = type;
    msg.pSender = &control;
    msg.wParam = wParam;
    // Keeps the test clock going while the handler runs, as device writes wait on it; it must be
    // in place before the call.
    device_test::SleepReleaser release(10, 50);
    host->Window().Notify(msg);
  }

  // The settings blocks of profile 0 the mouse took so far, each inside a begin/end frame (a
  // block goes in more than one report: counted by its first, at offset 0).
  std::size_t SettingsWrites() {
    // Held for the whole walk, since the list belongs to the device and is read here from the
    // test's side.
    auto lock = device->Lock();
    std::size_t blocks = 0;
    for (const auto& w : device->FirmwareAs<emulator::MouseFirmware>().Writes())
      blocks += w.command == kWriteConfig && w.framed && w.offset == 0;
    return blocks;
  }
  // Profile 0's settings block as the mouse keeps it.
  std::vector<std::uint8_t> Settings() {
    // The block is copied out under the lock, so callers can compare it at leisure; a later write
    // does not change a copy already taken.
    auto lock = device->Lock();
    const emulator::MouseBlock b = device->FirmwareAs<emulator::MouseFirmware>().Block(0);
    return {b.begin(), b.end()};
  }
  // A stage's X position lies two bytes into its entry, low byte first. Position 299 is kept as 43
  // and 1, and 43 | (1 << 8) gives 299 again.
  static int StageX(const std::vector<std::uint8_t>& block, int stage) {
    const std::size_t at = mouse::block::kStages + mouse::block::kStageBytes * stage + 2;
    return block[at] | (block[at + 1] << 8);
  }

  // The profile file as saved, read by a profile object of its own.
  struct Saved {
    std::vector<DpiStage> stages;
    MouseSystemStages system;
  };
  // Loads from the path the page's profile uses, into a separate object. A change the handler made
  // in memory but did not save is therefore not seen here, which is what makes "stored" checkable.
  Saved SavedProfile() {
    CMouseProfiledata profile;
    profile.SetDeviceIndex(0);
    profile.LoadDeviceSection(ms->GetProfilePath().str());
    return {profile.ReadDpiStages(), profile.ReadSystemStages()};
  }

  // Declaration order matters: members are destroyed in reverse, so the environment and the bus
  // outlive the device and the window that use them.
  MainWindowEnvironment env;
  test_support::ScopedEmulatedBus bus;
  std::shared_ptr<emulator::VirtualDevice> device;
  std::unique_ptr<MainWindowHost> host;
  // Points into the window's control tree and is not owned here; it is of no use once `host` is
  // reset.
  COstrelMouseDevice* ms = nullptr;
  bool attached = false;
};

TEST_F(MouseHandlerTest, ChoosingAStageRewritesAllFiveStagesFromTheSlidersBeforeOneWrite) {
  ASSERT_TRUE(Ready()) << Why();
  // Five different values, so that swapped stages show up. 299 does not fit in one byte and so
  // checks the high byte too.
  const int positions[5] = {11, 37, 64, 150, 299};
  for (int k = 0; k < 5; ++k) Slider(Stage(L"DPI_slider_", k))->SetValue(positions[k]);
  // Counted after the sliders are placed, so the difference below belongs to the choice alone.
  const std::size_t before = SettingsWrites();

  Notify(DUI_MSGTYPE_SELECTCHANGED, L"DPI_select_check_3");

  ASSERT_EQ(SettingsWrites(), before + 1) << "one settings block for the whole choice";
  const std::vector<std::uint8_t> block = Settings();
  EXPECT_EQ(block[mouse::block::kCurrentStage], 3);
  for (int k = 0; k < 5; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(StageX(block, k), positions[k]) << "written";
    EXPECT_EQ(Option(Stage(L"DPI_select_check_", k))->IsSelected(), k == 3) << "the page marks the current stage";
  }
  const Saved saved = SavedProfile();
  // Must stop the test when it fails, because the loop below indexes five entries.
  ASSERT_GE(saved.stages.size(), 5u) << "a shorter stage list is lengthened to five";
  for (int k = 0; k < 5; ++k) EXPECT_EQ(saved.stages[k].StageDPIX, positions[k]) << "saved, stage " << k;
}

TEST_F(MouseHandlerTest, ADraggedSliderMovesItsEditOnlyAReleasedSliderOrATypedDpiIsStoredAndWritten) {
  ASSERT_TRUE(Ready()) << Why();
  const mouse::MouseDeviceInfo info = ms->GetMouseInfo();  // the emulated mouse's DPI scale
  // Shows that the fixture's read of the device information worked; the conversions between DPI
  // and position below rest on this scale.
  ASSERT_EQ(info.dpiSteps, emulator::StandardMouse().dpiSteps);
  struct Case {
    const char* what;
    std::function<void()> act;
    bool written;
    int position;  // the slider's position afterwards (and the value stored when written)
  };
  // What is stored is a position on the scale, not the typed number, so the expected value goes
  // through the same conversion.
  const int typedPosition = mouse::PositionOfDpi(info, 1600);
  // The cases run in order on one window. "released" moves nothing itself: it stores the 40 that
  // "dragged" left on the slider.
  const Case cases[] = {
      {"dragged",
       [&] {
         Slider(L"DPI_slider_2")->SetValue(40);
         Notify(DUI_MSGTYPE_MOVEVALUECHANGED, L"DPI_slider_2");
       },
       false, 40},
      {"released",
       [&] { Notify(DUI_MSGTYPE_VALUECHANGED, L"DPI_slider_2"); }, true, 40},
      {"typed",
       [&] {
         Find<CEditUI>(L"DPI_edit_2")->SetText(L"1600");
         Notify(DUI_MSGTYPE_KILLFOCUS, L"DPI_edit_2");
       },
       true, typedPosition},
      {"typed past the scale",
       [&] {
         // Too large for a 32-bit integer, so this covers the parsing as well as the limit: the
         // result must be the top position, dpiSteps.
         Find<CEditUI>(L"DPI_edit_2")->SetText(L"99999999999");
         Notify(DUI_MSGTYPE_KILLFOCUS, L"DPI_edit_2");
       },
       true, info.dpiSteps},
  };
  // If 1600 DPI fell on position 40, the "typed" case would pass without the slider having moved.
  ASSERT_NE(typedPosition, 40);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::size_t writesBefore = SettingsWrites();
    // -1 means the file has no third stage yet. The check after a drag uses the same rule, so a
    // list still missing counts as unchanged.
    const int savedBefore = SavedProfile().stages.size() > 2 ? SavedProfile().stages[2].StageDPIX : -1;
    c.act();
    EXPECT_EQ(Slider(L"DPI_slider_2")->GetValue(), c.position);
    // The edit is rewritten from the position, so it shows the DPI of that step, which need not be
    // the text that was typed.
    EXPECT_EQ(Find<CEditUI>(L"DPI_edit_2")->GetText().str(),
              std::to_wstring(mouse::DisplayedDpi(info, c.position)))
        << "the edit shows the slider's DPI";
    const std::size_t writes = SettingsWrites();
    const Saved saved = SavedProfile();
    if (!c.written) {
      EXPECT_EQ(writes, writesBefore) << "nothing sent while dragging";
      EXPECT_EQ(saved.stages.size() > 2 ? saved.stages[2].StageDPIX : -1, savedBefore) << "nothing stored";
      continue;
    }
    // Exactly one more block: none would mean the value stayed on the host, two that it was sent
    // twice.
    ASSERT_EQ(writes, writesBefore + 1);
    EXPECT_EQ(StageX(Settings(), 2), c.position);
    ASSERT_GT(saved.stages.size(), 2u);
    EXPECT_EQ(saved.stages[2].StageDPIX, c.position);
  }
}

TEST_F(MouseHandlerTest, StageNumbersOutsideTheFiveStagesAreIgnored) {
  ASSERT_TRUE(Ready()) << Why();
  Notify(DUI_MSGTYPE_VALUECHANGED, L"DPI_slider_1");  // a saved profile with a stage list to compare
  const std::size_t writesBefore = SettingsWrites();
  const std::vector<DpiStage> savedBefore = SavedProfile().stages;
  // Taken from the page's profile in memory, so a wrong stage number is noticed even if it is not
  // saved.
  const int currentBefore = ms->GetProfile().GetCurrentDpiStage();
  struct Case {
    LPCTSTR type;
    const wchar_t* name;
  };
  // Stages run from 0 to 4, so 5 is the first number past the end; the negative ones check the
  // lower bound. Selection, release, drag and focus loss are covered, as they arrive as different
  // notifications.
  const Case cases[] = {
      {DUI_MSGTYPE_SELECTCHANGED, L"DPI_select_check_5"}, {DUI_MSGTYPE_SELECTCHANGED, L"DPI_enable_check_7"},
      {DUI_MSGTYPE_VALUECHANGED, L"DPI_slider_5"},        {DUI_MSGTYPE_VALUECHANGED, L"DPI_slider_-1"},
      {DUI_MSGTYPE_MOVEVALUECHANGED, L"DPI_slider_9"},    {DUI_MSGTYPE_KILLFOCUS, L"DPI_edit_5"},
      {DUI_MSGTYPE_SELECTCHANGED, L"DPI_select_check_-3"}, {DUI_MSGTYPE_KILLFOCUS, L"DPI_edit_-2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(platform::ToUtf8(c.name));
    Notify(c.type, c.name);
    EXPECT_EQ(SettingsWrites(), writesBefore);
    EXPECT_EQ(ms->GetProfile().GetCurrentDpiStage(), currentBefore);
    const std::vector<DpiStage> saved = SavedProfile().stages;
    // Catches a list that grew to make room for a wrong stage, and keeps the index into
    // `savedBefore` within range.
    ASSERT_EQ(saved.size(), savedBefore.size());
    for (std::size_t k = 0; k < saved.size(); ++k) EXPECT_EQ(saved[k].StageDPIX, savedBefore[k].StageDPIX) << k;
  }
}

TEST_F(MouseHandlerTest, HostSideOptionsAreSavedInTheProfileOnlyThePollingRateIsWritten) {
  ASSERT_TRUE(Ready()) << Why();
  // Steps in order; each names the three words the profile holds afterwards.
  struct Step {
    const char* what;
    std::function<void()> act;
    WORD doubleClick, pointerSpeed, precision, byPage, scrollLines, pollingRate;
    bool written;
  };
  // Scrolling shows how rows build up: 7 lines by page, then the slider at 5 turns by page off,
  // then choosing by page again keeps 5. Inserting or moving a row means adjusting the rows after
  // it.
  const Step steps[] = {
      {"scrolling by page, 7 lines",
       [&] {
         Slider(L"scroll_speed_slider")->SetValue(7);
         // The state is set on the real option first, since the notification's sender carries no
         // selection.
         Option(L"scrolls_page_check")->Selected(true, false);
         Notify(DUI_MSGTYPE_SELECTCHANGED, L"scrolls_page_check");
       },
       0, 0, 0, 1, 7, 0, false},
      {"the scroll slider moved: by page off",
       [&] {
         Slider(L"scroll_speed_slider")->SetValue(5);
         Notify(DUI_MSGTYPE_VALUECHANGED, L"scroll_speed_slider");
       },
       0, 0, 0, 0, 5, 0, false},
      {"by page chosen again keeps the speed",
       [&] {
         Option(L"scrolls_page_check")->Selected(true, false);
         Notify(DUI_MSGTYPE_SELECTCHANGED, L"scrolls_page_check");
       },
       0, 0, 0, 1, 5, 0, false},
      {"pointer speed",
       [&] {
         Slider(L"pointer_speed_slider")->SetValue(12);
         Notify(DUI_MSGTYPE_VALUECHANGED, L"pointer_speed_slider");
       },
       0, 12, 0, 1, 5, 0, false},
      {"double-click time",
       [&] {
         Slider(L"double_click_slider")->SetValue(640);
         Notify(DUI_MSGTYPE_VALUECHANGED, L"double_click_slider");
       },
       640, 12, 0, 1, 5, 0, false},
      {"pointer precision",
       [&] {
         Option(L"pointer_precision_check")->Selected(true, false);
         Notify(DUI_MSGTYPE_SELECTCHANGED, L"pointer_precision_check");
       },
       640, 12, 1, 1, 5, 0, false},
      {"polling rate 3", [&] { Notify(DUI_MSGTYPE_SELECTCHANGED, L"polling_rate_option_3"); }, 640, 12, 1, 1, 5, 3,
       true},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    // Taken before ClearRecords() and still used as the base afterwards: the count comes from the
    // firmware's own list of writes, not from the records cleared here.
    const std::size_t writesBefore = SettingsWrites();
    // Drops what earlier steps sent, so that the check for "nothing sent" sees this step's
    // commands alone.
    device->ClearRecords();
    s.act();
    const MouseSystemStages saved = SavedProfile().system;
    // Filled by position, so the order must match the fields of MouseSystemStages. The six values
    // are then compared as three words.
    const MouseSystemStages expected{s.doubleClick, s.pointerSpeed, s.precision, s.byPage, s.scrollLines, s.pollingRate};
    EXPECT_EQ(saved.Word(0), expected.Word(0));
    EXPECT_EQ(saved.Word(1), expected.Word(1));
    EXPECT_EQ(saved.Word(2), expected.Word(2));
    // The page must agree with the file: moving the scroll slider has to clear this option as well
    // as the saved value.
    EXPECT_EQ(Option(L"scrolls_page_check")->IsSelected(), s.byPage == 1);
    if (s.written) {
      ASSERT_EQ(SettingsWrites(), writesBefore + 1);
      EXPECT_EQ(Settings()[mouse::block::kPollingRate], s.pollingRate);
      // The option number is fixed to the one row that is written; another polling-rate row would
      // need its own number here. The step does not select the option itself.
      EXPECT_TRUE(Option(L"polling_rate_option_3")->IsSelected());
    } else {
      // Stricter than counting settings blocks: a command of another kind would fail this too.
      EXPECT_TRUE(device_test::CommandsTaken(*device).empty()) << "host-side: nothing sent";
    }
  }
}

}  // namespace
