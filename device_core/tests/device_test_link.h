// A device object's command link over a device of the brand on the emulated bus, opened the way
// the main window's attach opens it; for the tests of the device base class and the device tab.
#pragma once

#include <memory>
#include <vector>

#include "device_core/command_report.h"
#include "device_core/device_link.h"
#include "emulator/firmware_commands.h"
#include "emulator/virtual_device.h"
#include "tests/support/hid_support.h"

namespace device_test {

// A keyboard (or its receiver) speaking the whole command set, plugged on the bus.
inline std::shared_ptr<emulator::VirtualDevice> PlugKeyboard(test_support::ScopedEmulatedBus& bus, bool receiver) {
  return bus.Plug(receiver ? emulator::models::kKeyboardReceiver : emulator::models::kKeyboard,
                  std::make_unique<emulator::CommandSetFirmware>());
}

// Opens the device's command interface as the link's receiver (or wired) interface, selects it
// and marks the link open.
inline bool AttachCommandLink(CDeviceLink& link, const emulator::VirtualDevice& device, bool receiver) {
  CHidDevice& hid = receiver ? link.GetReceiverInterface() : link.GetWiredInterface();
  if (!hid.Open(device.CommandPath().c_str(), TRUE, TRUE, TRUE, FALSE)) return false;
  link.SetLinkType(receiver ? kLinkTypeReceiver : kLinkTypeWired);
  link.SetOpen(TRUE);
  return true;
}

// The command bytes of the command reports the device took, in order.
inline std::vector<int> CommandsTaken(const emulator::VirtualDevice& device) {
  std::vector<int> commands;
  for (const auto& write : device.Writes())
    if (write.report.size() == kCommandReportSize && write.report[0] == kCommandReportId)
      commands.push_back(write.report[3]);
  return commands;
}

}  // namespace device_test
