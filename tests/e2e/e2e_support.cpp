/*
 * Runs the program's real main window inside the test process, on an X display, against emulated
 * devices. SetUp picks the display and its backend, points the data and config folders at a fresh
 * temporary folder and plugs the devices; a scenario then calls Start, works through the find,
 * click and wait helpers, and TearDown undoes it all in reverse. The window lives on the test's
 * own thread, so nothing moves unless messages are pumped: waiting goes through PumpUntil rather
 * than a plain sleep. The box and window watchers hang on a timer message for the same reason, and
 * so do their work while a scenario is busy pumping.
 */
#include "tests/e2e/e2e_support.h"

#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>

#include "app/control_classes.h"
#include "app/registered_messages.h"
#include "emulator/emulated_set.h"
#include "pages/msg_wnd.h"
#include "platform/dui/sdl/sdl_backend.h"
#include "platform/dui/sdl/tests/sdl_input.h"
#include "platform/dui/sdl/tests/shipped_skin.h"
#include "platform/dui/sdl/tests/xvfb_display.h"
#include "platform/dui/window_backend.h"
#include "platform/win/winmsg.h"
#include "platform/win/winshell.h"
#include "tests/support/dui_support.h"
#include "tests/support/hid_support.h"

using namespace DuiLib;
namespace fs = std::filesystem;

namespace pellix::e2e {

namespace {

using Clock = std::chrono::steady_clock;

// One backend for the process: SDL's video starts once (every scenario of a program shares it).
// The windows' software frame buffers are not backed by GL: the GL driver's worker threads (which stay
// for the life of the process) would hide the program's own in the thread counts.
bool g_sharedBackendStarted = false;

platform::dui::CSdlWindowBackend* SharedBackend() {
  ::setenv("SDL_FRAMEBUFFER_ACCELERATION", "0", 0);
  // Remembered for the process: a scenario that wants a display of its own checks this flag in
  // SetUp and fails if the shared backend already exists.
  g_sharedBackendStarted = true;
  // Built at the first call, after the variable above is set, and not deleted, so it outlives each
  // fixture that borrows the pointer.
  static auto* backend = new platform::dui::CSdlWindowBackend("x11");
  return backend;
}

// Makes a text fit for a file name: "keyboard page" becomes "keyboard_page", and the dot between
// suite and test name becomes an underscore too. The cast matters because isalnum is undefined for
// negative char values, which bytes of UTF-8 text can be.
std::string SafeName(std::string text) {
  for (char& c : text)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_') c = '_';
  return text;
}

std::string TestId() {
  const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
  // Outside a running test there is no test info, hence the fixed fallback name.
  return info ? SafeName(std::string(info->test_suite_name()) + "." + info->name()) : "e2e";
}

constexpr UINT kPollBoxes = WM_APP + 0x3E2;
// Period of the polling timers: a box or window that opens is noticed about this many milliseconds
// later, provided messages are being pumped.
constexpr UINT kPollMs = 20;

}  // namespace

const char* DeviceName(int which) {
  // The order follows the device indexes that the scenarios loop over from 0 to kDeviceCount - 1;
  // a new device kind needs its name here at the same position.
  static const char* names[] = {"keyboard", "mouse", "pad", "headset"};
  return which >= 0 && which < kDeviceCount ? names[which] : "?";
}

// The condition is tested before the clock, so one that holds already returns true without
// pumping, and one that turns true in the last round still counts. The limit is checked between
// rounds: a message handler that runs long can stretch the wait beyond it.
bool PumpUntil(const std::function<bool()>& cond, int limitMs) {
  const auto end = Clock::now() + std::chrono::milliseconds(limitMs);
  while (!cond()) {
    if (Clock::now() >= end) return false;
    platform::PumpMessages();
    // The pause is the window backend's own wait, as the program's loop sleeps: the display's
    // connection is among what it watches, so input the X server sent meanwhile is read at the
    // next pump (a peek alone reads the connection only when something else has read it).
    if (platform::IMessageWaiter* waiter = GetWindowBackend().GetMessageWaiter()) {
      waiter->Wait(2);
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }
  return true;
}

void PumpFor(int ms) {
  // The condition stays false, so the pump runs for the whole time; the false result means nothing
  // here.
  PumpUntil([] { return false; }, ms);
}

// Linux lists one entry per thread of the process in this folder, the calling thread included. The
// number is a snapshot, so callers wait for it with PumpUntil while threads wind down. If the
// folder cannot be opened the result is 0.
int ThreadCount() {
  int n = 0;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator("/proc/self/task", ec)) {
    (void)entry;
    ++n;
  }
  return n;
}

std::string ThreadNames() {
  std::map<std::string, int> names;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator("/proc/self/task", ec)) {
    std::ifstream in(entry.path() / "comm");
    std::string name;
    std::getline(in, name);
    // Threads of equal name share one entry: two called "a" and one called "b" come out as "a x2,
    // b". A thread that ends before its file is read counts under an empty name.
    ++names[name];
  }
  std::string text;
  for (const auto& [name, n] : names) text += (text.empty() ? "" : ", ") + name + (n > 1 ? " x" + std::to_string(n) : "");
  return text;
}

// Reads every regular file whole and keys it by its path relative to the folder, so
// "/tmp/x/data/a/b.json" below "/tmp/x/data/" is found as "a/b.json". Two snapshots can therefore
// be compared name by name. A folder that cannot be opened gives an empty map.
std::map<std::string, std::string> FilesBelow(const std::string& folder) {
  std::map<std::string, std::string> files;
  std::error_code ec;
  for (const auto& entry : fs::recursive_directory_iterator(folder, ec)) {
    if (!entry.is_regular_file()) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    files[fs::relative(entry.path(), folder).string()] = bytes.str();
  }
  return files;
}

// --- PollingTimer.

PollingTimer::PollingTimer(const wchar_t* name, std::function<void()> poll) : m_poll(std::move(poll)) {
  // The timer belongs to a helper window, so its message is delivered by whichever loop pumps this
  // thread, also one nested inside a handler. The window's handler keeps a pointer to this object,
  // which must therefore stay where it is until the window is destroyed.
  m_helper = platform::CreateWindowHandle(
      [this](HWND, UINT msg, WPARAM, LPARAM) -> LRESULT {
        if (msg == WM_TIMER) m_poll();
        return 0;
      },
      name);
  ::SetTimer(m_helper, 1, kPollMs, nullptr);
}

PollingTimer::~PollingTimer() {
  // The window goes before the members do, since its handler still calls m_poll.
  if (m_helper) {
    ::KillTimer(m_helper, 1);
    ::DestroyWindow(m_helper);
  }
}

// --- BoxAnswers.

BoxAnswers::BoxAnswers(std::vector<int> answers, bool confirmRest)
    : m_answers(std::move(answers)), m_confirmRest(confirmRest), m_timer(L"E2eBoxAnswers", [this] { Poll(); }) {}

BoxAnswers::~BoxAnswers() = default;

// Gives the n-th box the n-th prepared answer; later boxes get 1 if the rest is to be confirmed,
// else 0. With answers {0} and confirmRest true, the first box gets 0 and the second 1.
void BoxAnswers::Poll() {
  // Shared by all BoxAnswers objects of the process. The close is merely posted, so a box can
  // still be open at the next poll; without this set it would be answered twice and use up the
  // answer meant for the next box.
  static std::set<HWND> answered;
  for (const auto& [object, hwnd] : OpenMessageBoxRegistry()) {
    if (answered.count(hwnd) != 0 || !::IsWindow(hwnd)) continue;
    answered.insert(hwnd);
    std::wstring text;
    // A box without a manager or a text label leaves the text empty but is still recorded, because
    // the number of texts is also the index of the next answer.
    if (CPaintManagerUI* pm = pellix::test::ManagerOf(hwnd)) {
      if (CControlUI* label = pm->FindControl(L"MessageText")) text = label->GetRawText().str();
    }
    const std::size_t i = m_texts.size();
    const int answer = i < m_answers.size() ? m_answers[i] : (m_confirmRest ? 1 : 0);
    m_texts.push_back(text);
    std::printf("[e2e] message box \"%s\" answered %d\n", platform::ToUtf8(text).c_str(), answer);
    ::PostMessageW(hwnd, WM_CLOSE, static_cast<WPARAM>(answer), 0);
  }
}

// --- WhenOpen.

WhenOpen::WhenOpen(std::function<HWND()> window, std::function<void(HWND)> action)
    : m_window(std::move(window)), m_action(std::move(action)), m_timer(L"E2eWhenOpen", [this] { Poll(); }) {}

void WhenOpen::Poll() {
  if (m_ran) return;
  const HWND window = m_window();
  if (window == nullptr || !::IsWindow(window) || !::IsWindowVisible(window)) return;
  // Set before the action runs: the action may pump messages itself, and the timer would then
  // enter this function again and start it a second time.
  m_ran = true;
  m_action(window);
}

// --- The fixture.

E2eTest::E2eTest() = default;
E2eTest::~E2eTest() = default;

// The places that skip the test come before the folders and the XDG variables are touched, so a
// skipped scenario leaves only the display part for TearDown to undo.
void E2eTest::SetUp() {
  std::string why;
  if (m_windowManager == WindowManager::Any) {
    if (!platform::dui::testing::EnsureDisplay(&why)) GTEST_SKIP() << "no X display: " << why;
    m_backend = SharedBackend();
  } else {
    // SDL's video is already tied to the first display once the shared backend has started, so a
    // private display would come too late for it.
    ASSERT_FALSE(g_sharedBackendStarted) << "a scenario with a display of its own shares no program with the others";
    m_display = std::make_unique<platform::dui::testing::PrivateDisplay>();
    if (!m_display->Start(m_windowManager == WindowManager::Openbox, &why)) GTEST_SKIP() << why;
    const char* old = ::getenv("DISPLAY");
    // The marker tells an unset variable from one that was set but empty; TearDown restores the
    // two cases differently.
    m_oldDisplay = old ? old : std::string("\x01");
    m_displaySet = true;
    ::setenv("DISPLAY", m_display->Name().c_str(), 1);
    ::setenv("SDL_FRAMEBUFFER_ACCELERATION", "0", 0);
    // SDL reads DISPLAY when it opens the X connection, so the variable has to name the private
    // display by now.
    m_ownBackend = std::make_unique<platform::dui::CSdlWindowBackend>("x11");
    m_backend = m_ownBackend.get();
  }
  // A sanitizer's runtime starts a helper thread of its own with the process's first thread:
  // started here, before a scenario counts threads.
  std::thread([] {}).join();
  if (!m_backend->Ok()) GTEST_SKIP() << "SDL cannot open the X display: " << m_backend->Error();

  // mkdtemp writes the unique name over the X characters in place, which is why this is a writable
  // array and not a pointer to a literal.
  char pattern[] = "/tmp/pellix-e2e-XXXXXX";
  ASSERT_NE(::mkdtemp(pattern), nullptr);
  m_root = pattern;
  // The folders keep their closing slash because scenarios append a relative file name directly to
  // them.
  m_dataHome = m_root + "/data/";
  m_configHome = m_root + "/config/";
  m_scratch = m_root + "/scratch/";
  for (const std::string& f : {m_dataHome, m_configHome, m_scratch}) fs::create_directories(f);
  for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME"}) {
    const char* old = ::getenv(name);
    m_oldEnvironment[name] = old ? old : std::string("\x01");  // \x01: was unset
  }
  ::setenv("XDG_DATA_HOME", m_dataHome.c_str(), 1);
  ::setenv("XDG_CONFIG_HOME", m_configHome.c_str(), 1);
  // Must follow the change of the two variables; TearDown reloads once more after it has put the
  // old values back.
  platform::ReloadRegistry();

  SetWindowBackend(m_backend);
  // The windows' scale as a fresh program has it (a scenario's frame drag changes it for all).
  CPaintManagerUI::SetAllDPI(96);
  platform::dui::testing::LoadShippedSkinResources();
  RegisterControlClasses();
  RegisterShowInstanceMessage();
  RegisterGuidMessages();

  // The devices are plugged before any window exists, so a scenario that calls Start finds the
  // full set waiting.
  m_bus = std::make_unique<test_support::ScopedEmulatedBus>();
  for (auto& d : emulator::MakeEmulatedSet()) m_devices.push_back(m_bus->Plug(d));
  ASSERT_EQ(m_devices.size(), static_cast<std::size_t>(kDeviceCount));
  for (auto& d : m_devices) ASSERT_NE(d, nullptr);
  // Set last, so TearDown can tell a finished SetUp from one that returned early.
  m_ready = true;
}

void E2eTest::TearDown() {
  if (m_ready) {
    // First of all, while the window can still be photographed and the snapshots still lie in the
    // scratch folder.
    if (HasFailure()) WriteFailureArtifacts();
    CloseAllMessageBoxes();
    if (m_window) Stop();
    // After the window, which uses the devices on the bus until it is gone.
    m_bus.reset();
    m_devices.clear();
    // Withdrawn before m_ownBackend is freed below, so the window layer keeps no pointer to a
    // deleted backend.
    SetWindowBackend(nullptr);
  }
  // The scenario's own display goes after the windows and SDL's video on it.
  m_ownBackend.reset();
  m_display.reset();
  if (m_displaySet) {
    if (m_oldDisplay == "\x01") {
      ::unsetenv("DISPLAY");
    } else {
      ::setenv("DISPLAY", m_oldDisplay.c_str(), 1);
    }
    m_displaySet = false;
  }
  if (!m_ready) return;
  for (const auto& [name, value] : m_oldEnvironment) {
    if (value == "\x01") {
      ::unsetenv(name.c_str());
    } else {
      ::setenv(name.c_str(), value.c_str(), 1);
    }
  }
  platform::ReloadRegistry();
  // The error code form keeps a failed clean-up from throwing out of TearDown.
  std::error_code ec;
  fs::remove_all(m_root, ec);
}

// Creates the window and pumps once, so messages queued during creation are handled before the
// scenario goes on. A running window has to be stopped first. The checks are EXPECT because
// gtest's ASSERT macros need a function that returns void; a failed creation is therefore reported
// and the scenario continues.
CMainWnd& E2eTest::Start() {
  EXPECT_EQ(m_window, nullptr) << "the window runs already";
  m_window = std::make_unique<CMainWnd>();
  const DWORD style = WS_POPUP | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_CAPTION | WS_SYSMENU |
                      WS_MINIMIZEBOX;
  EXPECT_NE(m_window->Create(nullptr, kProductName, style, 0, 0, 0, 800, 572), nullptr);
  EXPECT_NE(m_window->GetPaintManager()->GetRoot(), nullptr) << "the main skin was not built";
  platform::PumpMessages();
  return *m_window;
}

// Does nothing without a window, so a scenario may stop by itself and TearDown still works. The
// native window is destroyed while the CMainWnd object is alive, because its handlers run during
// the destruction; the object is freed afterwards.
void E2eTest::Stop() {
  if (!m_window) return;
  CloseAllMessageBoxes();
  // The scenario may have closed the window already.
  if (::IsWindow(Handle())) ::DestroyWindow(Handle());
  platform::PumpMessages();
  m_window.reset();
  // What is still queued is thrown away undelivered, a quit message included, so that a following
  // Start does not inherit it.
  MSG msg;
  while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
  }
}

// The old devices are unplugged before the first new one is plugged. The order of the given list
// becomes the order of m_devices. With a window running, the tabs follow later: wait for them.
void E2eTest::ReplaceDevices(const std::vector<std::shared_ptr<emulator::VirtualDevice>>& devices) {
  for (auto& d : m_devices) d->Unplug();
  m_devices.clear();
  for (const auto& d : devices) {
    m_devices.push_back(m_bus->Plug(d));
    EXPECT_NE(m_devices.back(), nullptr) << "a replacing device could not be plugged";
  }
}

// Finds the window's object for a kind of device. While no tab of that kind is shown, the first
// object of the list is still returned, so a non-null result does not mean that the device is
// plugged in: look at its tab for that.
COstrelUSBDevice* E2eTest::Device(int which) {
  if (!m_window) return nullptr;
  if (which < 0 || which >= kDeviceCount) return nullptr;
  // A local copy, since the reference below points into it for the rest of the function.
  const DeviceListCopy copy = m_window->CopyDeviceLists();
  const std::vector<COstrelUSBDevice*>& list =
      which == kKeyboard ? copy.keyboards : which == kMouse ? copy.mice : which == kPad ? copy.pads : copy.headsets;
  // The device whose tab is shown, else the first of its kind.
  for (COstrelUSBDevice* d : list)
    if (CDeviceOptionUI* tab = TabOf(d); tab && tab->IsShown()) return d;
  return list.empty() ? nullptr : list.front();
}

// Read anew from the layout at each call, as tabs can be added while messages are pumped. Other
// children of the layout are passed over, and a missing layout gives an empty list.
std::vector<CDeviceOptionUI*> E2eTest::Tabs() {
  std::vector<CDeviceOptionUI*> tabs;
  if (!m_window) return tabs;
  auto* layout = dynamic_cast<CContainerUI*>(Manager().FindControl(_T("device_select_layout")));
  for (int i = 0; layout && i < layout->GetCount(); ++i)
    if (auto* t = dynamic_cast<CDeviceOptionUI*>(layout->GetItemAt(i))) tabs.push_back(t);
  return tabs;
}

CDeviceOptionUI* E2eTest::TabOf(COstrelUSBDevice* device) {
  if (device == nullptr) return nullptr;
  for (CDeviceOptionUI* t : Tabs())
    if (t->GetDevice() == device) return t;
  return nullptr;
}

// A tab can stay in the layout while hidden, so the length of Tabs() would not fall from 4 to 3
// when a device is pulled; this count does.
int E2eTest::ShownTabs() {
  int n = 0;
  for (CDeviceOptionUI* t : Tabs()) n += t->IsShown() ? 1 : 0;
  return n;
}

// Waits for exactly n shown tabs, whether the number rises or falls to it. The time is written on
// failure too, and is then about the limit.
bool E2eTest::WaitForTabs(int n, double* ms, int limitMs) {
  const auto t0 = Clock::now();
  const bool ok = PumpUntil([&] { return ShownTabs() == n; }, limitMs);
  if (ms) *ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
  return ok;
}

// A profile path that is no longer empty is taken as the sign of the connection. The device object
// is looked up once, before the wait: if there is none yet, this fails at once.
bool E2eTest::WaitConnected(int which) {
  COstrelUSBDevice* device = Device(which);
  if (device != nullptr && PumpUntil([&] { return !device->GetProfilePath().IsEmpty(); })) return true;
  ADD_FAILURE() << DeviceName(which) << ": the link check did not connect the device";
  return false;
}

bool E2eTest::IsSelected(int which) {
  CDeviceOptionUI* tab = TabOf(Device(which));
  return tab && tab->IsShown() && tab->IsDeviceSelected();
}

CControlUI* E2eTest::Find(LPCTSTR name) { return m_window ? Manager().FindControl(name) : nullptr; }

// Searches below the parent alone. A missing window, parent or control gives null, which Click
// reports as a failure, so the calls can be nested without a check between them.
CControlUI* E2eTest::FindIn(CControlUI* parent, LPCTSTR name) {
  if (!m_window || parent == nullptr) return nullptr;
  return Manager().FindSubControlByName(parent, name);
}

// Sends a pointer click to the native window instead of calling the control, and first makes sure
// that a user could hit it: visible, enabled, with an area, inside the window and inside each of
// its parents. True means that the click was delivered, not that it had an effect; a slow effect
// needs PumpUntil, as in SelectTab.
bool E2eTest::Click(CControlUI* control) {
  if (control == nullptr) {
    ADD_FAILURE() << "click on a missing control";
    return false;
  }
  const std::string name = platform::ToUtf8(control->GetName().str());
  if (!control->IsVisible() || !control->IsEnabled()) {
    ADD_FAILURE() << "click on " << name << ", which is hidden or disabled";
    return false;
  }
  // Laid out first, so that the control has its place.
  platform::PumpMessages();
  const RECT r = control->GetPos();
  if (r.right <= r.left || r.bottom <= r.top) {
    ADD_FAILURE() << "click on " << name << ", which has no place";
    return false;
  }
  // The middle of the control: left 10, right 30, top 100 and bottom 121 give (20, 110). Right and
  // bottom are exclusive, as the comparisons below treat them.
  const POINT pt{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  RECT client{};
  ::GetClientRect(Handle(), &client);
  if (pt.x < client.left || pt.x >= client.right || pt.y < client.top || pt.y >= client.bottom) {
    ADD_FAILURE() << "click on " << name << ", whose middle (" << pt.x << ", " << pt.y << ") lies outside the window";
    return false;
  }
  // A container shows its children only inside itself: one scrolled away is not under the pointer.
  for (CControlUI* p = control->GetParent(); p != nullptr; p = p->GetParent()) {
    const RECT a = p->GetPos();
    if (pt.x < a.left || pt.x >= a.right || pt.y < a.top || pt.y >= a.bottom) {
      ADD_FAILURE() << "click on " << name << ", whose middle (" << pt.x << ", " << pt.y << ") lies outside "
                    << platform::ToUtf8(p->GetName().str()) << " (scrolled away or pushed out)";
      return false;
    }
  }
  if (!platform::dui::testing::InjectLeftClick(*m_backend, Handle(), pt)) {
    ADD_FAILURE() << "the window has no native window";
    return false;
  }
  platform::PumpMessages();
  platform::PumpMessages();
  return true;
}

bool E2eTest::SelectTab(int which) {
  CDeviceOptionUI* tab = TabOf(Device(which));
  if (tab == nullptr || !tab->IsShown()) {
    ADD_FAILURE() << "the " << DeviceName(which) << " has no shown tab";
    return false;
  }
  // The inner control is aimed at if the tab has one; otherwise the middle of the tab itself.
  CControlUI* target = tab->FindSubControl(_T("device_select"));
  if (!Click(target ? target : tab)) return false;
  // The selection may follow the click with a delay, and the device is looked up afresh in each
  // round.
  const bool ok = PumpUntil([&] { return IsSelected(which); }, 3000);
  EXPECT_TRUE(ok) << "the " << DeviceName(which) << "'s tab was clicked but is not selected";
  return ok;
}

bool E2eTest::SelectItem(CControlUI* listOrCombo, int index) {
  // A cast across to the list interface, which lets lists and combos share this helper. The choice
  // is made by a call, not by a click, so the item need not be on screen.
  auto* list = dynamic_cast<IListOwnerUI*>(listOrCombo);
  if (list == nullptr) {
    ADD_FAILURE() << "no list or combo to select in";
    return false;
  }
  const bool ok = list->SelectItem(index, false, true);
  platform::PumpMessages();
  return ok;
}

bool E2eTest::SetValue(CControlUI* slider, int value) {
  auto* progress = dynamic_cast<CProgressUI*>(slider);
  if (progress == nullptr) {
    ADD_FAILURE() << "no slider to set";
    return false;
  }
  progress->SetValue(value);
  // The notification is sent by hand, because the page reacts to it and not to the stored value.
  Manager().SendNotify(progress, DUI_MSGTYPE_VALUECHANGED);
  platform::PumpMessages();
  return true;
}

std::vector<std::uint32_t> E2eTest::Pixels(int* width, int* height) {
  platform::PumpMessages();
  return m_backend->ReadPresentedPixels(Handle(), width, height);
}

// Counts distinct pixel values, a rough test that something was drawn: a blank area gives 1. The
// rectangle is clipped to the window, so a left edge of -10 starts at 0 and one wholly outside
// gives 0.
std::size_t E2eTest::ColoursIn(const RECT& rc) {
  int width = 0, height = 0;
  const std::vector<std::uint32_t> pixels = Pixels(&width, &height);
  std::set<std::uint32_t> colours;
  // The index below is y * width + x, for example 2 * 800 + 5 = 1605; a buffer of another size
  // would be read out of bounds.
  if (pixels.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height)) return 0;
  for (int y = std::max<int>(rc.top, 0); y < std::min<int>(rc.bottom, height); ++y)
    for (int x = std::max<int>(rc.left, 0); x < std::min<int>(rc.right, width); ++x)
      colours.insert(pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)]);
  return colours.size();
}

bool E2eTest::Screenshot(const std::string& path) {
  if (!m_window) return false;
  platform::PumpMessages();
  return m_backend->WriteScreenshot(Handle(), path);
}

// Keeps a labelled picture in the scratch folder, which TearDown deletes; WriteFailureArtifacts
// copies the pictures out if the scenario failed. A failed screenshot is dropped, and its number
// is used by the next one.
void E2eTest::Snap(const std::string& label) {
  const std::string file = m_scratch + "snap-" + std::to_string(m_snaps.size()) + ".png";
  if (Screenshot(file)) m_snaps.emplace_back(label, file);
}

std::string E2eTest::ArtifactFolder() {
  const char* env = ::getenv("PELLIX_E2E_ARTIFACTS");
  // An empty variable counts as unset, so the folder name has at least one character when its last
  // one is read below.
  std::string folder = env && *env ? env : (fs::current_path() / "e2e-artifacts").string();
  if (folder.back() != '/') folder += '/';
  std::error_code ec;
  fs::create_directories(folder, ec);
  return folder;
}

void E2eTest::WriteFailureArtifacts() {
  const std::string folder = ArtifactFolder();
  const std::string id = TestId();
  int n = 0;
  for (const auto& [label, file] : m_snaps) {
    // The running number keeps equal labels apart, as in "E2eTest_Name-0-keyboard_page.png". A
    // later run of the same scenario overwrites its pictures.
    const std::string target = folder + id + "-" + std::to_string(n++) + "-" + SafeName(label) + ".png";
    std::error_code ec;
    fs::copy_file(file, target, fs::copy_options::overwrite_existing, ec);
    if (!ec) std::printf("[e2e] screenshot \"%s\": %s\n", label.c_str(), target.c_str());
  }
  // After a scenario's own Stop there is no window left to photograph, and the snapshots have to
  // do.
  if (m_window) {
    const std::string target = folder + id + "-end.png";
    if (Screenshot(target)) std::printf("[e2e] screenshot at the failure's end: %s\n", target.c_str());
  }
}

}  // namespace pellix::e2e

// The leak check of the sanitizer build passes over the allocations that the window system's
// libraries keep for the life of the process (SDL, X11 and its extensions, the graphics and font
// libraries); the program's own leaks are still reported.
extern "C" const char* __lsan_default_suppressions() {
  // LeakSanitizer's runtime finds this function by its name, hence the C linkage. It expects one
  // pattern per line and compares each with the function, file and module names in an allocation's
  // stack.
  return "leak:libSDL2\n"
         "leak:libX11\n"
         "leak:libxcb\n"
         "leak:libXext\n"
         "leak:libXi\n"
         "leak:libXcursor\n"
         "leak:libXrandr\n"
         "leak:libGLX\n"
         "leak:libGL.so\n"
         "leak:libEGL\n"
         "leak:libdbus\n"
         "leak:libfontconfig\n"
         "leak:libcairo\n"
         "leak:libpixman\n"
         "leak:libfreetype\n"
         "leak:libglib\n";
}
