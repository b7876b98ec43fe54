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

class Firmware {
 public:
  virtual ~Firmware() = default;
  // An output report that the device took. Called with the device's lock held: a firmware needs
  // no lock of its own, and must not call back into its VirtualDevice.
  virtual void OnOutputReport(const Target& target, const Report& report, bool controlPipe, FirmwarePort& port) = 0;
};

// Byte areas of a device (settings blocks, key tables, macro memory, screen memory), addressed
// by an area number the firmware chooses. Areas grow as they are written, up to kMaxAreaSize;
// reading past the written part gives zeros.
class AreaStore {
 public:
  static constexpr std::size_t kMaxAreaSize = 16u << 20;
  // False (nothing written) when the write would pass kMaxAreaSize.
  bool Write(int area, std::size_t offset, const std::uint8_t* data, std::size_t length);
  Report Read(int area, std::size_t offset, std::size_t length) const;
  // The area becomes exactly these bytes (it may shrink); false when they pass kMaxAreaSize.
  bool Replace(int area, Report bytes);
  const Report& Area(int area) const;  // the written bytes
  void Clear() { m_areas.clear(); }
  void Erase(int area) { m_areas.erase(area); }

 private:
  std::map<int, Report> m_areas;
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

 private:
  int m_commandInterface;
  AreaStore m_areas;
  std::map<std::uint8_t, int> m_reads, m_writes;
  std::map<std::uint8_t, CommandHandler> m_handlers;
  std::vector<std::uint8_t> m_commands;
};

}  // namespace emulator
