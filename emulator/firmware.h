// Firmware models: what a virtual device answers to the reports written to it.
//
// A firmware sees every output report the device took and answers through a FirmwarePort; the
// device (virtual_device.h) applies its failure injection to the answers on their way out, so a
// firmware never knows about dropped or altered replies. GenericFirmware answers the 64-byte
// command reports; device models subclass it (or add command handlers) per kind.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/hid/hid_emulated.h"

namespace emulator {

using Report = std::vector<std::uint8_t>;
using platform::hid::emulated::Target;

// The 64-byte command report (requests and replies alike).
namespace command {
inline constexpr std::size_t kSize = 64;
inline constexpr std::uint8_t kReportId = 0x04;
inline constexpr std::size_t kChecksum = 1;  // 16-bit little-endian sum of bytes 3..63
inline constexpr std::size_t kCommand = 3;
inline constexpr std::size_t kLength = 4;
inline constexpr std::size_t kOffset = 5;    // 16-bit little-endian (24-bit with byte 7 for 0x21)
inline constexpr std::size_t kStatus = 7;    // in a reply: 0 good, 0xFF and 0xFE errors
inline constexpr std::size_t kData = 8;
inline constexpr std::size_t kDataSize = kSize - kData;  // 56
inline constexpr std::uint8_t kStatusOk = 0x00;
inline constexpr std::uint8_t kStatusError = 0xFF;
inline constexpr std::uint8_t kAbsentDevice = 0xAA;  // the receiver's answer when its device is away

std::uint16_t Checksum(const Report& report);
// Writes the checksum of bytes 3..63 into bytes 1 and 2.
void Seal(Report& report);
bool IsCommandReport(const Report& report);
std::uint16_t Offset(const Report& report);
}  // namespace command

// How a firmware answers.
class FirmwarePort {
 public:
  virtual ~FirmwarePort() = default;
  // Sends an input report (id byte first) on one of the device's interfaces.
  virtual void SendInputReport(int interfaceNumber, Report report) = 0;
};

// What a device keeps while it is off (its settings, key and macro areas, colour pages, screen
// memory), as plain data: byte areas by the firmware's area number.
using DeviceMemory = std::map<int, Report>;

class Firmware {
 public:
  virtual ~Firmware() = default;
  // An output report that the device took. Called with the device's lock held: a firmware needs
  // no lock of its own, and must not call back into its VirtualDevice.
  virtual void OnOutputReport(const Target& target, const Report& report, bool controlPipe, FirmwarePort& port) = 0;

  // The memory the device keeps while it is off; empty for a firmware that keeps nothing.
  virtual DeviceMemory Memory() const { return {}; }
  // Takes a memory back (as Memory gave it, maybe in another run): true when it fits the device,
  // false when it does not, and then nothing changed.
  virtual bool Restore(const DeviceMemory& memory) { return memory.empty(); }
  // Changes of the kept memory since the firmware was made, counted up: what a saver compares.
  virtual std::uint64_t MemoryChanges() const { return 0; }
};

// Byte areas of a device (settings blocks, key tables, macro memory, screen memory), addressed
// by an area number the firmware chooses. Areas grow as they are written, up to kMaxAreaSize;
// reading past the written part gives zeros. Every write, replacement or erasure of an area is
// counted (Changes).
class AreaStore {
 public:
  static constexpr std::size_t kMaxAreaSize = 16u << 20;
  // False (nothing written) when the write would pass kMaxAreaSize.
  bool Write(int area, std::size_t offset, const std::uint8_t* data, std::size_t length);
  Report Read(int area, std::size_t offset, std::size_t length) const;
  // The area becomes exactly these bytes (it may shrink); false when they pass kMaxAreaSize.
  bool Replace(int area, Report bytes);
  const Report& Area(int area) const;  // the written bytes
  // Whether the area was written (and not erased since), also when it holds no bytes.
  bool Has(int area) const { return m_areas.count(area) != 0; }
  void Clear();
  void Erase(int area);
  // The changes of one area so far.
  std::uint64_t Changes(int area) const;

 private:
  std::map<int, Report> m_areas;
  std::map<int, std::uint64_t> m_changes;
};

// Answers command reports on its command interface: the reply echoes the request (command
// byte included) with status 0 and a fresh checksum. Commands mapped to an area read or write
// it: a write stores bytes 8.. (byte 4 of them) at the request's offset, a read answers them
// in bytes 8... A request with a wrong checksum, or a length past 56, is answered with status
// 0xFF. Subclasses override HandleCommand (call the base for the default) or add handlers.
class GenericFirmware : public Firmware {
 public:
  explicit GenericFirmware(int commandInterface = 1) : m_commandInterface(commandInterface) {}

  void OnOutputReport(const Target& target, const Report& report, bool controlPipe, FirmwarePort& port) override;

  // Builds the reply to one command report (reply starts as a copy of the request). A reply
  // left empty is not sent: the device keeps silent.
  virtual void HandleCommand(const Report& request, Report& reply);
  // Reports other than command reports (LED reports through the control pipe, for example).
  virtual void HandleOtherReport(const Target& /*target*/, const Report& /*report*/, bool /*controlPipe*/,
                                 FirmwarePort& /*port*/) {}

  void MapReadCommand(std::uint8_t command, int area) { m_reads[command] = area; }
  void MapWriteCommand(std::uint8_t command, int area) { m_writes[command] = area; }
  // A handler of one command byte; it fills the reply (a copy of the request) and wins over
  // the area rules. Device models add theirs here.
  using CommandHandler = std::function<void(const Report& request, Report& reply)>;
  void SetCommandHandler(std::uint8_t command, CommandHandler handler) { m_handlers[command] = std::move(handler); }

  AreaStore& Areas() { return m_areas; }
  const AreaStore& Areas() const { return m_areas; }
  int CommandInterface() const { return m_commandInterface; }
  // Commands answered so far, in order (command bytes; the latest 4096 at least).
  const std::vector<std::uint8_t>& Commands() const { return m_commands; }

  // The areas that make the device's memory (Firmware::Memory): an area kept with an exact size
  // comes back only at that size, any other at most AreaStore::kMaxAreaSize; a kept area that is
  // not written is not part of the memory. Keeping an area again changes its size rule.
  void KeepArea(int area, std::optional<std::size_t> exactSize = std::nullopt) { m_kept[area] = exactSize; }
  DeviceMemory Memory() const override;
  // Only the kept areas, each by its size rule, and every kept area of exact size; the kept
  // areas the memory does not hold are erased.
  bool Restore(const DeviceMemory& memory) override;
  std::uint64_t MemoryChanges() const override;

 private:
  int m_commandInterface;
  AreaStore m_areas;
  std::map<int, std::optional<std::size_t>> m_kept;
  std::map<std::uint8_t, int> m_reads, m_writes;
  std::map<std::uint8_t, CommandHandler> m_handlers;
  std::vector<std::uint8_t> m_commands;
};

}  // namespace emulator
