// The main window's modal windows and the update records: versions of the tabs' interfaces on the
// emulated bus, the DPI colour picker of a mouse stage, the about box's version, each window
// opened at most once at a time.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/tests/commands_test_support.h"
#include "device_core/tests/device_test_link.h"
#include "emulator/keyboard_firmware.h"
#include "tests/support/hid_support.h"

using namespace DuiLib;

namespace pellix::test {
namespace {

// Drives the main window's modal dialogs and its update record list on stub layouts and an
// emulated bus. A modal test arms an InNextModalLoop callback first, because the Show call that
// follows does not return until its window closes. The callback runs inside that loop, checks the
// window's handle, asks for the same window again and posts WM_CLOSE to end the loop. Control then
// returns to the test body, which checks the outcome and that the handle is null again.
class DialogCommands : public CommandsTest {
 protected:
  void SetUp() override {
    CommandsTest::SetUp();
    // The windows' layouts: enough for the commands (the windows' own tests use the shipped ones).
    TempFolder& folder = env->Folder();
    const char* plain = R"(<?xml version="1.0" encoding="utf-8"?><Window size="300,200"><VerticalLayout/></Window>)";
    folder.Write(L"skin/PalletDialog.xml", plain);
    folder.Write(L"skin/music.xml", plain);
    folder.Write(L"skin/setwnd.xml", plain);
    // The about test looks up software_ver_label by name and uses the result without a null check,
    // so this label has to keep its name.
    folder.Write(L"skin/AboutWnd.xml", R"(<?xml version="1.0" encoding="utf-8"?><Window size="300,200">
      <VerticalLayout><Label name="text_test" visible="false"/><Label name="software_ver_label"/></VerticalLayout>
    </Window>)");
  }
  // Keeps the order of the records, so tests can index by slot: 0 is the cabled keyboard, 1 the
  // receiver, 2 stays 0 for a mouse with a closed link, 3 is the application.
  static std::vector<DWORD> Versions(CMainWnd& w) {
    std::vector<DWORD> versions;
    for (const UpdateRecord& r : w.GetUpdateRecords()) versions.push_back(r.version);
    return versions;
  }
  // As a fixture member the bus exists before SetUp runs and is destroyed only after TearDown.
  test_support::ScopedEmulatedBus bus;
};

TEST_F(DialogCommands, UpdateRecordsFollowTheTabs) {
  Window().BuildUpdateRecords();
  std::vector<DWORD> versions = Versions(Window());
  // The list has four slots even with nothing plugged in. A fatal check is needed because the
  // lines below index up to 3.
  ASSERT_EQ(versions.size(), 4u);
  EXPECT_EQ(versions[0], 0u);
  EXPECT_EQ(versions[1], 0u);
  EXPECT_EQ(versions[2], 0u);
  EXPECT_NE(versions[3], 0u) << "without devices only the application is offered";
  EXPECT_EQ(Window().GetUpdateRecords()[3].displayName, L"AP");
  EXPECT_EQ(Window().GetUpdateRecords()[3].versionText, L"V0100");

  emulator::KeyboardDescription wired = emulator::StandardKeyboard();
  // The two keyboards get different releases, so a swap of slots 0 and 1 would show up as 0x0104
  // where 0x0105 is expected.
  wired.release = 0x0105;
  emulator::KeyboardDescription wireless = emulator::StandardKeyboard();
  wireless.release = 0x0104;
  auto cable = bus.Plug(emulator::models::MakeKeyboard(wired, false));
  auto receiver = bus.Plug(emulator::models::MakeKeyboard(wireless, true));
  auto* first = Add<RecordingKeyboard>(kDeviceKindKeyboard, L"kb1");
  auto* second = Add<RecordingKeyboard>(kDeviceKindKeyboardReceiver, L"kb2");
  Add<RecordingMouse>(kDeviceKindMouse, L"ms");  // link closed
  ASSERT_TRUE(device_test::AttachCommandLink(first->GetCommandLink(), *cable, false));
  ASSERT_TRUE(device_test::AttachCommandLink(second->GetCommandLink(), *receiver, true));
  Window().BuildUpdateRecords();
  versions = Versions(Window());
  EXPECT_EQ(versions[0], 0x0105u);
  EXPECT_EQ(versions[1], 0x0104u) << "the receiver's interface while the link is wireless";
  EXPECT_EQ(versions[2], 0u);
  EXPECT_NE(versions[3], 0u);
  EXPECT_EQ(Window().GetUpdateRecords()[0].modelCode, L"ZT40A17");
  first->GetCommandLink().SetOpen(FALSE);
  second->GetCommandLink().SetOpen(FALSE);
}

// OK in the picker: the stage's colour control and its stage take the colour, the profile is saved
// and the settings written once; a second open while it runs does nothing.
TEST_F(DialogCommands, DpiStageColour) {
  auto* mouse = Add<RecordingMouse>(kDeviceKindMouse, L"ms");
  // No other colour is set in this test, so the stage values expected below come from this
  // control: 0xFF112233 gives R 0x11, G 0x22 and B 0x33.
  Child(mouse, L"DPI_color_option_2")->SetBkColor(0xFF112233);
  // Two stages have the indexes 0 and 1, so choosing a colour for stage 2 must grow the list to
  // three.
  mouse->SetDpiStages(std::vector<DpiStage>(2));
  mouse->calls.clear();
  int opened = 0;
  // Runs while the picker is open. The first parameter of the posted WM_CLOSE carries the result:
  // 1 is OK, and the cancelled run further down posts 0.
  InNextModalLoop answer([&] {
    HWND picker = CMainWndTestAccess::ColorWnd(Window());
    ASSERT_NE(picker, nullptr);
    ++opened;
    Window().ShowDpiColorPicker(2);  // already open: nothing
    ::PostMessageW(picker, WM_CLOSE, 1, 0);
  });
  Window().ShowDpiColorPicker(2);
  EXPECT_EQ(opened, 1);
  EXPECT_EQ(CMainWndTestAccess::ColorWnd(Window()), nullptr);
  const std::vector<DpiStage> stages = mouse->GetDpiStages();
  ASSERT_EQ(stages.size(), 3u);
  EXPECT_EQ(stages[2].StageColorR, 0x11);
  EXPECT_EQ(stages[2].StageColorG, 0x22);
  EXPECT_EQ(stages[2].StageColorB, 0x33);
  // Comparing the whole vector fixes both count and order: one save, then one write with the
  // current screen size.
  EXPECT_EQ(mouse->calls, (std::vector<std::string>{"SaveProfile", "WriteSettings(0,0,1," + std::to_string(g_screenWidth) +
                                                                         "," + std::to_string(g_screenHeight) + ")"}));

  // Cancelled: nothing changes.
  mouse->calls.clear();
  InNextModalLoop cancel([&] { ::PostMessageW(CMainWndTestAccess::ColorWnd(Window()), WM_CLOSE, 0, 0); });
  Window().ShowDpiColorPicker(2);
  EXPECT_TRUE(mouse->calls.empty());
}

TEST_F(DialogCommands, DpiColourOnlyForAMouseStage) {
  auto* mouse = Add<RecordingMouse>(kDeviceKindMouse, L"ms");
  // A mouse is the current device here, so it is the number alone that gets these calls refused.
  // The stage list must not grow either.
  for (int n : {-1, 5, 7}) {
    Window().ShowDpiColorPicker(n);  // would block in its modal loop if it opened
    EXPECT_EQ(mouse->GetDpiStages().size(), 0u);
  }
  Add<RecordingKeyboard>(kDeviceKindKeyboard, L"kb");
  Window().ShowDpiColorPicker(2);
  EXPECT_TRUE(mouse->calls.empty());
}

TEST_F(DialogCommands, AboutShowsTheProgramsVersionOnce) {
  // Filled from inside the modal loop, since the label can no longer be read once the window has
  // closed.
  std::wstring shown;
  int opened = 0;
  InNextModalLoop answer([&] {
    HWND about = CMainWndTestAccess::AboutWnd(Window());
    ASSERT_NE(about, nullptr);
    ++opened;
    shown = ManagerOf(about)->FindControl(L"software_ver_label")->GetText().str();
    // This has to return at once: a second modal loop started here would keep the callback from
    // reaching the message that closes the first window.
    Window().ShowAboutWnd();
    ::PostMessageW(about, WM_CLOSE, 0, 0);
  });
  Window().ShowAboutWnd();
  EXPECT_EQ(opened, 1);
  EXPECT_NE(shown.find(L"V0100"), std::wstring::npos) << platform::ToUtf8(shown);
  EXPECT_EQ(CMainWndTestAccess::AboutWnd(Window()), nullptr);
}

TEST_F(DialogCommands, SettingsWindowOpensOnceAndBuildsTheRecords) {
  int opened = 0;
  InNextModalLoop answer([&] {
    HWND set = CMainWndTestAccess::SetWnd(Window());
    ASSERT_NE(set, nullptr);
    ++opened;
    Window().ShowSetWnd(1);
    ::PostMessageW(set, WM_CLOSE, 0, 0);
  });
  Window().ShowSetWnd(0);
  EXPECT_EQ(opened, 1);
  // The test never calls BuildUpdateRecords itself, so the four records result from opening the
  // settings window.
  EXPECT_EQ(Window().GetUpdateRecords().size(), 4u);
  EXPECT_EQ(CMainWndTestAccess::SetWnd(Window()), nullptr);
}

}  // namespace
}  // namespace pellix::test
