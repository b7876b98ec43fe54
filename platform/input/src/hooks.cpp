// The hook layer: installed hooks, the events waiting for their hooks' threads, and the
// translation of a backend's raw events into hook records.
#include "platform/input/hooks.h"

#include <bitset>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "platform/input/input_backend.h"
#include "platform/input/key_map.h"
#include "platform/input/x11_backend.h"
#include "platform/win/winclock.h"
#include "platform/win/winkeys.h"
#include "platform/win/wintrace.h"

namespace platform::input {
namespace {

// Posted to a hook's own window, once per queued event: hand the oldest one to the procedure.
constexpr UINT kDeliverMessage = WM_USER + 0x101;

constexpr unsigned kKeyLeftCtrl = 29;
constexpr unsigned kKeyLeftAlt = 56;
constexpr unsigned kKeyF10 = 68;
constexpr unsigned kKeyRightCtrl = 97;
constexpr unsigned kKeyRightAlt = 100;

// One translated event, still without its time stamp (taken at delivery).
struct Pending {
  UINT message = 0;
  KBDLLHOOKSTRUCT key{};
  MSLLHOOKSTRUCT mouse{};
};

struct Hook {
  int type = 0;
  HOOKPROC proc = nullptr;
  HWND window = nullptr;  // owned by the installing thread; its procedure delivers
  std::deque<Pending> pending;
};

class Layer final : public IInputSink {
 public:
  HHOOK Install(int idHook, HOOKPROC proc, DWORD threadId);
  BOOL Remove(HHOOK hook);
  IInputBackend* SelectBackend(IInputBackend* backend);
  void OnInput(const RawInputEvent& event) override;
  void Deliver(std::uintptr_t id);

 private:
  // What the hooks need from the backend (lock held).
  bool WantsLocked(int type) const;
  IInputBackend& BackendLocked();
  bool TranslateKeyLocked(const RawInputEvent& event, Pending* out);
  static bool TranslateMouse(const RawInputEvent& event, Pending* out);

  // Installs and removals one at a time; held across the backend's Listen, which may wait for
  // the backend's thread, so that thread's OnInput must never need it.
  std::mutex m_installLock;
  // Guards everything below; never held while a procedure runs or the backend is called.
  mutable std::mutex m_lock;
  std::map<std::uintptr_t, std::shared_ptr<Hook>> m_hooks;
  std::uintptr_t m_nextId = 1;
  IInputBackend* m_backend = nullptr;  // null: the X11 backend
  std::unique_ptr<IInputBackend> m_x11;
  std::bitset<256> m_keysDown;  // by Linux key code, from the events seen while listening
};

Layer& TheLayer() {
  // Never destroyed: hooks may still be removed from static destructors.
  static Layer* layer = new Layer;
  return *layer;
}

void Trace(const std::string& text) {
  std::wstring wide(text.begin(), text.end());
  wide += L"\n";
  OutputDebugStringW(wide.c_str());
}

bool Layer::WantsLocked(int type) const {
  for (const auto& [id, hook] : m_hooks) {
    if (hook->type == type) return true;
  }
  return false;
}

IInputBackend& Layer::BackendLocked() {
  if (m_backend) return *m_backend;
  if (!m_x11) m_x11 = std::make_unique<X11InputBackend>();
  return *m_x11;
}

HHOOK Layer::Install(int idHook, HOOKPROC proc, DWORD threadId) {
  const char* kind = idHook == WH_KEYBOARD_LL ? "keyboard" : "mouse";
  if ((idHook != WH_KEYBOARD_LL && idHook != WH_MOUSE_LL) || proc == nullptr || threadId != 0) {
    Trace("SetWindowsHookExW: only global low-level keyboard and mouse hooks with a procedure are supported");
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  std::lock_guard install(m_installLock);
  bool keys, mouse;
  IInputBackend* backend;
  {
    std::lock_guard lock(m_lock);
    keys = idHook == WH_KEYBOARD_LL || WantsLocked(WH_KEYBOARD_LL);
    mouse = idHook == WH_MOUSE_LL || WantsLocked(WH_MOUSE_LL);
    if (WantsLocked(WH_KEYBOARD_LL) == keys && WantsLocked(WH_MOUSE_LL) == mouse) {
      backend = nullptr;  // already listening for this kind
    } else {
      backend = &BackendLocked();
      if (!WantsLocked(WH_KEYBOARD_LL) && !WantsLocked(WH_MOUSE_LL)) m_keysDown.reset();
    }
  }
  std::string why;
  if (backend && !backend->Listen(keys, mouse, this, &why)) {
    Trace(std::string("Input hooks: the ") + kind + " hook cannot be installed (" + why +
          "); key capture from other programs and macro recording are unavailable");
    SetLastError(ERROR_GEN_FAILURE);
    return nullptr;
  }
  auto hook = std::make_shared<Hook>();
  hook->type = idHook;
  hook->proc = proc;
  std::lock_guard lock(m_lock);
  const std::uintptr_t id = m_nextId++;
  hook->window = platform::CreateWindowHandle(
      [id](HWND, UINT msg, WPARAM, LPARAM) -> LRESULT {
        if (msg == kDeliverMessage) TheLayer().Deliver(id);
        return 0;
      },
      L"PellixInputHook");
  m_hooks[id] = hook;
  return reinterpret_cast<HHOOK>(id);
}

BOOL Layer::Remove(HHOOK handle) {
  const auto id = reinterpret_cast<std::uintptr_t>(handle);
  std::lock_guard install(m_installLock);
  std::shared_ptr<Hook> hook;
  bool keys, mouse;
  {
    std::lock_guard lock(m_lock);
    auto it = m_hooks.find(id);
    if (it == m_hooks.end()) {
      SetLastError(ERROR_INVALID_HANDLE);
      return FALSE;
    }
    hook = it->second;
    m_hooks.erase(it);  // its waiting events go with it
    keys = WantsLocked(WH_KEYBOARD_LL);
    mouse = WantsLocked(WH_MOUSE_LL);
  }
  // Posts still queued for the window find a dead handle and are ignored.
  DestroyWindow(hook->window);
  const bool changed = hook->type == WH_KEYBOARD_LL ? !keys : !mouse;
  if (changed) {
    std::string why;
    IInputBackend* backend;
    {
      std::lock_guard lock(m_lock);
      backend = &BackendLocked();
    }
    backend->Listen(keys, mouse, this, &why);  // listening for less never fails
  }
  return TRUE;
}

IInputBackend* Layer::SelectBackend(IInputBackend* backend) {
  std::lock_guard install(m_installLock);
  std::lock_guard lock(m_lock);
  IInputBackend* previous = m_backend;
  m_backend = backend;
  return previous;
}

bool Layer::TranslateKeyLocked(const RawInputEvent& event, Pending* out) {
  const bool down = event.type == RawInputEvent::Type::KeyDown;
  if (event.code < m_keysDown.size()) m_keysDown.set(event.code, down);
  const bool alt = m_keysDown.test(kKeyLeftAlt) || m_keysDown.test(kKeyRightAlt);
  const bool ctrl = m_keysDown.test(kKeyLeftCtrl) || m_keysDown.test(kKeyRightCtrl);
  // The system form: Alt held without Ctrl (the Alt key's own press included, its release not),
  // and F10, which opens a window's menu.
  const bool sys = (alt && !ctrl) || event.code == kKeyF10;
  out->message = down ? (sys ? WM_SYSKEYDOWN : WM_KEYDOWN) : (sys ? WM_SYSKEYUP : WM_KEYUP);
  const KeyMapping* map = FindKeyMapping(event.code);
  out->key.vkCode = map ? map->vk : 0;
  out->key.scanCode = map ? map->scanCode : 0;
  out->key.flags = (map && map->extended ? LLKHF_EXTENDED : 0) | (alt ? LLKHF_ALTDOWN : 0) | (down ? 0 : LLKHF_UP);
  return true;
}

bool Layer::TranslateMouse(const RawInputEvent& event, Pending* out) {
  const bool down = event.type == RawInputEvent::Type::ButtonDown;
  out->mouse.pt = event.pt;
  auto wheel = [&](UINT message, int delta) {
    out->message = message;
    out->mouse.mouseData = MAKELONG(0, static_cast<WORD>(static_cast<SHORT>(delta)));
    return down;  // one notch is a press and a release: the press is the notch
  };
  switch (event.type) {
    case RawInputEvent::Type::Motion:
      out->message = WM_MOUSEMOVE;
      return true;
    case RawInputEvent::Type::ButtonDown:
    case RawInputEvent::Type::ButtonUp:
      switch (event.code) {
        case 1: out->message = down ? WM_LBUTTONDOWN : WM_LBUTTONUP; return true;
        case 2: out->message = down ? WM_MBUTTONDOWN : WM_MBUTTONUP; return true;
        case 3: out->message = down ? WM_RBUTTONDOWN : WM_RBUTTONUP; return true;
        case 4: return wheel(WM_MOUSEWHEEL, WHEEL_DELTA);    // away from the user
        case 5: return wheel(WM_MOUSEWHEEL, -WHEEL_DELTA);   // toward the user
        case 6: return wheel(WM_MOUSEHWHEEL, -WHEEL_DELTA);  // left
        case 7: return wheel(WM_MOUSEHWHEEL, WHEEL_DELTA);   // right
        case 8:
        case 9:
          out->message = down ? WM_XBUTTONDOWN : WM_XBUTTONUP;
          out->mouse.mouseData = MAKELONG(0, event.code == 8 ? XBUTTON1 : XBUTTON2);
          return true;
        default: return false;  // buttons the hook messages have no name for
      }
    default: return false;
  }
}

void Layer::OnInput(const RawInputEvent& event) {
  const bool isKey = event.type == RawInputEvent::Type::KeyDown || event.type == RawInputEvent::Type::KeyUp;
  const int type = isKey ? WH_KEYBOARD_LL : WH_MOUSE_LL;
  std::lock_guard lock(m_lock);
  Pending pending;
  if (isKey ? !TranslateKeyLocked(event, &pending) : !TranslateMouse(event, &pending)) return;
  for (auto& [id, hook] : m_hooks) {
    if (hook->type != type) continue;
    hook->pending.push_back(pending);
    PostMessageW(hook->window, kDeliverMessage, 0, 0);
  }
}

void Layer::Deliver(std::uintptr_t id) {
  Pending event;
  HOOKPROC proc;
  int type;
  {
    std::lock_guard lock(m_lock);
    auto it = m_hooks.find(id);
    if (it == m_hooks.end() || it->second->pending.empty()) return;
    event = it->second->pending.front();
    it->second->pending.pop_front();
    proc = it->second->proc;
    type = it->second->type;
  }
  // The record lives on this stack for the one call; the time is that of the delivery.
  const DWORD now = GetTickCount();
  if (type == WH_KEYBOARD_LL) {
    KBDLLHOOKSTRUCT record = event.key;
    record.time = now;
    proc(HC_ACTION, event.message, reinterpret_cast<LPARAM>(&record));
  } else {
    MSLLHOOKSTRUCT record = event.mouse;
    record.time = now;
    proc(HC_ACTION, event.message, reinterpret_cast<LPARAM>(&record));
  }
}

}  // namespace

IInputBackend* SetInputBackend(IInputBackend* backend) { return TheLayer().SelectBackend(backend); }

}  // namespace platform::input

HHOOK SetWindowsHookExW(int idHook, HOOKPROC proc, HINSTANCE, DWORD threadId) {
  return platform::input::TheLayer().Install(idHook, proc, threadId);
}

BOOL UnhookWindowsHookEx(HHOOK hook) { return platform::input::TheLayer().Remove(hook); }

LRESULT CallNextHookEx(HHOOK, int, WPARAM, LPARAM) { return 0; }
