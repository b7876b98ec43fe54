// A virtual device on the emulated HID bus: an identity, its HID interfaces and a firmware.
//
// It records what was written to it and the time-outs its readers asked for, and fails on
// request, per instance: the next writes, the next replies (dropped, delayed, answered with
// another command byte, answered 0xAA as a receiver whose device is away), every write (held:
// the device takes nothing), or the whole device (unplugged, also in the middle of a transfer).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "emulator/firmware.h"
#include "platform/hid/hid_emulated.h"

namespace emulator {

struct DeviceIdentity {
  std::uint16_t vendorId = 0;
  std::uint16_t productId = 0;
  std::uint16_t version = 0x0100;
  bool composite = true;  // several USB interfaces: paths carry "&mi_NN"
};

struct InterfaceDescription {
  int number = 0;
  std::vector<std::uint8_t> descriptor;
};

class VirtualDevice : public platform::hid::emulated::Device, public std::enable_shared_from_this<VirtualDevice> {
 public:
  static std::shared_ptr<VirtualDevice> Create(DeviceIdentity identity, std::vector<InterfaceDescription> interfaces,
                                               std::unique_ptr<Firmware> firmware);
  ~VirtualDevice() override;

  // Plugs the device into the emulated bus (false when already plugged or a descriptor does
  // not parse). Unplug: its paths vanish and every transfer on it fails at once.
  bool Plug();
  void Unplug();
  bool IsPlugged() const;
  const DeviceIdentity& Identity() const { return m_identity; }

  // The interface path of a top-level collection (1-based, as in "&colNN") of an interface,
  // as the enumeration lists it while the device is plugged; empty when there is none.
  std::wstring PathOf(int interfaceNumber, int collection) const;
  // The path of the first collection with this usage page and usage, on any interface.
  std::wstring PathOfUsage(std::uint16_t usagePage, std::uint16_t usage) const;
  std::wstring CommandPath() const { return PathOfUsage(0xFF1C, 0x92); }
  std::wstring ConsumerPath() const { return PathOfUsage(0x0C, 0x01); }

  // Input reports that the device sends of its own accord (id byte first).
  bool SendInputReport(int interfaceNumber, Report report, std::uint32_t delayMs = 0);
  // An event of the device: one 16-bit usage on its consumer-control collection.
  bool SendConsumerUsage(std::uint16_t usage);

  // Failure injection.
  void FailNextWrites(int count = 1);
  void DropNextReplies(int count = 1);
  void DelayReplies(std::uint32_t ms);  // every reply, until set back to 0
  void AnswerWithCommandByte(std::uint8_t commandByte, int count = 1);
  void SetWirelessDeviceAbsent(bool absent);  // a receiver: every command answered with 0xAA
  void HoldWrites(bool hold);  // the device takes no report; writes wait out their time-out
  void UnplugOnNextWrite();    // the device goes away while it takes the next report
  // While plugged: opening it for reading or writing fails with ERROR_ACCESS_DENIED, as a device
  // node the user may not open (a probe with access 0 still finds it).
  void SetAccessDenied(bool denied);

  // What happened.
  struct WriteRecord {
    Target target;
    Report report;
    DWORD timeoutMs = 0;
    bool controlPipe = false;
  };
  struct ReadRecord {
    Target target;
    DWORD timeoutMs = 0;
  };
  // The records keep the latest kRecordLimit entries: a program left running on the emulated
  // bus must not grow without end.
  static constexpr std::size_t kRecordLimit = 4096;
  std::vector<WriteRecord> Writes() const;
  std::vector<ReadRecord> Reads() const;
  void ClearRecords();

  // The firmware, for inspection and set-up; lock with Lock() while other threads use the device.
  Firmware& GetFirmware() { return *m_firmware; }
  template <class T>
  T& FirmwareAs() {
    return dynamic_cast<T&>(*m_firmware);
  }
  std::unique_lock<std::mutex> Lock() const { return std::unique_lock(m_mutex); }

  // The firmware's memory (Firmware::Memory) with the count of its changes so far, read together
  // under the device's lock; Restore gives one back (Firmware::Restore).
  DeviceMemory Memory(std::uint64_t* changes = nullptr) const;
  bool Restore(const DeviceMemory& memory);
  std::uint64_t MemoryChanges() const;
  // Called after a report the device took changed the firmware's memory, on the writer's thread
  // without the device's lock; empty: none.
  void SetMemoryListener(std::function<void()> listener);

  // platform::hid::emulated::Device
  platform::hid::emulated::Take OnOutputReport(const Target& target, const std::vector<std::uint8_t>& report,
                                               DWORD timeoutMs, bool controlPipe) override;
  void OnReadStarted(const Target& target, DWORD timeoutMs) override;

 private:
  VirtualDevice(DeviceIdentity identity, std::vector<InterfaceDescription> interfaces,
                std::unique_ptr<Firmware> firmware);
  struct Outgoing {
    int interfaceNumber;
    Report report;
  };
  // Applies the reply injections to one firmware answer; false: dropped.
  bool Shape(Report& report, std::uint32_t* delayMs);

  DeviceIdentity m_identity;
  std::vector<InterfaceDescription> m_interfaces;
  std::unique_ptr<Firmware> m_firmware;
  mutable std::mutex m_mutex;
  std::uint64_t m_plugId = 0;
  std::vector<WriteRecord> m_writes;
  std::vector<Report> m_spareReports;  // buffers of dropped write records, for the next ones
  std::vector<ReadRecord> m_reads;
  int m_failWrites = 0;
  int m_dropReplies = 0;
  std::uint32_t m_delayMs = 0;
  int m_otherCommandCount = 0;
  std::uint8_t m_otherCommand = 0;
  bool m_wirelessAbsent = false;
  bool m_holdWrites = false;
  bool m_unplugOnWrite = false;
  std::function<void()> m_memoryListener;
};

// The brand's devices as the supported-interface table knows them: interface 0 for the
// system's own use, interface 1 with the consumer-control (col03) and command (col04)
// collections. Each comes with a GenericFirmware on interface 1.
namespace models {
inline constexpr std::uint16_t kVendor = 0x7A3C;
inline constexpr std::uint16_t kKeyboard = 0x22AB;
inline constexpr std::uint16_t kKeyboardReceiver = 0x22AA;
inline constexpr std::uint16_t kMouse = 0x221C;
inline constexpr std::uint16_t kMouseReceiver = 0x221D;
inline constexpr std::uint16_t kMousePad = 0x1004;

// A device of the brand with this product id (a keyboard layout for keyboards and their
// receiver, a mouse layout otherwise), the given firmware (null: a GenericFirmware) and USB
// release number.
std::shared_ptr<VirtualDevice> Make(std::uint16_t productId, std::unique_ptr<Firmware> firmware = nullptr,
                                    std::uint16_t release = 0x0100);
}  // namespace models

}  // namespace emulator
