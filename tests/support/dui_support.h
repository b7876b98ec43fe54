// A headless UI host for tests: a window built from a skin (inline XML or a skin file) on the
// headless backend, with the stepping clock, a record of every notification, input helpers
// that go through the window's messages like real input, and the recorded draw commands.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/dui/dui.h"
#include "platform/dui/headless.h"

namespace pellix::test {

// One notification as the window received it.
struct NoteRecord {
  std::wstring type;
  std::wstring sender;  // the sender's name
  DuiLib::CControlUI* pSender = nullptr;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
};

class DuiHost : public DuiLib::WindowImplBase {
 public:
  // skin: XML text ("<Window ...>") or a skin file name. create: optional builder callback for
  // the classes the skin names beyond the built-in ones.
  explicit DuiHost(std::wstring skin, std::function<DuiLib::CControlUI*(LPCTSTR)> create = {});
  ~DuiHost() override;

  // Creates the window at (0, 0) with the given size (0: the skin's), shows it and lets it
  // lay itself out and paint. False when the window could not be created.
  bool Open(int width = 400, int height = 300, HWND owner = nullptr);
  void Destroy();
  HWND Handle() const { return m_hWnd; }
  DuiLib::CPaintManagerUI& Manager() { return m_pm; }

  DuiLib::CControlUI* Find(LPCTSTR name);
  template <typename T>
  T* FindAs(LPCTSTR name) {
    return dynamic_cast<T*>(Find(name));
  }

  // Notifications.
  const std::vector<NoteRecord>& Notes() const { return m_notes; }
  void ClearNotes() { m_notes.clear(); }
  int CountNotes(const std::wstring& type, const std::wstring& sender = L"") const;
  // Extra handling of every notification (after it is recorded).
  std::function<void(DuiLib::TNotifyUI&)> onNotify;
  // Extra handling of window messages (HandleCustomMessage); set handled to stop there.
  std::function<LRESULT(UINT, WPARAM, LPARAM, BOOL&)> onMessage;

  // Input through the window's messages (client coordinates), each followed by Pump().
  void MouseMove(POINT pt, WPARAM keys = 0);
  void MouseDown(POINT pt, WPARAM keys = MK_LBUTTON);
  void MouseUp(POINT pt, WPARAM keys = 0);
  void DoubleClick(POINT pt);
  void RightClick(POINT pt);
  void Wheel(POINT pt, int delta);
  void Click(POINT pt);
  // Moves to the middle of the control, presses and releases there.
  void Click(DuiLib::CControlUI* control);
  void Click(LPCTSTR name) { Click(Find(name)); }
  void KeyDown(UINT vk);
  void KeyUp(UINT vk);
  void Char(wchar_t ch);
  // Types the text as WM_CHAR messages.
  void Type(const std::wstring& text);

  // Dispatches what is ready (posted messages, due timers, paints) until nothing is left.
  static void Pump();
  // Invalidates the whole window and repaints it; the recording then holds that paint.
  DuiLib::CRecordingRenderer& Repaint();
  DuiLib::CRecordingRenderer& Recording();

  static POINT Center(const DuiLib::CControlUI* control);

 protected:
  LPCTSTR GetWindowClassName() const override { return _T("DuiTestHost"); }
  DuiLib::CDuiString GetSkinFile() override { return m_skin; }
  DuiLib::CControlUI* CreateControl(LPCTSTR pstrClass) override;
  void Notify(DuiLib::TNotifyUI& msg) override;
  LRESULT HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) override;

 private:
  std::wstring m_skin;
  std::function<DuiLib::CControlUI*(LPCTSTR)> m_create;
  std::vector<NoteRecord> m_notes;
};

// Runs a function inside the next modal loop. The constructor posts a message to a hidden helper
// window of its own; the first message loop that dispatches it runs the function. Construct it
// right before opening a modal window (ShowMessageBox, a progress window's ShowModal) and do not
// pump in between: the function then runs inside that window's modal loop, with the window
// created (not yet laid out or painted), where it can click the window's buttons (PostClick) or
// close it from outside. A function that has not run when the object goes away is dropped.
class InNextModalLoop {
 public:
  explicit InNextModalLoop(std::function<void()> action);
  ~InNextModalLoop();
  InNextModalLoop(const InNextModalLoop&) = delete;
  InNextModalLoop& operator=(const InNextModalLoop&) = delete;
  bool Ran() const { return m_ran; }

 private:
  HWND m_helper = nullptr;
  std::function<void()> m_action;
  bool m_ran = false;
};

// Posts a click (move, press and release at its middle) on the named control of a skinned window,
// laying the window out first so that the control has its place. The input is posted, not
// dispatched: it takes effect in the message loop that runs next (a modal loop included). False
// when the window has no paint manager or no visible control of that name.
bool PostClick(HWND window, LPCTSTR controlName);

// The paint manager of a skinned window; null for a window without one.
DuiLib::CPaintManagerUI* ManagerOf(HWND window);

// Puts the program clock in manual mode and resets the layer's process-wide state (resource
// lists, language texts, shared fonts, the all-window DPI) around a test; the headless screen is
// 1920 x 1080 with a 40-pixel panel.
class DuiEnvironment {
 public:
  DuiEnvironment();
  ~DuiEnvironment();
  DuiEnvironment(const DuiEnvironment&) = delete;
  DuiEnvironment& operator=(const DuiEnvironment&) = delete;
  void Advance(std::uint32_t ms);
};

// A folder of its own for files a test needs (skins, language files), removed afterwards.
class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  // The folder, ending in "/".
  const std::wstring& Path() const { return m_path; }
  // Writes a UTF-8 file at Path() + name (sub-folders are created); returns its full path.
  std::wstring Write(const std::wstring& name, const std::string& utf8);

 private:
  std::wstring m_path;
};

}  // namespace pellix::test
