// Input hook fixtures: an injected backend that stands in for the desktop's input while it
// lives, a window that records the hook messages it is sent, and a message pump with a bound.
#pragma once

#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/input/hooks.h"
#include "platform/input/input_backend.h"
#include "platform/win/win.h"

namespace test_support {

// Selects itself as the hooks' backend; on destruction puts the previous one back. Create and
// destroy it while no hook is installed. Events are injected from any thread and travel the
// path of the real backend's (translation, the hooks' queues, delivery on their threads).
class InjectedInput final : public platform::input::IInputBackend {
 public:
  InjectedInput();
  ~InjectedInput() override;
  InjectedInput(const InjectedInput&) = delete;
  InjectedInput& operator=(const InjectedInput&) = delete;

  bool Listen(bool keys, bool mouse, platform::input::IInputSink* sink, std::string* why) override;

  // The next installs that need key (or mouse) events fail while set.
  void FailKeyboard(bool fail);
  void FailMouse(bool fail);
  bool ListeningKeys() const;
  bool ListeningMouse() const;
  // Listen calls so far.
  int ListenCalls() const;

  // An event; false when nothing listens for its kind (it is dropped, as the desktop's are).
  bool Key(unsigned linuxCode, bool down);
  // A press and release.
  bool Tap(unsigned linuxCode);
  bool Button(unsigned button, bool down, POINT pt);
  // One notch: button 4 away, 5 toward the user, 6 left, 7 right (a press and a release).
  bool Wheel(unsigned button, POINT pt);
  bool Move(POINT pt);

 private:
  bool Send(const platform::input::RawInputEvent& event, bool isKey);

  mutable std::mutex m_lock;  // held while an event is handed over, so Listen(false) waits for it
  platform::input::IInputSink* m_sink = nullptr;
  bool m_keys = false;
  bool m_mouse = false;
  bool m_failKeys = false;
  bool m_failMouse = false;
  int m_listenCalls = 0;
  platform::input::IInputBackend* m_previous = nullptr;
};

// One hook message as the target saw it, with a copy of the record taken during the call.
struct HookMessage {
  UINT message = 0;
  WPARAM wParam = 0;
  bool isKey = false;  // wParam is a key message: the record was a KBDLLHOOKSTRUCT
  KBDLLHOOKSTRUCT key{};
  MSLLHOOKSTRUCT mouse{};
  DWORD thread = 0;  // the thread that handled the message
};

// A window of the calling thread that keeps every message in [first, last] it is sent, lParam read
// as the hook record that wParam names.
class HookMessageRecorder {
 public:
  HookMessageRecorder(UINT first = 0xC000, UINT last = 0xFFFF);
  ~HookMessageRecorder();
  HookMessageRecorder(const HookMessageRecorder&) = delete;
  HookMessageRecorder& operator=(const HookMessageRecorder&) = delete;
  HWND Handle() const { return m_hwnd; }
  const std::vector<HookMessage>& Messages() const { return m_messages; }
  void Clear() { m_messages.clear(); }

 private:
  HWND m_hwnd = nullptr;
  std::vector<HookMessage> m_messages;
};

// Plain hook procedures for tests that install hooks themselves. Each call is kept, with a copy
// of the record and the thread it ran on, until ClearHookCalls; both pass the event on.
struct HookCall {
  int nCode = -1;
  WPARAM message = 0;
  KBDLLHOOKSTRUCT key{};
  MSLLHOOKSTRUCT mouse{};
  DWORD thread = 0;
};
LRESULT RecordingKeyboardProc(int nCode, WPARAM wParam, LPARAM lParam);
LRESULT RecordingMouseProc(int nCode, WPARAM wParam, LPARAM lParam);
// Only the thread the procedures run on reads them.
std::vector<HookCall>& KeyboardHookCalls();
std::vector<HookCall>& MouseHookCalls();
void ClearHookCalls();

// Whether wParam is one of the four key messages.
bool IsKeyMessage(WPARAM message);

// Dispatches the calling thread's messages until cond holds or a generous real-time bound
// passes. Returns cond().
template <class Cond>
bool PumpUntil(Cond cond, std::chrono::milliseconds bound = std::chrono::milliseconds(5000)) {
  const auto end = std::chrono::steady_clock::now() + bound;
  for (;;) {
    platform::PumpMessages();
    if (cond()) return true;
    if (std::chrono::steady_clock::now() > end) return cond();
    std::this_thread::sleep_for(std::chrono::microseconds(100));
  }
}

// Dispatches whatever is queued now and what arrives within the given time.
void PumpFor(std::chrono::milliseconds time);

}  // namespace test_support
