// The user's own X client, typing on the display the window lives on (XTest). Kept apart from the
// scenarios: the X headers' macros clash with the program's names.
#pragma once

#include <memory>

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

 private:
  struct Connection;
  std::unique_ptr<Connection> m_connection;
};

}  // namespace pellix::e2e
