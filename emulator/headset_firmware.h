// The emulated headset: vendor and product 0, one HID interface (3) with one consumer-control
// collection that carries the device's events (usage 0x401: read me back), the command reports
// of the light-block firmware (the settings memory 0x05/0x06, the status block 0x1A) and the
// 17-byte LED output report 0xFF, which the program sends through the control pipe.
//
// The firmware keeps the LED reports it took, in order; the virtual device's failure injection
// works per instance as for every other device (FailNextWrites fails LED reports too).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "emulator/light_block_firmware.h"

namespace emulator {

namespace headset {
inline constexpr int kInterface = 3;
inline constexpr std::uint8_t kLedReportId = 0xFF;
inline constexpr std::size_t kLedReportSize = 17;  // with the id byte
using LedReport = std::array<std::uint8_t, kLedReportSize>;
}  // namespace headset

// The headset's collection: consumer control 0x0C/0x01 with the event report (id 3, one 16-bit
// usage), the command report (id 4, 63 bytes each way) and the LED output report (id 0xFF, 16
// bytes).
std::vector<std::uint8_t> HeadsetCollectionDescriptor();

// The headset's light side as the pad's description holds it, on the headset's interface and
// identity: three static profiles, the firmware's own bytes, status block {100, 0, 0, 0, 7, 0}.
LightBlockDescription StandardHeadset();

class HeadsetFirmware : public LightBlockFirmware {
 public:
  explicit HeadsetFirmware(LightBlockDescription description = StandardHeadset());

  void HandleOtherReport(const Target& target, const Report& report, bool controlPipe, FirmwarePort& port) override;

  // The LED reports taken so far, oldest first (the latest kKeptLedReports at least), and the
  // count of every one taken since the firmware was made.
  static constexpr std::size_t kKeptLedReports = 4096;
  const std::vector<headset::LedReport>& LedReports() const { return m_ledReports; }
  std::size_t LedReportCount() const { return m_ledReportCount; }
  void ClearLedReports() { m_ledReports.clear(); }
  // Reports of id 0xFF that came another way than the control pipe, or with another length.
  std::size_t StrayReports() const { return m_strayReports; }

 private:
  std::vector<headset::LedReport> m_ledReports;
  std::size_t m_ledReportCount = 0;
  std::size_t m_strayReports = 0;
};

namespace models {
// A headset on the emulated bus answering with a HeadsetFirmware.
std::shared_ptr<VirtualDevice> MakeHeadset(const LightBlockDescription& description = StandardHeadset());
// The headset asks to be read back (usage 0x401 on its collection). False when it is not plugged.
bool HeadsetAskToBeRead(VirtualDevice& device);
}  // namespace models

}  // namespace emulator
