// The keyboard's screen frames: the frame views of the screen page, the editor window (canvas),
// the undo history, the colours and tools, and the frame files ("ScreenFrame.json" and one
// bitmap per frame in "ScreenFamres"). User-interface thread only.
#include <algorithm>
#include <iostream>
#include <memory>
#include <string>

#include "device_core/json_access.h"
#include "device_core/json_file.h"
#include "device_core/trace_log.h"
#include "devices/keyboard_device.h"
#include "devices/screen_codec.h"
#include "devices/screen_media.h"
#include "pages/control_lookup.h"
#include "pages/screen_view_control_ui.h"
#include "pages/screen_wnd.h"
#include "platform/dui/cairo/bitmap32.h"
#include "platform/dui/winuser.h"
#include "platform/win/winfile.h"
#include "platform/win/winshell.h"

using namespace DuiLib;

namespace {

// Keeps a row of frame views in step with one editor window and stores both as a JSON list plus
// one bitmap per frame. m_screen.currentFrame links the two: SelectScreenFrame copies a frame's
// cells into the canvas, and StoreCanvasInFrame copies them back after canvas-wide edits. Pen and
// background colours are held by the option control, the canvas and the current view together.
// Undo works on snapshots in the canvas, addressed by the shared ScreenUndoIndex, so loading
// another frame resets both. An unusable screen size yields no view tab, and the frame methods
// then do nothing.
constexpr wchar_t kFrameFile[] = L"ScreenFrame.json";
constexpr wchar_t kFrameFolder[] = L"ScreenFamres";
constexpr wchar_t kDefaultBitmap[] = L"midefault.bmp";
constexpr wchar_t kViewPrefix[] = L"frame_option_";
constexpr DWORD kWhite = 0xFFFFFF;
constexpr DWORD kBlack = 0x000000;
constexpr int kViewRightPadding = 3;

std::wstring Number(int n) { return std::to_wstring(n); }

// Null stands for a missing tab, an index out of range or an item of another class, so one test
// covers all three.
CScreenViewControlUI* ViewAt(CContainerUI* tab, int i) {
  if (tab == nullptr || i < 0 || i >= tab->GetCount()) return nullptr;
  return dynamic_cast<CScreenViewControlUI*>(tab->GetItemAt(i));
}

// Packs the colour as 0xRRGGBB: red 0x12, green 0x34 and blue 0x56 give 0x123456.
DWORD RgbWord(const ScreenRgb& c) { return static_cast<DWORD>(c.red) << 16 | c.green << 8 | c.blue; }
// The casts drop the top byte, so 0xFF123456 and 0x123456 give the same colour.
ScreenRgb RgbOf(DWORD colour) {
  return ScreenRgb{static_cast<BYTE>(colour >> 16), static_cast<BYTE>(colour >> 8), static_cast<BYTE>(colour)};
}

Json::Value ColourJson(const ScreenRgb& c) {
  Json::Value v(Json::objectValue);
  v["Red"] = c.red;
  v["Green"] = c.green;
  v["Blue"] = c.blue;
  return v;
}

ScreenRgb ColourOfJson(const Json::Value& v) {
  return ScreenRgb{JsonByteOf(v, "Red"), JsonByteOf(v, "Green"), JsonByteOf(v, "Blue")};
}

// "ScreenFamres\<n>.bmp" as the file keeps it (the separator of the program's first home).
std::string FrameDirEntry(int n) { return "ScreenFamres\\" + std::to_string(n) + ".bmp"; }

// The bitmap path of a "SaveFameDir", below the user data folder; empty for a value that is no
// relative path inside it (absolute, or holding a ".." component).
std::wstring FrameBitmapPath(const std::wstring& userFolder, const Json::Value& dir) {
  if (!dir.isString()) return {};
  std::wstring rel = platform::FromUtf8(dir.asString());
  // Both separators are made the same first; otherwise a ".." between backslashes would not be
  // seen as a component.
  std::replace(rel.begin(), rel.end(), L'\\', L'/');
  // Refuses an empty text, a leading separator and a drive letter, each of which would not name a
  // place below the user folder.
  if (rel.empty() || rel[0] == L'/' || (rel.size() > 1 && rel[1] == L':')) return {};
  std::size_t start = 0;
  while (start <= rel.size()) {
    // For the last component find gives npos, which min turns into the text's size; start then
    // moves to size + 1 and ends the loop.
    const std::size_t end = std::min(rel.find(L'/', start), rel.size());
    // Whole components are compared, so a name such as "a..b" passes while "x/../y" is refused.
    if (rel.compare(start, end - start, L"..") == 0) return {};
    start = end + 1;
  }
  return userFolder + rel;
}

}  // namespace

// --- Controls and geometry.

bool COstrelKeyboardDevice::HasUsableScreen() const { return screen::IsUsableScreen(m_screenWidth, m_screenHeight); }

CContainerUI* COstrelKeyboardDevice::ScreenViewTab() {
  // The size is tested before the lookup, so every method that starts from the tab also stops on
  // an unusable screen.
  if (!HasUsableScreen()) return nullptr;
  return pages::CachedPageControl(this, m_screen.viewTab, L"screen_view_tab");
}

CScreenViewControlUI* COstrelKeyboardDevice::CurrentFrameView() { return ViewAt(ScreenViewTab(), m_screen.currentFrame); }

// The index only goes into the name. The view is not yet in the tab; the caller adds it, and its
// place there is what ViewAt uses.
CScreenViewControlUI* COstrelKeyboardDevice::NewFrameView(int index) {
  auto* view = new CScreenViewControlUI;
  view->SetName((kViewPrefix + Number(index)).c_str());
  view->SetFixedWidth(m_screenWidth);
  view->SetFixedHeight(m_screenHeight);
  view->SetPadding(RECT{0, 0, kViewRightPadding, 0});
  view->m_columns = m_screenWidth;
  view->m_rows = m_screenHeight;
  view->SetPenColor(kWhite);
  view->SetBackgroundColor(kBlack);
  return view;
}

void COstrelKeyboardDevice::ShowFrameCount(int n) {
  if (pages::CachedPageControl(this, m_screen.frameCountLabel, L"frame_count_label") != nullptr)
    m_screen.frameCountLabel->SetText(Number(n).c_str());
}

// --- Set-up.

void COstrelKeyboardDevice::InitScreenEditor() {
  CContainerUI* tab = ScreenViewTab();
  if (tab == nullptr) {
    if (!HasUsableScreen())
      DebugTrace(L"keyboard screen " + Number(m_screenWidth) + L"x" + Number(m_screenHeight) + L" is not usable");
    return;
  }
  const std::wstring user = GetUserDataFolder().str();
  const std::wstring defaults = GetDefaultDataFolder().str();
  Json::Value doc = ReadJsonFile(user + kFrameFile);
  // The user's file is used if it holds an object; otherwise the default takes its place, and the
  // bitmaps of its frames are laid out afresh from the default bitmap.
  if (!doc.isObject()) {
    doc = ReadJsonFile(defaults + kFrameFile);
    if (doc.isObject()) {
      // A file the program cannot read is kept aside before the default replaces it.
      if (KeepDamagedFile(user + kFrameFile)) {
        if (WriteJsonFile(user + kFrameFile, doc) != 0) DebugTrace(L"ScreenFrame.json: the default could not be written");
      }
      platform::CreateFolders(user + kFrameFolder);
      const Json::Value& frames = JsonMember(doc, "Frame");
      for (Json::ArrayIndex i = 0; i < JsonArraySize(frames); ++i) {
        const std::wstring bitmap = user + kFrameFolder + L"/" + Number(static_cast<int>(i)) + L".bmp";
        // An existing bitmap is replaced only if it could be kept aside first.
        if (KeepDamagedFile(bitmap)) CopyWholeFile(defaults + kDefaultBitmap, bitmap);
      }
    }
  }
  const Json::Value& frames = JsonMember(doc, "Frame");
  // Entries past the animation limit are ignored.
  const int count = static_cast<int>(std::min<Json::ArrayIndex>(JsonArraySize(frames), keyboard::kAnimationFrameLimit));
  if (count > 0) {
    m_screen.frameCount = count;
    for (int j = 0; j < count; ++j) {
      const Json::Value& entry = JsonItem(frames, static_cast<Json::ArrayIndex>(j));
      CScreenViewControlUI* view = NewFrameView(j);
      // The view is added before its bitmap is read, so a frame with an unreadable picture still
      // appears, blank with the default colours, and the views after it keep the index of their
      // list entry.
      tab->Add(view);
      const std::wstring path = FrameBitmapPath(user, JsonMember(entry, "SaveFameDir"));
      screen::Picture picture;
      if (path.empty() ||
          !screen::ReadPicture(WideToCodePage(path, CP_ACP), m_screenWidth, m_screenHeight, m_screenRotation != 0, picture))
        continue;
      screen::CellsOfPicture(picture, view->m_cells.data());
      // The bitmap is built from the cells, so it has to follow them.
      view->RebuildBitmap();
      view->SetPenColor(RgbWord(ColourOfJson(JsonMember(entry, "PenColor"))));
      view->SetBackgroundColor(RgbWord(ColourOfJson(JsonMember(entry, "BkGroundColor"))));
    }
  } else {
    // With no stored frames one blank frame is made, so there is a frame to select and edit.
    tab->Add(NewFrameView(0));
    m_screen.frameCount = 1;
  }
  ShowFrameCount(m_screen.frameCount);
  m_screen.currentFrame = 0;
}

// Returns 0 on success, -1 when the frame limit is reached and -2 when there is no view tab.
int COstrelKeyboardDevice::AddScreenFrame() {
  CContainerUI* tab = ScreenViewTab();
  if (tab == nullptr) return -2;
  if (m_screen.frameCount >= m_screen.frameLimit) return -1;
  ++m_screen.frameCount;
  // The count has already been raised, so the new index is one below it: with three frames
  // present, the new one is frame_option_3.
  CScreenViewControlUI* view = NewFrameView(m_screen.frameCount - 1);
  view->RebuildBitmap();
  tab->Add(view);
  ShowFrameCount(m_screen.frameCount);
  return 0;
}

// --- Editor window.

void COstrelKeyboardDevice::CreateScreenWnd(HWND parent, int dpi) {
  // Any canvas object blocks a new one, even if its window is gone; ReopenScreenWnd handles that
  // case.
  if (m_screen.canvas != nullptr) return;
  if (!HasUsableScreen()) {
    DebugTrace(L"keyboard screen " + Number(m_screenWidth) + L"x" + Number(m_screenHeight) + L": no editor");
    return;
  }
  auto* wnd = new ScreenWnd;
  wnd->m_columns = m_screenWidth;
  wnd->m_rows = m_screenHeight;
  // The window is opened at a whole number of pixels per cell: a 128 x 64 screen with a cell size
  // of 4 asks for 512 x 256.
  const int cell = screen::EditorCellSize(m_screenWidth, m_screenHeight);
  if (wnd->Create(parent, L"ScreenWnd", WS_VISIBLE | WS_OVERLAPPEDWINDOW, WS_EX_TOOLWINDOW, 0, 0, m_screenWidth * cell,
                  m_screenHeight * cell) == nullptr) {
    // The member is set only after the window exists, so on failure the object is freed here and
    // no canvas is left.
    delete wnd;
    return;
  }
  m_screen.canvas = wnd;
  wnd->SetDpi(dpi);
  RECT rc{};
  if (parent != nullptr && ::GetWindowRect(parent, &rc)) wnd->PlaceNear(rc.left, rc.top, rc.right, rc.bottom);
}

// The object can outlive its window, so both are tested; a set pointer alone does not mean that
// the editor is open.
bool COstrelKeyboardDevice::HasScreenWnd() const {
  return m_screen.canvas != nullptr && ::IsWindow(m_screen.canvas->GetHWND());
}

void COstrelKeyboardDevice::ReopenScreenWnd(HWND parent, int dpi) {
  if (m_screen.canvas == nullptr || HasScreenWnd()) return;
  // The closed editor keeps what it showed (its cells follow the current frame) and the user's
  // tool, brush and colours: the fresh window takes them over.
  std::unique_ptr<ScreenWnd> closed(m_screen.canvas);
  // Must be cleared before CreateScreenWnd, which returns at once while a canvas is set. The
  // closed object stays alive in the unique_ptr until its state has been copied.
  m_screen.canvas = nullptr;
  closed->SetScreenWndUpdate(false);
  CreateScreenWnd(parent, dpi);
  ScreenWnd* fresh = m_screen.canvas;
  if (fresh == nullptr) return;
  fresh->m_cells = closed->m_cells;
  fresh->m_mask = closed->m_mask;
  fresh->m_penMode = closed->m_penMode;
  fresh->m_brushSize = closed->m_brushSize;
  fresh->m_penColor = closed->m_penColor;
  fresh->m_bkColor = closed->m_bkColor;
  // A fresh undo history: the index must not name snapshots it does not hold.
  ScreenUndoIndex = 0;
  // Runs after the cells are copied, so the first snapshots hold the picture that was carried
  // over.
  ResetUndoHistory();
  RepaintCanvas();
}

void COstrelKeyboardDevice::ShowScreenWnd() {
  if (m_screen.canvas == nullptr) return;
  m_screen.canvas->ShowWindow(true, false);
  ::ShowWindow(m_screen.canvas->GetHWND(), SW_SHOWNA);
}

void COstrelKeyboardDevice::HideScreenWnd() {
  if (m_screen.canvas == nullptr) return;
  m_screen.canvas->ShowWindow(false, false);
  ::ShowWindow(m_screen.canvas->GetHWND(), SW_HIDE);
}

void COstrelKeyboardDevice::CloseScreenEditor() {
  if (m_screen.canvas == nullptr) return;
  if (CContainerUI* tab = ScreenViewTab()) tab->RemoveAll();
  // The count and selection go back to their starting values together with the removal of the
  // views.
  m_screen.frameCount = 1;
  m_screen.currentFrame = 0;
  auto* tool = pages::CachedPageControl(this, m_screen.toolCombo, L"Screen_tool_combo_Select");
  auto* size = pages::CachedPageControl(this, m_screen.pixelSizeCombo, L"Pixel_size_combo_Select");
  if (tool != nullptr && size != nullptr) {
    tool->SelectItem(0, false, false);
    size->SelectItem(0, false, false);
  }
  // Unlike the first form of this close, the editor always goes: a missing combo must not leave a
  // canvas behind that the next editor would be refused for.
  DestroyScreenWnd();
}

void COstrelKeyboardDevice::DestroyScreenWnd() {
  ScreenWnd* wnd = m_screen.canvas;
  if (wnd == nullptr) return;
  // The member is cleared before the window is destroyed, so messages handled during DestroyWindow
  // find no canvas through this device.
  m_screen.canvas = nullptr;
  wnd->SetScreenWndUpdate(false);
  // The user may have closed the window already; the object still has to be deleted.
  if (::IsWindow(wnd->GetHWND())) ::DestroyWindow(wnd->GetHWND());
  delete wnd;
}

void COstrelKeyboardDevice::ShowScreenFunctionPage() { SelectScreenFunction(0); }

void COstrelKeyboardDevice::SelectScreenFunction(int page) {
  auto* frame = pages::CachedPageControl(this, m_screen.frameOption, L"frame_option");
  auto* upload = pages::CachedPageControl(this, m_screen.uploadingOption, L"uploading_option");
  if (frame != nullptr) frame->Selected(page == 0, false);
  if (upload != nullptr) upload->Selected(page == 1, false);
  // Page 1 shows the upload side; any other number shows the first page of the switch.
  if (pages::CachedPageControl(this, m_screen.functionSwitch, L"screen_function_switch") != nullptr)
    m_screen.functionSwitch->SelectItem(page == 1 ? 1 : 0);
}

// --- Frames and canvas.

void COstrelKeyboardDevice::SelectScreenFrame(int n) {
  CContainerUI* tab = ScreenViewTab();
  if (tab == nullptr) return;
  // Set first, because SetPenColor and SetBkColorOption below also write to the current frame's
  // view; an old index would put these colours into the previous frame.
  m_screen.currentFrame = n;
  for (int i = 0; i < tab->GetCount(); ++i)
    if (auto* view = ViewAt(tab, i)) view->Selected(i == n, false);
  CScreenViewControlUI* view = ViewAt(tab, n);
  // For an index without a view the options are deselected, and the canvas keeps its content.
  if (view == nullptr) return;
  if (ScreenWnd* canvas = m_screen.canvas) {
    for (int i = 0; i < kScreenCellCount; ++i) CopyCellState(canvas->m_cells[i], view->m_cells[i]);
  }
  ScreenUndoIndex = 0;
  // The view's colour has no alpha, but the option control is given an opaque one: 0x123456
  // becomes 0xFF123456. SetPenColor strips the top byte again for the view.
  SetPenColor(0xFF000000 | RgbWord(view->m_penColor));
  SetBkColorOption(0xFF000000 | RgbWord(view->m_bkColor));
  RepaintCanvas();
  ResetUndoHistory();
}

// Copies cells only for display: unlike SelectScreenFrame it leaves the current frame, the colour
// options and the undo history alone, and it sets the pen to white instead of the frame's own pen
// colour.
void COstrelKeyboardDevice::LoadFrameIntoCanvas(int n) {
  CScreenViewControlUI* view = ViewAt(ScreenViewTab(), n);
  ScreenWnd* canvas = m_screen.canvas;
  if (view == nullptr || canvas == nullptr) return;
  for (int i = 0; i < kScreenCellCount; ++i) CopyCellState(canvas->m_cells[i], view->m_cells[i]);
  canvas->m_penColor = RgbOf(kWhite);
  canvas->m_bkColor = view->m_bkColor;
  RepaintCanvas();
}

void COstrelKeyboardDevice::StoreCanvasInFrame() {
  CScreenViewControlUI* view = CurrentFrameView();
  ScreenWnd* canvas = m_screen.canvas;
  if (view == nullptr || canvas == nullptr) return;
  for (int r = 0; r < m_screenHeight; ++r)
    for (int c = 0; c < m_screenWidth; ++c) {
      // Rows have a fixed stride of kScreenMaxColumns, whatever the screen's width: row 2, column
      // 5 is cell 2 * kScreenMaxColumns + 5. Using m_screenWidth here would shear the picture on
      // narrower screens.
      const int i = r * kScreenMaxColumns + c;
      CopyCellState(view->m_cells[i], canvas->m_cells[i]);
    }
  view->Invalidate();
}

void COstrelKeyboardDevice::SetScreenCell(HWND window, int draw, int cell) {
  CScreenViewControlUI* view = CurrentFrameView();
  if (view == nullptr) return;
  // Without a window the cell is set with a null DC; a DC that was obtained is released for the
  // same window.
  HDC dc = window != nullptr ? ::GetDC(window) : nullptr;
  view->SetCell(dc, draw, cell);
  if (dc != nullptr) ::ReleaseDC(window, dc);
}

void COstrelKeyboardDevice::RepaintCanvas() {
  if (m_screen.canvas != nullptr && ::IsWindow(m_screen.canvas->GetHWND()))
    ::InvalidateRect(m_screen.canvas->GetHWND(), nullptr, FALSE);
}

void COstrelKeyboardDevice::EnableUndoButton(bool enable) {
  if (pages::CachedPageControl(this, m_screen.undoButton, L"screen_undo_btn") != nullptr) m_screen.undoButton->SetEnabled(enable);
}

// Fills snapshots 0 and 1 with the current canvas and marks both as not valid, so UndoCanvas
// restores nothing until snapshot 1 is marked valid again.
void COstrelKeyboardDevice::ResetUndoHistory() {
  ScreenWnd* canvas = m_screen.canvas;
  if (canvas == nullptr) return;
  // The storage is reserved at first use; if that fails, the canvas goes on without a history.
  if (canvas->m_history.Empty() && !canvas->m_history.Reserve()) return;
  for (int k : {0, 1}) {
    ScreenSnapshot* s = canvas->m_history.At(k);
    for (int i = 0; i < kScreenCellCount; ++i) CopyCellState(s->cells[i], canvas->m_cells[i]);
    s->valid = 0;
  }
  EnableUndoButton(false);
}

// Steps the shared index back and restores that snapshot. From index 3 it goes to 2, copies
// snapshot 2 into the canvas and also over snapshot 3.
void COstrelKeyboardDevice::UndoCanvas() {
  --ScreenUndoIndex;
  // At the lower end the index is held at 0, and nothing is restored.
  if (ScreenUndoIndex <= 0) {
    ScreenUndoIndex = 0;
    return;
  }
  ScreenWnd* canvas = m_screen.canvas;
  if (canvas != nullptr && !canvas->m_history.Empty()) {
    const ScreenSnapshot* base = canvas->m_history.At(1);
    const ScreenSnapshot* from = canvas->m_history.At(ScreenUndoIndex);
    ScreenSnapshot* next = canvas->m_history.At(ScreenUndoIndex + 1);
    // An index outside the history (the program-wide counter is written elsewhere too) undoes
    // nothing rather than reading past it.
    if (base != nullptr && base->valid != 0 && from != nullptr) {
      for (int i = 0; i < kScreenCellCount; ++i) {
        CopyCellState(canvas->m_cells[i], from->cells[i]);
        // The snapshot after the restored one gets the same cells, so the undone state is no
        // longer in the history.
        if (next != nullptr) CopyCellState(next->cells[i], from->cells[i]);
      }
      RepaintCanvas();
      // The frame follows the restored canvas, because the bitmap and the upload are taken from
      // the frame.
      StoreCanvasInFrame();
    }
  }
  EnableUndoButton(true);
}

void COstrelKeyboardDevice::ClearCanvas() {
  ScreenWnd* canvas = m_screen.canvas;
  if (canvas == nullptr) return;
  // Each cell takes the background colour with its set flag at 0, so a later SetBkColor recolours
  // it.
  for (ScreenCell& c : canvas->m_cells) c = ScreenCell{canvas->m_bkColor.red, canvas->m_bkColor.green, canvas->m_bkColor.blue, 0, 0};
  RepaintCanvas();
  // The frame is what is saved and uploaded: it follows the canvas, as after every canvas change.
  StoreCanvasInFrame();
}

// Empties the canvas, the views and the stored frame list, then closes the editor. The bitmap
// files stay on disk.
void COstrelKeyboardDevice::ClearAllFrames() {
  if (m_screen.canvas == nullptr) return;
  ClearCanvas();
  if (CContainerUI* tab = ScreenViewTab()) {
    for (int i = 0; i < tab->GetCount(); ++i) {
      CScreenViewControlUI* view = ViewAt(tab, i);
      if (view == nullptr) continue;
      // Each view is cleared to its own background colour, not the canvas's.
      for (ScreenCell& c : view->m_cells) c = ScreenCell{view->m_bkColor.red, view->m_bkColor.green, view->m_bkColor.blue, 0, 0};
      view->Invalidate();
    }
  }
  const std::wstring path = GetUserDataFolder().str() + kFrameFile;
  Json::Value doc = ReadJsonFile(path);
  if (!doc.isObject()) doc = Json::Value(Json::objectValue);
  // Only the frame list is replaced; other members of the document are kept.
  doc["Frame"] = Json::Value(Json::arrayValue);
  if (WriteJsonFile(path, doc) != 0) DebugTrace(L"ScreenFrame.json could not be written");
  CloseScreenEditor();
}

// Returns -1 when only one frame is left or the current index is past the count. 0 means the frame
// was deleted, or that there is no view tab.
int COstrelKeyboardDevice::DeleteScreenFrame() {
  CContainerUI* tab = ScreenViewTab();
  if (tab == nullptr) return 0;
  if (m_screen.frameCount <= 1 || m_screen.currentFrame >= m_screen.frameCount) return -1;
  const std::wstring path = GetUserDataFolder().str() + kFrameFile;
  Json::Value doc = ReadJsonFile(path);
  const int current = m_screen.currentFrame;
  // The file can hold fewer frames than the tab when new ones have not been saved, so the entry is
  // removed only if it exists.
  if (doc.isObject() && current < static_cast<int>(JsonArraySize(JsonMember(doc, "Frame")))) {
    Json::Value removed;
    doc["Frame"].removeIndex(static_cast<Json::ArrayIndex>(current), &removed);
    if (WriteJsonFile(path, doc) != 0) DebugTrace(L"ScreenFrame.json could not be written");
  }
  if (CScreenViewControlUI* view = ViewAt(tab, current)) tab->Remove(view);
  // The later views move up by one and are renamed to match: after frame 1 of 0 to 3 is deleted,
  // the old frames 2 and 3 are named 1 and 2.
  for (int i = current; i < tab->GetCount(); ++i)
    if (CControlUI* view = tab->GetItemAt(i)) view->SetName((kViewPrefix + Number(i)).c_str());
  --m_screen.frameCount;
  // The current index may now lie past the end, so the selection returns to the first frame, which
  // also reloads the canvas.
  SelectScreenFrame(0);
  ShowFrameCount(m_screen.frameCount);
  return 0;
}

void COstrelKeyboardDevice::InvertCanvas() {
  ScreenWnd* canvas = m_screen.canvas;
  if (canvas == nullptr) return;
  // Only the mask is flipped and the cell colours stay, so a second call restores the first look.
  for (BYTE& m : canvas->m_mask) m = m == 0 ? 1 : 0;
  // SendMessage returns after the window procedure has run, so the paint is handled before the
  // next step, unlike with RepaintCanvas.
  if (::IsWindow(canvas->GetHWND())) ::SendMessage(canvas->GetHWND(), WM_PAINT, 0, 0);
  StoreCanvasInFrame();
}

// The canvas and each view have their own mask and are flipped separately; no cell is copied
// between them.
void COstrelKeyboardDevice::InvertAllFrames() {
  if (ScreenWnd* canvas = m_screen.canvas) {
    for (BYTE& m : canvas->m_mask) m = m == 0 ? 1 : 0;
    RepaintCanvas();
  }
  if (CContainerUI* tab = ScreenViewTab()) {
    for (int i = 0; i < tab->GetCount(); ++i) {
      CScreenViewControlUI* view = ViewAt(tab, i);
      if (view == nullptr) continue;
      for (BYTE& m : view->m_mask) m = m == 0 ? 1 : 0;
      view->Invalidate();
    }
  }
  Invalidate();
}

// --- Tools and colours.

void COstrelKeyboardDevice::OnScreenToolSelect() {
  auto* combo = pages::CachedPageControl(this, m_screen.toolCombo, L"Screen_tool_combo_Select");
  if (combo == nullptr || m_screen.canvas == nullptr) return;
  // The first entry turns the pen mode on; any other entry, or no selection, turns it off.
  m_screen.canvas->m_penMode = combo->GetCurSel() == 0 ? 1 : 0;
  m_screen.canvas->m_cursorPending = 1;
}

void COstrelKeyboardDevice::OnPixelSizeSelect() {
  auto* combo = pages::CachedPageControl(this, m_screen.pixelSizeCombo, L"Pixel_size_combo_Select");
  if (combo == nullptr || m_screen.canvas == nullptr) return;
  // No selection is -1 and is raised to 0, so the brush is at least 1; entry 2 gives size 3.
  m_screen.canvas->m_brushSize = std::max(combo->GetCurSel(), 0) + 1;
}

void COstrelKeyboardDevice::OnScreenModeSelect() {
  auto* combo = pages::CachedPageControl(this, m_screen.modeCombo, L"screen_mode_combo_Select");
  if (combo == nullptr) return;
  m_screen.animation = combo->GetCurSel() == 1 ? 1 : 0;
  // The limit is checked when frames are added or the list is saved. Switching to the picture mode
  // removes no frames already present.
  m_screen.frameLimit = m_screen.animation != 0 ? keyboard::kAnimationFrameLimit : keyboard::kPictureFrameLimit;
}

// Sets the colour in the three places that hold it. Each is optional, so the option still changes
// while no editor is open.
void COstrelKeyboardDevice::SetPenColor(DWORD colour) {
  if (pages::CachedPageControl(this, m_screen.penColorOption, L"Pen_Color_Opation") != nullptr)
    m_screen.penColorOption->SetBkColor(colour);
  if (m_screen.canvas != nullptr) m_screen.canvas->m_penColor = RgbOf(colour);
  if (CScreenViewControlUI* view = CurrentFrameView()) view->SetPenColor(colour & 0xFFFFFF);
}

DWORD COstrelKeyboardDevice::GetPenColor() {
  return pages::CachedPageControl(this, m_screen.penColorOption, L"Pen_Color_Opation") != nullptr
             ? m_screen.penColorOption->GetBkColor()
             : 0;
}

// Only records the new background colour; the cells keep theirs. SetBkColor is the method that
// also recolours them.
void COstrelKeyboardDevice::SetBkColorOption(DWORD colour) {
  if (pages::CachedPageControl(this, m_screen.bkColorOption, L"Bkground_Color_Opation") != nullptr)
    m_screen.bkColorOption->SetBkColor(colour);
  if (m_screen.canvas != nullptr) m_screen.canvas->m_bkColor = RgbOf(colour);
  if (CScreenViewControlUI* view = CurrentFrameView()) view->SetBackgroundColor(colour & 0xFFFFFF);
}

void COstrelKeyboardDevice::SetBkColor(DWORD colour) {
  SetBkColorOption(colour);
  if (ScreenWnd* canvas = m_screen.canvas) {
    const ScreenRgb bk = RgbOf(colour);
    // Cells with set at 1 were drawn and keep their colour; the rest take the new background.
    for (ScreenCell& c : canvas->m_cells)
      if (c.set != 1) c.red = bk.red, c.green = bk.green, c.blue = bk.blue;
    RepaintCanvas();
  }
  StoreCanvasInFrame();
}

DWORD COstrelKeyboardDevice::GetBkColor() {
  return pages::CachedPageControl(this, m_screen.bkColorOption, L"Bkground_Color_Opation") != nullptr
             ? m_screen.bkColorOption->GetBkColor()
             : 0;
}

// --- Frame interval.

int COstrelKeyboardDevice::GetFrameInterval() {
  // A missing or empty field gives the default; any other text is parsed and then held between the
  // minimum and the limit.
  int value = keyboard::kFrameIntervalDefault;
  if (pages::CachedPageControl(this, m_frameIntervalEdit, L"frame_interval_time_edit") != nullptr &&
      !m_frameIntervalEdit->GetText().IsEmpty())
    value = screen::ParseLeadingInt(m_frameIntervalEdit->GetText().GetData());
  return std::clamp(value, keyboard::kFrameIntervalMin, keyboard::kFrameIntervalLimit);
}

// The interval is stored and saved as given. With shown at 0 the field displays the default
// instead, so field and stored value can differ.
void COstrelKeyboardDevice::SetFrameInterval(int interval, int shown) {
  m_frameInterval = interval;
  m_profile.SetFrameIntervalTime(interval);
  SaveProfile();
  if (pages::CachedPageControl(this, m_frameIntervalEdit, L"frame_interval_time_edit") != nullptr)
    m_frameIntervalEdit->SetText(Number(shown != 0 ? interval : keyboard::kFrameIntervalDefault).c_str());
}

// --- Saving.

bool COstrelKeyboardDevice::SaveFrameBitmap(CScreenViewControlUI* view, int n) {
  // Rebuilt first, so the file shows the view's present cells and not an earlier state.
  view->RebuildBitmap();
  const std::wstring path = GetUserDataFolder().str() + kFrameFolder + L"/" + Number(n) + L".bmp";
  return SaveBitmapFile(view->GetBitmap(), path);
}

void COstrelKeyboardDevice::SaveScreenProfile() {
  m_profile.SetFrameIntervalTime(m_frameInterval);
  m_profile.SetDefaultMainPage(m_screen.startPage);
  SaveProfile();
  // Reset last: SaveCurrentFrame still needs the old index to pick its snapshot before it calls
  // this method.
  ScreenUndoIndex = 0;
}

// Replaces or appends the entry of the current frame and leaves the other entries as they are. The
// result is false if the bitmap or the list could not be written.
bool COstrelKeyboardDevice::SaveCurrentFrame() {
  CScreenViewControlUI* view = CurrentFrameView();
  if (view == nullptr) return false;
  const std::wstring user = GetUserDataFolder().str();
  platform::CreateFolders(user + kFrameFolder);
  const std::wstring path = user + kFrameFile;
  Json::Value doc = ReadJsonFile(path);
  if (!doc.isObject()) doc = Json::Value(Json::objectValue);
  if (!doc["Frame"].isArray()) doc["Frame"] = Json::Value(Json::arrayValue);
  const int size = static_cast<int>(doc["Frame"].size());
  int n = m_screen.currentFrame;
  // An index past the stored list is pulled back to its end, so no empty entries arise: with two
  // stored frames and frame 5 selected, the entry goes to index 2.
  if (size > 0 && n > size) n = size;
  // Without the editor the frame's own cells and colours are saved.
  ScreenWnd* canvas = m_screen.canvas;
  const ScreenCell* cells = canvas != nullptr ? canvas->m_cells.data() : view->m_cells.data();
  Json::Value entry(Json::objectValue);
  entry["PenColor"] = ColourJson(canvas != nullptr ? canvas->m_penColor : view->m_penColor);
  entry["BkGroundColor"] = ColourJson(canvas != nullptr ? canvas->m_bkColor : view->m_bkColor);
  // The bitmap comes from the view while the pixel list below comes from the canvas, so both agree
  // only if the canvas was stored in the frame beforehand.
  bool ok = SaveFrameBitmap(view, n);
  entry["SaveFameDir"] = FrameDirEntry(n);
  Json::Value pixels(Json::arrayValue);
  for (int r = 0; r < m_screenHeight; ++r)
    for (int c = 0; c < m_screenWidth; ++c) {
      // The cells are read with the fixed stride but appended without gaps: on a screen 128 wide,
      // row 2, column 5 becomes pixel 261.
      const ScreenCell& cell = cells[r * kScreenMaxColumns + c];
      Json::Value p(Json::objectValue);
      p["Red"] = cell.red;
      p["Green"] = cell.green;
      p["Blue"] = cell.blue;
      p["Flag"] = cell.set;
      pixels.append(std::move(p));
    }
  entry["Pixel"] = std::move(pixels);
  if (canvas != nullptr) {
    ScreenSnapshot* base = canvas->m_history.At(1);
    const ScreenSnapshot* from = canvas->m_history.At(ScreenUndoIndex);
    // The snapshot shown now becomes the base in slot 1, so undo starts from the saved picture.
    // When the index is already 1, both are the same and nothing is copied.
    if (base != nullptr && from != nullptr && base != from)
      for (int i = 0; i < kScreenCellCount; ++i) CopyCellState(base->cells[i], from->cells[i]);
  }
  doc["Frame"][static_cast<Json::ArrayIndex>(n)] = std::move(entry);
  if (WriteJsonFile(path, doc) != 0) ok = false;
  SaveScreenProfile();
  return ok;
}

// Builds the document anew from the views, with colours and bitmap paths but without pixel lists;
// members of the old file are not carried over.
bool COstrelKeyboardDevice::SaveAllFrames() {
  CContainerUI* tab = ScreenViewTab();
  if (tab == nullptr) return false;
  const std::wstring user = GetUserDataFolder().str();
  platform::CreateFolders(user + kFrameFolder);
  Json::Value doc(Json::objectValue);
  Json::Value frames(Json::arrayValue);
  bool ok = true;
  for (int i = 0; i < tab->GetCount(); ++i) {
    CScreenViewControlUI* view = ViewAt(tab, i);
    if (view == nullptr) continue;
    Json::Value entry(Json::objectValue);
    entry["PenColor"] = ColourJson(view->m_penColor);
    entry["BkGroundColor"] = ColourJson(view->m_bkColor);
    if (!SaveFrameBitmap(view, i)) ok = false;
    entry["SaveFameDir"] = FrameDirEntry(i);
    frames.append(std::move(entry));
  }
  doc["Frame"] = std::move(frames);
  // With more frames than the mode allows, the bitmaps have been written, but the stored list and
  // the profile stay as they were.
  if (m_screen.frameCount <= m_screen.frameLimit) {
    if (WriteJsonFile(user + kFrameFile, doc) != 0) ok = false;
    SaveScreenProfile();
  }
  return ok;
}

bool SaveBitmapFile(HBITMAP bitmap, const std::wstring& path) {
  BITMAP info{};
  const std::string where = platform::ToUtf8(path);
  // bmBits is set only for a DIB section, so a device-dependent bitmap is refused here along with
  // a null or invalid handle.
  if (bitmap == nullptr || GetObject(bitmap, sizeof info, &info) == 0 || info.bmBits == nullptr) {
    std::cerr << "Could not create file: " << where << '\n';
    return false;
  }
  const std::vector<BYTE> bytes =
      screen::BmpFileBytes(static_cast<const BYTE*>(info.bmBits), info.bmWidth, info.bmHeight, info.bmBitsPixel);
  // An empty result means that no file image could be built, and it is reported like a failed
  // write.
  if (bytes.empty() ||
      !platform::ReplaceFileContents(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()))) {
    std::cerr << "Could not create file: " << where << '\n';
    return false;
  }
  std::cout << "Bitmap saved to: " << where << '\n';
  return true;
}

std::string WideToCodePage(const std::wstring& text, UINT codePage) {
  // The length of -1 makes the call count the terminating null too, and the text ends at its first
  // null character.
  const int size = WideCharToMultiByte(codePage, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
  // 0 is a failed conversion and 1 is the terminator of an empty text; both give an empty string.
  if (size <= 1) return {};
  std::string out(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(codePage, 0, text.c_str(), -1, out.data(), size, nullptr, nullptr);
  // Drops the terminator that was written into the buffer: "abc" needs a size of 4 and ends with 3
  // characters.
  out.resize(static_cast<std::size_t>(size) - 1);
  return out;
}
