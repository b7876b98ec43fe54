// A mouse pad page in a headless window with its device object attached to a pad of the emulated
// bus the way the main window attaches it, a temporary user data folder, an owner window that
// records what the pad sends it, and the device tab whose timers the pad's requests arm.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "device_core/tests/device_test_host.h"
#include "device_core/tests/device_test_link.h"
#include "devices/mouse_pad_device.h"
#include "devices/tests/user_data_folder.h"
#include "pages/device_profile_ui.h"
#include "emulator/light_block_firmware.h"
#include "tests/support/dui_support.h"
#include "tests/support/hid_support.h"

namespace pad_test {

inline constexpr int kBegin = 0x01, kEnd = 0x02, kInfo = 0x03, kReadConfig = 0x05, kWriteConfig = 0x06;

// Releases the waits of the link (the end command's 10 ms, the time-outs of reads that get no
// reply) by stepping the clock.
class ClockReleaser : public device_test::SleepReleaser {
 public:
  explicit ClockReleaser(std::uint32_t stepMs = kReleaseStepMs) : SleepReleaser(stepMs, 50) {}
};

// The main window's part: records the pad's messages.
class MessageOwner {
 public:
  struct Message {
    UINT msg;
    WPARAM wParam;
    LPARAM lParam;
  };
  MessageOwner() {
    m_hwnd = platform::CreateWindowHandle([this](HWND, UINT msg, WPARAM wParam, LPARAM lParam) -> LRESULT {
      if (msg == UWM_DEVICE_PROFILE_READ || msg == UWM_DEVICE_STATUS_BYTE) messages.push_back({msg, wParam, lParam});
      return 0;
    });
  }
  ~MessageOwner() { DestroyWindow(m_hwnd); }
  MessageOwner(const MessageOwner&) = delete;
  MessageOwner& operator=(const MessageOwner&) = delete;
  HWND GetHWND() const { return m_hwnd; }

  std::vector<Message> messages;

 private:
  HWND m_hwnd = nullptr;
};

inline void RegisterPadControls() {
  device_test::RegisterDeviceControls();
  RegisterProfileBar();
  DuiLib::CControlFactory::GetInstance()->RegistControl(L"OstrelMousePadDevice", &CreateOstrelMousePadDevice);
}

// A pad page of a few controls: the device tab, the pad picture with its fifteen LEDs and the
// lighting page's mode combo.
inline constexpr wchar_t kSmallPadSkin[] = LR"(<?xml version="1.0" encoding="utf-8"?>
<Window size="800,600">
  <VerticalLayout name="root">
    <DeviceOption name="pad_tab" height="40" />
    <OstrelMousePadDevice name="pad">
      <SelectPanel name="mousepad_device_key_light">
        <DeviceKeyButton name="light_0" /><DeviceKeyButton name="light_1" /><DeviceKeyButton name="light_2" />
        <DeviceKeyButton name="light_3" /><DeviceKeyButton name="light_4" /><DeviceKeyButton name="light_5" />
        <DeviceKeyButton name="light_6" /><DeviceKeyButton name="light_7" /><DeviceKeyButton name="light_8" />
        <DeviceKeyButton name="light_9" /><DeviceKeyButton name="light_10" /><DeviceKeyButton name="light_11" />
        <DeviceKeyButton name="light_12" /><DeviceKeyButton name="light_13" /><DeviceKeyButton name="light_14" />
      </SelectPanel>
      <LightControl name="LightControlItem">
        <Combo name="light_combo_modeSelect" />
      </LightControl>
    </OstrelMousePadDevice>
  </VerticalLayout>
</Window>)";

// One pad on the emulated bus, its page in a headless window and the device object attached to
// it as the main window attaches it (names, counts and folders of the pad's template row).
class PadRig {
 public:
  explicit PadRig(const emulator::LightBlockDescription& description = emulator::StandardMousePad(),
                  const wchar_t* skin = kSmallPadSkin, bool attach = true)
      : m_host(skin) {
    RegisterPadControls();
    device = m_bus.Plug(emulator::models::MakeLightBlockDevice(description));
    if (!m_host.Open(800, 600)) return;
    pad = m_host.FindAs<COstrelMousePadDevice>(L"pad");
    tab = m_host.FindAs<CDeviceOptionUI>(L"pad_tab");
    if (pad == nullptr || device == nullptr) return;
    pad->SetPageXmlPath(L"XML/DeviceXml/mousepaddevice.xml");
    pad->SetOwnerWindow(owner.GetHWND());
    pad->SetKeyCount(0);
    pad->SetLedCount(kMousePadLedCount);
    pad->SetProfileId(L"profile1");
    pad->SetDeviceName(L"MousePad");
    pad->SetDeviceIndex(kMousePadDeviceIndex);
    pad->SetLightConfigName(L"morvel_light");
    if (tab != nullptr) tab->AttachDevice(pad);
    pad->InitPage();
    attached = !attach || device_test::AttachCommandLink(pad->GetCommandLink(), *device, false);
  }
  ~PadRig() {
    if (pad != nullptr) {
      pad->StopLightThread();
      pad->CloseInputInterface();
    }
  }
  bool Ready() const { return pad != nullptr && attached; }

  emulator::LightBlockFirmware& Firmware() { return device->FirmwareAs<emulator::LightBlockFirmware>(); }
  emulator::LightBlock Block(int profile) {
    auto lock = device->Lock();
    return Firmware().Block(profile);
  }
  std::vector<int> Commands() const { return device_test::CommandsTaken(*device); }
  int Count(int command) const {
    const auto all = Commands();
    return static_cast<int>(std::count(all.begin(), all.end(), command));
  }
  // The requests of a command: offset and the data bytes it carried (length byte 4).
  struct Request {
    int offset;
    std::vector<BYTE> data;
  };
  std::vector<Request> RequestsOf(int command) const {
    std::vector<Request> out;
    for (const auto& w : device->Writes()) {
      const auto& r = w.report;
      if (r.size() != 64 || r[0] != 4 || r[3] != command) continue;
      out.push_back({r[5] | r[6] << 8, std::vector<BYTE>(r.begin() + 8, r.begin() + 8 + std::min<int>(r[4], 56))});
    }
    return out;
  }
  pellix::test::DuiHost& Host() { return m_host; }

 private:
  pellix::test::DuiEnvironment m_env;
  devices_test::ScopedUserData m_userData;
  test_support::ScopedEmulatedBus m_bus;

 public:
  MessageOwner owner;
  std::shared_ptr<emulator::VirtualDevice> device;
  COstrelMousePadDevice* pad = nullptr;
  CDeviceOptionUI* tab = nullptr;
  bool attached = false;

 private:
  pellix::test::DuiHost m_host;
};

// The link's open state while another thread holds lock and an open or close of the input
// channel (change) runs on a thread of its own, and once the lock is let go and change is done.
struct OpenState {
  bool whileHeld;
  bool after;
};
inline OpenState OpenStateAround(CDeviceLink& link, CCriticalSection& lock, const std::function<void()>& change) {
  std::atomic<bool> held{false}, release{false};
  std::thread holder([&] {
    CSingleLock hold(&lock, TRUE);
    held = true;
    while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  });
  while (!held) std::this_thread::yield();
  std::thread changer(change);
  // Time enough for a change that does not wait for the lock to be done.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  OpenState state{link.IsOpen() != FALSE, false};
  release = true;
  holder.join();
  changer.join();
  state.after = link.IsOpen() != FALSE;
  return state;
}

}  // namespace pad_test
