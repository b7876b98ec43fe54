/*
 * Emulates a headset by adding an LED report recorder to the light-block firmware, which keeps
 * answering the light commands. MakeHeadset joins the description's identity, a single interface
 * and a HeadsetFirmware into a virtual device, and HeadsetAskToBeRead sends an event from it. An
 * LED report ends either in m_ledReports or in the stray count, so a misrouted report can be told
 * from one that never came.
 */
#include "emulator/headset_firmware.h"

#include <algorithm>

#include "emulator/report_descriptors.h"

namespace emulator {

std::vector<std::uint8_t> HeadsetCollectionDescriptor() {
  // Global items stay in force until changed, so the LED report inherits the 8-bit size, the
  // 0..255 range and the vendor page from the command report and changes only the count. Logical
  // limits are signed, which is why 255 takes a two-byte item: a one-byte 0xFF would mean -1.
  return {
      0x05, 0x0C, 0x09, 0x01, 0xA1, 0x01,        // Consumer, Consumer Control, Application
      0x85, descriptors::kConsumerReportId,
      0x15, 0x00, 0x27, 0xFF, 0xFF, 0x00, 0x00,  //   logical 0..65535
      0x19, 0x00, 0x2A, 0xFF, 0xFF,              //   usages 0..0xFFFF
      0x75, 0x10, 0x95, 0x01, 0x81, 0x00,        //   one 16-bit slot, Input (Array)
      0x85, descriptors::kCommandReportId,
      0x06, 0x1C, 0xFF,                          //   vendor page 0xFF1C
      0x15, 0x00, 0x26, 0xFF, 0x00, 0x75, 0x08, 0x95, 0x3F,  // 63 bytes
      0x09, 0x01, 0x81, 0x02,                    //   Input (Var)
      0x09, 0x02, 0x91, 0x02,                    //   Output (Var)
      0x85, headset::kLedReportId,
      0x95, 0x10, 0x09, 0x03, 0x91, 0x02,        //   16 bytes, Output (Var): the LED report
      0xC0,
  };
}

LightBlockDescription StandardHeadset() {
  LightBlockDescription d = StandardMousePad();
  d.vendorId = 0;
  d.productId = 0;
  d.status = {100, 0, 0, 0, 7, 0};
  d.commandInterface = headset::kInterface;
  return d;
}

HeadsetFirmware::HeadsetFirmware(LightBlockDescription description) : LightBlockFirmware(std::move(description)) {}

void HeadsetFirmware::HandleOtherReport(const Target& target, const Report& report, bool controlPipe, FirmwarePort&) {
  if (report.empty() || report[0] != headset::kLedReportId) return;
  if (!controlPipe || report.size() != headset::kLedReportSize || target.interfaceNumber != headset::kInterface) {
    ++m_strayReports;
    return;
  }
  // Trimming waits until 8192 reports are held and then drops the oldest 4096 at once, so the
  // vector is not shifted for each new report. The total count is unaffected.
  if (m_ledReports.size() >= 2 * kKeptLedReports)
    m_ledReports.erase(m_ledReports.begin(), m_ledReports.begin() + kKeptLedReports);
  headset::LedReport r{};
  std::copy(report.begin(), report.end(), r.begin());
  m_ledReports.push_back(r);
  ++m_ledReportCount;
}

namespace models {

std::shared_ptr<VirtualDevice> MakeHeadset(const LightBlockDescription& description) {
  DeviceIdentity identity;
  identity.vendorId = description.vendorId;
  identity.productId = description.productId;
  identity.version = description.release;
  std::vector<InterfaceDescription> interfaces = {{headset::kInterface, HeadsetCollectionDescriptor()}};
  return VirtualDevice::Create(identity, std::move(interfaces), std::make_unique<HeadsetFirmware>(description));
}

bool HeadsetAskToBeRead(VirtualDevice& device) {
  // The usage goes out low byte first: 0x0401 becomes 0x01, 0x04.
  return device.SendInputReport(headset::kInterface,
                                {descriptors::kConsumerReportId, static_cast<std::uint8_t>(kUsageReadMeBack),
                                 static_cast<std::uint8_t>(kUsageReadMeBack >> 8)});
}

}  // namespace models

}  // namespace emulator
