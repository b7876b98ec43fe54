// The user's own X client on the display the window lives on: keys typed and the pointer worked
// through XTest, and what the screen shows read back from the root window. Kept apart from the
// scenarios: the X headers' macros clash with the program's names.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace pellix::e2e {

class XTestTyping {
 public:
  XTestTyping();
  ~XTestTyping();
  XTestTyping(const XTestTyping&) = delete;
  XTestTyping& operator=(const XTestTyping&) = delete;
  // False when the display cannot be opened or has no XTEST.
  bool Ok() const;
  // A press and a release of a key by its Linux code (the X key code less 8).
  void Tap(unsigned linuxCode);
  // The key pressed (down) or released, alone: chords are typed key by key.
  void Key(unsigned linuxCode, bool down);
  // The pointer moved to (x, y) on the screen; the left button pressed or released where it is.
  // The X server sends them to whatever window the user would hit there.
  void MoveTo(int x, int y);
  void LeftButton(bool down);
  // Any button by its X number (1 left, 2 middle, 3 right, 4/5 the wheel's notches) pressed or
  // released where the pointer is.
  void Button(unsigned button, bool down);
  // Notches of the wheel where the pointer is: up (away from the user) when positive, else down.
  void Wheel(int notches);
  // A move to (x, y), then a press and a release there.
  void Click(int x, int y);
  // A key by its Linux code pressed, or released (Tap does both).
  void KeyDown(unsigned linuxCode);
  void KeyUp(unsigned linuxCode);
  // Where the pointer is on the screen; false when the display cannot be asked.
  bool PointerAt(int* x, int* y);
  // The pointer put at (x, y) the way xdotool moves it: warped by the display, which reports the
  // move to the windows but, unlike a device's move, no raw input event to clients watching the
  // input devices.
  void WarpTo(int x, int y);
  // The pointer moved from where it is to (x, y) in steps of even length, as a hand moves it (or,
  // with warp, as xdotool does): after each step between() runs (a scenario dispatches its messages
  // there, as time passes between a user's moves).
  void MoveInSteps(int x, int y, int steps, const std::function<void()>& between = {}, bool warp = false);
  // What the screen shows in the rectangle (screen coordinates) as 0xRRGGBB rows: the windows as
  // stacked on the display. Empty when it cannot be read.
  std::vector<std::uint32_t> ScreenPixels(int x, int y, int width, int height);

 private:
  struct Connection;
  std::unique_ptr<Connection> m_connection;
};

}  // namespace pellix::e2e
