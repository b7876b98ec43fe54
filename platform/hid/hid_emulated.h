// The emulated HID bus: in-process devices behind the same calls as the real ones. The device
// models live in emulator/; this is what the bus needs of them and offers them. Only tests and
// the emulator include this header.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/hid/hid.h"

namespace platform::hid::emulated {

struct InterfaceSpec {
  int number = 0;                          // USB interface number
  std::vector<std::uint8_t> descriptor;    // report descriptor
};

struct DeviceSpec {
  HIDD_ATTRIBUTES attributes{};
  bool composite = true;  // the paths carry "&mi_NN"
  std::vector<InterfaceSpec> interfaces;
};

// Where a transfer is aimed: the interface and the 0-based top-level collection of the handle.
struct Target {
  int interfaceNumber = 0;
  std::size_t collection = 0;
};

enum class Take {
  Taken,   // the device took the report
  Failed,  // the transfer fails (ERROR_GEN_FAILURE)
  Held,    // the device does not take it: the write waits out its time-out
};

// What the bus asks of a plugged device. Called on the transferring thread with no lock of the
// bus held, so a device may send input reports or unplug itself from inside.
class Device {
 public:
  virtual ~Device() = default;
  // An output report (id byte first, padded to its report length).
  virtual Take OnOutputReport(const Target& target, const std::vector<std::uint8_t>& report, DWORD timeoutMs,
                              bool controlPipe) = 0;
  // A handle starts to read with this time-out (once per HidReadReport call).
  virtual void OnReadStarted(const Target& /*target*/, DWORD /*timeoutMs*/) {}
};

// Plugs a device in: its paths appear at the next enumeration. Returns its plug id, or 0 when a
// report descriptor does not parse (nothing is plugged then).
std::uint64_t Plug(const DeviceSpec& spec, std::shared_ptr<Device> device);
// Unplugs: the paths vanish, opening them fails, every transfer on a handle of the device (also
// one blocked right now) fails at once with ERROR_DEVICE_NOT_CONNECTED. Unknown ids are ignored.
void Unplug(std::uint64_t plugId);
// Queues an input report (id byte first; the id byte is 0 for an interface without report ids)
// for every handle open on the interface now. With delayMs it becomes readable only once the
// program clock has moved that far. False when the device or interface is unknown.
bool SendInputReport(std::uint64_t plugId, int interfaceNumber, std::vector<std::uint8_t> report,
                     std::uint32_t delayMs = 0);
// The path of a collection (0-based) of a plugged device's interface; empty when there is none.
std::wstring PathOf(std::uint64_t plugId, int interfaceNumber, std::size_t collection);
// Number of plugged devices (tests check that a fixture left none behind).
std::size_t PluggedCount();
// The next count listings fail (HidEnumerateInterfacePaths gives FALSE); 0 ends the injection.
void FailNextListings(int count);
// Listings asked of the bus since the process started (failed ones included).
std::uint64_t ListingCount();
// While denied, opening an interface of the device for reading or writing fails with
// ERROR_ACCESS_DENIED, as a device node the user may not open; access 0 still succeeds.
void SetAccessDenied(std::uint64_t plugId, bool denied);

}  // namespace platform::hid::emulated
