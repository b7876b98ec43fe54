// The real window backend: one SDL2 window per CWindowWnd, painted by the Cairo renderer.
//
// Each window owns a Cairo surface of its client size (the renderer), an SDL renderer and a
// streaming texture. A paint pass draws the invalid rectangle into the surface; EndPaint uploads
// only that rectangle into the texture and presents. Exposure re-presents the texture without
// repainting.
//
// The backend is also the UI thread's message waiter: the message loop sleeps in epoll on the
// display's connection and an eventfd that Wake writes, so an idle program uses no CPU and the
// display's events wake it at once. A wake that brings nothing from the display (a timer, a post)
// does not pump SDL: pumping reads the connection, a system call or more per pass. Drivers
// without a connection of their own (offscreen, dummy) sleep on the eventfd alone; Wayland sleeps
// in SDL_WaitEventTimeout and is woken by a pushed event.
//
// All calls except Wake come from the UI thread, the one that created the backend.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/dui/cairo/cairo_renderer.h"
#include "platform/dui/sdl/sdl_x11.h"
#include "platform/dui/window_backend.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;
struct SDL_Cursor;
union SDL_Event;

namespace platform::dui {

class CSdlWindowBackend : public DuiLib::IWindowBackend, public platform::IMessageWaiter {
 public:
  // Starts SDL's video with driver (null: SDL's choice, or $SDL_VIDEODRIVER). Check Ok(): false
  // when no video driver can start, or when no driver is named and neither $DISPLAY nor
  // $WAYLAND_DISPLAY is set ("no display ..."); Error() then says why.
  explicit CSdlWindowBackend(const char* driver = nullptr);
  ~CSdlWindowBackend() override;
  CSdlWindowBackend(const CSdlWindowBackend&) = delete;
  CSdlWindowBackend& operator=(const CSdlWindowBackend&) = delete;

  bool Ok() const { return m_ok; }
  const std::string& Error() const { return m_error; }
  // The running video driver ("x11", "offscreen", ...).
  std::string DriverName() const;

  // Screenshot helper: the window's surface as a PNG file (UTF-8 path).
  bool WriteScreenshot(HWND hwnd, const std::string& path);
  // The window's Cairo renderer (its surface), null for an unknown window.
  CCairoRenderer* SurfaceOf(HWND hwnd);
  // What the window presents: the texture copied to the SDL renderer and read back, as
  // 0xAARRGGBB rows of the client width. Empty when it cannot be read (tests).
  std::vector<std::uint32_t> ReadPresentedPixels(HWND hwnd, int* width, int* height);
  // Pixels uploaded to the textures since the start, and present calls (tests).
  std::uint64_t UploadedPixels() const { return m_uploadedPixels; }
  int Presents() const { return m_presents; }
  // Sleeps of the message loop so far: an idle loop sleeps a handful of times, a polling one
  // thousands (benchmark).
  int Waits() const { return m_waits; }

  // Queues a native event as if the system had sent it, and wakes the loop (tests).
  void InjectEvent(const SDL_Event& event);

  // DuiLib::IWindowBackend
  bool CreateNativeWindow(HWND hwnd, const DuiLib::NativeWindowParams& params) override;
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
  // SDL warps the pointer where the video driver allows it (not on every desktop).
  void SetCursorPos(POINT pt) override;
  void SetCursorShape(HWND hwnd, int cursorId) override;
  void SetCursorImage(HWND hwnd, const DuiLib::CursorImage& image) override;
  void ForgetCursorImage(std::uintptr_t id) override;
  void SetCapture(HWND hwnd) override;
  void ReleaseCapture() override;
  DuiLib::IRenderer* GetRenderer(HWND hwnd) override;
  DuiLib::IRenderer* BeginPaint(HWND hwnd, const RECT& rcPaint) override;
  void EndPaint(HWND hwnd, const RECT& rcPaint) override;
  // Drawing outside a pass is presented before every sleep of the loop until it ends.
  DuiLib::IRenderer* BeginDrawing(HWND hwnd) override;
  void EndDrawing(HWND hwnd) override;
  platform::IMessageWaiter* GetMessageWaiter() override { return this; }

  // platform::IMessageWaiter
  void Wait(DWORD timeoutMs) override;
  void Wake() override;
  void Pump() override;

  // One native window (used by the event translation, sdl_events.cpp).
  struct Window {
    HWND hwnd = nullptr;
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
    int textureWidth = 0;
    int textureHeight = 0;
    RECT rc{};  // screen rectangle as the program last set or the system last reported it
    HWND owner = nullptr;  // the window it was created for: it stays above that one
    std::uint64_t stackedAt = 0;  // when the program last put it on top (shown or raised)
    bool popup = false;  // a menu: placed by the program, never focused by the window manager
    bool noActivate = false;  // WS_EX_NOACTIVATE: shown and pressed without ever being activated
    // WS_EX_TRANSPARENT: a tool tip. The pointer passes through it to the window below, and the
    // display's keyboard focus never stays on it (its focus events mean nothing to the layer).
    bool toolTip = false;
    bool shownUnpresented = false;  // shown since the last present: the next one is traced
    CCairoRenderer surface;
  };
  // The popup windows other than hwnd (a press elsewhere ends a menu).
  std::vector<HWND> PopupsOtherThan(HWND hwnd) const;
  Window* FindBySdlId(std::uint32_t windowId);
  Window* Find(HWND hwnd);
  HWND CaptureWindow() const { return m_capture; }
  // SDL's hit test of the window at the client point (x, y): whether a press there goes to the
  // window manager, which moves the window as its title bar would. So where a manager runs, the
  // window is enabled and answers WM_NCHITTEST with HTCAPTION, and no drag holds the pointer.
  bool CaptionPressGoesToWindowManager(SDL_Window* window, int x, int y);
  // A display event in SDL's form (an SDL_SysWMmsg), which SDL hands on while the pointer is
  // captured: the pointer's state it carries is followed (FollowCapturedPointer).
  void OnDisplayEvent(const void* message);
  // Whether a release of the button (SDL's number) was handed to SDL by FollowCapturedPointer and
  // not yet seen back (the window has had its button-up already); forgets it.
  bool TakeSentRelease(std::uint8_t button);
  // The window's size or place changed natively: records it and sends WM_SIZE / WM_MOVE.
  void OnNativeResized(Window& w, int width, int height, WPARAM sizeType);
  void OnNativeMoved(Window& w, int x, int y);
  // Re-presents the texture (exposed).
  void Present(Window& w);
  // A pointer button went down in the window: its owned windows stay above it (a window manager
  // may just have raised it) and, on a display without a window manager, an enabled window that
  // takes activation gets the keyboard focus, as a click gives it on Windows.
  void OnPointerPressed(Window& w);
  // The display gave the window the keyboard focus: the layer activates it, without moving the
  // display's focus in turn (a focus event read late would take the focus back from where it
  // has gone since, and the two windows would pass it to and fro). Nothing when the display has
  // given the focus to another window of ours since (that one's gain follows).
  void OnNativeFocusGained(Window& w);

 private:
  bool EnsureTexture(Window& w);
  RECT ClientRect(const Window& w) const { return RECT{0, 0, w.rc.right - w.rc.left, w.rc.bottom - w.rc.top}; }
  // Windows keeps an owned window above its owner; a window manager may not (and without one
  // nothing restacks): after the owner went up, the shown windows it owns (directly or through
  // another) go up above it, in the order they were stacked.
  void RaiseOwnedWindows(HWND owner);
  // Whether owner owns w, directly or through the windows in between.
  bool IsOwnedBy(const Window& w, HWND owner);
  // Without a window manager nothing moves the display's keyboard focus but the program: gives it
  // to the window (shown, one that takes activation) unless it has it. Nothing with a manager.
  void FocusNatively(Window& w);
  // A window that had the display's keyboard focus went (hidden or destroyed): the focus goes to
  // its nearest shown owner, else to the active window, as Windows activates the owner.
  void FocusAfterLeaving(HWND gone, HWND owner);

  // X11, while the pointer is captured and a button held. SDL ends the press's own grab of the
  // pointer whenever the pointer re-enters a focused window or a window gains the focus, after
  // which the display sends the moves and the release outside the window elsewhere; so the loop
  // asks the display for the pointer every few milliseconds, and reads the buttons held at each
  // of the display's pointer events. A release that SDL did not see is posted to the capture
  // window before what came after it (and handed to SDL as the display's own, so that its button
  // state stays true); with moves, a move outside the capture window (which SDL drops in any
  // case) is posted to it as WM_MOUSEMOVE at the pointer's real place.
  bool FollowingCapture() const;
  void FollowCapturedPointer(const native::PointerState& pointer, bool moves);

  // Puts SDL's X connection into the wait's epoll set once a window tells it; false until then
  // (and on other drivers).
  bool WatchDisplay();
  // Something for SDL to turn into events: the display's connection was readable at the last
  // wait or is now, events were read into its queue since, SDL holds queued events, or a
  // follow-up pump is due.
  bool PumpDue();

  bool m_ok = false;
  bool m_sdlWait = false;  // the driver blocks in SDL_WaitEventTimeout (Wayland)
  bool m_x11 = false;
  std::string m_error;
  std::uint32_t m_wakeEvent = 0;
  std::map<HWND, std::unique_ptr<Window>> m_windows;
  std::map<int, SDL_Cursor*> m_cursors;
  std::map<std::uintptr_t, SDL_Cursor*> m_imageCursors;  // by picture cursor id
  std::set<HWND> m_drawing;  // windows drawn on outside a paint pass (GetDC held)
  HWND m_capture = nullptr;
  POINT m_capturedPointer{-1, -1};  // where the capture window last heard the pointer (screen)
  std::uint32_t m_releasesSent = 0;  // SDL button masks of releases handed to SDL, not yet seen back
  std::uint64_t m_stackCount = 0;  // the last Window::stackedAt given
  HWND m_focusedNatively = nullptr;  // activated because the display focused it (OnNativeFocusGained)
  std::uint64_t m_uploadedPixels = 0;
  int m_presents = 0;
  int m_waits = 0;
  // Waiting in epoll: the eventfd that Wake writes, SDL's X connection (found once a window
  // exists), whether it was readable when the last wait ended, and when a pump is due after the
  // display was last read (SDL finishes some X events, a focus change, only at a later pump).
  int m_wakeFd = -1;
  int m_epollFd = -1;
  void* m_display = nullptr;
  int m_displayFd = -1;
  bool m_displayReadable = false;
  unsigned long m_sentRequests = 0;  // the connection's request count at the last send
  std::uint64_t m_followUpPumpAt = 0;  // SDL ticks; 0: none
};

// Translates one SDL event into window messages (sdl_events.cpp).
void TranslateSdlEvent(CSdlWindowBackend& backend, const SDL_Event& event);
// The virtual-key code (VK_*) of an SDL scan code; 0 for keys without one.
WPARAM VirtualKeyOf(int scancode);

}  // namespace platform::dui
