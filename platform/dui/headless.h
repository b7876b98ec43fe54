// The headless window backend and the recording renderer: windows without a display, whose
// paints are recorded as a list of draw commands with a fixed-width font. The default backend.
#pragma once

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/dui/renderer.h"
#include "platform/dui/window_backend.h"

namespace DuiLib {

// One recorded call.
struct DrawCommand {
  enum Kind { kFillRect, kFrameRect, kFrameRoundRect, kLine, kFillEllipse, kFrameEllipse, kFillPie, kText, kImage,
              kPixels, kPushClip, kPopClip, kPushLayer, kPopLayer };
  Kind kind = kFillRect;
  RECT rc{};           // the rectangle, box, text rectangle, image dest; a line's end points
  DWORD color = 0;
  int width = 0;       // frame and line width; a popped layer's opacity
  std::wstring text;   // text, or the image file
  int font = -1;       // font index of a text
  FontSpec fontSpec;
  UINT format = 0;
  float start = 0, sweep = 0;
  ImageDraw image;     // for kImage
};

// Records every call. Text metrics are fixed: each character is font.size / 2 pixels wide
// (at least 1) and a line is font.size pixels high. Picture sizes come from the file headers.
class CRecordingRenderer : public IRenderer {
 public:
  void FillRect(const RECT& rc, DWORD color) override;
  void FrameRect(const RECT& rc, int width, DWORD color, int style) override;
  void FrameRoundRect(const RECT& rc, int width, int rx, int ry, DWORD color) override;
  void DrawLine(int x1, int y1, int x2, int y2, int width, DWORD color, int style) override;
  void FillEllipse(const RECT& box, DWORD color) override;
  void FrameEllipse(const RECT& box, int width, DWORD color) override;
  void FillPie(const RECT& box, float startDeg, float sweepDeg, DWORD color) override;
  void DrawText(const RECT& rc, std::wstring_view text, DWORD color, int fontIndex, const FontSpec& font,
                UINT format) override;
  SIZE MeasureText(std::wstring_view text, const FontSpec& font, UINT format, int maxWidth) override;
  bool DrawImage(const ImageDraw& image) override;
  bool GetImageSize(const std::wstring& file, SIZE* size) override;
  void DrawPixels(const RECT& dest, const std::uint32_t* pixels, int width, int height, int stride) override;
  void PushClip(const RECT& rc, int rx, int ry) override;
  void PopClip() override;
  void PushLayer() override;
  void PopLayer(BYTE opacity) override;

  const std::vector<DrawCommand>& Commands() const { return m_commands; }
  void Clear() { m_commands.clear(); }
  // Recorded texts in drawing order.
  std::vector<std::wstring> Texts() const;
  // The first text command with exactly this text; null when none.
  const DrawCommand* FindText(std::wstring_view text) const;

 private:
  std::vector<DrawCommand> m_commands;
};

// Windows without a display. Screen size and work area are settable; the pointer position is
// what the tests set. Each window has a recording renderer; BeginPaint of the whole client
// area starts a new recording, a partial paint appends to it.
class CHeadlessBackend : public IWindowBackend {
 public:
  CHeadlessBackend();

  bool CreateNativeWindow(HWND hwnd, const NativeWindowParams& params) override;
  void DestroyNativeWindow(HWND hwnd) override;
  void ShowNativeWindow(HWND hwnd, int showCmd) override;
  bool IsNativeWindowVisible(HWND hwnd) override;
  bool IsNativeWindowMinimized(HWND hwnd) override;
  void SetNativeWindowRect(HWND hwnd, const RECT& rc) override;
  RECT GetNativeWindowRect(HWND hwnd) override;
  void SetNativeWindowTitle(HWND hwnd, const std::wstring& title) override;
  void ActivateNativeWindow(HWND hwnd) override;
  RECT GetWorkArea(const RECT& rc, RECT* monitor) override;
  POINT GetCursorPos() override;
  void SetCursorPos(POINT pt) override { m_cursor = pt; }
  void SetCursorShape(HWND hwnd, int cursorId) override;
  void SetCursorImage(HWND hwnd, const CursorImage& image) override;
  void SetCapture(HWND hwnd) override;
  void ReleaseCapture() override;
  IRenderer* GetRenderer(HWND hwnd) override;
  IRenderer* BeginPaint(HWND hwnd, const RECT& rcPaint) override;
  void EndPaint(HWND hwnd, const RECT& rcPaint) override;
  platform::IMessageWaiter* GetMessageWaiter() override { return nullptr; }

  // Test controls.
  void SetScreenSize(int width, int height, int taskbarHeight = 40);
  void SetCursorPosition(POINT pt) { m_cursor = pt; }
  HWND GetCaptureWindow() const { return m_capture; }
  // The IDC_* id last shown over the window, 0 while a picture cursor shows.
  int GetCursorShape(HWND hwnd) const;
  // The picture cursor last shown over the window (its id and size), id 0 while an IDC_* one
  // shows.
  CursorImage GetCursorImage(HWND hwnd) const;
  std::wstring GetTitle(HWND hwnd) const;
  int PaintCount(HWND hwnd) const;
  // The recording of the window's paints (null for an unknown window).
  CRecordingRenderer* GetRecording(HWND hwnd);

 private:
  struct Window {
    RECT rc{};
    bool visible = false;
    bool minimized = false;
    bool maximized = false;
    RECT restoreRc{};
    std::wstring title;
    int cursor = 0;
    CursorImage cursorImage;  // without pixels
    int paints = 0;
    CRecordingRenderer renderer;
  };
  Window* Find(HWND hwnd);
  const Window* Find(HWND hwnd) const;

  std::map<HWND, Window> m_windows;
  int m_screenW = 1920;
  int m_screenH = 1080;
  int m_taskbar = 40;
  POINT m_cursor{};
  HWND m_capture = nullptr;
};

// The process's headless backend (the default one).
CHeadlessBackend& GetHeadlessBackend();

}  // namespace DuiLib
