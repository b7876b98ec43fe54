// The keyboard's screen frames on a headless page with its editor window: the frame files made
// from a default data folder the test writes, deleting, colours, modes and limits, the interval
// edit, unusable screen sizes; pictures and video through OpenCV; the uploads over the emulated
// keyboard on the stepping clock, with their failures.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <thread>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/videoio.hpp>

#include "device_core/json_access.h"
#include "device_core/json_file.h"
#include "devices/screen_codec.h"
#include "devices/tests/keyboard_test_support.h"
#include "pages/msg_progress_wnd.h"
#include "pages/screen_view_control_ui.h"
#include "pages/screen_wnd.h"
#include "platform/media/media.h"
#include "platform/win/winshell.h"

namespace {

namespace fs = std::filesystem;
using keyboard_test::ClockReleaser;
using keyboard_test::KeyboardRig;

// The names are the ones the keyboard page and the tests look up. In the mode combo, item 0 is
// picture mode and item 1 is animation mode; the tests choose by these positions.
constexpr wchar_t kScreenSkin[] = LR"(<?xml version="1.0" encoding="utf-8"?>
<Window size="800,600">
  <VerticalLayout name="root">
    <Label name="24g_device_Linkerror" visible="false" resourcetext="false" text="link error" />
    <OstrelKeyboardDevice name="keyboard">
      <SelectPanel name="keyboard_device_key_light_0" />
      <TabLayout name="device_function_switch"><Control /><Control /><Control /><Control /><Control /></TabLayout>
      <TabLayout name="device_key_function_switch"><Control /><Control /><Control /></TabLayout>
      <Edit name="frame_interval_time_edit" />
      <HorizontalLayout name="screen_view_tab" />
      <Label name="frame_count_label" resourcetext="false" />
      <Button name="screen_undo_btn" />
      <Button name="Pen_Color_Opation" />
      <Button name="Bkground_Color_Opation" />
      <Combo name="screen_mode_combo_Select"><ListLabelElement text="p" /><ListLabelElement text="a" /></Combo>
      <Combo name="Screen_tool_combo_Select"><ListLabelElement text="pen" /><ListLabelElement text="eraser" /></Combo>
      <Combo name="Pixel_size_combo_Select"><ListLabelElement text="1" /><ListLabelElement text="2" /></Combo>
    </OstrelKeyboardDevice>
  </VerticalLayout>
</Window>)";

constexpr char kProgressLayout[] = R"(<?xml version="1.0" encoding="utf-8"?>
<Window size="300,120"><VerticalLayout><Label name="MessageTitle" />
<Progress name="updating_status_progress" min="0" max="100" /><Label name="updating_status_value" />
</VerticalLayout></Window>)";
constexpr char kEditorLayout[] = R"(<?xml version="1.0" encoding="utf-8"?><Window><VerticalLayout /></Window>)";

// Reads in binary mode so that no byte is converted. A file that cannot be opened gives an empty
// string.
std::string FileBytes(const std::wstring& path) {
  std::ifstream in(platform::ToUtf8(path), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A 32-bit top-down BMP of one colour (blue, green, red).
std::string SolidBmp(int w, int h, BYTE b, BYTE g, BYTE r) {
  // Four bytes per pixel keep every row a multiple of four bytes long, so the rows need no
  // padding.
  std::vector<BYTE> px(static_cast<std::size_t>(w) * h * 4);
  for (std::size_t i = 0; i < px.size(); i += 4) px[i] = b, px[i + 1] = g, px[i + 2] = r, px[i + 3] = 255;
  const std::vector<BYTE> file = screen::BmpFileBytes(px.data(), w, h, 32);
  return std::string(file.begin(), file.end());
}

// Builds the frame list without any pixel data, so the picture of a default frame can only come
// from its bitmap. The pen colour 1, 2, 3 has three different values so that swapped channels
// show. With 0 entries the array is there but empty.
std::string DefaultFrames(int entries) {
  Json::Value doc(Json::objectValue);
  doc["Frame"] = Json::Value(Json::arrayValue);
  for (int i = 0; i < entries; ++i) {
    Json::Value e(Json::objectValue);
    e["SaveFameDir"] = "ScreenFamres\\" + std::to_string(i) + ".bmp";
    e["PenColor"]["Red"] = 1;
    e["PenColor"]["Green"] = 2;
    e["PenColor"]["Blue"] = 3;
    e["BkGroundColor"]["Red"] = 0;
    e["BkGroundColor"]["Green"] = 0;
    e["BkGroundColor"]["Blue"] = 0;
    doc["Frame"].append(e);
  }
  return JsonFileText(doc);
}

// The program folder of the test: the default data (frames, "midefault.bmp") and the two layouts.
class ScreenProgramFolder {
 public:
  // A negative count leaves the default frame list out altogether, which differs from 0, where the
  // list is written with no entries. The layouts and the bitmap are written in either case, before
  // the folder is announced as the program folder.
  explicit ScreenProgramFolder(int defaultEntries = 2) {
    m_folder.Write(L"MsgProgressWnd.xml", kProgressLayout);
    m_folder.Write(L"screen.xml", kEditorLayout);
    if (defaultEntries >= 0) m_folder.Write(L"DefaultData/ScreenFrame.json", DefaultFrames(defaultEntries));
    m_folder.Write(L"DefaultData/midefault.bmp", SolidBmp(4, 3, 30, 20, 10));
    platform::SetProgramFolderForTesting(m_folder.Path());
  }
  // The body runs before the folder member is destroyed, so the program folder setting no longer
  // names it by the time it goes.
  ~ScreenProgramFolder() { platform::SetProgramFolderForTesting(L""); }
  const std::wstring& Path() const { return m_folder.Path(); }

 private:
  pellix::test::TempFolder m_folder;
};

// The description holds sizes as single bytes, so width, height and capacity must stay within 0 to
// 255. The 241 of the unusable sizes still fits.
emulator::KeyboardDescription ScreenKeyboard(int w, int h, int capacity = 80) {
  emulator::KeyboardDescription d = emulator::StandardKeyboard();
  d.screenWidth = static_cast<std::uint8_t>(w);
  d.screenHeight = static_cast<std::uint8_t>(h);
  d.screenCapacity = static_cast<std::uint8_t>(capacity);
  return d;
}

// A connected keyboard with a screen, its page and (editor) its editor window.
class ScreenRig {
 public:
  // Brings the keyboard up in the order the page needs: connect, create the editor window, then
  // load the frames into it. If the rig is not ready the constructor stops early, so each test
  // asserts Ready() before it touches the keyboard.
  ScreenRig(int w, int h, bool editor = true, int capacity = 80, bool receiver = false)
      : rig(ScreenKeyboard(w, h, capacity), receiver, kScreenSkin) {
    if (!rig.Ready()) return;
    {
      // The releaser covers only the connect; its scope ends before the editor is created.
      ClockReleaser release;
      kb().OnConnected();
    }
    if (editor) kb().CreateScreenWnd(rig.Host().Handle(), 96);
    kb().InitScreenEditor();
  }
  ~ScreenRig() {
    // A test that has removed the page sets the pointer to null, and the editor must then not be
    // closed through it.
    if (rig.keyboard != nullptr) kb().CloseScreenEditor();
  }
  COstrelKeyboardDevice& kb() { return *rig.keyboard; }
  std::wstring User() { return kb().GetUserDataFolder().str(); }
  Json::Value Frames() { return ReadJsonFile(User() + L"ScreenFrame.json"); }
  CScreenViewControlUI* View(int i) {
    return rig.Host().FindAs<CScreenViewControlUI>((L"frame_option_" + std::to_wstring(i)).c_str());
  }
  DuiLib::CContainerUI* Tab() { return rig.Host().FindAs<DuiLib::CContainerUI>(L"screen_view_tab"); }
  // Null when the screen size is unusable, since no editor window is made then.
  ScreenWnd* Canvas() { return kb().GetScreenState().canvas; }

  ScreenProgramFolder program;  // before the rig: the rig's window reads its layouts from it
  KeyboardRig rig;
};

// --- Frames.

TEST(KeyboardScreenFrames, FirstStartCopiesTheDefaultAndOneBitmapPerEntry) {
  ScreenRig s(4, 3);
  ASSERT_TRUE(s.rig.Ready());
  EXPECT_EQ(JsonArraySize(JsonMember(s.Frames(), "Frame")), 2u);
  // Both default entries start from the same picture, so 0.bmp and 1.bmp must each equal
  // midefault.bmp byte for byte.
  for (int i = 0; i < 2; ++i)
    EXPECT_EQ(FileBytes(s.User() + L"ScreenFamres/" + std::to_wstring(i) + L".bmp"),
              FileBytes(s.program.Path() + L"DefaultData/midefault.bmp"));
  ASSERT_EQ(s.Tab()->GetCount(), 2);
  // Cells lie in rows of kScreenMaxColumns whatever the width of the screen, so this index is row
  // 1, column 2. The bitmap was written as blue 30, green 20, red 10, and the cell must give red
  // 10, not 30.
  const ScreenCell& cell = s.View(1)->m_cells[kScreenMaxColumns + 2];
  EXPECT_EQ(cell.set, 1);
  EXPECT_EQ(cell.red, 10);
  EXPECT_EQ(cell.green, 20);
  EXPECT_EQ(cell.blue, 30);
  EXPECT_EQ(s.View(0)->m_penColor.blue, 3);
  EXPECT_EQ(s.rig.Host().Find(L"frame_count_label")->GetText(), L"2");
}

TEST(KeyboardScreenFrames, ADamagedFileAndTheBitmapsItsDefaultOverwritesAreKept) {
  // The parts are set up by hand instead of through ScreenRig, because the user's files have to be
  // damaged after the connect and before InitScreenEditor reads them.
  ScreenProgramFolder program(1);
  pellix::test::TempFolder unused;
  KeyboardRig rig(ScreenKeyboard(4, 3), false, kScreenSkin);
  ASSERT_TRUE(rig.Ready());
  {
    ClockReleaser release;
    rig.keyboard->OnConnected();
  }
  const std::wstring user = rig.keyboard->GetUserDataFolder().str();
  fs::create_directories(platform::ToUtf8(user + L"ScreenFamres"));
  std::ofstream(platform::ToUtf8(user + L"ScreenFrame.json")) << "{ \"Frame\": [ broken";
  // The damaged list makes the editor fall back to the default, whose only entry writes 0.bmp.
  // This picture is in its way and must be moved aside, not lost.
  std::ofstream(platform::ToUtf8(user + L"ScreenFamres/0.bmp")) << "the user's own picture";
  rig.keyboard->InitScreenEditor();
  EXPECT_EQ(FileBytes(user + L"ScreenFrame.json.damaged"), "{ \"Frame\": [ broken");
  EXPECT_EQ(FileBytes(user + L"ScreenFamres/0.bmp.damaged"), "the user's own picture");
  // The fresh list comes from the default with its one entry, so the editor can be used at once.
  EXPECT_EQ(JsonArraySize(JsonMember(ReadJsonFile(user + L"ScreenFrame.json"), "Frame")), 1u);
}

TEST(KeyboardScreenFrames, AKeyboardThatGoesTakesItsOpenEditorWindowAlong) {
  ScreenRig s(4, 3);
  ASSERT_TRUE(s.rig.Ready());
  ASSERT_NE(s.Canvas(), nullptr);
  // The handle is taken now because the canvas is reached through the page, which is about to go.
  const HWND editor = s.Canvas()->GetHWND();
  ASSERT_TRUE(::IsWindow(editor));
  // The page goes with its editor open, as at the program's end on the screen page.
  auto* parent = dynamic_cast<DuiLib::CContainerUI*>(s.kb().GetParent());
  ASSERT_NE(parent, nullptr);
  ASSERT_TRUE(parent->Remove(&s.kb()));
  // Removing the page gives it up for destruction, so the pointer is cleared to keep the rig's
  // destructor from using it.
  s.rig.keyboard = nullptr;
  pellix::test::DuiHost::Pump();  // the page's delayed clean-up
  EXPECT_FALSE(::IsWindow(editor));
}

TEST(KeyboardScreenFrames, DeletingFrameTwoOfFour) {
  ScreenRig s(4, 3);
  ASSERT_TRUE(s.rig.Ready());
  // The two default frames and these two give frames 0 to 3.
  ASSERT_EQ(s.kb().AddScreenFrame(), 0);
  ASSERT_EQ(s.kb().AddScreenFrame(), 0);
  // Saving first puts 3.bmp on disk, so the later check shows that the deletion left that file
  // alone.
  ASSERT_TRUE(s.kb().SaveAllFrames());
  // The control itself is remembered, so the test can tell a renamed view from a newly built one.
  CScreenViewControlUI* third = s.View(3);
  s.kb().SelectScreenFrame(2);
  EXPECT_EQ(s.kb().DeleteScreenFrame(), 0);
  ASSERT_EQ(s.Tab()->GetCount(), 3);
  EXPECT_EQ(s.View(2), third) << "the old frame 3 now carries the name of 2";
  EXPECT_EQ(s.View(3), nullptr);
  const Json::Value frames = JsonMember(s.Frames(), "Frame");
  ASSERT_EQ(JsonArraySize(frames), 3u);
  // Only the view is renumbered. The list entry at index 2 still names 3.bmp, the file the frame
  // was saved to, so the position of a frame and the number of its file may differ after a
  // deletion.
  EXPECT_EQ(JsonText(JsonMember(JsonItem(frames, Json::ArrayIndex{2}), "SaveFameDir")), "ScreenFamres\\3.bmp");
  EXPECT_TRUE(fs::exists(platform::ToUtf8(s.User() + L"ScreenFamres/3.bmp")));
  // After a deletion the first frame becomes the current one, whichever was deleted.
  EXPECT_EQ(s.kb().GetScreenState().currentFrame, 0);
  EXPECT_TRUE(s.View(0)->IsSelected());

  while (s.Tab()->GetCount() > 1) s.kb().DeleteScreenFrame();
  EXPECT_EQ(s.kb().DeleteScreenFrame(), -1) << "the only frame stays";
}

TEST(KeyboardScreenFrames, TheSavedBitmapIsATopDownBmpOfTheFrame) {
  ScreenRig s(2, 2, true, 80);
  ASSERT_TRUE(s.rig.Ready());
  s.kb().SetPenColor(0xFF0000FF);
  s.kb().SetScreenCell(nullptr, 1, 1 << 16 | 1);  // row 1, column 1 in blue
  ASSERT_TRUE(s.kb().SaveAllFrames());
  const std::string bmp = FileBytes(s.User() + L"ScreenFamres/0.bmp");
  // 54 bytes of headers and 2 * 2 pixels of 4 bytes make 70.
  ASSERT_EQ(bmp.size(), 70u);
  // The height starts at byte 22, lowest byte first. A negative height marks a top-down bitmap,
  // and -2 is 0xFFFFFFFE, so its lowest byte is 0xFE.
  EXPECT_EQ(static_cast<BYTE>(bmp[22]), 0xFE) << "height -2";
  // Pixel (1, 1) is the fourth pixel, 12 bytes into the data. Its bytes run blue, green, red, so
  // offset 12 is blue and offset 14 is red.
  EXPECT_EQ(static_cast<BYTE>(bmp[54 + 12]), 0xFF) << "pixel (1, 1) blue";
  EXPECT_EQ(static_cast<BYTE>(bmp[54 + 14]), 0x00);
}

TEST(KeyboardScreenFrames, UndoAtPositionOneChangesNothing) {
  ScreenRig s(4, 3);
  ASSERT_TRUE(s.rig.Ready());
  ScreenWnd* canvas = s.Canvas();
  ASSERT_NE(canvas, nullptr);
  s.kb().ResetUndoHistory();
  const ScreenCell before = canvas->m_cells[0];
  // Entry 1 gets a red of 9 and is marked valid, so restoring it would show in cell 0. The undo
  // from position 1 must only move the index to 0.
  canvas->m_history.At(1)->cells[0] = ScreenCell{9, 9, 9, 0, 1};
  canvas->m_history.At(1)->valid = 1;
  ScreenUndoIndex = 1;
  s.kb().UndoCanvas();
  EXPECT_EQ(ScreenUndoIndex, 0);
  EXPECT_EQ(canvas->m_cells[0].red, before.red);
  // An index past the history undoes nothing rather than reading past it.
  ScreenUndoIndex = kScreenHistorySize + 5;
  s.kb().UndoCanvas();
  EXPECT_EQ(canvas->m_cells[0].red, before.red);
  // The index is a global, so it is put back for the tests that follow.
  ScreenUndoIndex = 0;
}

TEST(KeyboardScreenFrames, BackgroundColourTakesOnlyUnsetCells) {
  ScreenRig s(4, 3);
  ASSERT_TRUE(s.rig.Ready());
  ScreenWnd* canvas = s.Canvas();
  // The two cells have the same colour and differ only in the last value, the set mark. Only that
  // mark may decide which of them takes the new background.
  canvas->m_cells[0] = ScreenCell{1, 2, 3, 0, 1};
  canvas->m_cells[1] = ScreenCell{1, 2, 3, 0, 0};
  // The colour is packed as red, green, blue from the high byte down: 0xA0, 0xB0, 0xC0.
  s.kb().SetBkColor(0x00A0B0C0);
  EXPECT_EQ(canvas->m_cells[0].red, 1);
  EXPECT_EQ(canvas->m_cells[1].red, 0xA0);
  EXPECT_EQ(canvas->m_cells[1].blue, 0xC0);
  EXPECT_EQ(s.View(0)->m_cells[1].green, 0xB0) << "stored in the frame";
}

// Every operation that changes the canvas leaves the current frame as the canvas shows it, so
// what is saved (the frame's bitmap, the file's pixels) and uploaded is what the editor shows.
TEST(KeyboardScreenFrames, EveryCanvasOperationStoresTheCanvasInTheFrame) {
  struct Case {
    const char* what;
    void (*operation)(COstrelKeyboardDevice&);
  };
  const Case cases[] = {
      {"clear", [](COstrelKeyboardDevice& kb) { kb.ClearCanvas(); }},
      {"invert", [](COstrelKeyboardDevice& kb) { kb.InvertCanvas(); }},
      {"background colour", [](COstrelKeyboardDevice& kb) { kb.SetBkColor(0x00203040); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case gets a new rig, so one operation cannot hide what another left out.
    ScreenRig s(4, 3);
    ASSERT_TRUE(s.rig.Ready());
    ScreenWnd* canvas = s.Canvas();
    ASSERT_NE(canvas, nullptr);
    // A picture in the frame: the left half drawn in red, the rest unset.
    for (int r = 0; r < 3; ++r)
      for (int col = 0; col < 4; ++col)
        canvas->m_cells[static_cast<std::size_t>(r * kScreenMaxColumns + col)] =
            ScreenCell{static_cast<BYTE>(col < 2 ? 200 : 0), 0, 0, 0, col < 2 ? 1 : 0};
    // Frame and files now hold the picture as it was before the operation. An operation that
    // changed only the canvas would leave this old picture behind and fail the comparisons below.
    s.kb().StoreCanvasInFrame();
    ASSERT_TRUE(s.kb().SaveCurrentFrame());

    c.operation(s.kb());
    // The canvas itself gives the expected values, so the check works for all three operations
    // without knowing what each one draws.
    for (int r = 0; r < 3; ++r)
      for (int col = 0; col < 4; ++col) {
        const ScreenCell& shown = canvas->m_cells[static_cast<std::size_t>(r * kScreenMaxColumns + col)];
        const ScreenCell& kept = s.View(0)->m_cells[static_cast<std::size_t>(r * kScreenMaxColumns + col)];
        EXPECT_EQ(kept.set, shown.set) << r << "," << col;
        EXPECT_EQ(kept.red, shown.red) << r << "," << col;
      }

    // Saved: the bitmap and the file's pixels both hold the canvas.
    ASSERT_TRUE(s.kb().SaveCurrentFrame());
    // The bitmap and the list hold only the 4 x 3 visible cells, 12 in all, packed without the
    // unused columns of the grid.
    const std::string bmp = FileBytes(s.User() + L"ScreenFamres/0.bmp");
    const Json::Value pixels = JsonMember(JsonMember(s.Frames(), "Frame")[0], "Pixel");
    ASSERT_EQ(bmp.size(), 54u + 4 * 12);
    ASSERT_EQ(JsonArraySize(pixels), 12u);
    for (int i = 0; i < 12; ++i) {
      // Turns the packed number into a grid position: i = 5 is row 1, column 1. Its red byte in
      // the bitmap is at 54 + 20 + 2 = 76.
      const ScreenCell& shown = canvas->m_cells[static_cast<std::size_t>(i / 4 * kScreenMaxColumns + i % 4)];
      EXPECT_EQ(static_cast<BYTE>(bmp[54 + 4 * i + 2]), shown.red) << "bitmap pixel " << i;
      EXPECT_EQ(JsonInt(JsonMember(pixels[i], "Red")), shown.red) << "file pixel " << i;
    }
  }
}

TEST(KeyboardScreenFrames, PictureModeWithThirtyOneFrames) {
  ScreenRig s(4, 3);
  ASSERT_TRUE(s.rig.Ready());
  // The last argument keeps the combo from sending its own event, so the mode handler is called by
  // hand on the next line.
  s.rig.Host().FindAs<DuiLib::CComboUI>(L"screen_mode_combo_Select")->SelectItem(1, false, false);
  s.kb().OnScreenModeSelect();
  while (s.Tab()->GetCount() < 31) ASSERT_EQ(s.kb().AddScreenFrame(), 0);
  // Animation mode accepts the 31st frame. Going back to picture mode lowers the limit to 30 but
  // does not drop the frame that is over it.
  ASSERT_TRUE(s.kb().SaveAllFrames());
  s.rig.Host().FindAs<DuiLib::CComboUI>(L"screen_mode_combo_Select")->SelectItem(0, false, false);
  s.kb().OnScreenModeSelect();
  EXPECT_EQ(s.kb().GetScreenState().frameLimit, 30);
  EXPECT_EQ(s.kb().AddScreenFrame(), -1);
  // Both files are removed so that their presence afterwards shows what this save wrote. With 31
  // frames in picture mode it writes the bitmap of the last frame, number 30, but not the list.
  fs::remove(platform::ToUtf8(s.User() + L"ScreenFrame.json"));
  fs::remove(platform::ToUtf8(s.User() + L"ScreenFamres/30.bmp"));
  s.kb().SaveAllFrames();
  EXPECT_TRUE(fs::exists(platform::ToUtf8(s.User() + L"ScreenFamres/30.bmp")));
  EXPECT_FALSE(fs::exists(platform::ToUtf8(s.User() + L"ScreenFrame.json")));
}

TEST(KeyboardScreenFrames, IntervalEditAndCellSizes) {
  ScreenRig s(4, 3);
  ASSERT_TRUE(s.rig.Ready());
  auto* edit = s.rig.Host().FindAs<DuiLib::CEditUI>(L"frame_interval_time_edit");
  // The interval is kept between 60 and 65535: 20 is raised to 60 and 70000 is cut to 65535. An
  // empty edit gives 100, not the lower bound, and 250 passes unchanged.
  for (auto [text, value] : {std::pair{L"20", 60}, {L"", 100}, {L"70000", 65535}, {L"250", 250}}) {
    edit->SetText(text);
    EXPECT_EQ(s.kb().GetFrameInterval(), value) << "'" << text << "'";
  }
  EXPECT_EQ(s.Canvas()->m_columns, 4);
  EXPECT_EQ(s.Canvas()->m_rows, 3);
}

TEST(KeyboardScreenFrames, ScreensTheGridCannotHoldAreNoScreen) {
  // A 240 x 135 screen is accepted elsewhere in these tests, so the last two sizes are each one
  // step too large, in width and in height. Without a usable screen there is no canvas and no
  // frame, adding one gives -2, and starting an upload gives 0, not a negative error.
  for (auto [w, h] : {std::pair{0, 0}, {241, 135}, {240, 136}}) {
    SCOPED_TRACE(::testing::Message() << w << "x" << h);
    ScreenRig s(w, h);
    ASSERT_TRUE(s.rig.Ready());
    EXPECT_EQ(s.Canvas(), nullptr);
    EXPECT_EQ(s.Tab()->GetCount(), 0);
    EXPECT_EQ(s.kb().AddScreenFrame(), -2);
    EXPECT_EQ(s.kb().StartAnimationUpload(), 0);
  }
}

// --- Pictures and video.

TEST(KeyboardScreenMedia, PicturesRoundTripInBgrAndRotate) {
  ScreenRig s(3, 2);
  ASSERT_TRUE(s.rig.Ready());
  ScreenWnd* canvas = s.Canvas();
  // Three different channel values make a swap of red and blue visible in the exported file.
  canvas->m_cells[0] = ScreenCell{200, 100, 50, 0, 1};
  const std::wstring png = s.User() + L"out.png";
  ASSERT_TRUE(s.kb().ExportImage(png));
  const cv::Mat read = cv::imread(platform::ToUtf8(png), cv::IMREAD_COLOR);
  ASSERT_EQ(read.cols, 3);
  EXPECT_EQ(read.at<cv::Vec3b>(0, 0), cv::Vec3b(50, 100, 200)) << "blue, green, red";

  // A 2 x 3 picture on a rotated 3 x 2 screen: transposed, then flipped upside down.
  cv::Mat tall(3, 2, CV_8UC3, cv::Scalar(0, 0, 0));
  tall.at<cv::Vec3b>(0, 1) = cv::Vec3b(0, 0, 255);  // row 0, column 1: red
  const std::wstring tallPng = s.User() + L"tall.png";
  ASSERT_TRUE(cv::imwrite(platform::ToUtf8(tallPng), tall));
  screen::Picture fitted;
  // The red pixel at row 0, column 1 moves to row 1, column 0 when transposed. Flipping the two
  // rows then brings it to row 0, column 0, whose third byte is red.
  ASSERT_TRUE(screen::ReadPicture(platform::ToUtf8(tallPng), 3, 2, true, fitted));
  // Transposed: (1, 0) red; flipped about the horizontal axis: (0, 0).
  EXPECT_EQ(fitted.bgr[2], 255);
  // Column 2 of the target takes source column 2 * 2 / 3 = 1, the red one, while columns 0 and 1
  // take source column 0, which is black.
  ASSERT_EQ(s.kb().ImportImage(tallPng), 0);
  // Unrotated, resized to 3 x 2 by nearest pixels: source (0, 1) lands on (0, 2).
  EXPECT_EQ(s.View(0)->m_cells[2].red, 255);
  EXPECT_EQ(s.View(0)->m_cells[2].set, 1);

  // A missing picture gives -1 but a missing video gives 0, so the return value alone does not
  // show that a video was read. The frame and the frame count must both stay as they were.
  const ScreenCell kept = s.View(0)->m_cells[0];
  EXPECT_EQ(s.kb().ImportImage(s.User() + L"missing.png"), -1);
  EXPECT_EQ(s.kb().ImportVideo(s.User() + L"missing.avi"), 0);
  EXPECT_EQ(s.View(0)->m_cells[0].red, kept.red);
  EXPECT_EQ(s.Tab()->GetCount(), 2);
}

TEST(KeyboardScreenMedia, VideoExportImportAndTheFrameLimit) {
  ScreenRig s(16, 8);
  ASSERT_TRUE(s.rig.Ready());
  // An interval of 200 ms must come out as 1000 / 200 = 5 frames per second.
  s.rig.Host().FindAs<DuiLib::CEditUI>(L"frame_interval_time_edit")->SetText(L"200");
  while (s.Tab()->GetCount() < 10) ASSERT_EQ(s.kb().AddScreenFrame(), 0);
  // Each frame gets its own red, 20 times its number, so a frame can be recognised after the trip
  // through the video file.
  for (int i = 0; i < 10; ++i)
    for (ScreenCell& c : s.View(i)->m_cells) c = ScreenCell{static_cast<BYTE>(i * 20), 0, 0, 0, 1};
  const std::wstring avi = s.User() + L"clip.avi";
  ASSERT_TRUE(s.kb().ExportVideo(avi));
  cv::VideoCapture clip(platform::ToUtf8(avi), cv::CAP_FFMPEG);
  ASSERT_TRUE(clip.isOpened());
  EXPECT_NEAR(clip.get(cv::CAP_PROP_FPS), 5.0, 0.01) << "1000 / interval";
  // The reader is closed before the same file is imported.
  clip.release();

  // 10 frames into 25 in picture mode (limit 30): refused, nothing added.
  while (s.Tab()->GetCount() < 25) ASSERT_EQ(s.kb().AddScreenFrame(), 0);
  // 25 + 10 is over 30, and the import takes no partial set: the count stays at 25 instead of
  // being filled up to the limit.
  EXPECT_EQ(s.kb().ImportVideo(avi), -1);
  EXPECT_EQ(s.Tab()->GetCount(), 25);
  // Into 20: all ten, the last one current.
  while (s.Tab()->GetCount() > 20) {
    // Each deletion makes frame 0 current, so the last frame has to be selected again every time
    // round.
    s.kb().SelectScreenFrame(s.Tab()->GetCount() - 1);
    s.kb().DeleteScreenFrame();
  }
  // 20 + 10 reaches the limit of 30 exactly and is still allowed. The result is 0 for a missing
  // file too, so the count below is what proves the import.
  EXPECT_EQ(s.kb().ImportVideo(avi), 0);
  EXPECT_EQ(s.Tab()->GetCount(), 30);
  EXPECT_EQ(s.kb().GetScreenState().currentFrame, 29);
  // Frame 25 is the clip's frame 5, which was drawn with red 5 * 20 = 100.
  EXPECT_NEAR(s.View(25)->m_cells[0].red, 100, 12) << "XVID is lossy";
}

TEST(KeyboardScreenMedia, WithoutTheMediaModuleFilesFailAsUnreadableOnes) {
  ScreenRig s(3, 2);
  ASSERT_TRUE(s.rig.Ready());
  s.Canvas()->m_cells[0] = ScreenCell{200, 100, 50, 0, 1};
  const std::wstring png = s.User() + L"frame.png", avi = s.User() + L"clip.avi";
  // Both files are written while the module still loads, so the failures below can only come from
  // the missing module and not from bad files.
  ASSERT_TRUE(s.kb().ExportImage(png));
  ASSERT_TRUE(s.kb().ExportVideo(avi));
  const ScreenCell kept = s.View(0)->m_cells[0];
  const int frames = s.Tab()->GetCount();
  {
    // The destructor ends the override when the block closes, which must happen before the last
    // import of the test.
    struct NoModule {
      NoModule() { platform::media::SetModuleFileForTesting(L"/nonexistent/libpellix_media.so"); }
      ~NoModule() { platform::media::SetModuleFileForTesting(L""); }
    } noModule;
    // The answers of a file that is not there (PicturesRoundTripInBgrAndRotate): -1 and 0.
    EXPECT_EQ(s.kb().ImportImage(png), -1);
    EXPECT_EQ(s.kb().ImportVideo(avi), 0);
    EXPECT_EQ(s.Tab()->GetCount(), frames);
    EXPECT_EQ(s.View(0)->m_cells[0].red, kept.red);
    EXPECT_FALSE(s.kb().ExportImage(s.User() + L"none.png"));
    EXPECT_FALSE(s.kb().ExportVideo(s.User() + L"none.avi"));
    EXPECT_FALSE(fs::exists(platform::ToUtf8(s.User() + L"none.png")));
  }
  EXPECT_EQ(s.kb().ImportImage(png), 0) << "the module beside the program serves again";
}

// --- Uploads.

TEST(KeyboardScreenUpload, StillFrameCommandsAndScreenMemory) {
  ScreenRig s(240, 135);
  ASSERT_TRUE(s.rig.Ready());
  s.View(0)->m_cells[0] = ScreenCell{255, 0, 0, 0, 1};
  s.rig.device->ClearRecords();
  int result = 0;
  {
    // The upload runs on the stepping clock, so the releaser has to live for the whole call.
    ClockReleaser release;
    result = s.kb().StartFrameUpload();
  }
  EXPECT_EQ(result, 1);
  const std::vector<int> runs = s.rig.CommandRuns();
  // The list holds 0x01 once although two are counted below, so an entry stands for a run of one
  // command, not for a single command.
  EXPECT_EQ(runs, (std::vector<int>{0x01, 0x06, 0x02, 0x23, 0x21})) << "the end after the data is refused";
  EXPECT_EQ(s.rig.Count(0x01), 2);
  // The lock is held to the end of the test because the firmware's memory is read through a
  // reference.
  auto lock = s.rig.device->Lock();
  const auto& fw = s.rig.Firmware();
  std::vector<BYTE> block;
  // The expected bytes come from the program's own encoder, so this checks that the transfer is
  // complete and in order. The hex dump test looks at the encoding itself.
  screen::AppendFrameBlock(s.View(0)->m_cells.data(), 240, 135, block);
  EXPECT_EQ(fw.ScreenMemory(), std::vector<std::uint8_t>(block.begin(), block.end()));
  // 240 * 135 pixels of two bytes are 64800 bytes, and padding brings the frame up to 65536.
  EXPECT_EQ(fw.ScreenMemory().size(), 65536u);
  // Byte 35 holds the number of frames: 1 for a still frame here, 51 in the animation test.
  EXPECT_EQ(fw.Block(0)[35], 1);
  EXPECT_FALSE(s.rig.keyboard->GetCommandLink().IsRestrictedMode());
  EXPECT_EQ(s.kb().IsUploading(), 0);
}

TEST(KeyboardScreenUpload, AnimationChecksAndItsSettings) {
  ScreenRig s(8, 4, true, 60);
  ASSERT_TRUE(s.rig.Ready());
  s.rig.Host().FindAs<DuiLib::CComboUI>(L"screen_mode_combo_Select")->SelectItem(1, false, false);
  s.kb().OnScreenModeSelect();
  while (s.Tab()->GetCount() < 51) ASSERT_EQ(s.kb().AddScreenFrame(), 0);
  s.rig.Host().FindAs<DuiLib::CEditUI>(L"frame_interval_time_edit")->SetText(L"300");
  s.rig.device->ClearRecords();
  // 51 frames are refused with -3 as long as LongUploadFlag is 0. The same frames go through once
  // it is 1.
  EXPECT_EQ(s.kb().StartAnimationUpload(), -3);
  EXPECT_TRUE(s.rig.CommandRuns().empty()) << "nothing sent";
  LongUploadFlag = 1;
  int result = 0;
  {
    ClockReleaser release;
    result = s.kb().StartAnimationUpload();
  }
  // The flag is a global, so it is cleared before any check can end the test early.
  LongUploadFlag = 0;
  EXPECT_EQ(result, 1);
  {
    auto lock = s.rig.device->Lock();
    // An 8 x 4 frame has only 64 bytes of pixels, yet each of the 51 frames takes a full block
    // unit.
    EXPECT_EQ(s.rig.Firmware().ScreenMemory().size(), 51u * screen::kBlockUnit);
    const auto block = s.rig.Firmware().Block(0);
    EXPECT_EQ(block[35], 51);
    // The interval lies in two bytes, low byte first: 300 is 44 + 1 * 256.
    EXPECT_EQ(block[44] | block[45] << 8, 300);
  }
  while (s.Tab()->GetCount() < 61) ASSERT_EQ(s.kb().AddScreenFrame(), 0);
  // The flag is set again so that the frame count check passes and the capacity is what refuses
  // the 61 frames. The flag does not lift the capacity.
  LongUploadFlag = 1;
  EXPECT_EQ(s.kb().StartAnimationUpload(), -2) << "over the capacity of 60";
  LongUploadFlag = 0;
  // Picture mode skips both checks.
  s.rig.Host().FindAs<DuiLib::CComboUI>(L"screen_mode_combo_Select")->SelectItem(0, false, false);
  s.kb().OnScreenModeSelect();
  ClockReleaser release;
  // The 61 frames are still there and the flag is 0, so in animation mode this call would have
  // been refused.
  EXPECT_EQ(s.kb().StartAnimationUpload(), 1);
}

TEST(KeyboardScreenUpload, WirelessIsRefusedBeforeAnythingIsSent) {
  ScreenRig s(8, 4, true, 80, true);
  ASSERT_TRUE(s.rig.Ready());
  // Connecting has already sent commands. They are cleared so that an empty record means the
  // uploads sent nothing.
  s.rig.device->ClearRecords();
  EXPECT_EQ(s.kb().StartFrameUpload(), -1);
  EXPECT_EQ(s.kb().StartAnimationUpload(), -1);
  EXPECT_TRUE(s.rig.CommandRuns().empty());
}

TEST(KeyboardScreenUpload, AFailedTransferEndsTheBoxAndTheFramesAreSaved) {
  enum class Failure { Chunk, Unplug, Closed };
  for (Failure f : {Failure::Chunk, Failure::Unplug, Failure::Closed}) {
    SCOPED_TRACE(static_cast<int>(f));
    ScreenRig s(240, 135);
    ASSERT_TRUE(s.rig.Ready());
    // The list is removed first, so finding it after the failed upload proves that the upload path
    // saved it.
    fs::remove(platform::ToUtf8(s.User() + L"ScreenFrame.json"));
    if (f == Failure::Chunk) {
      auto lock = s.rig.device->Lock();
      // The failure is set on 0x21, the command that carries the data, so the transfer has already
      // begun when it breaks off.
      s.rig.Firmware().FailCommand(0x21, 3, 0xFF);
    }
    if (f == Failure::Closed) s.kb().GetCommandLink().SetOpen(FALSE);
    int result = 0;
    {
      std::atomic<bool> stop{false};
      std::thread unplugger;
      // The unplugging has to fall within the data, so a second thread waits until the first 0x21
      // has been recorded and then lets the next write fail.
      if (f == Failure::Unplug)
        unplugger = std::thread([&] {
          while (!stop.load()) {
            if (s.rig.Count(0x21) >= 1) {
              s.rig.device->UnplugOnNextWrite();
              return;
            }
            std::this_thread::yield();
          }
        });
      ClockReleaser release;
      result = s.kb().StartFrameUpload();
      // Must be set before the join: if no data command was ever sent, the thread would go on
      // waiting and the join would not return.
      stop = true;
      if (unplugger.joinable()) unplugger.join();
    }
    EXPECT_EQ(result, -1);
    EXPECT_EQ(GetProgressWndHandle(), nullptr) << "the box has ended";
    EXPECT_TRUE(fs::exists(platform::ToUtf8(s.User() + L"ScreenFrame.json"))) << "saved anyway";
    EXPECT_FALSE(s.kb().GetCommandLink().IsRestrictedMode());
    EXPECT_EQ(s.kb().IsUploading(), 0);
    // A partly filled memory shows that the transfer broke off. With the link closed from the
    // start that says nothing about a transfer, so the case is left out.
    if (f != Failure::Closed) {
      auto lock = s.rig.device->Lock();
      EXPECT_LT(s.rig.Firmware().ScreenMemory().size(), 65536u);
    }
  }
}

TEST(KeyboardScreenUpload, HexDumpOfTheFramesInTheUserDataFolder) {
  ScreenRig s(240, 135);
  ASSERT_TRUE(s.rig.Ready());
  ASSERT_EQ(s.kb().AddScreenFrame(), 0);  // after the two default frames
  s.View(2)->m_cells[0] = ScreenCell{0, 0, 255, 0, 1};
  ASSERT_TRUE(s.kb().DumpFrameHex());
  const std::string text = FileBytes(s.User() + L"data.txt");
  // Each byte is written as two digits, and there are three frames of 65536 bytes.
  ASSERT_EQ(text.size(), 3u * 2 * 65536);
  // Frame 2 starts after two frames of 2 * 65536 digits. Full blue is 001f in two bytes, with the
  // high byte first.
  EXPECT_EQ(text.substr(2 * 2 * 65536, 4), "001f") << "frame 2 starts with its blue pixel";
  // The pixels of frame 0 end at byte 64800, so the digits from there on are padding up to 65536.
  EXPECT_EQ(text.substr(2 * 64800, 4), "ffff") << "padding";
  // The text has no separators, line breaks or capital letters, which is why the offsets above can
  // be computed directly.
  EXPECT_EQ(text.find_first_not_of("0123456789abcdef"), std::string::npos);
}

}  // namespace
