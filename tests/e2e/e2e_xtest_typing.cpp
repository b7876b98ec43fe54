/*
 * Plays a user at the X server: XTest requests fake keys, buttons, wheel and motion, and other
 * requests read back the pointer's place and the screen's pixels. One client connection, opened in
 * the constructor, serves all the methods. If it is null, input calls do nothing and queries
 * return false or an empty vector. Input is flushed but not waited for, so the caller must let the
 * window dispatch messages before checking the effect.
 */
#include "tests/e2e/e2e_xtest_typing.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

namespace pellix::e2e {

struct XTestTyping::Connection {
  Display* display = nullptr;
};

XTestTyping::XTestTyping() : m_connection(std::make_unique<Connection>()) {
  // A null name means $DISPLAY as it is now, so the scenario's display must be set up before this
  // object is made.
  Display* display = XOpenDisplay(nullptr);
  int event = 0, error = 0, major = 0, minor = 0;
  // Closing a display without XTEST keeps one rule: a non-null pointer means connected and able to
  // fake input, which is all Ok() tests.
  if (display != nullptr && !XTestQueryExtension(display, &event, &error, &major, &minor)) {
    XCloseDisplay(display);
    display = nullptr;
  }
  m_connection->display = display;
}

XTestTyping::~XTestTyping() {
  if (m_connection->display != nullptr) XCloseDisplay(m_connection->display);
}

bool XTestTyping::Ok() const { return m_connection->display != nullptr; }

void XTestTyping::Tap(unsigned linuxCode) {
  if (m_connection->display == nullptr) return;
  for (Bool down : {True, False}) {
    // X keycodes on evdev keyboards are the Linux code plus 8: KEY_A, 30, is sent as 38. The last
    // argument is a delay, and CurrentTime is 0, so there is none.
    XTestFakeKeyEvent(m_connection->display, linuxCode + 8, down, CurrentTime);
    XFlush(m_connection->display);
  }
}

void XTestTyping::Key(unsigned linuxCode, bool down) {
  if (m_connection->display == nullptr) return;
  XTestFakeKeyEvent(m_connection->display, linuxCode + 8, down ? True : False, CurrentTime);
  XFlush(m_connection->display);
}

void XTestTyping::MoveTo(int x, int y) {
  if (m_connection->display == nullptr) return;
  XTestFakeMotionEvent(m_connection->display, -1, x, y, CurrentTime);
  XFlush(m_connection->display);
}

void XTestTyping::LeftButton(bool down) { Button(1, down); }

void XTestTyping::Button(unsigned button, bool down) {
  if (m_connection->display == nullptr) return;
  XTestFakeButtonEvent(m_connection->display, button, down ? True : False, CurrentTime);
  XFlush(m_connection->display);
}

void XTestTyping::Wheel(int notches) {
  if (m_connection->display == nullptr) return;
  // X reports the wheel as buttons 4 (up) and 5 (down), one press and release a notch.
  const unsigned button = notches > 0 ? 4 : 5;
  for (int i = 0; i < (notches > 0 ? notches : -notches); ++i) {
    XTestFakeButtonEvent(m_connection->display, button, True, CurrentTime);
    XTestFakeButtonEvent(m_connection->display, button, False, CurrentTime);
  }
  XFlush(m_connection->display);
}

void XTestTyping::Click(int x, int y) {
  // Button events carry no position and land where the pointer is, so the move goes first.
  MoveTo(x, y);
  LeftButton(true);
  LeftButton(false);
}

void XTestTyping::KeyDown(unsigned linuxCode) { Key(linuxCode, true); }

void XTestTyping::KeyUp(unsigned linuxCode) { Key(linuxCode, false); }

bool XTestTyping::PointerAt(int* x, int* y) {
  Display* display = m_connection->display;
  if (display == nullptr) return false;
  Window root = None, child = None;
  int windowX = 0, windowY = 0;
  unsigned int mask = 0;
  return XQueryPointer(display, DefaultRootWindow(display), &root, &child, x, y, &windowX, &windowY, &mask) == True;
}

void XTestTyping::WarpTo(int x, int y) {
  Display* display = m_connection->display;
  if (display == nullptr) return;
  XWarpPointer(display, None, DefaultRootWindow(display), 0, 0, 0, 0, x, y);
  XFlush(display);
}

void XTestTyping::MoveInSteps(int x, int y, int steps, const std::function<void()>& between, bool warp) {
  int fromX = x, fromY = y;
  // Without a known start, a single step goes straight to the target.
  if (!PointerAt(&fromX, &fromY) || steps < 1) steps = 1;
  for (int i = 1; i <= steps; ++i) {
    // Multiplying before dividing makes the last step exact: 10 to 20 in 3 steps gives 13, 16, 20.
    const int stepX = fromX + (x - fromX) * i / steps, stepY = fromY + (y - fromY) * i / steps;
    if (warp) WarpTo(stepX, stepY);
    else MoveTo(stepX, stepY);
    if (between) between();
  }
}

std::vector<std::uint32_t> XTestTyping::ScreenPixels(int x, int y, int width, int height) {
  std::vector<std::uint32_t> pixels;
  Display* display = m_connection->display;
  if (display == nullptr || width <= 0 || height <= 0) return pixels;
  // A rectangle reaching past the screen would be a protocol error (which ends the process).
  if (x < 0 || y < 0 || x + width > DisplayWidth(display, DefaultScreen(display)) ||
      y + height > DisplayHeight(display, DefaultScreen(display)))
    return pixels;
  XImage* image =
      XGetImage(display, DefaultRootWindow(display), x, y, static_cast<unsigned>(width), static_cast<unsigned>(height),
                AllPlanes, ZPixmap);
  if (image == nullptr) return pixels;
  pixels.reserve(static_cast<std::size_t>(width) * height);
  // Row by row with the top byte cleared, the layout ShownShare compares index by index.
  for (int row = 0; row < height; ++row)
    for (int column = 0; column < width; ++column)
      pixels.push_back(static_cast<std::uint32_t>(XGetPixel(image, column, row)) & 0xFFFFFFu);
  XDestroyImage(image);
  return pixels;
}

}  // namespace pellix::e2e
