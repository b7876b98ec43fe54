#include "tests/e2e/e2e_xtest_typing.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace pellix::e2e {

struct XTestTyping::Connection {
  Display* display = nullptr;
};

XTestTyping::XTestTyping() : m_connection(std::make_unique<Connection>()) {
  Display* display = XOpenDisplay(nullptr);
  int event = 0, error = 0, major = 0, minor = 0;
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
    XTestFakeKeyEvent(m_connection->display, linuxCode + 8, down, CurrentTime);
    XFlush(m_connection->display);
  }
}

}  // namespace pellix::e2e
