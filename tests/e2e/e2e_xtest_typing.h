// The user's own X client on the display the window lives on: keys typed and the pointer worked
// through XTest, and what the screen shows read back from the root window. Kept apart from the
// scenarios: the X headers' macros clash with the program's names.
#pragma once

#include <cstdint>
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
  // What the screen shows in the rectangle (screen coordinates) as 0xRRGGBB rows: the windows as
  // stacked on the display. Empty when it cannot be read.
  std::vector<std::uint32_t> ScreenPixels(int x, int y, int width, int height);

 private:
  struct Connection;
  std::unique_ptr<Connection> m_connection;
};

}  // namespace pellix::e2e
