/*
 * Puts HID tests on the emulated backend and builds the command reports they exchange with its
 * devices. Plugged devices gather in one list, which the destructor works through before it
 * restores the backend that was selected at construction. CommandRequest makes a sealed request,
 * and Exchange sends it and reads the answer on the same handle.
 */
#include "tests/support/hid_support.h"

#include <algorithm>

namespace test_support {

ScopedEmulatedBus::ScopedEmulatedBus() : m_previous(platform::hid::CurrentBackend()) {
  platform::hid::SelectBackend(platform::hid::Backend::Emulated);
}

ScopedEmulatedBus::~ScopedEmulatedBus() {
  for (auto& d : m_devices) d->Unplug();
  platform::hid::SelectBackend(m_previous);
}

std::shared_ptr<emulator::VirtualDevice> ScopedEmulatedBus::Plug(std::uint16_t productId,
                                                                 std::unique_ptr<emulator::Firmware> firmware) {
  return Plug(emulator::models::Make(productId, std::move(firmware)));
}

std::shared_ptr<emulator::VirtualDevice> ScopedEmulatedBus::Plug(std::shared_ptr<emulator::VirtualDevice> device) {
  // A device that is null or refuses to plug is not kept, so the destructor unplugs only those
  // that went in.
  if (!device || !device->Plug()) return nullptr;
  m_devices.push_back(device);
  return device;
}

emulator::Report CommandRequest(std::uint8_t command, std::uint16_t offset, const std::vector<std::uint8_t>& data) {
  namespace c = emulator::command;
  emulator::Report r(c::kSize, 0);
  r[0] = c::kReportId;
  r[c::kCommand] = command;
  // Data beyond kDataSize is cut without an error, and the length byte holds the cut count.
  const std::size_t n = std::min(data.size(), c::kDataSize);
  r[c::kLength] = static_cast<std::uint8_t>(n);
  // Low byte first: offset 0x0123 is stored as 0x23, 0x01.
  r[c::kOffset] = static_cast<std::uint8_t>(offset);
  r[c::kOffset + 1] = static_cast<std::uint8_t>(offset >> 8);
  std::copy_n(data.begin(), n, r.begin() + c::kData);
  c::Seal(r);
  return r;
}

bool Exchange(HIDHANDLE handle, const emulator::Report& request, emulator::Report* reply, DWORD timeoutMs) {
  DWORD n = 0;
  if (!HidWriteReport(handle, request.data(), static_cast<DWORD>(request.size()), &n, timeoutMs)) return false;
  reply->assign(emulator::command::kSize, 0);
  return HidReadReport(handle, reply->data(), static_cast<DWORD>(reply->size()), &n, timeoutMs) != FALSE;
}

}  // namespace test_support
