// The headset scenarios' fixture: the emulated headset's audio library stand-in as a process under
// PELLIX_HID=emulated starts it (the headset's two audio devices, no values), emptied at the end,
// and what the headset's page sets there, read back.
#pragma once

#include <string>
#include <vector>

#include "pages/voice6533_control_ui.h"
#include "platform/conflib/control.h"
#include "tests/e2e/e2e_device_pages.h"

namespace pellix::e2e {

class HeadsetStoreTest : public DevicePageTest {
 protected:
  // The emulated headset's two audio devices in the store: playback (id 1) and recording (id 2).
  static constexpr int kPlayback = 1;
  static constexpr int kRecording = 2;

  void SetUp() override {
    DevicePageTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_TRUE(store.Loaded());
    store.Reset(true);
  }
  void TearDown() override {
    DevicePageTest::TearDown();
    if (store.Loaded()) store.Reset(false);
  }

  // The headset page's equaliser and microphone control; null before the page exists.
  CVoice6533ControlUI* Voice() {
    return dynamic_cast<CVoice6533ControlUI*>(FindIn(Device(kHeadset), L"Voice6533ControlItem"));
  }
  // The playback device's ten bands ("EQ_Slider1" to "EQ_Slider10"); -999 for one without a value.
  std::vector<int> StoredBands() {
    std::vector<int> bands;
    for (int b = 1; b <= 10; ++b) {
      const std::string v = store.Value(kPlayback, ("EQ_Slider" + std::to_string(b)).c_str());
      bands.push_back(v == "-" ? -999 : std::stoi(v));
    }
    return bands;
  }
  // The recording device's microphone level (0.0 to 1.0); -1 without a value.
  float StoredMicLevel() {
    const std::string v = store.Value(kRecording, "VolumeScalarControl");
    return v == "-" ? -1.0f : std::stof(v);
  }

  conflib::Control store;
};

}  // namespace pellix::e2e
