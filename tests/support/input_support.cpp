/*
 * Feeds made-up input events to the hooks and records what comes out at the other end. Key, Button
 * and Move each build a raw event and pass it to Send, which hands it to the sink given to Listen
 * if that kind is being listened for. The results are seen either by the recording procedures,
 * which fill two static lists, or by a window that stores the messages in its range. PumpFor
 * dispatches the calling thread's messages meanwhile.
 */
#include "tests/support/input_support.h"

#include "platform/win/winsync.h"

namespace test_support {

using platform::input::RawInputEvent;

InjectedInput::InjectedInput() { m_previous = platform::input::SetInputBackend(this); }

InjectedInput::~InjectedInput() { platform::input::SetInputBackend(m_previous); }

bool InjectedInput::Listen(bool keys, bool mouse, platform::input::IInputSink* sink, std::string* why) {
  std::lock_guard lock(m_lock);
  ++m_listenCalls;
  // Only a kind that is newly asked for can be refused: with keys already on and m_failKeys set,
  // Listen(true, false) still succeeds. A refusal leaves the current kinds and sink as they were,
  // though the call is counted.
  if ((keys && !m_keys && m_failKeys) || (mouse && !m_mouse && m_failMouse)) {
    if (why) *why = "the injected backend refuses it";
    return false;
  }
  m_keys = keys;
  m_mouse = mouse;
  m_sink = keys || mouse ? sink : nullptr;
  return true;
}

void InjectedInput::FailKeyboard(bool fail) {
  std::lock_guard lock(m_lock);
  m_failKeys = fail;
}

void InjectedInput::FailMouse(bool fail) {
  std::lock_guard lock(m_lock);
  m_failMouse = fail;
}

bool InjectedInput::ListeningKeys() const {
  std::lock_guard lock(m_lock);
  return m_keys;
}

bool InjectedInput::ListeningMouse() const {
  std::lock_guard lock(m_lock);
  return m_mouse;
}

int InjectedInput::ListenCalls() const {
  std::lock_guard lock(m_lock);
  return m_listenCalls;
}

bool InjectedInput::Send(const RawInputEvent& event, bool isKey) {
  std::lock_guard lock(m_lock);
  if (!m_sink || !(isKey ? m_keys : m_mouse)) return false;
  // The sink runs on the caller's thread with m_lock held. It must not call back into this object,
  // because the mutex is not recursive.
  m_sink->OnInput(event);
  return true;
}

bool InjectedInput::Key(unsigned linuxCode, bool down) {
  RawInputEvent e;
  e.type = down ? RawInputEvent::Type::KeyDown : RawInputEvent::Type::KeyUp;
  e.code = linuxCode;
  return Send(e, true);
}

// A dropped press ends the tap: the release is then not sent.
bool InjectedInput::Tap(unsigned linuxCode) { return Key(linuxCode, true) && Key(linuxCode, false); }

bool InjectedInput::Button(unsigned button, bool down, POINT pt) {
  RawInputEvent e;
  e.type = down ? RawInputEvent::Type::ButtonDown : RawInputEvent::Type::ButtonUp;
  e.code = button;
  e.pt = pt;
  return Send(e, false);
}

bool InjectedInput::Wheel(unsigned button, POINT pt) { return Button(button, true, pt) && Button(button, false, pt); }

bool InjectedInput::Move(POINT pt) {
  RawInputEvent e;
  e.type = RawInputEvent::Type::Motion;
  e.pt = pt;
  return Send(e, false);
}

std::vector<HookCall>& KeyboardHookCalls() {
  static std::vector<HookCall> calls;
  return calls;
}

std::vector<HookCall>& MouseHookCalls() {
  static std::vector<HookCall> calls;
  return calls;
}

void ClearHookCalls() {
  KeyboardHookCalls().clear();
  MouseHookCalls().clear();
}

namespace {

HookCall Call(int nCode, WPARAM wParam) {
  HookCall call;
  call.nCode = nCode;
  call.message = wParam;
  call.thread = GetCurrentThreadId();
  return call;
}

}  // namespace

LRESULT RecordingKeyboardProc(int nCode, WPARAM wParam, LPARAM lParam) {
  HookCall call = Call(nCode, wParam);
  // lParam is read whatever nCode is, so it must point to a valid record. The copy keeps the data
  // usable after the call returns.
  call.key = *reinterpret_cast<const KBDLLHOOKSTRUCT*>(lParam);
  KeyboardHookCalls().push_back(call);
  return CallNextHookEx(nullptr, nCode, wParam, lParam);
}

LRESULT RecordingMouseProc(int nCode, WPARAM wParam, LPARAM lParam) {
  HookCall call = Call(nCode, wParam);
  call.mouse = *reinterpret_cast<const MSLLHOOKSTRUCT*>(lParam);
  MouseHookCalls().push_back(call);
  return CallNextHookEx(nullptr, nCode, wParam, lParam);
}

bool IsKeyMessage(WPARAM message) {
  return message == WM_KEYDOWN || message == WM_KEYUP || message == WM_SYSKEYDOWN || message == WM_SYSKEYUP;
}

HookMessageRecorder::HookMessageRecorder(UINT first, UINT last) {
  // The window procedure captures this, so the recorder has to stay at its address while the
  // window exists.
  m_hwnd = platform::CreateWindowHandle([this, first, last](HWND, UINT msg, WPARAM wParam, LPARAM lParam) -> LRESULT {
    if (msg < first || msg > last) return 0;
    HookMessage m;
    m.message = msg;
    m.wParam = wParam;
    m.isKey = IsKeyMessage(wParam);
    m.thread = GetCurrentThreadId();
    // Without a record, both structures stay zeroed, but the message is still kept.
    if (lParam != 0) {
      if (m.isKey) {
        m.key = *reinterpret_cast<const KBDLLHOOKSTRUCT*>(lParam);
      } else {
        m.mouse = *reinterpret_cast<const MSLLHOOKSTRUCT*>(lParam);
      }
    }
    m_messages.push_back(m);
    return 0;
  });
}

HookMessageRecorder::~HookMessageRecorder() { DestroyWindow(m_hwnd); }

void PumpFor(std::chrono::milliseconds time) {
  const auto end = std::chrono::steady_clock::now() + time;
  do {
    platform::PumpMessages();
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  } while (std::chrono::steady_clock::now() < end);
  // Picks up what arrived during the last sleep. Even a time of zero therefore pumps twice.
  platform::PumpMessages();
}

}  // namespace test_support
