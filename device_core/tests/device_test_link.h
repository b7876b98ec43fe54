// A command interface on the emulated HID bus that answers every command report with an echo
// (status 0) and records the command bytes it was sent, for the tests of the device base class
// and of the device tab.
#pragma once

#include <gtest/gtest.h>

#include <cwchar>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "device_core/device_link.h"
#include "device_core/hid_device.h"
#include "platform/hid/hid_emulated.h"

namespace device_test {

class EchoCommandInterface : public platform::hid::emulated::Device {
 public:
  platform::hid::emulated::Take OnOutputReport(const platform::hid::emulated::Target& target,
                                               const std::vector<std::uint8_t>& report, DWORD, bool) override {
    if (report.size() > 3) {
      std::lock_guard<std::mutex> lock(m_mutex);
      m_commands.push_back(report[3]);
    }
    platform::hid::emulated::SendInputReport(m_plugId, target.interfaceNumber, report);
    return platform::hid::emulated::Take::Taken;
  }

  std::vector<int> Commands() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_commands;
  }
  void SetPlugId(std::uint64_t id) { m_plugId = id; }

 private:
  std::mutex m_mutex;
  std::vector<int> m_commands;
  std::uint64_t m_plugId = 0;
};

// Plugs an echoing command interface (vendor page, report id 4, 63 data bytes each way) and
// unplugs it at the end.
class EchoDevicePlug {
 public:
  explicit EchoDevicePlug(USHORT productId = 0x5A01) : m_device(std::make_shared<EchoCommandInterface>()) {
    platform::hid::SelectBackend(platform::hid::Backend::Emulated);
    platform::hid::emulated::DeviceSpec spec;
    spec.attributes.VendorID = 0x7A3C;
    spec.attributes.ProductID = productId;
    spec.interfaces.push_back({1,
                               {0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01, 0x85, 0x04, 0x15, 0x00, 0x26, 0xFF,
                                0x00, 0x75, 0x08, 0x95, 0x3F, 0x09, 0x01, 0x81, 0x02, 0x09, 0x01, 0x91, 0x02,
                                0xC0}});
    m_plugId = platform::hid::emulated::Plug(spec, m_device);
    m_device->SetPlugId(m_plugId);
    wchar_t marker[32];
    std::swprintf(marker, 32, L"pid_%04x", productId);
    CHidDevice lister;
    if (lister.Enumerate()) {
      while (const wchar_t* path = lister.NextPath()) {
        if (std::wcsstr(path, marker) != nullptr) m_path = path;
      }
    }
    lister.FreePathList();
  }
  ~EchoDevicePlug() { platform::hid::emulated::Unplug(m_plugId); }
  EchoDevicePlug(const EchoDevicePlug&) = delete;
  EchoDevicePlug& operator=(const EchoDevicePlug&) = delete;

  // Opens the interface as the link's wired (or receiver) interface and marks the link open, as
  // the main window's attach does.
  bool Attach(CDeviceLink& link, bool wireless) {
    CHidDevice& hid = wireless ? link.GetReceiverInterface() : link.GetWiredInterface();
    if (m_path.empty() || !hid.Open(m_path.c_str(), TRUE, TRUE, TRUE, FALSE)) return false;
    link.SetLinkType(wireless ? kLinkTypeReceiver : kLinkTypeWired);
    link.SetOpen(TRUE);
    return true;
  }

  std::vector<int> Commands() { return m_device->Commands(); }

 private:
  std::shared_ptr<EchoCommandInterface> m_device;
  std::uint64_t m_plugId = 0;
  std::wstring m_path;
};

}  // namespace device_test
