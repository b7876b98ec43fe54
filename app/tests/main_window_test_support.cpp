/*
 * Builds the surroundings a main window needs in a test, then the window itself.
 * MainWindowEnvironment points the data, configuration and program folders at its own temporary
 * folder, writes the skins there and loads them, so it has to exist before a MainWindowHost is
 * made. The host creates the window, waits until it is on screen and adds device pages and tabs to
 * it as a test asks. Teardown runs the other way: the window goes first, then the environment puts
 * the process variables back.
 */
#include "app/tests/main_window_test_support.h"

#include <chrono>
#include <cstdlib>
#include <thread>

#include "app/data_folders.h"
#include "pages/device_option_ui.h"
#include "platform/win/winshell.h"

using namespace DuiLib;

namespace pellix::test {

namespace {

// The host finds device_pages and device_select_layout by these names and casts the results
// without a test, so both have to stay containers in this skin.
constexpr char kMainSkin[] = R"(<?xml version="1.0" encoding="utf-8"?>
<Window size="1000,640" sizebox="4,4,4,4">
  <VerticalLayout name="root">
    <HorizontalLayout height="40">
      <Button name="setbtn" virtualwnd="mainpage"/>
      <Button name="minbtn" virtualwnd="mainpage"/>
      <Button name="closebtn" virtualwnd="mainpage"/>
      <Label name="control_light_status"/>
      <Label name="str_test" visible="false"/>
    </HorizontalLayout>
    <HorizontalLayout name="device_select_layout" height="40"/>
    <VerticalLayout name="device_pages"/>
    <VerticalLayout name="No_device_Link"/>
  </VerticalLayout>
</Window>
)";

constexpr char kMenuSkin[] = R"(<?xml version="1.0" encoding="utf-8"?>
<Window size="120,80">
  <Menu>
    <MenuElement name="setwnd_menu" text="Settings" height="24"/>
    <MenuElement name="exit" text="Exit" height="24"/>
  </Menu>
</Window>
)";

void SetEnv(const char* name, const std::wstring& value) { ::setenv(name, platform::ToUtf8(value).c_str(), 1); }

}  // namespace

// The order matters: the old variables are saved before they are replaced, the registry is
// reloaded once they point at the new folders, and the skin files are written before the resources
// are loaded.
MainWindowEnvironment::MainWindowEnvironment() {
  // A separate flag records that the variable existed, so one that was set but empty comes back as
  // empty instead of being removed. The text is copied because a later setenv may invalidate the
  // pointer.
  if (const char* v = std::getenv("XDG_DATA_HOME")) m_hadData = true, m_oldData = v;
  if (const char* v = std::getenv("XDG_CONFIG_HOME")) m_hadConfig = true, m_oldConfig = v;
  SetEnv("XDG_DATA_HOME", m_folder.Path() + L"data");
  SetEnv("XDG_CONFIG_HOME", m_folder.Path() + L"config");
  platform::ReloadRegistry();
  platform::SetProgramFolderForTesting(m_folder.Path());
  m_folder.Write(L"skin/res.xml", R"(<Res><Xml name="XML_MAIN" path="main.xml"/></Res>)");
  m_folder.Write(L"skin/main.xml", kMainSkin);
  m_folder.Write(L"skin/menu.xml", kMenuSkin);
  m_folder.Write(L"skin/lan_en.xml", R"(<Language><Text id="k" value="English"/></Language>)");
  m_folder.Write(L"skin/lan_de.xml", R"(<Language><Text id="k" value="Deutsch"/></Language>)");
  // Has to come before LoadResource, which is given only the bare name res.xml.
  CPaintManagerUI::SetResourcePath((m_folder.Path() + L"skin/").c_str());
  CResourceManager::GetInstance()->LoadResource(_T("res.xml"), nullptr);
  RegisterShowInstanceMessage();
  RegisterGuidMessages();
  EnsureProductRegistryKey();
  // These globals outlive a single test, so each environment starts them from the same values.
  g_bPowerActive = 1;
  isFirst = 0;
}

// The body runs while m_folder still exists. The variables are restored before the reload, so the
// registry is read again under the settings of the process.
MainWindowEnvironment::~MainWindowEnvironment() {
  platform::SetProgramFolderForTesting(L"");
  if (m_hadData) ::setenv("XDG_DATA_HOME", m_oldData.c_str(), 1); else ::unsetenv("XDG_DATA_HOME");
  if (m_hadConfig) ::setenv("XDG_CONFIG_HOME", m_oldConfig.c_str(), 1); else ::unsetenv("XDG_CONFIG_HOME");
  platform::ReloadRegistry();
  g_bPowerActive = 1;
}

void MainWindowEnvironment::WriteLanguageConfig(const std::string& json) {
  m_folder.Write(L"DefaultData/Language.config", json);
}

// The wider return type keeps -1 apart from every DWORD: a stored 0xFFFFFFFF comes back as
// 4294967295. A missing key and a failed query both give -1.
long long MainWindowEnvironment::RegistryValue(const wchar_t* name) {
  HKEY key = nullptr;
  if (::RegOpenKeyExW(HKEY_CURRENT_USER, ProductRegistryKey().c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return -1;
  DWORD value = 0, type = 0, size = sizeof(value);
  const LSTATUS r = ::RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
  ::RegCloseKey(key);
  return r == ERROR_SUCCESS ? static_cast<long long>(value) : -1;
}

void MainWindowEnvironment::SetRegistryValue(const wchar_t* name, DWORD value) {
  HKEY key = nullptr;
  ::RegCreateKeyExW(HKEY_CURRENT_USER, ProductRegistryKey().c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                    nullptr);
  ::RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof(value));
  ::RegCloseKey(key);
}

MainWindowHost::MainWindowHost() : m_window(std::make_unique<CMainWnd>()) {
  m_window->Create(nullptr, kProductName, WS_POPUP | WS_VISIBLE, 0, 0, 0, 1000, 640);
  DuiHost::Pump();
  // The hot-plug thread's first pass shows the window; wait for it (bounded, in real time).
  auto shown = [&] {
    return CMainWndTestAccess::HotPlugStarted(*m_window) && ::IsWindowVisible(m_window->GetHWND());
  };
  // Gives up after 2000 sleeps of 1 ms, so about two seconds at the least, and then returns
  // without reporting a failure. Pumping inside the loop lets this thread handle the messages that
  // show the window.
  for (int i = 0; i < 2000 && !shown(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    DuiHost::Pump();
  }
}

MainWindowHost::~MainWindowHost() { Destroy(); }

// May be called more than once: a test can end the window early and the destructor then finds
// m_window empty. The handle is destroyed and its messages pumped while the object still exists.
// Window() and Handle() must not be used afterwards.
void MainWindowHost::Destroy() {
  if (!m_window) return;
  if (::IsWindow(m_window->GetHWND())) ::DestroyWindow(m_window->GetHWND());
  DuiHost::Pump();
  m_window.reset();
  // The window's quit message is the program's, not the test's.
  MSG msg;
  // Empties the whole queue of this thread, not just the quit message.
  while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
  }
}

FakeDevice* MainWindowHost::AddCurrentDevice(int kind, std::vector<int> modeCodes) {
  auto* pages = static_cast<CContainerUI*>(m_window->GetPaintManager()->FindControl(_T("device_pages")));
  auto* device = new FakeDevice(kind, std::move(modeCodes));
  pages->Add(device);
  AddDeviceTab(device, true);
  return device;
}

// The option goes into the tab before the device is attached and selected. All options share one
// group, so selecting a tab deselects the others.
CDeviceOptionUI* MainWindowHost::AddDeviceTab(COstrelUSBDevice* device, bool select) {
  CPaintManagerUI& pm = *m_window->GetPaintManager();
  auto* tabs = static_cast<CContainerUI*>(pm.FindControl(_T("device_select_layout")));
  auto* tab = new CDeviceOptionUI;
  auto* option = new COptionUI;
  option->SetName(_T("device_select"));
  option->SetGroup(_T("device_tabs"));
  tab->Add(option);
  tabs->Add(tab);
  tab->AttachDevice(device);
  if (select) tab->SelectDevice(true);
  // Through the lock the light-sync thread copies the lists under, as tab creation adds.
  switch (device->GetKind()) {
    case kDeviceKindKeyboard:
    case kDeviceKindKeyboardReceiver:
      m_window->AddToDeviceList(CMainWndTestAccess::Keyboards(*m_window), device);
      break;
    case kDeviceKindMouse:
    case kDeviceKindMouseReceiver:
      m_window->AddToDeviceList(CMainWndTestAccess::Mice(*m_window), device);
      break;
    case kDeviceKindMousePad:
      m_window->AddToDeviceList(CMainWndTestAccess::Pads(*m_window), device);
      break;
    // Any kind not named above is listed as a headset.
    default:
      m_window->AddToDeviceList(CMainWndTestAccess::Headsets(*m_window), device);
      break;
  }
  return tab;
}

}  // namespace pellix::test
