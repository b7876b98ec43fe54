// The keyboard as a user meets it in the real main window:
// - a macro recorded from keys typed on the X display (XTest: the input hooks' X11 backend hears
//   them) without an action menu popping up meanwhile, assigned to a key on the key page and
//   written: the keyboard's macro area and key map hold it;
// - the screen page: a picture and a short video imported, all frames uploaded: the keyboard's
//   screen memory holds the RGB565 blocks of the frames (the picture's checked against its own
//   pixels, the video's against the frame files); then an upload whose chunk the keyboard refuses
//   shows the upload error and every frame file is still there, unchanged;
// - a frame cleared in the editor is the frame saved, uploaded and shown after a restart; one
//   frame saved while there are more frames than the mode holds is saved, and said so;
// - a video exported from a screen of 240 x 135 holds every row of its frames.
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/tests/main_window_test_support.h"
#include "device_core/json_access.h"
#include "device_core/json_file.h"
#include "devices/keyboard_codec.h"
#include "devices/keyboard_device.h"
#include "devices/screen_codec.h"
#include "devices/screen_media.h"
#include "emulator/keyboard_firmware.h"
#include "pages/screen_view_control_ui.h"
#include "pages/screen_wnd.h"
#include "platform/dui/sdl/sdl_backend.h"
#include "platform/dui/sdl/tests/sdl_input.h"
#include "platform/dui/file_dialog.h"
#include "platform/dui/list.h"
#include "platform/win/winshell.h"
#include "tests/e2e/e2e_device_pages.h"
#include "tests/e2e/e2e_xtest_typing.h"

using namespace DuiLib;

namespace pellix::e2e {
namespace {

// Whether the bytes hold the pairs in this order (each pair two adjacent bytes).
bool HoldsInOrder(const std::vector<std::uint8_t>& bytes, const std::vector<std::array<std::uint8_t, 2>>& pairs) {
  std::size_t from = 0;
  for (const auto& p : pairs) {
    bool found = false;
    for (std::size_t i = from; i + 1 < bytes.size(); ++i) {
      if (bytes[i] == p[0] && bytes[i + 1] == p[1]) {
        from = i + 2;
        found = true;
        break;
      }
    }
    if (!found) return false;
  }
  return true;
}

using MacroScenario = DevicePageTest;

TEST_F(MacroScenario, KeysTypedOnTheDisplayAreRecordedAssignedToAKeyAndWritten) {
  XTestTyping user;
  if (!user.Ok()) GTEST_SKIP() << "the X display has no XTEST";
  COstrelUSBDevice* kb = OpenPage(kKeyboard);
  ASSERT_NE(kb, nullptr);

  // A new macro on the macro page, recorded from "A" and "B" typed on the display.
  ASSERT_TRUE(Click(FindIn(kb, L"macro_Op_tab")));
  ASSERT_TRUE(ShownOnScreen(FindIn(kb, L"macro_btn_name_add"))) << "the macro page is on show";
  {
    BoxAnswers boxes({1});  // "message_text_29": add a macro
    ASSERT_TRUE(Click(FindIn(kb, L"macro_btn_name_add")));
  }
  auto* names = FindInAs<CListUI>(kb, L"macro_name_list");
  ASSERT_NE(names, nullptr);
  ASSERT_EQ(names->GetCount(), 1);
  auto* actions = FindInAs<CListUI>(kb, L"macro_action_list");
  ASSERT_NE(actions, nullptr);
  ASSERT_TRUE(Click(FindIn(kb, L"macro_btn_starredio")));
  constexpr unsigned kLinuxA = 30, kLinuxB = 48;
  user.Tap(kLinuxA);
  user.Tap(kLinuxB);
  EXPECT_TRUE(PumpUntil([&] { return actions->GetCount() >= 4; })) << "events seen: " << actions->GetCount();
  // The recorder shows each new row; no action menu pops up under the user's hands meanwhile.
  EXPECT_EQ(CMainWndTestAccess::MacroActionMenu(Window()), nullptr) << "a menu opened while recording";
  ASSERT_TRUE(Click(FindIn(kb, L"macro_btn_stopredio")));
  Snap("macro recorded");
  EXPECT_EQ(actions->GetCount(), 4);
  // The macro's file holds the four events.
  std::vector<std::string> macroFiles;
  for (const auto& [name, bytes] : FilesBelow(platform::ToUtf8(kb->GetUserDataFolder().str())))
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".mac") == 0) macroFiles.push_back(name);
  ASSERT_EQ(macroFiles.size(), 1u);
  EXPECT_EQ(JsonArraySize(JsonMember(
                ReadJsonFile(kb->GetUserDataFolder().str() + platform::FromUtf8(macroFiles[0])), "Events")),
            4u);

  // Key 2 runs the macro: the key page's function "macro" and the macro chosen, then written.
  ASSERT_TRUE(Click(FindIn(kb, L"key_Op_tab")));
  ASSERT_TRUE(Click(FindIn(kb, L"key_2")));
  CControlUI* functions = FindIn(kb, L"keyset_function_combo");
  ASSERT_TRUE(ShownOnScreen(functions)) << "the key page is on show";
  ASSERT_TRUE(SelectItem(functions, ItemWithUserData(functions, L"9")));
  auto* macroCombo = FindInAs<CComboUI>(kb, L"keyset_macro_combo");
  ASSERT_NE(macroCombo, nullptr);
  ASSERT_GE(macroCombo->GetCount(), 1);
  ASSERT_TRUE(SelectItem(macroCombo, macroCombo->GetCount() - 1));
  auto* keyboard = dynamic_cast<COstrelKeyboardDevice*>(kb);
  ASSERT_NE(keyboard, nullptr);
  EXPECT_EQ(keyboard->GetKeyAssignments()[2].type, 0x70) << "key 2 runs a macro once";
  ASSERT_TRUE(Click(FindIn(kb, L"key_butt_prosave")));
  Snap("keys written");

  auto& firmware = Firmware<emulator::KeyboardFirmware>(kKeyboard);
  std::vector<std::uint8_t> area;
  std::vector<emulator::KeyCode> keyMap;
  {
    auto lock = Emulated(kKeyboard).Lock();
    area = firmware.MacroArea();
    keyMap = firmware.KeyMap(firmware.Description().keyCount);
  }
  // "A" (usage 0x04) pressed and released, then "B" (0x05): a press is type 10 with bit 7.
  EXPECT_TRUE(HoldsInOrder(area, {{0x8A, 0x04}, {0x0A, 0x04}, {0x8A, 0x05}, {0x0A, 0x05}}))
      << "macro area of " << area.size() << " bytes";
  const auto macroKeys = std::count_if(keyMap.begin(), keyMap.end(), [](const emulator::KeyCode& k) {
    return k[0] == 0x70 || k[0] == 0x71;
  });
  EXPECT_EQ(macroKeys, 1) << "one device key runs a macro";
}

// --- The screen.

constexpr int kScreenWidth = 96;
constexpr int kScreenHeight = 48;

// The picture the user imports: every pixel a colour of its own place.
screen::Picture Pattern() {
  screen::Picture p{kScreenWidth, kScreenHeight, {}};
  for (int r = 0; r < kScreenHeight; ++r)
    for (int c = 0; c < kScreenWidth; ++c) {
      p.bgr.push_back(static_cast<BYTE>((r + c) * 3));  // blue
      p.bgr.push_back(static_cast<BYTE>(r * 5));        // green
      p.bgr.push_back(static_cast<BYTE>(c * 2 + 7));    // red
    }
  return p;
}

screen::Picture Solid(BYTE red, BYTE green, BYTE blue) {
  screen::Picture p{kScreenWidth, kScreenHeight, {}};
  for (int i = 0; i < kScreenWidth * kScreenHeight; ++i) p.bgr.insert(p.bgr.end(), {blue, green, red});
  return p;
}

// The block the keyboard takes for a picture: RGB565 high byte first, row by row, padded.
std::vector<BYTE> BlockOf(const screen::Picture& p) {
  std::vector<BYTE> block;
  for (std::size_t i = 0; i + 2 < p.bgr.size(); i += 3) {
    const std::uint16_t word = screen::ToRgb565(p.bgr[i + 2], p.bgr[i + 1], p.bgr[i]);
    block.push_back(static_cast<BYTE>(word >> 8));
    block.push_back(static_cast<BYTE>(word & 0xFF));
  }
  block.resize(screen::BlockSize(p.width, p.height), screen::kPadByte);
  return block;
}

class ScreenScenario : public DevicePageTest {
 protected:
  void TearDown() override {
    // The window goes before its keyboard is pulled; a failure's picture is taken first.
    if (HasFailure() && Running()) Snap("at the failure");
    if (Running()) Stop();
    if (m_keyboard) m_keyboard->Unplug();
    DevicePageTest::TearDown();
  }
  // The set's keyboard is replaced by one with a screen (before Start).
  void PlugScreenKeyboard(int width = kScreenWidth, int height = kScreenHeight) {
    Emulated(kKeyboard).Unplug();
    emulator::KeyboardDescription d = emulator::StandardKeyboard();
    d.screenWidth = static_cast<std::uint8_t>(width);
    d.screenHeight = static_cast<std::uint8_t>(height);
    d.screenCapacity = 60;
    m_keyboard = emulator::models::MakeKeyboard(d);
    ASSERT_TRUE(m_keyboard->Plug());
  }
  ScreenWnd* Editor() { return m_kb != nullptr ? m_kb->GetScreenState().canvas : nullptr; }
  // A click on the button whose file dialog the user answers with the file.
  bool ClickChoosing(CControlUI* button, const std::string& file, CScriptedFileDialogs& dialogs) {
    dialogs.Choose(platform::FromUtf8(file));
    return Click(button);
  }
  // The keyboard's page on its screen tab with the editor open and painted (m_kb).
  bool OpenScreenPage() {
    m_kb = dynamic_cast<COstrelKeyboardDevice*>(OpenPage(kKeyboard));
    if (m_kb == nullptr) return false;
    // The tab shows at the attach; the keyboard reads its screen size at its first link check.
    if (!PumpUntil([&] { return m_kb->GetScreenWidth() != 0; })) {
      ADD_FAILURE() << "the keyboard's screen size was not read";
      return false;
    }
    if (!Click(FindIn(m_kb, L"screen_Op_tab"))) return false;
    const bool open = PumpUntil([&] { return m_kb->HasScreenWnd() && Editor()->GetCellSize() > 0; });
    EXPECT_TRUE(open) << "the editor window opened and painted";
    return open;
  }
  emulator::KeyboardFirmware& ScreenFirmware() { return m_keyboard->FirmwareAs<emulator::KeyboardFirmware>(); }
  std::vector<std::uint8_t> ScreenMemory() {
    auto lock = m_keyboard->Lock();
    return ScreenFirmware().ScreenMemory();
  }

  std::shared_ptr<emulator::VirtualDevice> m_keyboard;
  COstrelKeyboardDevice* m_kb = nullptr;
};

TEST_F(ScreenScenario, APictureAndAVideoReachTheScreenMemoryAndAFailedChunkLosesNoFrameFile) {
  PlugScreenKeyboard();
  if (HasFatalFailure()) return;
  // The files the user has: a picture and a video of three frames (written with the program's
  // own media code: OpenCV underneath).
  const std::string png = Scratch() + "pattern.png";
  const std::string avi = Scratch() + "clip.avi";
  const screen::Picture pattern = Pattern();
  const std::vector<screen::Picture> clip = {Solid(200, 40, 40), Solid(40, 200, 40), Solid(40, 40, 200)};
  ASSERT_TRUE(screen::WritePicture(png, pattern));
  ASSERT_TRUE(screen::WriteVideo(avi, 10.0, clip));

  auto* kb = dynamic_cast<COstrelKeyboardDevice*>(OpenPage(kKeyboard));
  ASSERT_NE(kb, nullptr);
  // The tab shows at the attach; the keyboard reads its screen size at its first link check.
  ASSERT_TRUE(PumpUntil([&] { return kb->GetScreenWidth() != 0; })) << "the keyboard's screen size was read";
  ASSERT_TRUE(Click(FindIn(kb, L"screen_Op_tab")));
  ASSERT_TRUE(PumpUntil([&] { return kb->GetScreenState().canvas != nullptr; })) << "the editor window opened";
  ASSERT_EQ(kb->GetScreenState().frameCount, 1) << "the default frame";

  CScriptedFileDialogs dialogs;
  ASSERT_TRUE(Click(FindIn(kb, L"uploading_option")));
  ASSERT_TRUE(ClickChoosing(FindIn(kb, L"import_pictrue_btn"), png, dialogs));
  ASSERT_TRUE(ClickChoosing(FindIn(kb, L"import_gif_btn"), avi, dialogs));
  EXPECT_EQ(dialogs.Pending(), 0u) << "both dialogs were asked";
  ASSERT_EQ(kb->GetScreenState().frameCount, 4) << "the picture in frame 0, the video's three after it";
  Snap("imported");

  {
    BoxAnswers boxes;
    ASSERT_TRUE(Click(FindIn(kb, L"uploading_all_frame_btn")));
    EXPECT_TRUE(boxes.Texts().empty()) << "no message: " << platform::ToUtf8(boxes.Texts().front());
  }
  const std::wstring user = kb->GetUserDataFolder().str();
  const std::string frames = platform::ToUtf8(user);
  // The frame files the upload saved, read back as the keyboard's blocks.
  std::vector<std::vector<BYTE>> saved;
  for (int i = 0; i < 4; ++i) {
    screen::Picture p;
    ASSERT_TRUE(screen::ReadPicture(frames + "ScreenFamres/" + std::to_string(i) + ".bmp", kScreenWidth, kScreenHeight,
                                    false, p))
        << "frame file " << i;
    saved.push_back(BlockOf(p));
  }
  const std::vector<std::uint8_t> memory = ScreenMemory();
  const std::size_t block = screen::BlockSize(kScreenWidth, kScreenHeight);
  ASSERT_EQ(memory.size(), 4 * block);
  EXPECT_TRUE(std::equal(memory.begin(), memory.begin() + block, BlockOf(pattern).begin()))
      << "frame 0 is the picture, pixel for pixel";
  for (int i = 0; i < 4; ++i)
    EXPECT_TRUE(std::equal(memory.begin() + i * block, memory.begin() + (i + 1) * block, saved[i].begin()))
        << "frame " << i << " as its file holds it";
  // The video's frames are its colours (the video codec is lossy: near, not equal).
  for (int i = 1; i < 4; ++i) {
    const BYTE* first = saved[i].data();
    const std::uint16_t word = static_cast<std::uint16_t>(first[0] << 8 | first[1]);
    const screen::Picture& source = clip[static_cast<std::size_t>(i - 1)];
    const int red = (word >> 11) << 3, green = ((word >> 5) & 0x3F) << 2, blue = (word & 0x1F) << 3;
    EXPECT_NEAR(red, source.bgr[2], 24) << "frame " << i;
    EXPECT_NEAR(green, source.bgr[1], 24) << "frame " << i;
    EXPECT_NEAR(blue, source.bgr[0], 24) << "frame " << i;
  }
  {
    auto lock = m_keyboard->Lock();
    EXPECT_EQ(ScreenFirmware().Block(0)[keyboard::config::kFrameCount], 4) << "the settings block names 4 frames";
  }

  // The keyboard refuses a chunk in the middle of the next upload.
  const std::map<std::string, std::string> before = FilesBelow(frames);
  ASSERT_EQ(before.count("ScreenFrame.json"), 1u);
  {
    auto lock = m_keyboard->Lock();
    ScreenFirmware().FailCommand(0x21, 300, 0xFF);
  }
  {
    BoxAnswers boxes;
    ASSERT_TRUE(Click(FindIn(kb, L"uploading_all_frame_btn")));
    ASSERT_EQ(boxes.Texts().size(), 1u);
    EXPECT_EQ(boxes.Texts()[0], L"upload_erro_text");
  }
  Snap("failed upload");
  EXPECT_LT(ScreenMemory().size(), 4 * block) << "the upload stopped at the refused chunk";
  const std::map<std::string, std::string> after = FilesBelow(frames);
  for (const auto& [name, bytes] : before) {
    if (name != "ScreenFrame.json" && name.rfind("ScreenFamres/", 0) != 0) continue;
    ASSERT_EQ(after.count(name), 1u) << name << " is gone";
    EXPECT_EQ(after.at(name), bytes) << name << " changed";
  }
  EXPECT_EQ(JsonArraySize(JsonMember(ReadJsonFile(user + L"ScreenFrame.json"), "Frame")), 4u);
}

// The keyboard's screen of 240 x 135 (an odd height): the video exported holds the frames' last
// row too, as reading it back at the screen's size shows.
TEST_F(ScreenScenario, AVideoExportedHoldsTheScreensWholeFrames) {
  constexpr int kWidth = 240, kHeight = 135;
  PlugScreenKeyboard(kWidth, kHeight);
  if (HasFatalFailure()) return;
  // The picture the user imports: dark, its last row white.
  screen::Picture picture{kWidth, kHeight, std::vector<BYTE>(kWidth * kHeight * 3, 20)};
  std::fill(picture.bgr.end() - kWidth * 3, picture.bgr.end(), 255);
  const std::string png = Scratch() + "last-row.png";
  const std::string avi = Scratch() + "export.avi";
  ASSERT_TRUE(screen::WritePicture(png, picture));

  ASSERT_TRUE(OpenScreenPage());
  ASSERT_EQ(m_kb->GetScreenHeight(), kHeight);
  CScriptedFileDialogs dialogs;
  ASSERT_TRUE(Click(FindIn(m_kb, L"uploading_option")));
  ASSERT_TRUE(ClickChoosing(FindIn(m_kb, L"import_pictrue_btn"), png, dialogs));
  ASSERT_TRUE(ClickChoosing(FindIn(m_kb, L"save_gif_btn"), avi, dialogs));
  EXPECT_EQ(dialogs.Pending(), 0u) << "both dialogs were asked";

  std::vector<screen::Picture> frames;
  ASSERT_EQ(screen::ReadVideo(avi, kWidth, kHeight, false, 10, frames), screen::VideoRead::Read);
  ASSERT_EQ(frames.size(), 1u);
  // The codec is lossy: near, not equal.
  auto green = [&](int row, int column) { return frames[0].bgr[static_cast<std::size_t>(3 * (row * kWidth + column) + 1)]; };
  EXPECT_GE(green(kHeight - 1, kWidth / 2), 200) << "the last row";
  EXPECT_LE(green(kHeight - 2, kWidth / 2), 60) << "the row above it";
}

// --- Drawing in the screen editor.

class DrawingScenario : public ScreenScenario {
 protected:
  // The program ended and started again (the program-wide screen state as a new process has it),
  // its screen page open.
  bool RestartOnScreenPage() {
    Stop();
    isFirst = 0;
    g_screenPageShown = 0;
    g_screenFramesChanged = 0;
    ScreenUndoIndex = 0;
    return OpenScreenPage();
  }
  // A stroke along a row with the pointer, as the system sends it to the editor's window.
  void Stroke(int row, int firstColumn, int lastColumn) {
    const HWND hwnd = Editor()->GetHWND();
    const int size = Editor()->GetCellSize();
    auto at = [&](int column) { return POINT{column * size + size / 2, row * size + size / 2}; };
    using namespace platform::dui::testing;
    ASSERT_TRUE(InjectPointerMove(Backend(), hwnd, at(firstColumn)));
    InjectLeftButton(Backend(), hwnd, at(firstColumn), true);
    for (int c = firstColumn + 1; c <= lastColumn; ++c) InjectPointerMove(Backend(), hwnd, at(c));
    InjectLeftButton(Backend(), hwnd, at(lastColumn), false);
    PumpFor(50);
  }
  static bool White(const ScreenCell& c) { return c.red == 255 && c.green == 255 && c.blue == 255; }
  // Whether every cell of the row's columns is white in the cells (row stride kScreenMaxColumns).
  template <class Cells>
  static bool WhiteRun(const Cells& cells, int row, int first, int last) {
    for (int c = first; c <= last; ++c)
      if (!White(cells[static_cast<std::size_t>(row * kScreenMaxColumns + c)])) return false;
    return true;
  }
  // The cells of the screen's grid whose colour differs between a and b.
  template <class A, class B>
  static int ColourChanges(const A& a, const B& b) {
    int n = 0;
    for (int r = 0; r < kScreenHeight; ++r)
      for (int c = 0; c < kScreenWidth; ++c) {
        const ScreenCell& x = a[static_cast<std::size_t>(r * kScreenMaxColumns + c)];
        const ScreenCell& y = b[static_cast<std::size_t>(r * kScreenMaxColumns + c)];
        n += x.red != y.red || x.green != y.green || x.blue != y.blue;
      }
    return n;
  }
  CScreenViewControlUI* Frame(int n) {
    return FindInAs<CScreenViewControlUI>(m_kb, (L"frame_option_" + std::to_wstring(n)).c_str());
  }
  void SnapEditor(const std::string& label) {
    const std::string file = Scratch() + "editor-" + std::to_string(m_editorSnaps++) + ".png";
    if (Editor() != nullptr && Backend().WriteScreenshot(Editor()->GetHWND(), file))
      std::printf("[e2e] the editor, %s: %s\n", label.c_str(), file.c_str());
  }
  RECT EditorRect() {
    RECT rc{};
    ::GetWindowRect(Editor()->GetHWND(), &rc);
    return rc;
  }

  int m_editorSnaps = 0;
};

// A stroke drawn with the pointer in the editor: undo can take it back; drawn again, it reaches
// the keyboard's screen memory with the current frame, stays in its frame across a frame switch,
// and is there after a restart. The editor follows the main window, and closed from its title
// bar it comes back with one click.
TEST_F(DrawingScenario, AStrokeReachesTheScreenAndStaysWithItsFrame) {
  PlugScreenKeyboard();
  if (HasFatalFailure()) return;
  ASSERT_TRUE(OpenScreenPage());
  CControlUI* undo = FindIn(m_kb, L"screen_undo_btn");
  ASSERT_NE(undo, nullptr);
  EXPECT_FALSE(undo->IsEnabled()) << "nothing to undo yet";
  const std::array<ScreenCell, kScreenCellCount> before = Frame(0)->m_cells;
  ASSERT_FALSE(WhiteRun(before, 10, 10, 30)) << "the default frame is not white where the strokes go";
  ASSERT_FALSE(WhiteRun(before, 30, 40, 60));

  Stroke(10, 10, 30);
  EXPECT_TRUE(PumpUntil([&] { return WhiteRun(Frame(0)->m_cells, 10, 10, 30); })) << "the stroke is in the frame";
  EXPECT_TRUE(undo->IsEnabled());
  Snap("stroke drawn");
  SnapEditor("stroke drawn");
  ASSERT_TRUE(Click(undo));
  EXPECT_EQ(ColourChanges(Frame(0)->m_cells, before), 0) << "undone: the frame as it was";
  EXPECT_EQ(ColourChanges(Editor()->m_cells, before), 0);

  Stroke(30, 40, 60);
  ASSERT_TRUE(PumpUntil([&] { return WhiteRun(Frame(0)->m_cells, 30, 40, 60); }));
  ASSERT_TRUE(Click(FindIn(m_kb, L"uploading_option")));
  {
    BoxAnswers boxes;
    ASSERT_TRUE(Click(FindIn(m_kb, L"uploading_frame_btn")));
    EXPECT_TRUE(boxes.Texts().empty()) << "no message: " << platform::ToUtf8(boxes.Texts().front());
  }
  // The frame as it was with the stroke's cells white, RGB565 high byte first.
  screen::Picture expected = screen::PictureOfCells(before.data(), kScreenWidth, kScreenHeight);
  for (int c = 40; c <= 60; ++c)
    for (int k = 0; k < 3; ++k) expected.bgr[static_cast<std::size_t>(3 * (30 * kScreenWidth + c) + k)] = 255;
  const std::vector<std::uint8_t> memory = ScreenMemory();
  EXPECT_EQ(memory, BlockOf(expected)) << "the current frame with the stroke in the keyboard's screen memory";
  EXPECT_EQ(memory[2 * (30 * kScreenWidth + 50)], 0xFF);
  EXPECT_EQ(memory[2 * (30 * kScreenWidth + 50) + 1], 0xFF);

  // Another frame and back: the stroke stays.
  ASSERT_TRUE(Click(FindIn(m_kb, L"frame_option")));
  ASSERT_TRUE(Click(FindIn(m_kb, L"add_frame_btn")));
  ASSERT_NE(Frame(1), nullptr);
  ASSERT_TRUE(Click(Frame(1)));
  EXPECT_FALSE(WhiteRun(Editor()->m_cells, 30, 40, 60)) << "frame 1 in the editor";
  ASSERT_TRUE(Click(Frame(0)));
  EXPECT_TRUE(WhiteRun(Editor()->m_cells, 30, 40, 60)) << "frame 0 again, with its stroke";
  Snap("back on frame 0");
  SnapEditor("back on frame 0");

  // The user drags the main window: the editor moves with it.
  RECT main{};
  ::GetWindowRect(Handle(), &main);
  const RECT placed = EditorRect();
  ASSERT_TRUE(platform::dui::testing::MoveAsTheSystem(Backend(), Handle(), POINT{main.left + 60, main.top + 40}));
  EXPECT_TRUE(PumpUntil([&] {
    const RECT now = EditorRect();
    return now.left == placed.left + 60 && now.top == placed.top + 40;
  })) << "the editor at (" << EditorRect().left << ", " << EditorRect().top << "), was (" << placed.left << ", "
      << placed.top << ")";

  // Closed from its title bar, back with one click on the screen tab.
  const HWND closed = Editor()->GetHWND();
  ASSERT_TRUE(platform::dui::testing::InjectCloseRequest(Backend(), closed));
  ASSERT_TRUE(PumpUntil([&] { return !::IsWindow(closed); })) << "the editor closed";
  ASSERT_TRUE(Click(FindIn(m_kb, L"screen_Op_tab")));
  ASSERT_TRUE(PumpUntil([&] { return m_kb->HasScreenWnd() && Editor()->GetCellSize() > 0; })) << "the editor is back";
  EXPECT_TRUE(::IsWindowVisible(Editor()->GetHWND()));
  EXPECT_TRUE(WhiteRun(Editor()->m_cells, 30, 40, 60));
  SnapEditor("reopened");

  // The program ends and starts again: the frame shows the stroke (the upload saved it).
  ASSERT_TRUE(RestartOnScreenPage());
  ASSERT_NE(Frame(0), nullptr);
  EXPECT_TRUE(WhiteRun(Frame(0)->m_cells, 30, 40, 60)) << "the frame after the restart";
  EXPECT_TRUE(WhiteRun(Editor()->m_cells, 30, 40, 60)) << "the editor after the restart";
  EXPECT_FALSE(WhiteRun(Editor()->m_cells, 10, 10, 30)) << "the undone stroke stays undone";
  Snap("after the restart");
  SnapEditor("after the restart");
}

// The editor belongs to the keyboard's screen page: another device's tab hides it (it would stand
// over that device's page), and the keyboard's tab brings it back where it was, its drawing kept.
TEST_F(DrawingScenario, TheEditorGoesWithTheKeyboardsPageAndComesBackWithIt) {
  PlugScreenKeyboard();
  if (HasFatalFailure()) return;
  ASSERT_TRUE(OpenScreenPage());
  Stroke(20, 5, 25);
  ASSERT_TRUE(PumpUntil([&] { return WhiteRun(Editor()->m_cells, 20, 5, 25); }));
  const HWND editor = Editor()->GetHWND();
  const RECT placed = EditorRect();

  for (int other : {kPad, kMouse, kHeadset}) {
    ASSERT_TRUE(SelectTab(other));
    EXPECT_TRUE(PumpUntil([&] { return !::IsWindowVisible(editor); })) << "device " << other << "'s page shown";
    Snap("another device's page");
  }
  ASSERT_TRUE(SelectTab(kKeyboard));
  ASSERT_TRUE(PumpUntil([&] { return ::IsWindowVisible(editor); })) << "the keyboard's screen page again";
  EXPECT_EQ(Editor()->GetHWND(), editor) << "the same editor, not a new one";
  const RECT now = EditorRect();
  EXPECT_EQ(now.left, placed.left);
  EXPECT_EQ(now.top, placed.top);
  EXPECT_TRUE(WhiteRun(Editor()->m_cells, 20, 5, 25)) << "the stroke kept";

  // Left for another operation tab of the keyboard, the editor stays away on a device switch.
  {
    BoxAnswers boxes({}, true);  // the unsaved stroke: leave the page all the same
    ASSERT_TRUE(Click(FindIn(m_kb, L"deng_Op_tab")));
  }
  ASSERT_TRUE(SelectTab(kPad));
  ASSERT_TRUE(SelectTab(kKeyboard));
  PumpFor(100);
  EXPECT_FALSE(m_kb->HasScreenWnd() && ::IsWindowVisible(Editor()->GetHWND())) << "no editor over the lighting page";
}

// "Clear frame" clears the frame itself: its thumbnail, the bitmap and the pixels saved, what is
// uploaded, and what the next start shows are the cleared canvas, not the picture before it.
TEST_F(DrawingScenario, AFrameClearedInTheEditorIsTheFrameSavedUploadedAndShownAfterARestart) {
  PlugScreenKeyboard();
  if (HasFatalFailure()) return;
  ASSERT_TRUE(OpenScreenPage());
  Stroke(10, 10, 30);
  ASSERT_TRUE(PumpUntil([&] { return WhiteRun(Frame(0)->m_cells, 10, 10, 30); }));
  {
    BoxAnswers boxes({1});
    ASSERT_TRUE(Click(FindIn(m_kb, L"save_frame_btn")));
    ASSERT_EQ(boxes.Texts(), std::vector<std::wstring>{L"save_succeed"});
  }

  ASSERT_TRUE(Click(FindIn(m_kb, L"clear_frame_btn")));
  const std::array<ScreenCell, kScreenCellCount> cleared = Editor()->m_cells;
  ASSERT_FALSE(WhiteRun(cleared, 10, 10, 30)) << "the editor cleared";
  // The cells of the grid whose colour is off the cleared canvas's (a thumbnail paints black as
  // 1, 1, 1).
  auto offCleared = [&](const auto& cells) {
    int n = 0;
    for (int r = 0; r < kScreenHeight; ++r)
      for (int c = 0; c < kScreenWidth; ++c) {
        const ScreenCell& x = cells[static_cast<std::size_t>(r * kScreenMaxColumns + c)];
        const ScreenCell& y = cleared[static_cast<std::size_t>(r * kScreenMaxColumns + c)];
        n += std::abs(x.red - y.red) > 1 || std::abs(x.green - y.green) > 1 || std::abs(x.blue - y.blue) > 1;
      }
    return n;
  };
  EXPECT_EQ(offCleared(Frame(0)->m_cells), 0) << "the frame's thumbnail as the editor shows it";
  SnapEditor("cleared");
  {
    BoxAnswers boxes({1});
    ASSERT_TRUE(Click(FindIn(m_kb, L"save_frame_btn")));
    ASSERT_EQ(boxes.Texts(), std::vector<std::wstring>{L"save_succeed"});
  }
  const std::wstring user = m_kb->GetUserDataFolder().str();
  screen::Picture bitmap;
  ASSERT_TRUE(screen::ReadPicture(platform::ToUtf8(user) + "ScreenFamres/0.bmp", kScreenWidth, kScreenHeight, false, bitmap));
  const screen::Picture expected = screen::PictureOfCells(cleared.data(), kScreenWidth, kScreenHeight);
  std::array<ScreenCell, kScreenCellCount> saved{};
  screen::CellsOfPicture(bitmap, saved.data());
  EXPECT_EQ(offCleared(saved), 0) << "the frame's bitmap";
  const Json::Value pixels = JsonMember(JsonMember(ReadJsonFile(user + L"ScreenFrame.json"), "Frame")[0], "Pixel");
  ASSERT_EQ(JsonArraySize(pixels), static_cast<std::size_t>(kScreenWidth * kScreenHeight));
  int disagree = 0;
  for (int i = 0; i < kScreenWidth * kScreenHeight; ++i)
    disagree += JsonInt(JsonMember(pixels[i], "Red")) != expected.bgr[static_cast<std::size_t>(3 * i + 2)];
  EXPECT_EQ(disagree, 0) << "pixels of \"ScreenFrame.json\" other than the cleared frame's";

  ASSERT_TRUE(Click(FindIn(m_kb, L"uploading_option")));
  {
    BoxAnswers boxes;
    ASSERT_TRUE(Click(FindIn(m_kb, L"uploading_frame_btn")));
    EXPECT_TRUE(boxes.Texts().empty());
  }
  EXPECT_EQ(ScreenMemory(), BlockOf(expected)) << "the cleared frame in the keyboard's screen memory";

  ASSERT_TRUE(RestartOnScreenPage());
  ASSERT_NE(Frame(0), nullptr);
  EXPECT_EQ(offCleared(Frame(0)->m_cells), 0) << "the cleared frame after the restart";
  Snap("after the restart");
}

// One frame saved while the frames are more than picture mode holds (made in animation mode): the
// frame is saved and the user is told so.
TEST_F(DrawingScenario, OneFrameSavedPastTheModesFrameLimitIsSavedAndSaidSo) {
  PlugScreenKeyboard();
  if (HasFatalFailure()) return;
  ASSERT_TRUE(OpenScreenPage());
  CControlUI* modes = FindIn(m_kb, L"screen_mode_combo_Select");
  ASSERT_TRUE(SelectItem(modes, 1));  // animation
  ASSERT_TRUE(Click(FindIn(m_kb, L"frame_option")));
  while (m_kb->GetScreenState().frameCount <= keyboard::kPictureFrameLimit)
    ASSERT_TRUE(Click(FindIn(m_kb, L"add_frame_btn")));
  ASSERT_TRUE(SelectItem(modes, 0));  // picture mode
  ASSERT_GT(m_kb->GetScreenState().frameCount, m_kb->GetScreenState().frameLimit);

  Stroke(12, 5, 40);
  ASSERT_TRUE(PumpUntil([&] { return WhiteRun(Frame(0)->m_cells, 12, 5, 40); }));
  {
    BoxAnswers boxes({1});
    ASSERT_TRUE(Click(FindIn(m_kb, L"save_frame_btn")));
    EXPECT_EQ(boxes.Texts(), std::vector<std::wstring>{L"save_succeed"}) << "what happened";
  }
  EXPECT_EQ(g_screenFramesChanged, 0);
  const std::wstring user = m_kb->GetUserDataFolder().str();
  screen::Picture bitmap;
  ASSERT_TRUE(screen::ReadPicture(platform::ToUtf8(user) + "ScreenFamres/0.bmp", kScreenWidth, kScreenHeight, false, bitmap));
  const std::size_t at = 3 * static_cast<std::size_t>(12 * kScreenWidth + 20);
  EXPECT_EQ(bitmap.bgr[at], 255);
  EXPECT_EQ(bitmap.bgr[at + 1], 255);
  EXPECT_EQ(bitmap.bgr[at + 2], 255) << "the stroke in the frame's bitmap";
  const Json::Value pixel =
      JsonMember(JsonMember(ReadJsonFile(user + L"ScreenFrame.json"), "Frame")[0], "Pixel")[12 * kScreenWidth + 20];
  EXPECT_EQ(JsonInt(JsonMember(pixel, "Flag")), 1) << "the stroke in \"ScreenFrame.json\"";
  Snap("one frame saved");
}

}  // namespace
}  // namespace pellix::e2e
