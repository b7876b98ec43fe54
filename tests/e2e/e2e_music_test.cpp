// The music light mode without a sound server: the audio backend selected as the program selects
// it with PELLIX_AUDIO=fake plays its stand-in, the main window's capture turns it into spectra,
// and the frames that the keyboard receives in its music mode change as the music goes on.
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "devices/keyboard_codec.h"
#include "devices/keyboard_device.h"
#include "emulator/keyboard_firmware.h"
#include "platform/audio/audio.h"
#include "tests/e2e/e2e_device_pages.h"
#include "tests/support/audio_support.h"

using namespace DuiLib;

namespace pellix::e2e {
namespace {

// The keyboard's music mode (its device light mode).
constexpr BYTE kMusicMode = 20;

class MusicScenario : public DevicePageTest {
 protected:
  void SetUp() override {
    // The fake's script is fresh and the previous backend comes back at the end (m_audio).
    const char* saved = std::getenv("PELLIX_AUDIO");
    const std::string savedValue = saved ? saved : "";
    ::setenv("PELLIX_AUDIO", "fake", 1);
    platform::audio::SelectBackendFromEnvironment();
    if (saved) {
      ::setenv("PELLIX_AUDIO", savedValue.c_str(), 1);
    } else {
      ::unsetenv("PELLIX_AUDIO");
    }
    DevicePageTest::SetUp();
  }

  test_support::ScopedFakeAudio m_audio;
};

TEST_F(MusicScenario, TheKeyboardsMusicModeFramesMoveWithTheStandIn) {
  auto* keyboard = dynamic_cast<COstrelKeyboardDevice*>(OpenPage(kKeyboard));
  ASSERT_NE(keyboard, nullptr);
  auto* modes = FindInAs<CComboUI>(keyboard, L"light_combo_modeSelect");
  ASSERT_NE(modes, nullptr);
  int music = -1;
  for (int i = 0; i < modes->GetCount() && music < 0; ++i)
    if (keyboard::DeviceModeOfIndex(keyboard->GetLightModeCodes(), i) == kMusicMode) music = i;
  ASSERT_GE(music, 0) << "the mode list has the music mode";
  ASSERT_TRUE(SelectItem(modes, music));

  auto& firmware = Firmware<emulator::KeyboardFirmware>(kKeyboard);
  auto frameCount = [&] {
    auto lock = Emulated(kKeyboard).Lock();
    return firmware.LightFrames().size();
  };
  // Two seconds of the stream (a frame every 30 ms): four beats and a stretch of the sweep.
  const std::size_t first = frameCount();
  ASSERT_TRUE(PumpUntil([&] { return frameCount() >= first + 66; }, 20000)) << "the keyboard gets its frames";
  std::set<std::vector<std::uint8_t>> distinct;
  {
    auto lock = Emulated(kKeyboard).Lock();
    const auto& frames = firmware.LightFrames();
    for (std::size_t i = first; i < frames.size(); ++i) distinct.insert(frames[i].bytes);
  }
  Snap("music mode");
  EXPECT_GE(distinct.size(), 10u) << "the frames follow the music";
}

}  // namespace
}  // namespace pellix::e2e
