// Whole-program scenarios: the real main window (CMainWnd) with the shipped skin in a real X11
// window (SDL's "x11" driver; Xvfb is started for the process when no display is set), fresh data
// and configuration folders (XDG_DATA_HOME, XDG_CONFIG_HOME, the registry file among them), the
// emulated bus with the four devices of emulator::MakeEmulatedSet() plugged (their firmware
// models stay reachable here: that is how a scenario checks what reached a device), and the
// window's own hot-plug thread on the real clock.
//
// A scenario derives its fixture from E2eTest (or uses it as it is):
//
//   TEST_F(E2eTest, Something) {
//     CMainWnd& w = Start();                        // created as the program creates it
//     ASSERT_TRUE(WaitForTabs(4));                  // the four devices attached
//     ASSERT_TRUE(SelectTab(kKeyboard));            // a pointer click on the keyboard's tab
//     ASSERT_TRUE(Click(FindIn(Device(kKeyboard), L"some_button")));
//     EXPECT_TRUE(PumpUntil([&] { return Firmware<emulator::KeyboardFirmware>(kKeyboard)...; }));
//     Snap("after the click");                      // written beside the test's output on failure
//   }
//
// Clicks are pointer events at the middle of the control's rectangle, queued as native SDL
// events and translated like real input; selections in combos and lists go through the control's
// own event path (SelectItem with its notification). Modal message boxes block the UI thread:
// wrap the step that may open one in a BoxAnswers.
//
// The test skips (GTEST_SKIP) only when no X display can be had. On failure every screenshot the
// test took (Snap) and one of the window as it is at the end go to $PELLIX_E2E_ARTIFACTS, else to
// "e2e-artifacts/" in the working folder (ctest runs in build/bin); the paths are printed.
//
// Waits are generous wall-time bounds on conditions (the machine is shared): a slow machine makes
// a scenario slower, not failing.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/main_wnd.h"
#include "emulator/virtual_device.h"
#include "pages/device_option_ui.h"
#include "platform/dui/dui.h"
#include "tests/support/hid_support.h"

namespace platform::dui {
class CSdlWindowBackend;
namespace testing {
class PrivateDisplay;
}
}  // namespace platform::dui

namespace pellix::e2e {

// The devices of the emulated set, in its order.
enum DeviceIndex { kKeyboard = 0, kMouse = 1, kPad = 2, kHeadset = 3, kDeviceCount = 4 };
const char* DeviceName(int which);

// The default bound of a wait (wall time).
inline constexpr int kWaitMs = 10000;

// Dispatches the window's messages until cond holds or limitMs have passed; whether it holds.
bool PumpUntil(const std::function<bool()>& cond, int limitMs = kWaitMs);
// Dispatches messages for ms milliseconds.
void PumpFor(int ms);
// The threads of this process now (/proc/self/task).
int ThreadCount();
// Their names, with a count where several share one ("name x3"), for failure messages.
std::string ThreadNames();
// Every regular file below folder (relative path, bytes).
std::map<std::string, std::string> FilesBelow(const std::string& folder);

// A hidden helper window whose timer calls poll every few milliseconds, in whatever message loop
// runs (a modal window's own included), while the object lives.
class PollingTimer {
 public:
  PollingTimer(const wchar_t* name, std::function<void()> poll);
  ~PollingTimer();
  PollingTimer(const PollingTimer&) = delete;
  PollingTimer& operator=(const PollingTimer&) = delete;

 private:
  HWND m_helper = nullptr;
  std::function<void()> m_poll;
};

// Answers the modal message boxes that open while it lives, in order: answers[i] for the i-th
// box (1 confirm, 0 cancel; boxes past the list are confirmed when confirmRest, else cancelled).
// Keeps each box's text (a language key or a plain text, as the opener gave it).
class BoxAnswers {
 public:
  explicit BoxAnswers(std::vector<int> answers = {}, bool confirmRest = false);
  ~BoxAnswers();
  BoxAnswers(const BoxAnswers&) = delete;
  BoxAnswers& operator=(const BoxAnswers&) = delete;
  const std::vector<std::wstring>& Texts() const { return m_texts; }

 private:
  void Poll();
  std::vector<int> m_answers;
  bool m_confirmRest = false;
  std::vector<std::wstring> m_texts;
  PollingTimer m_timer;  // last: it stops before the members its polls use go
};

// Runs action once, inside whatever message loop runs (a modal window's own included), as soon as
// window() names a visible window: the way a scenario works a sub-window that its click opens
// modally (the colour picker, the music colour window). Ran() tells whether it has run.
class WhenOpen {
 public:
  WhenOpen(std::function<HWND()> window, std::function<void(HWND)> action);
  bool Ran() const { return m_ran; }

 private:
  void Poll();
  std::function<HWND()> m_window;
  std::function<void(HWND)> m_action;
  bool m_ran = false;
  PollingTimer m_timer;
};

class E2eTest : public ::testing::Test {
 protected:
  // What a scenario needs of the display's window manager. Any: the display of the process
  // ($DISPLAY, or Xvfb started for the process), shared by its scenarios. None and Openbox: a
  // display of the scenario's own (a new Xvfb, bare or managed by openbox, which the harness
  // starts), on which SDL's video starts for that scenario alone; such scenarios live in a
  // program of their own, since SDL runs on one display at a time. The scenario skips, with the
  // reason, only when Xvfb or openbox is not installed or cannot run.
  enum class WindowManager { Any, None, Openbox };
  // Called in a derived fixture's constructor.
  void UseWindowManager(WindowManager wm) { m_windowManager = wm; }
  E2eTest();
  ~E2eTest() override;

  void SetUp() override;
  void TearDown() override;

  // --- The window.
  // Creates the main window as the program does (800 x 572, shown); its hot-plug thread starts.
  CMainWnd& Start();
  // Destroys the window as the program's end does: WM_DESTROY (threads stopped, devices
  // detached), messages pumped, the object deleted. The folders and the bus stay.
  void Stop();
  CMainWnd& Window() { return *m_window; }
  bool Running() const { return m_window != nullptr; }
  HWND Handle() { return m_window->GetHWND(); }
  DuiLib::CPaintManagerUI& Manager() { return *m_window->GetPaintManager(); }
  platform::dui::CSdlWindowBackend& Backend() { return *m_backend; }

  // --- Devices.
  // The emulated device (plugged at the start; Unplug() and Plug() on it to pull and replug).
  emulator::VirtualDevice& Emulated(int which) { return *m_devices.at(static_cast<std::size_t>(which)); }
  template <class F>
  F& Firmware(int which) {
    return Emulated(which).FirmwareAs<F>();
  }
  // Unplugs the emulated devices and plugs these in their place, in the set's order (the devices
  // of a set made as the program makes it, say); a running window finds them as replugged.
  void ReplaceDevices(const std::vector<std::shared_ptr<emulator::VirtualDevice>>& devices);
  // The window's device object (the page and driver) of the kind; null before its tab exists.
  COstrelUSBDevice* Device(int which);
  std::vector<CDeviceOptionUI*> Tabs();
  // The tab that holds the device object; null when none does.
  CDeviceOptionUI* TabOf(COstrelUSBDevice* device);
  int ShownTabs();
  // Waits until exactly n tabs are shown; the time it took in *ms.
  bool WaitForTabs(int n, double* ms = nullptr, int limitMs = kWaitMs);
  // Whether the device's tab is shown and selected (its page is the one on show).
  bool IsSelected(int which);

  // --- Controls.
  DuiLib::CControlUI* Find(LPCTSTR name);
  // A control of the device's page (or any container) by name.
  DuiLib::CControlUI* FindIn(DuiLib::CControlUI* parent, LPCTSTR name);
  template <class T>
  T* FindAs(LPCTSTR name) {
    return dynamic_cast<T*>(Find(name));
  }
  template <class T>
  T* FindInAs(DuiLib::CControlUI* parent, LPCTSTR name) {
    return dynamic_cast<T*>(FindIn(parent, name));
  }
  // A left click at the middle of the control as pointer events of the window; the messages are
  // dispatched before it returns. False (with a test failure) for a null, hidden or disabled
  // control, one without a place, or one whose middle a container above it does not show
  // (scrolled away).
  bool Click(DuiLib::CControlUI* control);
  // A click on the device's tab, then a wait until it is the selected one.
  bool SelectTab(int which);
  // Whether the device got connected (within the wait): its tab shows before that, and its link
  // check (half a second later) loads the profile. Until then the page has no profile file to
  // save to, and the connection's page refresh would undo what a scenario had set.
  bool WaitConnected(int which);
  // Combo or list item index selected through the control (its "itemselect" notification raised).
  bool SelectItem(DuiLib::CControlUI* listOrCombo, int index);
  // A slider or progress control set to value with its "valuechanged" notification.
  bool SetValue(DuiLib::CControlUI* slider, int value);

  // --- Pictures.
  // What the window presents (0xAARRGGBB rows), with its size.
  std::vector<std::uint32_t> Pixels(int* width, int* height);
  // The distinct colours inside rc (client coordinates) of what the window presents.
  std::size_t ColoursIn(const RECT& rc);
  // A screenshot of the window (PNG) kept for the failure report under the label.
  void Snap(const std::string& label);
  // Writes a PNG of the window to path; false when it could not.
  bool Screenshot(const std::string& path);
  // Where failure screenshots go (created on demand).
  static std::string ArtifactFolder();

  // --- Folders.
  // XDG_DATA_HOME and XDG_CONFIG_HOME of the run (UTF-8, ending in "/").
  const std::string& DataHome() const { return m_dataHome; }
  const std::string& ConfigHome() const { return m_configHome; }
  // The test's scratch folder (beside the two above), ending in "/".
  const std::string& Scratch() const { return m_scratch; }

 private:
  void WriteFailureArtifacts();

  platform::dui::CSdlWindowBackend* m_backend = nullptr;
  WindowManager m_windowManager = WindowManager::Any;
  // The scenario's own display and backend (WindowManager None or Openbox).
  std::unique_ptr<platform::dui::testing::PrivateDisplay> m_display;
  std::unique_ptr<platform::dui::CSdlWindowBackend> m_ownBackend;
  std::string m_oldDisplay;
  bool m_displaySet = false;
  std::unique_ptr<test_support::ScopedEmulatedBus> m_bus;
  std::vector<std::shared_ptr<emulator::VirtualDevice>> m_devices;
  std::unique_ptr<CMainWnd> m_window;
  std::string m_root, m_dataHome, m_configHome, m_scratch;
  std::map<std::string, std::string> m_oldEnvironment;
  std::vector<std::pair<std::string, std::string>> m_snaps;  // label, file
  bool m_ready = false;
};

}  // namespace pellix::e2e
