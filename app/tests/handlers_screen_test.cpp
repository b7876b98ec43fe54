// The keyboard-screen buttons of the main window over the emulated keyboard: the keyboard's page
// inside a real CMainWnd (headless), its editor window, the animation upload with its questions
// answered by the message-box double, frame saves and clearing all frames.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "app/tests/main_window_test_support.h"
#include "device_core/device_link.h"
#include "device_core/json_access.h"
#include "device_core/json_file.h"
#include "device_core/keyboard_profile.h"
#include "device_core/tests/device_test_host.h"
#include "device_core/tests/device_test_link.h"
#include "devices/keyboard_device.h"
#include "devices/screen_codec.h"
#include "devices/screen_media.h"
#include "emulator/keyboard_firmware.h"
#include "pages/device_option_ui.h"
#include "pages/key_set_control_ui.h"
#include "pages/screen_types.h"
#include "pages/screen_view_control_ui.h"
#include "pages/screen_wnd.h"
#include "platform/dui/file_dialog.h"
#include "platform/dui/list.h"
#include "platform/win/wintrace.h"
#include "tests/support/hid_support.h"

using namespace DuiLib;
using namespace pellix::test;

namespace {

// The window the fixture puts in skin/main.xml. The handlers find controls by name, so a renamed
// control here is no longer found. The mode combo's order counts as well: the tests select item 1
// for animation mode and item 0 for picture mode. keyboard_key_126 is present on purpose, so the
// picture-key test can show that an existing option above 125 is still ignored.
constexpr char kScreenMainSkin[] = R"(<?xml version="1.0" encoding="utf-8"?>
<Window size="1000,640">
  <VerticalLayout name="root">
    <HorizontalLayout height="40">
      <Button name="setbtn" virtualwnd="mainpage"/>
      <Button name="closebtn" virtualwnd="mainpage"/>
      <Label name="control_light_status"/>
      <Label name="str_test" visible="false"/>
    </HorizontalLayout>
    <HorizontalLayout name="device_select_layout" height="40"/>
    <VerticalLayout name="device_pages">
      <OstrelKeyboardDevice name="keyboard">
        <SelectPanel name="keyboard_device_key_light_0"/>
        <TabLayout name="device_function_switch"><Control/><Control/><Control/><Control/><Control/></TabLayout>
        <TabLayout name="device_key_function_switch"><Control/><Control/><Control/></TabLayout>
        <Edit name="frame_interval_time_edit"/>
        <HorizontalLayout name="screen_view_tab"/>
        <Label name="frame_count_label" resourcetext="false"/>
        <Button name="screen_undo_btn"/>
        <Button name="Pen_Color_Opation"/>
        <Button name="Bkground_Color_Opation"/>
        <Combo name="screen_mode_combo_Select"><ListLabelElement text="p"/><ListLabelElement text="a"/></Combo>
        <Combo name="Screen_tool_combo_Select"><ListLabelElement text="pen"/><ListLabelElement text="eraser"/></Combo>
        <Combo name="Pixel_size_combo_Select"><ListLabelElement text="1"/><ListLabelElement text="2"/></Combo>
        <Option name="polling_rate_option_0" group="rate"/><Option name="polling_rate_option_1" group="rate"/>
        <Option name="polling_rate_option_2" group="rate"/><Option name="polling_rate_option_3" group="rate"/>
        <Option name="repeat_delay_check_0" group="delay"/><Option name="repeat_delay_check_1" group="delay"/>
        <Option name="repeat_delay_check_2" group="delay"/><Option name="repeat_delay_check_3" group="delay"/>
        <Option name="winlockflag_option"/><Option name="wflag_option"/><Option name="6flag_option"/>
        <Slider name="repeat_rate_slider" max="30"/>
        <Slider name="key_shake_slider" max="4"/><Edit name="key_shake_edit"/>
        <KeySetControl name="KeySetControlItem">
          <Option name="keyboard_key_0" group="picture_keys"/><Option name="keyboard_key_124" group="picture_keys"/>
          <Option name="keyboard_key_125" group="picture_keys"/><Option name="keyboard_key_126" group="picture_keys"/>
        </KeySetControl>
      </OstrelKeyboardDevice>
    </VerticalLayout>
    <VerticalLayout name="No_device_Link"/>
  </VerticalLayout>
</Window>
)";

// Written as MsgProgressWnd.xml for the upload's progress window, with its bar running from 0 to
// 100.
constexpr char kProgressLayout[] = R"(<?xml version="1.0" encoding="utf-8"?>
<Window size="300,120"><VerticalLayout><Label name="MessageTitle" />
<Progress name="updating_status_progress" min="0" max="100" /><Label name="updating_status_value" />
</VerticalLayout></Window>)";
// Written as screen.xml for the editor window; an empty layout is enough, because the tests read
// the editor's cells and send pointer messages straight to its window.
constexpr char kEditorLayout[] = R"(<?xml version="1.0" encoding="utf-8"?><Window><VerticalLayout /></Window>)";
// The "%s" after the "%d" is a trap: the capacity test expects it back unchanged, which would fail
// if the translated text were handed to a printf-style call.
constexpr char kLanguage[] =
    R"xml(<Language><Text id="upload_erro_over_text" value="At most %d frames (%s)"/></Language>)xml";

// The default frame file: one black frame of the default picture.
constexpr char kDefaultFrames[] = R"({"Frame": [{"SaveFameDir": "ScreenFamres\\0.bmp",
  "PenColor": {"Red": 1, "Green": 2, "Blue": 3}, "BkGroundColor": {"Red": 0, "Green": 0, "Blue": 0}}]})";

// Builds a whole BMP file in memory from zeroed 32-bit pixels; 8 x 4 gives 128 pixel bytes. The
// string is made from iterators, so the zero bytes in the file do not cut it short.
std::string BlackBmp(int w, int h) {
  std::vector<BYTE> px(static_cast<std::size_t>(w) * h * 4, 0);
  const std::vector<BYTE> file = screen::BmpFileBytes(px.data(), w, h, 32);
  return std::string(file.begin(), file.end());
}

// A standard keyboard with a tiny 8 x 4 screen, small enough for the tests to list the cells they
// expect. The capacity is narrowed to one byte, so values above 255 would wrap.
emulator::KeyboardDescription ScreenKeyboard(int capacity) {
  emulator::KeyboardDescription d = emulator::StandardKeyboard();
  d.screenWidth = 8;
  d.screenHeight = 4;
  d.screenCapacity = static_cast<std::uint8_t>(capacity);
  return d;
}

// Each test gets its own environment, emulated keyboard and main window, with the screen page
// already open on one frame. A constructor cannot use ASSERT, so a failed setup only shows in
// Ready(), which the tests assert first.
class ScreenHandlerTest : public ::testing::Test {
 public:
  // The default of 60 is what the upload tests are built around: 50 and 51 frames fit in the
  // keyboard, 61 do not.
  explicit ScreenHandlerTest(int capacity = 60) {
    // The layouts go both beside and into the skin folder. All files are written before the main
    // window is created, because its controls come from them.
    for (const wchar_t* folder : {L"", L"skin/"}) {
      env.Folder().Write(std::wstring(folder) + L"MsgProgressWnd.xml", kProgressLayout);
      env.Folder().Write(std::wstring(folder) + L"screen.xml", kEditorLayout);
    }
    env.Folder().Write(L"skin/main.xml", kScreenMainSkin);
    env.Folder().Write(L"skin/lan_en.xml", kLanguage);
    env.Folder().Write(L"DefaultData/ScreenFrame.json", kDefaultFrames);
    env.Folder().Write(L"DefaultData/midefault.bmp", BlackBmp(8, 4));
    device = bus.Plug(emulator::models::MakeKeyboard(ScreenKeyboard(capacity), false));
    host = std::make_unique<MainWindowHost>();
    // Records each box and answers it with the next scripted value, or with 0 once the script is
    // empty. A null text is recorded as an empty string. The lambda captures the fixture, so it
    // must be uninstalled before the fixture is gone.
    SetMainMessageBoxForTesting([this](LPCTSTR, LPCTSTR text, int resource, int buttons) {
      boxes.push_back({text ? text : L"", resource, buttons});
      const UINT answer = answers.empty() ? 0 : answers.front();
      if (!answers.empty()) answers.erase(answers.begin());
      return answer;
    });
    kb = dynamic_cast<COstrelKeyboardDevice*>(Pm().FindControl(_T("keyboard")));
    // Leaving early keeps attached false, so Ready() fails and the test stops there and not at a
    // null pointer.
    if (!kb || !device) return;
    kb->SetPageXmlPath(L"XML/DeviceXml/keyboarddevice.xml");
    kb->SetOwnerWindow(host->Handle());
    kb->SetKeyCount(keyboard::kKeyPositions);
    kb->SetLedCount(keyboard::kKeyPositions);
    kb->SetProfileId(L"profile1");
    kb->SetDeviceName(L"keyboard");
    kb->SetDeviceIndex(0);
    kb->SetLightConfigName(L"morvel_light");
    kb->InitPage();
    // The result is kept for Ready(), since without the link nothing the page sends would reach
    // the emulated keyboard.
    attached = device_test::AttachCommandLink(kb->GetCommandLink(), *device, false);
    host->AddDeviceTab(kb, true);
    {
      // The inner scope limits the releaser to OnConnected, so it is gone again before the rest of
      // the setup runs.
      device_test::SleepReleaser release(10, 50);
      kb->OnConnected();
    }
    // These are globals that outlive a test, so they are set to a known state before the page
    // loads its frames.
    g_screenFramesChanged = 0;
    ScreenUndoIndex = 0;
    Select(_T("screen_Op_tab"));  // the editor window beside the main window, frames loaded
  }
  ~ScreenHandlerTest() override {
    // The double goes first because it refers to this fixture. The editor is closed next, while kb
    // still points to a living control; host.reset() then destroys the window with its controls,
    // and the flags are cleared last so that nothing done during the teardown leaks into the next
    // test.
    SetMainMessageBoxForTesting(nullptr);
    if (kb) kb->CloseScreenEditor();
    host.reset();
    LongUploadFlag = 0;
    g_screenFramesChanged = 0;
  }

  CPaintManagerUI& Pm() { return *host->Window().GetPaintManager(); }
  // True only when the page was found, its link is attached and the editor window exists; the &&
  // order keeps a null kb from being dereferenced.
  bool Ready() const { return kb && attached && kb->GetScreenState().canvas; }
  // Sends a notification whose sender is a temporary control carrying nothing but a name. Handlers
  // that go by the name work as usual, but the real control's state is untouched, so a test that
  // needs an option checked or a slider moved must set that first.
  void Notify(LPCTSTR type, LPCTSTR name) {
    CControlUI control;
    control.SetName(name);
    TNotifyUI msg;
    msg.sType = type;
    msg.pSender = &control;
    host->Window().Notify(msg);
  }
  void Click(LPCTSTR name) { Notify(DUI_MSGTYPE_CLICK, name); }
  void Select(LPCTSTR name) { Notify(DUI_MSGTYPE_SELECTCHANGED, name); }
  // The combo item is selected without raising its event, so the page's mode handler is called by
  // hand afterwards; without that call the page would not learn of the change.
  void AnimationMode() {
    static_cast<CComboUI*>(Pm().FindControl(_T("screen_mode_combo_Select")))->SelectItem(1, false, false);
    kb->OnScreenModeSelect();
  }
  // Only ever adds frames: from the single starting frame, 51 takes 50 additions, and asking for
  // 51 again adds none. A failed ASSERT leaves just this helper, so it ends the loop but not the
  // calling test.
  void FramesUpTo(int n) {
    while (kb->GetScreenState().frameCount < n) ASSERT_EQ(kb->AddScreenFrame(), 0);
  }
  // Blocks held in the keyboard's screen memory, by whole-number division; empty memory gives 0.
  // One 8 x 4 frame takes one block here, so the tests compare the result directly with the number
  // of frames.
  std::size_t UploadedBlocks() {
    auto lock = device->Lock();
    return device->FirmwareAs<emulator::KeyboardFirmware>().ScreenMemory().size() / screen::kBlockUnit;
  }
  std::wstring FrameFolder() { return kb->GetUserDataFolder().str() + L"ScreenFamres"; }
  // Fetched anew on each call, because clearing all frames or reopening the editor replaces the
  // window and would leave a stored pointer dangling.
  ScreenWnd* Editor() { return kb->GetScreenState().canvas; }
  // A stroke along one row of the editor, as the system sends the pointer to its window: pressed
  // on the first cell, moved over the next ones, released on the last.
  void Stroke(int row, int firstColumn, int lastColumn) {
    DuiHost::Pump();  // painted: the editor knows its cell size
    const HWND hwnd = Editor()->GetHWND();
    const int size = Editor()->GetCellSize();
    // With a cell size of 0 all the points below would fall on the same corner, so the stroke
    // stops here.
    ASSERT_GT(size, 0);
    // Aims at the middle of a cell, away from its borders: with cells of 10 pixels, row 1 and
    // column 3 give x = 35, y = 15.
    auto at = [&](int column) {
      return MAKELPARAM(static_cast<WORD>(column * size + size / 2), static_cast<WORD>(row * size + size / 2));
    };
    ::SendMessageW(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, at(firstColumn));
    // When the first and last columns are equal no move is sent, so Stroke(3, 5, 5) is a plain
    // click on one cell.
    for (int c = firstColumn + 1; c <= lastColumn; ++c) ::SendMessageW(hwnd, WM_MOUSEMOVE, MK_LBUTTON, at(c));
    ::SendMessageW(hwnd, WM_LBUTTONUP, 0, at(lastColumn));
    // Lets messages queued by the stroke run before the caller looks at the cells.
    DuiHost::Pump();
  }
  // The white cells (the pen's colour, drawn over the black frame) of a grid of 8 x 4 (row stride
  // kScreenMaxColumns), as row * 8 + column.
  template <class Cells>
  static std::vector<int> WhiteCells(const Cells& cells) {
    // Two numberings meet here: the grid is read with its full stride, but the result counts 8
    // cells a row. Row 1, column 2 is read at kScreenMaxColumns + 2 and reported as 10. The result
    // is in ascending order, so it can be compared with a plain list.
    std::vector<int> white;
    for (int r = 0; r < 4; ++r)
      for (int c = 0; c < 8; ++c) {
        const ScreenCell& cell = cells[static_cast<std::size_t>(r * kScreenMaxColumns + c)];
        if (cell.red == 255 && cell.green == 255 && cell.blue == 255) white.push_back(r * 8 + c);
      }
    return white;
  }
  // The cells of frame n as held by its control in the frame strip, not by the editor. If there is
  // no such control the result is {-1}, which cannot be mistaken for an existing frame without
  // white cells.
  std::vector<int> FrameCells(int n) {
    auto* view = dynamic_cast<CScreenViewControlUI*>(Pm().FindControl((L"frame_option_" + std::to_wstring(n)).c_str()));
    return view != nullptr ? WhiteCells(view->m_cells) : std::vector<int>{-1};
  }
  // Returned by value: the copy is made while the lock is held, so the caller can compare it after
  // the lock is released.
  std::vector<std::uint8_t> ScreenMemory() {
    auto lock = device->Lock();
    return device->FirmwareAs<emulator::KeyboardFirmware>().ScreenMemory();
  }

  // One message box as the double saw it. The comparison lets a table row state its expected boxes
  // as a list, and PrintTo makes a mismatch readable in the test output.
  struct Box {
    std::wstring text;
    int resource, buttons;
    bool operator==(const Box&) const = default;
    friend void PrintTo(const Box& b, std::ostream* os) {
      *os << platform::ToUtf8(b.text) << " (" << b.resource << ", " << b.buttons << ")";
    }
  };
  // The order of these members matters, as they are destroyed from the bottom up: the window goes
  // before the device and the bus, and the environment with its folder goes last.
  MainWindowEnvironment env;
  test_support::ScopedEmulatedBus bus;
  std::shared_ptr<emulator::VirtualDevice> device;
  std::unique_ptr<MainWindowHost> host;
  // Not owned: it belongs to the main window and dangles once host is reset.
  COstrelKeyboardDevice* kb = nullptr;
  bool attached = false;
  std::vector<Box> boxes;
  // Used up from the front, one per box; answers a test leaves over go to whatever box comes next.
  std::vector<UINT> answers;
};

// Checks the first length that needs a confirmation, once refused and once accepted.
TEST_F(ScreenHandlerTest, LongAnimationsAskFirstAndTheLongUploadFlagEndsCleared) {
  ASSERT_TRUE(Ready());
  AnimationMode();
  struct Case {
    const char* what;
    int frames;
    std::vector<UINT> answers;
    std::size_t asked;
    std::size_t uploaded;  // blocks in the keyboard's screen memory afterwards
  };
  // The refused case must come first: its 0 blocks hold only while nothing has been uploaded. The
  // second case finds the 51 frames already there and only repeats the click with the other
  // answer.
  const Case cases[] = {
      {"51 frames, cancelled", 51, {0}, 1, 0},
      {"51 frames, confirmed", 51, {1}, 1, 51},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FramesUpTo(c.frames);
    boxes.clear();
    answers = c.answers;
    {
      device_test::SleepReleaser release(10, 50);
      Click(_T("uploading_all_frame_btn"));
    }
    // Asserted and not merely expected, since the next lines index boxes[0].
    ASSERT_EQ(boxes.size(), c.asked);
    EXPECT_EQ(boxes[0].text, L"message_wait_text");
    EXPECT_EQ(boxes[0].buttons, 1);
    EXPECT_EQ(UploadedBlocks(), c.uploaded);
    EXPECT_EQ(LongUploadFlag.load(), 0);
  }
}

// The other side of the boundary: 50 frames go up with no box at all, while 51 would ask.
TEST_F(ScreenHandlerTest, FiftyFramesUploadWithoutAsking) {
  ASSERT_TRUE(Ready());
  AnimationMode();
  FramesUpTo(50);
  {
    device_test::SleepReleaser release(10, 50);
    Click(_T("uploading_all_frame_btn"));
  }
  EXPECT_TRUE(boxes.empty());
  EXPECT_EQ(UploadedBlocks(), 50u);
  EXPECT_EQ(LongUploadFlag.load(), 0);
}

// 61 frames are one more than the fixture's keyboard holds. Adding them succeeds, so the capacity
// is enforced at the upload, which must leave the screen memory empty.
TEST_F(ScreenHandlerTest, MoreFramesThanTheKeyboardHoldsNamesItsCapacity) {
  ASSERT_TRUE(Ready());
  AnimationMode();
  FramesUpTo(61);
  Click(_T("uploading_all_frame_btn"));
  ASSERT_EQ(boxes.size(), 1u);
  // The translation's first "%d" only: it is never used as a format.
  EXPECT_EQ(boxes[0].text, L"At most 60 frames (%s)");
  EXPECT_EQ(boxes[0].resource, 0);
  EXPECT_EQ(boxes[0].buttons, 0);
  EXPECT_EQ(UploadedBlocks(), 0u);
  EXPECT_EQ(LongUploadFlag.load(), 0);
}

TEST_F(ScreenHandlerTest, FrameSavesClearTheChangedFlagOnlyWhenEverythingWasWritten) {
  ASSERT_TRUE(Ready());
  // Saved: the box and the flag cleared.
  g_screenFramesChanged = 1;
  answers = {1};
  Click(_T("save_all_frame_btn"));
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, L"save_succeed");
  EXPECT_EQ(g_screenFramesChanged, 0);

  // A frame folder that cannot be written: "save_erro_text", the flag stays.
  namespace fs = std::filesystem;
  // Removing the owner's write permission makes the frame file impossible to write while the
  // folder can still be read.
  const fs::path folder(platform::ToUtf8(FrameFolder()));
  fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
  g_screenFramesChanged = 1;
  boxes.clear();
  Click(_T("save_frame_btn"));
  // Restored before the checks, because a failing ASSERT returns at once and would leave a
  // read-only folder behind; the last save of this test also needs it writable.
  fs::permissions(folder, fs::perms::owner_all);
  if (::geteuid() != 0) {  // root writes anyway
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, L"save_erro_text");
    EXPECT_EQ(boxes[0].buttons, 0);
    EXPECT_EQ(g_screenFramesChanged, 1);
  }

  // More frames than picture mode keeps (made in animation mode): "message_erro_over_text", the
  // flag stays.
  AnimationMode();
  // One frame over the picture-mode limit, which only animation mode accepts; going back to
  // picture mode keeps the frames, and that brings about the refused save.
  FramesUpTo(keyboard::kPictureFrameLimit + 1);
  static_cast<CComboUI*>(Pm().FindControl(_T("screen_mode_combo_Select")))->SelectItem(0, false, false);
  kb->OnScreenModeSelect();
  // Set by hand so that the later check for 1 starts from a known value, whatever the mode changes
  // did to it.
  g_screenFramesChanged = 1;
  boxes.clear();
  Click(_T("save_all_frame_btn"));
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, L"message_erro_over_text");
  EXPECT_EQ(g_screenFramesChanged, 1);
  // One frame is saved whatever the count, and said so.
  boxes.clear();
  Click(_T("save_frame_btn"));
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, L"save_succeed");
  EXPECT_EQ(g_screenFramesChanged, 0);
}

// The four import and export buttons: each asks its own dialog (open or save, with its filter);
// a chosen file reaches the keyboard's own call; a refused import shows its message and leaves the
// frames-changed flag as it was; a cancelled dialog changes nothing.
TEST_F(ScreenHandlerTest, ImportAndExportButtonsAskTheirDialogAndReachTheKeyboard) {
  ASSERT_TRUE(Ready());
  // The frame counts in the table below build on this single starting frame.
  ASSERT_EQ(kb->GetScreenState().frameCount, 1);
  // A picture of one colour, stored in blue, green, red order: solid(200, 40, 16) repeats the
  // bytes 16, 40, 200.
  auto solid = [](BYTE red, BYTE green, BYTE blue) {
    screen::Picture p{8, 4, {}};
    for (int k = 0; k < 8 * 4; ++k) p.bgr.insert(p.bgr.end(), {blue, green, red});
    return p;
  };
  const std::wstring media = env.Folder().Path() + L"media/";
  // Has a picture's extension but text as content, so it passes the dialog's filter and has to be
  // refused when it is read.
  const std::wstring notAPicture = env.Folder().Write(L"media/broken.png", "not a picture");
  const screen::Picture picture = solid(200, 40, 16);
  ASSERT_TRUE(screen::WritePicture(platform::ToUtf8(media + L"picture.png"), picture));
  ASSERT_TRUE(screen::WriteVideo(platform::ToUtf8(media + L"clip.avi"), 10.0, {solid(40, 200, 40), solid(40, 40, 200)}));
  // More frames than picture mode has room for beside the ones there.
  const std::vector<screen::Picture> many(keyboard::kPictureFrameLimit, solid(90, 90, 90));
  ASSERT_TRUE(screen::WriteVideo(platform::ToUtf8(media + L"long.avi"), 10.0, many));

  const FileDialogFilter pictures{L"(*.jpg;*.bmp;*.png)", {L"*.jpg", L"*.bmp", L"*.png"}};
  const FileDialogFilter videoIn{L"Profile Files(*.gif;*.avi)", {L"*.gif", L"*.avi"}};
  const FileDialogFilter videoOut{L"(*.avi)", {L"*.avi"}};
  // Each row starts from the frames the row before left. Importing a picture changes the one frame
  // and keeps the count at 1, the two-frame clip raises it to 3, and the refused long video leaves
  // it at 3.
  struct Case {
    const char* what;
    const wchar_t* button;
    bool save;
    FileDialogFilter filter;
    std::wstring chosen;  // empty: cancelled
    std::vector<Box> boxes;
    BYTE changed;  // the frames-changed flag afterwards (0 before)
    int frames;    // the keyboard's frames afterwards
  };
  // In order: the picture exported is the one imported; the video exported holds every frame.
  const Case cases[] = {
      {"picture import cancelled", L"import_pictrue_btn", false, pictures, L"", {}, 0, 1},
      {"picture unreadable", L"import_pictrue_btn", false, pictures, notAPicture, {{L"import_erro_text", 1, 1}}, 0, 1},
      {"picture imported", L"import_pictrue_btn", false, pictures, media + L"picture.png", {}, 1, 1},
      {"picture export cancelled", L"save_pictrue_btn", true, pictures, L"", {}, 0, 1},
      {"picture exported", L"save_pictrue_btn", true, pictures, media + L"out.png", {}, 0, 1},
      {"video import cancelled", L"import_gif_btn", false, videoIn, L"", {}, 0, 1},
      {"video imported", L"import_gif_btn", false, videoIn, media + L"clip.avi", {}, 1, 3},
      {"video too long", L"import_gif_btn", false, videoIn, media + L"long.avi", {{L"message_erro_over_text", 1, 0}}, 0, 3},
      {"video export cancelled", L"save_gif_btn", true, videoOut, L"", {}, 0, 3},
      {"video exported", L"save_gif_btn", true, videoOut, media + L"out.avi", {}, 0, 3},
  };
  CScriptedFileDialogs dialogs;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.chosen.empty()) {
      dialogs.Cancel();
    } else {
      dialogs.Choose(c.chosen);
    }
    // The requests pile up over the rows, so each row checks that exactly one was added and then
    // looks at the last.
    const std::size_t asked = dialogs.Requests().size();
    boxes.clear();
    // Cleared for each row, so that a 1 afterwards can only come from this row's import.
    g_screenFramesChanged = 0;
    Click(c.button);
    ASSERT_EQ(dialogs.Requests().size(), asked + 1);
    const FileDialogRequest& request = dialogs.Requests().back().request;
    EXPECT_EQ(request.save, c.save);
    EXPECT_EQ(request.owner, host->Handle());
    ASSERT_EQ(request.filters.size(), 1u);
    EXPECT_EQ(request.filters[0].description, c.filter.description);
    EXPECT_EQ(request.filters[0].patterns, c.filter.patterns);
    // The scripted dialog did not turn the chosen file down, so the outcome belongs to the import
    // or export itself.
    EXPECT_TRUE(dialogs.Requests().back().refusal.empty());
    EXPECT_EQ(boxes, c.boxes);
    EXPECT_EQ(g_screenFramesChanged, c.changed);
    EXPECT_EQ(kb->GetScreenState().frameCount, c.frames);
  }
  g_screenFramesChanged = 0;

  screen::Picture exported;
  ASSERT_TRUE(screen::ReadPicture(platform::ToUtf8(media + L"out.png"), 8, 4, false, exported));
  // Compared byte for byte, so both the size and the channel order must survive the import and the
  // export.
  EXPECT_EQ(exported.bgr, picture.bgr) << "the imported picture, exported again";
  std::vector<screen::Picture> frames;
  EXPECT_EQ(screen::ReadVideo(platform::ToUtf8(media + L"out.avi"), 8, 4, false, 10, frames), screen::VideoRead::Read);
  EXPECT_EQ(frames.size(), 3u) << "every frame in the video";
}

// Clearing must reach three places: the editor window, the saved file and the frames in memory.
TEST_F(ScreenHandlerTest, ClearingAllFramesReplacesTheEditorWindow) {
  ASSERT_TRUE(Ready());
  FramesUpTo(3);
  answers = {1};
  // Saved first so that the file has something to lose; otherwise its 0 frames after clearing
  // would prove nothing.
  Click(_T("save_all_frame_btn"));  // the file holds the three frames
  ASSERT_EQ(JsonArraySize(JsonMember(ReadJsonFile(kb->GetUserDataFolder().str() + L"ScreenFrame.json"), "Frame")), 3u);
  // The window handle is kept, not the editor pointer, because the handle can still be queried
  // after the object is gone.
  const HWND before = kb->GetScreenState().canvas->GetHWND();
  g_screenFramesChanged = 1;
  Click(_T("clear_all_frame_btn"));
  EXPECT_FALSE(::IsWindow(before));
  ASSERT_NE(kb->GetScreenState().canvas, nullptr);
  EXPECT_TRUE(::IsWindow(kb->GetScreenState().canvas->GetHWND()));
  EXPECT_EQ(JsonArraySize(JsonMember(ReadJsonFile(kb->GetUserDataFolder().str() + L"ScreenFrame.json"), "Frame")), 0u)
      << "the saved frames are cleared too";
  // The page keeps one fresh frame although the file now lists none.
  EXPECT_EQ(kb->GetScreenState().frameCount, 1);
  EXPECT_EQ(g_screenFramesChanged, 0);
  // Leaving the screen page closes the fresh editor too.
  answers = {1};
  Select(_T("deng_Op_tab"));
  EXPECT_EQ(kb->GetScreenState().canvas, nullptr);
}

// What the user draws in the editor is the frame's: a stroke enables undo, is stored in the current
// frame (which the upload sends and saves), undo takes it back out, and a frame switch keeps it.
TEST_F(ScreenHandlerTest, AStrokeInTheEditorIsTheFramesForUndoUploadSaveAndFrameSwitch) {
  ASSERT_TRUE(Ready());
  CControlUI* undo = Pm().FindControl(_T("screen_undo_btn"));
  ASSERT_NE(undo, nullptr);
  EXPECT_FALSE(undo->IsEnabled()) << "nothing to undo in a fresh editor";
  // Cells are numbered row * 8 + column, so row 1 with columns 1 to 3 is 9, 10, 11.
  const std::vector<int> stroke = {9, 10, 11};  // row 1, columns 1 to 3
  Stroke(1, 1, 3);
  EXPECT_EQ(WhiteCells(Editor()->m_cells), stroke);
  EXPECT_TRUE(undo->IsEnabled());
  EXPECT_EQ(FrameCells(0), stroke) << "the stroke is stored in the current frame";

  Click(_T("screen_undo_btn"));
  EXPECT_EQ(WhiteCells(Editor()->m_cells), std::vector<int>{});
  EXPECT_EQ(FrameCells(0), std::vector<int>{}) << "undone in the frame too";

  // Drawn again because the undo has just removed it and the upload needs something to show.
  Stroke(1, 1, 3);
  {
    device_test::SleepReleaser release(10, 50);
    Click(_T("uploading_frame_btn"));
  }
  EXPECT_TRUE(boxes.empty());
  // The black frame with the white stroke, RGB565 high byte first.
  std::vector<std::uint8_t> expected(screen::BlockSize(8, 4), screen::kPadByte);
  // Two bytes a pixel make 64 bytes of black picture; what remains of the block keeps the pad
  // byte.
  std::fill(expected.begin(), expected.begin() + 8 * 4 * 2, 0x00);
  // White is 0xFFFF in RGB565, so both bytes of the cell are set: cell 9 is bytes 18 and 19.
  for (int cell : stroke) expected[2 * cell] = expected[2 * cell + 1] = 0xFF;
  EXPECT_EQ(ScreenMemory(), expected);
  screen::Picture saved;
  ASSERT_TRUE(screen::ReadPicture(platform::ToUtf8(FrameFolder() + L"/0.bmp"), 8, 4, false, saved));
  for (int cell = 0; cell < 8 * 4; ++cell) {
    const bool white = std::find(stroke.begin(), stroke.end(), cell) != stroke.end();
    // One channel is enough to tell white from black: cell 9 is looked up at byte 27, its blue
    // value.
    EXPECT_EQ(saved.bgr[3 * cell] == 255, white) << "saved frame, cell " << cell;
  }

  // The second frame gives the editor something to switch to, so the return to frame 0 must reload
  // the stroke from the frame.
  ASSERT_EQ(kb->AddScreenFrame(), 0);
  Select(_T("frame_option_1"));
  EXPECT_EQ(WhiteCells(Editor()->m_cells), std::vector<int>{}) << "the new frame is empty";
  Select(_T("frame_option_0"));
  EXPECT_EQ(WhiteCells(Editor()->m_cells), stroke) << "back on frame 0: the stroke is still there";
  EXPECT_EQ(FrameCells(0), stroke);
}

// The editor's window closed from its title bar comes back at the next click on the screen tab,
// showing the frame with its strokes; those strokes still count as unsaved when leaving the page.
TEST_F(ScreenHandlerTest, AnEditorClosedFromItsTitleBarComesBackAtTheNextClick) {
  ASSERT_TRUE(Ready());
  Stroke(2, 0, 2);
  // Taken before the close, to show afterwards that this very window is gone.
  const HWND closed = Editor()->GetHWND();
  ::SendMessageW(closed, WM_SYSCOMMAND, SC_CLOSE, 0);
  DuiHost::Pump();
  ASSERT_FALSE(::IsWindow(closed));

  // A click and not a selection change, because the tab is already selected and selecting it again
  // would not be reported.
  Click(_T("screen_Op_tab"));  // the page is shown already: only the click comes
  ASSERT_TRUE(kb->HasScreenWnd());
  EXPECT_TRUE(::IsWindowVisible(Editor()->GetHWND()));
  EXPECT_EQ(WhiteCells(Editor()->m_cells), (std::vector<int>{16, 17, 18}));
  // A stroke in the fresh window is stored as before.
  Stroke(3, 5, 5);
  // The three cells from before the close plus 3 * 8 + 5 = 29: the new window adds to the frame
  // and does not start it over.
  EXPECT_EQ(FrameCells(0), (std::vector<int>{16, 17, 18, 29}));

  // 0 refuses the question about unsaved strokes, so the page and its editor must stay.
  answers = {0};
  Select(_T("deng_Op_tab"));
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, L"message_text_33");
  EXPECT_TRUE(kb->HasScreenWnd()) << "cancelled: the screen page stays";
}

// The editors move with the main window (its moves, and its restore, which centres it) and go
// when the program ends.
TEST_F(ScreenHandlerTest, TheEditorFollowsTheMainWindowAndGoesAtTheEnd) {
  ASSERT_TRUE(Ready());
  // The editor's position relative to the main window. Messages are pumped first so that a pending
  // move is finished before the two rectangles are read.
  auto offset = [&] {
    DuiHost::Pump();
    RECT main{}, editor{};
    ::GetWindowRect(host->Handle(), &main);
    ::GetWindowRect(Editor()->GetHWND(), &editor);
    return POINT{editor.left - main.left, editor.top - main.top};
  };
  ::SetWindowPos(host->Handle(), nullptr, 20, 10, 1000, 640, SWP_NOZORDER);
  // The reference distance, taken after a first move so that the editor has already followed once.
  const POINT placed = offset();
  ::SetWindowPos(host->Handle(), nullptr, 60, 40, 1000, 640, SWP_NOZORDER);
  EXPECT_EQ(offset().x, placed.x);
  EXPECT_EQ(offset().y, placed.y);
  host->Window().RestoreWindow();
  RECT main{};
  ::GetWindowRect(host->Handle(), &main);
  // Makes sure the restore really moved the window; if it had stayed at 60, the unchanged offset
  // below would say nothing.
  ASSERT_NE(main.left, 60) << "restored: centred";
  EXPECT_EQ(offset().x, placed.x);
  EXPECT_EQ(offset().y, placed.y);

  // The handle is saved because the page drops its editor pointer in the next call.
  const HWND editor = Editor()->GetHWND();
  host->Window().DestroyScreenEditors();
  EXPECT_EQ(kb->GetScreenState().canvas, nullptr);
  EXPECT_FALSE(::IsWindow(editor));
}

// Every 30 s the current keyboard's clock is synchronised, except while a screen upload holds
// its link.
TEST_F(ScreenHandlerTest, TheKeepAliveSyncsTheClockExceptDuringAnUpload) {
  ASSERT_TRUE(Ready());
  platform::TraceCapture trace;
  // Counts whole trace lines, line break included, from the start of the capture, so the expected
  // numbers are running totals.
  auto syncs = [&] {
    const std::vector<std::wstring> lines = trace.Lines();
    return std::count(lines.begin(), lines.end(), std::wstring(L"keyboard: clock sync\n"));
  };
  host->Send(UWM_START_KEEPALIVE);
  // Moves the test's clock on by 30 s without waiting; the pump then handles what has come due.
  env.Advance(30000);
  DuiHost::Pump();
  EXPECT_EQ(syncs(), 1);
  // Marks the link as busy without running a real upload.
  kb->SetUploading(1);
  env.Advance(30000);
  DuiHost::Pump();
  EXPECT_EQ(syncs(), 1) << "not during an upload";
  kb->SetUploading(0);
  env.Advance(30000);
  DuiHost::Pump();
  // Only one more than before: the sync skipped during the upload is not made up for later.
  EXPECT_EQ(syncs(), 2);
}

TEST_F(ScreenHandlerTest, PictureKeysUpTo125SelectTheKeyAndApplyItsFunction) {
  ASSERT_TRUE(Ready());
  auto* page = dynamic_cast<CKeySetControlUI*>(Pm().FindControl(_T("KeySetControlItem")));
  ASSERT_NE(page, nullptr);
  struct Case {
    const wchar_t* name;
    int selected;  // the page's picture key afterwards; -1: the one before stays
  };
  // The number must be at most 125 and written without a leading zero or a sign, while the case of
  // the name does not matter. A refused name leaves the previous key: after 125, keyboard_key_126
  // still reports 125.
  const Case cases[] = {
      {L"keyboard_key_125", 125}, {L"keyboard_key_126", -1}, {L"KEYBOARD_KEY_124", 124},
      {L"keyboard_key_0125", -1}, {L"keyboard_key_-1", -1},  {L"keyboard_key_0", 0},
  };
  int selected = page->GetSelectedPictureKey();
  for (const Case& c : cases) {
    SCOPED_TRACE(platform::ToUtf8(c.name));
    // Switching is enabled again before each case, so a locked state afterwards comes from this
    // selection and not from an earlier one.
    host->Window().EnableDeviceSwitching(0, 1);
    Select(c.name);
    if (c.selected >= 0) selected = c.selected;
    EXPECT_EQ(page->GetSelectedPictureKey(), selected);
    // The key function is applied (the device switching locked) only for a picture key.
    EXPECT_EQ(host->Window().IsDeviceSwitchingEnabled(), c.selected >= 0 ? 0 : 1);
  }
}

// Changes each setting as the page would and checks where it ends up: in the keyboard's settings
// block, or only on the host. Both kinds must be saved in the profile.
TEST_F(ScreenHandlerTest, KeyboardSystemOptionsWrittenOrKeptOnTheHost) {
  ASSERT_TRUE(Ready());
  // Counts the framed 0x06 writes at offset 0 and leaves out other traffic, so a step can demand
  // exactly one write or none.
  auto settingsWrites = [&] {
    auto lock = device->Lock();
    std::size_t n = 0;
    for (const auto& w : device->FirmwareAs<emulator::KeyboardFirmware>().Writes())
      n += w.command == 0x06 && w.framed && w.offset == 0;
    return n;
  };
  auto block = [&] {
    auto lock = device->Lock();
    return device->FirmwareAs<emulator::KeyboardFirmware>().Block(0);
  };
  // Checks the real option without raising its event. It is needed before Select, whose temporary
  // sender carries a name but no checked state.
  auto option = [&](LPCTSTR name) { static_cast<COptionUI*>(Pm().FindControl(name))->Selected(true, false); };
  // The profile file as saved, read by a profile object of its own.
  auto saved = [&] {
    CKeyboardProfiledata profile;
    profile.SetDeviceIndex(0);
    profile.LoadDeviceSection(kb->GetProfilePath().str());
    return profile.ReadSystemStages();
  };
  struct Step {
    const char* what;
    std::function<void()> act;
    bool written;
    int at;    // the block's byte that shows it (-1: none)
    int value;  // that byte, or the kept field
  };
  // Declared before the table because the steps write to it by reference. The last step overwrites
  // it whole, so finding both the delay and the rate in it shows that setting the rate kept the
  // delay.
  KeyboardSystemStages kept{};
  const Step steps[] = {
      {"polling rate 2", [&] { Select(_T("polling_rate_option_2")); }, true, keyboard::config::kPollingRate, 2},
      {"windows lock", [&] { option(_T("winlockflag_option")); Select(_T("winlockflag_option")); }, true,
       keyboard::config::kWinFlag, 1},
      {"w flag", [&] { option(_T("wflag_option")); Select(_T("wflag_option")); }, true, keyboard::config::kWFlag, 1},
      {"6 flag", [&] { option(_T("6flag_option")); Select(_T("6flag_option")); }, true, keyboard::config::kKey6Flag, 1},
      {"debounce 9 typed: 4", [&] {
         // The text is typed in without effect until the field loses focus; 9 is then limited to
         // 4, the top of the slider, and -3 in the next step to 0.
         Pm().FindControl(_T("key_shake_edit"))->SetText(_T("9"));
         Notify(DUI_MSGTYPE_KILLFOCUS, _T("key_shake_edit"));
       }, true, keyboard::config::kKeyShake, 4},
      {"debounce -3 typed: 0", [&] {
         Pm().FindControl(_T("key_shake_edit"))->SetText(_T("-3"));
         Notify(DUI_MSGTYPE_KILLFOCUS, _T("key_shake_edit"));
       }, true, keyboard::config::kKeyShake, 0},
      {"repeat delay 3 (host)", [&] { Select(_T("repeat_delay_check_3")); kept = kb->GetSystemSettings(); }, false, -1, 3},
      {"repeat rate 20 (host)", [&] {
         // The slider is moved first because the notification carries no value.
         static_cast<CSliderUI*>(Pm().FindControl(_T("repeat_rate_slider")))->SetValue(20);
         Notify(DUI_MSGTYPE_VALUECHANGED, _T("repeat_rate_slider"));
         kept = kb->GetSystemSettings();
       }, false, -1, 20},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    const std::size_t before = settingsWrites();
    {
      device_test::SleepReleaser release(10, 50);
      s.act();
    }
    // Exactly one write for a keyboard setting and none for a host setting, so a repeated or
    // needless transfer fails as well.
    EXPECT_EQ(settingsWrites(), before + (s.written ? 1 : 0));
    // Host-only steps have -1 here and no byte to look at; the check also keeps -1 from being used
    // as an index.
    if (s.at >= 0) {
      EXPECT_EQ(block()[static_cast<std::size_t>(s.at)], s.value);
    }
    EXPECT_EQ(saved(), kb->GetSystemSettings()) << "saved in the profile";
  }
  EXPECT_EQ(kept.RepeatDelay, 3);
  EXPECT_EQ(kept.Repeat, 20);
  // The field shows the limited value and not the -3 that was typed.
  EXPECT_EQ(Pm().FindControl(_T("key_shake_edit"))->GetText().str(), L"0");
  EXPECT_EQ(kb->GetSystemSettings().KeyShake, 0);
  EXPECT_EQ(kb->GetSystemSettings().PollingRate, 2);
}

}  // namespace
