// Start-up of the program as far as it exists: the skin resources, the main window's skin in a
// real window, and the list of the brand's HID interfaces present now. The main window's own
// behaviour (device tabs, pages, tray) is not built yet; closing the window ends the program.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "device_core/hid_device.h"
#include "device_core/interface_record.h"
#include "emulator/keyboard_firmware.h"
#include "emulator/virtual_device.h"
#include "platform/dui/dxres.h"
#include "platform/dui/manager.h"
#include "platform/dui/resource.h"
#include "platform/dui/sdl/sdl_backend.h"
#include "platform/dui/window.h"
#include "platform/win/win.h"

namespace {

constexpr wchar_t kProductName[] = L"Brevik R210-NX";
constexpr WORD kVendorId = 0x7A3C;

class CStartWnd : public DuiLib::WindowImplBase {
 public:
  LPCTSTR GetWindowClassName() const override { return L"PellixMainWnd"; }
  DuiLib::CDuiString GetSkinFile() override { return L"XML_MAIN"; }
  void OnFinalMessage(HWND) override { PostQuitMessage(0); }
};

void LoadSkinResources() {
  using namespace DuiLib;
  const CDuiString folder = CPaintManagerUI::GetInstancePath();
  CPaintManagerUI::SetResourceType(1);
  CPaintManagerUI::SetResourcePath((folder + L"skin/").GetData());
  CResourceManager::GetInstance()->LoadResource(L"res.xml", nullptr);
  CResourceManager::GetInstance()->LoadLanguage(L"lan_en.xml");
  IDirectXResouceManager::GetInstance()->LoadFontFile((folder + L"Font").GetData());
}

// With PELLIX_HID=emulated there are no real devices: plug a keyboard and a mouse of the brand.
std::vector<std::shared_ptr<emulator::VirtualDevice>> PlugEmulatedDevices() {
  std::vector<std::shared_ptr<emulator::VirtualDevice>> devices;
  const char* mode = std::getenv("PELLIX_HID");
  if (!mode || std::strcmp(mode, "emulated") != 0) return devices;
  for (auto device : {emulator::models::MakeKeyboard(), emulator::models::Make(emulator::models::kMouse)}) {
    if (device->Plug()) devices.push_back(device);
  }
  return devices;
}

void ListBrandInterfaces() {
  CHidDevice hid;
  if (!hid.Enumerate()) {
    std::puts("HID interfaces cannot be listed.");
    return;
  }
  int found = 0;
  while (const wchar_t* path = hid.NextPath()) {
    if (ParseDevicePathVid(path) != kVendorId) continue;
    std::printf("found: pid %04x, interface %u, collection %u: %s\n", ParseDevicePathPid(path),
                ParseDevicePathInterface(path), ParseDevicePathCollection(path), platform::ToUtf8(path).c_str());
    ++found;
  }
  if (!found) std::puts("No device of the brand is connected (see the README for hidraw access).");
}

}  // namespace

int main() {
  const auto emulated = PlugEmulatedDevices();
  ListBrandInterfaces();
  std::puts("The device pages and the main window's functions are not built yet: the window shows the skin.");

  platform::dui::CSdlWindowBackend backend;
  if (!backend.Ok()) {
    std::fprintf(stderr, "No window can be opened: %s\n", backend.Error().c_str());
    return 1;
  }
  LoadSkinResources();
  DuiLib::SetWindowBackend(&backend);
  CStartWnd wnd;
  if (!wnd.Create(nullptr, kProductName, WS_POPUP | WS_VISIBLE, 0, 0, 0, 800, 572)) {
    std::fprintf(stderr, "The main skin could not be built from %s\n",
                 platform::ToUtf8(platform::ProgramFolder() + L"skin/").c_str());
    DuiLib::SetWindowBackend(nullptr);
    return 1;
  }
  wnd.CenterWindow();
  const int code = platform::RunMessageLoop();
  DuiLib::SetWindowBackend(nullptr);
  for (auto& device : emulated) device->Unplug();
  return code;
}
