// The devices the program finds when it runs on the emulated bus (PELLIX_HID=emulated): one of
// each kind it serves, on both link kinds, with current firmware (no update is offered), so that
// every tab and page can be tried without hardware. Partner pairs (a device on its cable and its
// receiver at once) are left to tests.
#pragma once

#include <memory>
#include <vector>

#include "emulator/virtual_device.h"

namespace emulator {

// A wired keyboard with a 240 x 135 screen, a mouse through its receiver (the mouse online), a mouse pad and a headset
// (vendor and product 0, interface 3, as its table row knows it). Not plugged.
std::vector<std::shared_ptr<VirtualDevice>> MakeEmulatedSet();
// Plugs the set when the environment variable PELLIX_HID is "emulated" and returns what was
// plugged (empty otherwise); the caller unplugs them when the program ends.
std::vector<std::shared_ptr<VirtualDevice>> PlugEmulatedSet();

}  // namespace emulator
