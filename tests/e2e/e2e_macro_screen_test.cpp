// The keyboard as a user meets it in the real main window:
// - a macro recorded from keys typed on the X display (XTest: the input hooks' X11 backend hears
//   them), assigned to a key on the key page and written: the keyboard's macro area and key map
//   hold it;
// - the screen page: a picture and a short video imported, all frames uploaded: the keyboard's
//   screen memory holds the RGB565 blocks of the frames (the picture's checked against its own
//   pixels, the video's against the frame files); then an upload whose chunk the keyboard refuses
//   shows the upload error and every frame file is still there, unchanged.
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "device_core/json_access.h"
#include "device_core/json_file.h"
#include "devices/keyboard_codec.h"
#include "devices/keyboard_device.h"
#include "devices/screen_codec.h"
#include "devices/screen_media.h"
#include "emulator/keyboard_firmware.h"
#include "pages/screen_view_control_ui.h"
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
  void PlugScreenKeyboard() {
    Emulated(kKeyboard).Unplug();
    emulator::KeyboardDescription d = emulator::StandardKeyboard();
    d.screenWidth = kScreenWidth;
    d.screenHeight = kScreenHeight;
    d.screenCapacity = 60;
    m_keyboard = emulator::models::MakeKeyboard(d);
    ASSERT_TRUE(m_keyboard->Plug());
  }
  emulator::KeyboardFirmware& ScreenFirmware() { return m_keyboard->FirmwareAs<emulator::KeyboardFirmware>(); }
  std::vector<std::uint8_t> ScreenMemory() {
    auto lock = m_keyboard->Lock();
    return ScreenFirmware().ScreenMemory();
  }

  std::shared_ptr<emulator::VirtualDevice> m_keyboard;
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
  dialogs.Choose(platform::FromUtf8(png));
  ASSERT_TRUE(Click(FindIn(kb, L"import_pictrue_btn")));
  dialogs.Choose(platform::FromUtf8(avi));
  ASSERT_TRUE(Click(FindIn(kb, L"import_gif_btn")));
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

}  // namespace
}  // namespace pellix::e2e
