// A CDeviceLink over the emulated bus: a wired keyboard and a 2.4 GHz receiver, both speaking the
// command set, opened as the main window opens them; the program clock in manual mode.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "device_core/device_link.h"
#include "emulator/firmware_commands.h"
#include "emulator/virtual_device.h"
#include "platform/hid/hid.h"
#include "platform/win/winclock.h"

namespace link_test {

using emulator::Report;

// Runs fn on a worker thread; whenever the worker (or anything) waits on the clock, steps it by
// stepMs. Returns when fn has returned.
template <class F>
void RunStepping(F&& fn, std::uint32_t stepMs = 1) {
  std::atomic<bool> done{false};
  std::thread worker([&] {
    fn();
    done = true;
  });
  while (!done) {
    if (platform::Clock::TimedWaiters() > 0) platform::Clock::Advance(stepMs);
    else std::this_thread::yield();
  }
  worker.join();
}

class LinkTest : public testing::Test {
 public:  // the case tables arrange the devices through lambdas
  void SetUp() override {
    platform::hid::SelectBackend(platform::hid::Backend::Emulated);
    platform::Clock::UseManual();
    m_wired = emulator::models::Make(emulator::models::kKeyboard, std::make_unique<emulator::CommandSetFirmware>());
    m_receiver =
        emulator::models::Make(emulator::models::kKeyboardReceiver, std::make_unique<emulator::CommandSetFirmware>());
    ASSERT_TRUE(m_wired->Plug());
    ASSERT_TRUE(m_receiver->Plug());
    ASSERT_TRUE(m_link.GetWiredInterface().Open(m_wired->CommandPath().c_str(), TRUE, TRUE, TRUE, FALSE));
    ASSERT_TRUE(m_link.GetReceiverInterface().Open(m_receiver->CommandPath().c_str(), TRUE, TRUE, TRUE, FALSE));
    m_link.SetOpen(TRUE);
    UseWireless(false);
  }
  void TearDown() override {
    LongUploadFlag = 0;
    m_link.SetOpen(FALSE);
    m_link.GetWiredInterface().Close();
    m_link.GetReceiverInterface().Close();
    m_wired->Unplug();
    m_receiver->Unplug();
    platform::Clock::UseReal();
  }

  void UseWireless(bool wireless) {
    m_link.SetLinkType(wireless ? kLinkTypeReceiver : kLinkTypeWired);
    m_active = wireless ? m_receiver.get() : m_wired.get();
  }
  emulator::VirtualDevice& Active() { return *m_active; }
  emulator::CommandSetFirmware& Firmware(emulator::VirtualDevice& device) {
    return device.FirmwareAs<emulator::CommandSetFirmware>();
  }
  emulator::CommandSetFirmware& Firmware() { return Firmware(*m_active); }

  // The command reports the device took, in order.
  static std::vector<Report> Sent(const emulator::VirtualDevice& device) {
    std::vector<Report> out;
    for (const auto& w : device.Writes())
      if (w.report.size() == kCommandReportSize && w.report[0] == kCommandReportId) out.push_back(w.report);
    return out;
  }
  std::vector<Report> Sent() const { return Sent(*m_active); }

  // A sealed 64-byte request of a command with zero data.
  static Report Request(BYTE command) {
    Report request(kCommandReportSize);
    InitCommandRequest(request.data(), command);
    SealCommandReport(request.data());
    return request;
  }
  // A command report the device sends unasked (a stray reply): queued now, or arriving delayMs
  // later (after the next exchange's request when that starts at once).
  void QueueStrayReply(emulator::VirtualDevice& device, BYTE command, std::uint32_t delayMs = 0) {
    Report stray = Request(command);
    ASSERT_TRUE(device.SendInputReport(1, stray, delayMs));
  }

  CDeviceLink m_link;
  std::shared_ptr<emulator::VirtualDevice> m_wired;
  std::shared_ptr<emulator::VirtualDevice> m_receiver;
  emulator::VirtualDevice* m_active = nullptr;
};

}  // namespace link_test
