// A scoped emulated HID bus for tests: selects the emulated backend, plugs the brand's virtual
// devices, and on destruction unplugs every device it plugged and puts the previous backend
// back. Scenarios (failures, unplugs) are set on the devices themselves.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "emulator/virtual_device.h"
#include "platform/hid/hid.h"

namespace test_support {

class ScopedEmulatedBus {
 public:
  ScopedEmulatedBus();
  ~ScopedEmulatedBus();
  ScopedEmulatedBus(const ScopedEmulatedBus&) = delete;
  ScopedEmulatedBus& operator=(const ScopedEmulatedBus&) = delete;

  // Plugs a device of the brand (emulator::models) and keeps it for unplugging at the end.
  std::shared_ptr<emulator::VirtualDevice> Plug(std::uint16_t productId,
                                                std::unique_ptr<emulator::Firmware> firmware = nullptr);
  // Plugs a device built by the test.
  std::shared_ptr<emulator::VirtualDevice> Plug(std::shared_ptr<emulator::VirtualDevice> device);

 private:
  platform::hid::Backend m_previous;
  std::vector<std::shared_ptr<emulator::VirtualDevice>> m_devices;
};

// A command request as the devices take it: report id 4, command byte, length, offset, data,
// checksum sealed.
emulator::Report CommandRequest(std::uint8_t command, std::uint16_t offset = 0,
                                const std::vector<std::uint8_t>& data = {});

// One exchange on an open command handle: write the request, read the reply (64 bytes).
// False when either transfer failed; GetLastError tells which.
bool Exchange(HIDHANDLE handle, const emulator::Report& request, emulator::Report* reply, DWORD timeoutMs = 1000);

}  // namespace test_support
