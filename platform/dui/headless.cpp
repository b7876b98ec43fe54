/*
 * Stands in for a window system in memory. CRecordingRenderer turns drawing calls into a list of
 * DrawCommand entries that can be searched afterwards, and CHeadlessBackend keeps the state of
 * each window by its HWND and sends the WM_MOVE and WM_SIZE messages that a change of that state
 * calls for. Painting goes through BeginPaint, which hands out the window's own recorder. The end
 * of the code holds the process's backend pointer, which falls back to the one headless backend
 * while none is set.
 */
#include "platform/dui/headless.h"

#include <algorithm>

#include "platform/dui/render.h"
#include "platform/dui/uibase.h"
#include "platform/dui/winuser.h"

namespace DuiLib {

// CRecordingRenderer ---------------------------------------------------------------------

void CRecordingRenderer::FillRect(const RECT& rc, DWORD color) {
  DrawCommand c;
  c.kind = DrawCommand::kFillRect;
  c.rc = rc;
  c.color = color;
  m_commands.push_back(std::move(c));
}

// The unnamed last argument is not recorded, so calls that differ only there leave equal commands.
void CRecordingRenderer::FrameRect(const RECT& rc, int width, DWORD color, int) {
  DrawCommand c;
  c.kind = DrawCommand::kFrameRect;
  c.rc = rc;
  c.width = width;
  c.color = color;
  m_commands.push_back(std::move(c));
}

void CRecordingRenderer::FrameRoundRect(const RECT& rc, int width, int, int, DWORD color) {
  DrawCommand c;
  c.kind = DrawCommand::kFrameRoundRect;
  c.rc = rc;
  c.width = width;
  c.color = color;
  m_commands.push_back(std::move(c));
}

void CRecordingRenderer::DrawLine(int x1, int y1, int x2, int y2, int width, DWORD color, int) {
  DrawCommand c;
  c.kind = DrawCommand::kLine;
  // The rectangle carries the two end points, start in left/top and end in right/bottom, not a
  // normalised box.
  c.rc = MakeRect(x1, y1, x2, y2);
  c.width = width;
  c.color = color;
  m_commands.push_back(std::move(c));
}

void CRecordingRenderer::FillEllipse(const RECT& box, DWORD color) {
  DrawCommand c;
  c.kind = DrawCommand::kFillEllipse;
  c.rc = box;
  c.color = color;
  m_commands.push_back(std::move(c));
}

void CRecordingRenderer::FrameEllipse(const RECT& box, int width, DWORD color) {
  DrawCommand c;
  c.kind = DrawCommand::kFrameEllipse;
  c.rc = box;
  c.width = width;
  c.color = color;
  m_commands.push_back(std::move(c));
}

void CRecordingRenderer::FillPie(const RECT& box, float startDeg, float sweepDeg, DWORD color) {
  DrawCommand c;
  c.kind = DrawCommand::kFillPie;
  c.rc = box;
  c.start = startDeg;
  c.sweep = sweepDeg;
  c.color = color;
  m_commands.push_back(std::move(c));
}

void CRecordingRenderer::DrawText(const RECT& rc, std::wstring_view text, DWORD color, int fontIndex,
                                  const FontSpec& font, UINT format) {
  DrawCommand c;
  c.kind = DrawCommand::kText;
  c.rc = rc;
  c.text = std::wstring(text);
  c.color = color;
  c.font = fontIndex;
  c.fontSpec = font;
  c.format = format;
  m_commands.push_back(std::move(c));
}

// Measures without a real font, so the result depends on nothing but the arguments: a character is
// half the font size wide and a line as high as the font size. At size 12, "hello" measures 30 x
// 12.
SIZE CRecordingRenderer::MeasureText(std::wstring_view text, const FontSpec& font, UINT format, int maxWidth) {
  int charW = std::max(1, font.size / 2);
  int lineH = std::max(1, font.size);
  // Lines split at '\n'; with DT_WORDBREAK and a width, long lines wrap by whole characters.
  int lines = 0;
  int widest = 0;
  size_t start = 0;
  // The <= lets an empty text pass once and count as one line; a text ending in '\n' likewise gets
  // a last empty line.
  while (start <= text.size()) {
    size_t end = text.find(L'\n', start);
    // With DT_SINGLELINE a '\n' breaks nothing and is measured like any other character.
    if (end == std::wstring_view::npos || (format & DT_SINGLELINE)) end = text.size();
    int len = static_cast<int>(end - start);
    int w = len * charW;
    if ((format & DT_WORDBREAK) && maxWidth > 0 && w > maxWidth) {
      // At least one character per line, which also avoids a division by zero when maxWidth is
      // below one character. Example: 10 characters of width 6 in 25 give 4 per line, (10 + 3) / 4
      // = 3 lines and a width of 24.
      int perLine = std::max(1, maxWidth / charW);
      lines += (len + perLine - 1) / perLine;
      widest = std::max(widest, perLine * charW);
    } else {
      lines += 1;
      widest = std::max(widest, w);
    }
    if (end >= text.size()) break;
    start = end + 1;
  }
  return SIZE{widest, lines * lineH};
}

bool CRecordingRenderer::DrawImage(const ImageDraw& image) {
  SIZE size{};
  // An image whose size cannot be read is refused and leaves no command.
  if (!GetImageSize(image.file, &size)) return false;
  DrawCommand c;
  c.kind = DrawCommand::kImage;
  c.rc = image.dest;
  c.text = image.file;
  c.image = image;
  c.color = image.tint ? image.tintColor : 0;
  m_commands.push_back(std::move(c));
  return true;
}

bool CRecordingRenderer::GetImageSize(const std::wstring& file, SIZE* size) { return ReadImageFileSize(file, size); }

void CRecordingRenderer::DrawPixels(const RECT& dest, const std::uint32_t*, int width, int height, int) {
  DrawCommand c;
  c.kind = DrawCommand::kPixels;
  c.rc = dest;
  c.width = width;
  // The height travels in format for this kind; the pixel values themselves are not kept.
  c.format = static_cast<UINT>(height);
  m_commands.push_back(std::move(c));
}

void CRecordingRenderer::PushClip(const RECT& rc, int, int) {
  DrawCommand c;
  c.kind = DrawCommand::kPushClip;
  c.rc = rc;
  m_commands.push_back(std::move(c));
}

void CRecordingRenderer::PopClip() {
  DrawCommand c;
  c.kind = DrawCommand::kPopClip;
  m_commands.push_back(std::move(c));
}

void CRecordingRenderer::PushLayer() {
  DrawCommand c;
  c.kind = DrawCommand::kPushLayer;
  m_commands.push_back(std::move(c));
}

void CRecordingRenderer::PopLayer(BYTE opacity) {
  DrawCommand c;
  c.kind = DrawCommand::kPopLayer;
  // For this kind width holds the opacity.
  c.width = opacity;
  m_commands.push_back(std::move(c));
}

std::vector<std::wstring> CRecordingRenderer::Texts() const {
  std::vector<std::wstring> out;
  for (const DrawCommand& c : m_commands) {
    if (c.kind == DrawCommand::kText) out.push_back(c.text);
  }
  return out;
}

// Gives the first exact match in drawing order. The pointer leads into m_commands, so further
// drawing or a Clear can make it invalid.
const DrawCommand* CRecordingRenderer::FindText(std::wstring_view text) const {
  for (const DrawCommand& c : m_commands) {
    if (c.kind == DrawCommand::kText && c.text == text) return &c;
  }
  return nullptr;
}

// CHeadlessBackend -----------------------------------------------------------------------

CHeadlessBackend::CHeadlessBackend() = default;

CHeadlessBackend::Window* CHeadlessBackend::Find(HWND hwnd) {
  auto it = m_windows.find(hwnd);
  return it == m_windows.end() ? nullptr : &it->second;
}

const CHeadlessBackend::Window* CHeadlessBackend::Find(HWND hwnd) const {
  auto it = m_windows.find(hwnd);
  return it == m_windows.end() ? nullptr : &it->second;
}

bool CHeadlessBackend::CreateNativeWindow(HWND hwnd, const NativeWindowParams& params) {
  // A handle that is already known keeps its entry: the rectangle and title are replaced, the
  // other state stays.
  Window& w = m_windows[hwnd];
  w.rc = params.rc;
  w.title = params.title;
  return true;
}

void CHeadlessBackend::DestroyNativeWindow(HWND hwnd) {
  m_windows.erase(hwnd);
  // Otherwise m_capture would go on naming a window that no longer exists.
  if (m_capture == hwnd) m_capture = nullptr;
}

void CHeadlessBackend::ShowNativeWindow(HWND hwnd, int showCmd) {
  Window* w = Find(hwnd);
  if (!w) return;
  switch (showCmd) {
    case SW_HIDE:
      w->visible = false;
      break;
    case SW_MINIMIZE:
      // A minimised window still counts as visible, and its rectangle is left as it was.
      w->visible = true;
      w->minimized = true;
      ::SendMessageW(hwnd, WM_SIZE, SIZE_MINIMIZED, 0);
      break;
    case SW_MAXIMIZE: {
      w->visible = true;
      w->minimized = false;
      // Saved only on the way into the maximised state; a second SW_MAXIMIZE would otherwise
      // overwrite the restore rectangle with the maximised one.
      if (!w->maximized) w->restoreRc = w->rc;
      // Set before the rectangle changes, because SetNativeWindowRect reads the flag to choose
      // between SIZE_MAXIMIZED and SIZE_RESTORED.
      w->maximized = true;
      SetNativeWindowRect(hwnd, GetWorkArea(w->rc, nullptr));
      break;
    }
    case SW_RESTORE:
    case SW_SHOWNORMAL: {
      w->visible = true;
      bool wasMin = w->minimized;
      w->minimized = false;
      // Leaving the maximised state reports its new size through SetNativeWindowRect. A window
      // that was merely minimised keeps its rectangle, which would produce no message, so WM_SIZE
      // is sent directly.
      if (w->maximized) {
        w->maximized = false;
        SetNativeWindowRect(hwnd, w->restoreRc);
      } else if (wasMin) {
        ::SendMessageW(hwnd, WM_SIZE, SIZE_RESTORED,
                       MAKELPARAM(static_cast<WORD>(w->rc.right - w->rc.left), static_cast<WORD>(w->rc.bottom - w->rc.top)));
      }
      break;
    }
    default:
      w->visible = true;
      break;
  }
}

bool CHeadlessBackend::IsNativeWindowVisible(HWND hwnd) {
  Window* w = Find(hwnd);
  return w && w->visible;
}

bool CHeadlessBackend::IsNativeWindowMinimized(HWND hwnd) {
  Window* w = Find(hwnd);
  return w && w->minimized;
}

void CHeadlessBackend::SetNativeWindowRect(HWND hwnd, const RECT& rc) {
  Window* w = Find(hwnd);
  if (!w) return;
  RECT old = w->rc;
  // Stored before any message goes out, so a handler that asks for the rectangle sees the new one.
  w->rc = rc;
  if (old.left != rc.left || old.top != rc.top) {
    ::SendMessageW(hwnd, WM_MOVE, 0, MAKELPARAM(static_cast<WORD>(rc.left), static_cast<WORD>(rc.top)));
  }
  if (RectWidth(old) != RectWidth(rc) || RectHeight(old) != RectHeight(rc)) {
    // The WM_MOVE handler may have destroyed the window, so it is looked up again and w is not
    // used any more.
    if (!Find(hwnd)) return;
    ::SendMessageW(hwnd, WM_SIZE, Find(hwnd)->maximized ? SIZE_MAXIMIZED : SIZE_RESTORED,
                   MAKELPARAM(static_cast<WORD>(RectWidth(rc)), static_cast<WORD>(RectHeight(rc))));
    ::InvalidateRect(hwnd, nullptr, FALSE);
  }
}

RECT CHeadlessBackend::GetNativeWindowRect(HWND hwnd) {
  Window* w = Find(hwnd);
  return w ? w->rc : RECT{};
}

void CHeadlessBackend::SetNativeWindowTitle(HWND hwnd, const std::wstring& title) {
  if (Window* w = Find(hwnd)) w->title = title;
}

void CHeadlessBackend::ActivateNativeWindow(HWND) {}

// There is one monitor with its origin at 0,0, whatever rectangle is asked about. The taskbar
// takes a strip at the bottom: a screen of 800 x 600 with a taskbar of 40 leaves a work area of
// 800 x 560.
RECT CHeadlessBackend::GetWorkArea(const RECT&, RECT* monitor) {
  if (monitor) *monitor = MakeRect(0, 0, m_screenW, m_screenH);
  return MakeRect(0, 0, m_screenW, m_screenH - m_taskbar);
}

POINT CHeadlessBackend::GetCursorPos() { return m_cursor; }

void CHeadlessBackend::SetCursorShape(HWND hwnd, int cursorId) {
  if (Window* w = Find(hwnd)) {
    w->cursor = cursorId;
    // A shape and an image exclude each other: setting one resets the other.
    w->cursorImage = CursorImage{};
  }
}

void CHeadlessBackend::SetCursorImage(HWND hwnd, const CursorImage& image) {
  Window* w = Find(hwnd);
  if (!w) return;
  w->cursor = 0;
  // The last member is left empty, so the record keeps the id, the size and the hot spot.
  w->cursorImage = CursorImage{image.id, image.width, image.height, image.hotX, image.hotY, {}};
}

// Only notes the holder; no message is sent from here to a window that loses the capture.
void CHeadlessBackend::SetCapture(HWND hwnd) { m_capture = hwnd; }
void CHeadlessBackend::ReleaseCapture() { m_capture = nullptr; }

IRenderer* CHeadlessBackend::GetRenderer(HWND hwnd) {
  Window* w = Find(hwnd);
  return w ? &w->renderer : nullptr;
}

IRenderer* CHeadlessBackend::BeginPaint(HWND hwnd, const RECT& rcPaint) {
  Window* w = Find(hwnd);
  if (!w) return nullptr;
  RECT client = MakeRect(0, 0, RectWidth(w->rc), RectHeight(w->rc));
  RECT covered;
  // Only a paint that covers the whole client area starts a new recording. A partial one appends:
  // after painting the top half of a window, the list still holds the commands of earlier paints,
  // including those for the same area.
  if (RectIntersect(&covered, client, rcPaint) && covered == client) w->renderer.Clear();
  ++w->paints;
  return &w->renderer;
}

void CHeadlessBackend::EndPaint(HWND, const RECT&) {}

// Affects later GetWorkArea calls; windows already maximised keep their rectangle.
void CHeadlessBackend::SetScreenSize(int width, int height, int taskbarHeight) {
  m_screenW = width;
  m_screenH = height;
  m_taskbar = taskbarHeight;
}

int CHeadlessBackend::GetCursorShape(HWND hwnd) const {
  const Window* w = Find(hwnd);
  return w ? w->cursor : 0;
}

CursorImage CHeadlessBackend::GetCursorImage(HWND hwnd) const {
  const Window* w = Find(hwnd);
  return w ? w->cursorImage : CursorImage{};
}

std::wstring CHeadlessBackend::GetTitle(HWND hwnd) const {
  const Window* w = Find(hwnd);
  return w ? w->title : std::wstring();
}

int CHeadlessBackend::PaintCount(HWND hwnd) const {
  const Window* w = Find(hwnd);
  return w ? w->paints : 0;
}

CRecordingRenderer* CHeadlessBackend::GetRecording(HWND hwnd) {
  Window* w = Find(hwnd);
  return w ? &w->renderer : nullptr;
}

CHeadlessBackend& GetHeadlessBackend() {
  static CHeadlessBackend backend;
  return backend;
}

// The process's backend ------------------------------------------------------------------

namespace {
// Whichever backend was set last, headless or not; null selects GetHeadlessBackend(). It is not
// deleted here, so the caller must keep it alive while it is set.
IWindowBackend* g_headlessBackend = nullptr;
}

void SetWindowBackend(IWindowBackend* backend) {
  g_headlessBackend = backend;
  // The message waiter changes together with the backend, so that waiting for messages does not go
  // on through the previous one; null clears it.
  platform::SetMessageWaiter(backend ? backend->GetMessageWaiter() : nullptr);
}

IWindowBackend& GetWindowBackend() { return g_headlessBackend ? *g_headlessBackend : GetHeadlessBackend(); }

void WindowBackendInvalidated(HWND hwnd, const RECT* rc) { ::InvalidateRect(hwnd, rc, FALSE); }

}  // namespace DuiLib
