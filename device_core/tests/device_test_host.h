// Test doubles of what the device base class and the device widgets live among: the factories of
// the device controls, a device class that records the virtual operations the device tab calls,
// an owner window (the main window's part) that records the messages it is sent, and stepping
// the clock for the device tab's timer chains.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "device_core/ostrel_usb_device.h"
#include "pages/device_key_button_ui.h"
#include "pages/device_option_ui.h"
#include "pages/light_control_ui.h"
#include "pages/magic_control_ui.h"
#include "pages/mp_device_power_ui.h"
#include "pages/select_panel_ui.h"
#include "platform/dui/builder.h"
#include "platform/win/winclock.h"
#include "platform/win/winmsg.h"
#include "tests/support/dui_support.h"

namespace device_test {

// The registration the start-up does for the controls of these areas.
inline void RegisterDeviceControls() {
  DuiLib::CControlFactory* factory = DuiLib::CControlFactory::GetInstance();
  factory->RegistControl(L"COstrelUSBDevice", &CreateOstrelUSBDevice);
  factory->RegistControl(L"CDeviceKeyButtonUI", &CreateDeviceKeyButtonUI);
  factory->RegistControl(L"CSelectPanelUI", &CreateSelectPanelUI);
  factory->RegistControl(L"CDeviceOptionUI", &CreateDeviceOptionUI);
  factory->RegistControl(L"CMpDevicePowerUI", &CreateMpDevicePowerUI);
  factory->RegistControl(L"CMagicControlUI", &CreateMagicControlUI);
  factory->RegistControl(L"CLightControlUI", &CreateLightControlUI);
}

// A device class that overrides what the device tab drives and counts the calls, noting whether
// each ran on the thread that made the device (the user-interface thread).
class RecordingDevice : public COstrelUSBDevice {
 public:
  struct Calls {
    int connected = 0, sync = 0, timer1003 = 0, timer1004 = 0, power = 0, online = 0, preview = 0;
  };

  void OnConnected() override { Count(m_calls.connected); }
  void SyncFromDevice() override { Count(m_calls.sync); }
  void OnTimer1003() override { Count(m_calls.timer1003); }
  void OnTimer1004() override { Count(m_calls.timer1004); }
  void PollPowerStatus() override { Count(m_calls.power); }
  int IsOnline() override {
    Count(m_calls.online);
    return m_online;
  }
  void ShowLightFrame() override {
    Count(m_calls.preview);
    COstrelUSBDevice::ShowLightFrame();
  }

  void SetOnline(int online) { m_online = online; }
  const Calls& GetCalls() const { return m_calls; }
  bool AllOnCreatingThread() const { return !m_otherThread; }

 private:
  void Count(int& counter) {
    ++counter;
    if (std::this_thread::get_id() != m_thread) m_otherThread = true;
  }

  Calls m_calls;
  int m_online = 1;
  std::thread::id m_thread = std::this_thread::get_id();
  bool m_otherThread = false;
};

// The main window's part: records every UWM_WIRELESS_MODE_RESULT and shows or hides the tab of
// the device as the main window does (lParam 1 shows it when hidden, 0 hides it).
class RecordingOwner {
 public:
  struct Message {
    WPARAM wParam;
    LPARAM lParam;
  };

  RecordingOwner() {
    m_hwnd = platform::CreateWindowHandle([this](HWND, UINT msg, WPARAM wParam, LPARAM lParam) -> LRESULT {
      if (msg == UWM_WIRELESS_MODE_RESULT) {
        m_messages.push_back({wParam, lParam});
        if (m_tab != nullptr && lParam == 1 && !m_tab->IsShown()) m_tab->SetVisible(true);
        if (m_tab != nullptr && lParam == 0) m_tab->SetVisible(false);
      }
      return 0;
    });
  }
  ~RecordingOwner() { DestroyWindow(m_hwnd); }
  RecordingOwner(const RecordingOwner&) = delete;
  RecordingOwner& operator=(const RecordingOwner&) = delete;

  HWND GetHWND() const { return m_hwnd; }
  void ManageTab(CDeviceOptionUI* tab) { m_tab = tab; }
  const std::vector<Message>& Messages() const { return m_messages; }
  // The lParam values received, in order.
  std::vector<LPARAM> Results() const {
    std::vector<LPARAM> results;
    for (const Message& m : m_messages) results.push_back(m.lParam);
    return results;
  }

 private:
  HWND m_hwnd = nullptr;
  CDeviceOptionUI* m_tab = nullptr;
  std::vector<Message> m_messages;
};

// While it lives, a thread that waits on the clock (the end command pauses 10 ms, also inside a
// timer handler on the user-interface thread) is released by stepping the clock by stepMs
// (kReleaseStepMs unless a test waits out longer time-outs), then the releaser waits for that
// thread to wake (at most wakeWaitMs of real time) before it looks again, so the clock moves on
// by no more than what the waits asked for.
class SleepReleaser {
 public:
  static constexpr std::uint32_t kReleaseStepMs = 10;

  explicit SleepReleaser(std::uint32_t stepMs = kReleaseStepMs, int wakeWaitMs = 500)
      : m_thread([this, stepMs, wakeWaitMs] {
          while (!m_stop.load()) {
            if (platform::Clock::TimedWaiters() == 0) {
              std::this_thread::yield();
              continue;
            }
            platform::Clock::Advance(stepMs);
            m_released += stepMs;
            const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(wakeWaitMs);
            while (platform::Clock::TimedWaiters() > 0 && std::chrono::steady_clock::now() < until && !m_stop.load())
              std::this_thread::yield();
          }
        }) {}
  ~SleepReleaser() {
    m_stop = true;
    m_thread.join();
  }
  SleepReleaser(const SleepReleaser&) = delete;
  SleepReleaser& operator=(const SleepReleaser&) = delete;
  // Milliseconds the clock was stepped to release waits.
  int Released() const { return m_released.load(); }

 private:
  std::atomic<bool> m_stop{false};
  std::atomic<int> m_released{0};
  std::thread m_thread;
};

// How many notifications of the type the control sent to the host window.
inline int CountFrom(const pellix::test::DuiHost& host, const std::wstring& type, const DuiLib::CControlUI* sender) {
  int n = 0;
  for (const pellix::test::NoteRecord& note : host.Notes()) n += (note.type == type && note.pSender == sender) ? 1 : 0;
  return n;
}

// Steps the stepping clock by ms in steps of granularity, handing the due timers and messages
// to the user-interface thread (the calling one) after each step, so that a chain of one-shot
// timers runs at the times it arms itself for.
inline void Step(std::uint32_t ms, std::uint32_t granularity = 1) {
  pellix::test::DuiHost::Pump();
  for (std::uint32_t done = 0; done < ms; done += granularity) {
    platform::Clock::Advance(std::min(granularity, ms - done));
    pellix::test::DuiHost::Pump();
  }
}

}  // namespace device_test
