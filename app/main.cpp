// The program's entry point: the window backend of the desktop, then the start-up and the run
// of the main window (app/startup.cpp).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "app/startup.h"
#include "emulator/keyboard_firmware.h"
#include "emulator/virtual_device.h"
#include "platform/dui/sdl/sdl_backend.h"
#include "platform/dui/window_backend.h"

namespace {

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

}  // namespace

int main() {
  const auto emulated = PlugEmulatedDevices();
  platform::dui::CSdlWindowBackend backend;
  if (!backend.Ok()) {
    std::fprintf(stderr, "No window can be opened: %s\n", backend.Error().c_str());
    return 1;
  }
  DuiLib::SetWindowBackend(&backend);
  int code = 0;
  {
    RealStartupSystem system;
    code = RunProgram(system);
  }
  DuiLib::SetWindowBackend(nullptr);
  for (auto& device : emulated) device->Unplug();
  return code;
}
