// The device command set on the generic firmware: every command a link sends is answered the way
// a device of the brand answers it. Areas are addressed by the request's offset (24 bits for the
// screen data), reads answer the area's bytes from byte 8, writes store byte 4 of them; status 0
// unless a failure is injected; command 0xAA answers byte 8 0xFF while the wireless device is there.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

#include "emulator/firmware.h"
#include "platform/win/wintypes.h"

namespace emulator {

// Area numbers of the command set (AreaStore keys).
namespace areas {
inline constexpr int kDeviceInfo = 0x03;  // read 0x03 (37 bytes)
inline constexpr int kConfig = 0x05;      // read 0x05, write 0x06: settings blocks
inline constexpr int kKeyCodes = 0x07;    // read 0x07
inline constexpr int kKeyMap = 0x08;      // read 0x08, write 0x09
inline constexpr int kKeyColors = 0x0A;   // read 0x0A, write 0x0B
inline constexpr int kLightFrame = 0x12;  // write 0x12
inline constexpr int kMacro = 0x14;       // read 0x14, write 0x15
inline constexpr int kShoot = 0x17;       // write 0x17
inline constexpr int kStatus = 0x1A;      // read 0x1A
inline constexpr int kLedMap = 0x1B;      // read 0x1B
inline constexpr int kScreen = 0x21;      // write 0x21, 24-bit offsets
inline constexpr int kBlock29 = 0x29;     // write 0x29
}  // namespace areas

// Maps the command set's areas and handlers onto a generic firmware, and keeps every area that a
// command stores but the light frames (0x12) as the device's memory (GenericFirmware::KeepArea,
// no exact sizes: the device models give theirs). online: what 0xAA answers (byte 8 0xFF when
// true), read at every request.
void InstallCommandSet(GenericFirmware& firmware, const bool* online);

// A generic firmware that speaks the whole command set, with per-command status injection and a
// log of the requests it answered with the program clock's tick at their arrival.
class CommandSetFirmware : public GenericFirmware {
 public:
  explicit CommandSetFirmware(int commandInterface = 1);

  void HandleCommand(const Report& request, Report& reply) override;

  // The wireless device behind a receiver answers 0xAA with byte 8 0xFF while online (default).
  void SetOnline(bool online) { m_online = online; }
  // The request of `command` after `skip` others of the same command is answered with `status`
  // (0xFF, 0xFE ...) and leaves the areas untouched.
  void FailCommand(std::uint8_t command, int skip, std::uint8_t status);
  // The request of `command` after `skip` others of the same command gets no reply at all.
  void SilenceCommand(std::uint8_t command, int skip);

  struct Arrival {
    std::uint8_t command;
    DWORD tick;  // GetTickCount when the request arrived
  };
  // The requests answered so far, oldest first (the latest kKeptArrivals at least).
  static constexpr std::size_t kKeptArrivals = 8192;
  const std::vector<Arrival>& Arrivals() const { return m_arrivals; }

 private:
  struct Failure {
    std::uint8_t command;
    int skip;
    std::uint8_t status;
    bool silent;
  };
  bool m_online = true;
  std::deque<Failure> m_failures;
  std::vector<Arrival> m_arrivals;
};

// A command-set firmware that keeps every accepted write request (a chunk of any command that
// stores data) with whether it came inside a begin (0x01) / end (0x02) frame: the device models
// of the brand build on it.
class FramedFirmware : public CommandSetFirmware {
 public:
  using CommandSetFirmware::CommandSetFirmware;

  void HandleCommand(const Report& request, Report& reply) override;

  struct Write {
    std::uint8_t command = 0;
    std::uint32_t offset = 0;
    std::vector<std::uint8_t> data;
    bool framed = false;  // a begin command was answered before it and no end command since
  };
  const std::vector<Write>& Writes() const { return m_writes; }
  // A begin command was answered and no end command since.
  bool InFrame() const { return m_inFrame; }

 private:
  std::vector<Write> m_writes;
  bool m_inFrame = false;
};

}  // namespace emulator
