// The program's entry point: the window backend of the desktop, the tray, then the start-up and
// the run of the main window (app/startup.cpp).
#include <cstdio>
#include <memory>

#include "app/data_folders.h"
#include "app/startup.h"
#include "emulator/emulated_set.h"
#include "platform/dui/manager.h"
#include "platform/dui/sdl/sdl_backend.h"
#include "platform/dui/sni/sni_tray.h"
#include "platform/dui/window_backend.h"
#include "platform/win/winshell.h"

namespace {

// The program icon (resource 107) for the tray: the skin's logo.
bool ProgramIcon(UINT iconId, platform::dui::TrayPixmap* out) {
  if (iconId != 107) return false;
  const std::wstring path = DuiLib::CPaintManagerUI::GetInstancePath().str() + L"skin/common/logo.png";
  return platform::dui::LoadTrayPixmap(platform::ToUtf8(path), out);
}

}  // namespace

int main() {
  // With PELLIX_HID=emulated there are no real devices: one of each kind is plugged, with the
  // memory it kept at the end of the last run.
  const auto emulated = emulator::PlugEmulatedSet(GetEmulatedDevicesFolder());
  platform::dui::CSdlWindowBackend backend;
  if (!backend.Ok()) {
    std::fprintf(stderr, "No window can be opened: %s\n", backend.Error().c_str());
    return 1;
  }
  DuiLib::SetWindowBackend(&backend);
  // The tray icon on the session bus; without a bus or a tray host, closing the window ends the
  // program.
  platform::dui::CSniTrayBackend tray(&ProgramIcon);
  DuiLib::SetTrayBackend(&tray);
  int code = 0;
  {
    RealStartupSystem system;
    code = RunProgram(system);
  }
  DuiLib::SetTrayBackend(nullptr);
  DuiLib::SetWindowBackend(nullptr);
  if (emulated) emulated->End();
  return code;
}
