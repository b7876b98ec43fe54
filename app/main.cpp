// The program's entry point: the window backend of the desktop, then the start-up and the run
// of the main window (app/startup.cpp).
#include <cstdio>
#include <memory>
#include <vector>

#include "app/startup.h"
#include "emulator/emulated_set.h"
#include "platform/dui/sdl/sdl_backend.h"
#include "platform/dui/window_backend.h"

int main() {
  // With PELLIX_HID=emulated there are no real devices: one of each kind is plugged.
  const auto emulated = emulator::PlugEmulatedSet();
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
