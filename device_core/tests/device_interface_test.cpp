// The base behaviour of every virtual operation of the device base class: what a device class
// that does not override an operation answers, and that the operations without a result leave
// the device as it was.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "device_core/light_effects.h"
#include "device_core/ostrel_usb_device.h"
#include "platform/win/winclock.h"
#include "platform/win/winshell.h"

namespace {

// The tests use this count as the frame's edge: LED 5 is the last one inside, and index 6 is the
// first one outside.
constexpr int kLeds = 6;

// Red, green and blue differ from each other and from zero, so a swapped or dropped channel shows
// up. Light 4 lets the static effect show the colour at full strength.
LightInfo SomeSetting() {
  LightInfo info;
  info.SelectItem = 3;
  info.Light = 4;
  info.Speed = 2;
  info.Fx = 1;
  info.MultiColor = 0;
  info.Red = 0x12;
  info.Green = 0x34;
  info.Blue = 0x56;
  return info;
}

// What can be seen of a device from outside: frame, settings, effect buffers, stored numbers.
std::string Observe(COstrelUSBDevice& device) {
  // Builds a text snapshot. Two snapshots, taken before and after a call, are compared as strings,
  // so a mismatch prints both states in readable form.
  std::ostringstream out;
  lighting::LightEngineState& engine = device.GetLightEngine();
  out << "leds " << device.GetLedCount() << ":";
  // Runs over the fixed kLeds rather than the device's own count. If an operation shrinks the
  // frame, the LEDs outside it read as 0 and the snapshots still line up field by field.
  for (int led = 0; led < kLeds; ++led) out << ' ' << PackLedColor(device.GetLedColor(led));
  const LightInfo info = engine.m_lightInfo.Load();
  // The casts to int matter because byte fields written to a stream come out as characters, not
  // numbers.
  out << " | light " << int(info.SelectItem) << ',' << int(info.Light) << ',' << int(info.Red);
  const AudioLightInfo audio = device.GetAudioLightInfo(0);
  out << " | audio " << int(audio.AudioMode) << ',' << int(audio.FgColorR);
  out << " | glow";
  for (int led = 0; led < kLeds; ++led) out << ' ' << int(engine.m_effect.m_glowLevel[led].load());
  out << " | ring";
  for (int i = 0; i < 4; ++i) out << ' ' << int(engine.m_effect.m_ring[i].load());
  out << " | page " << device.GetFunctionPage() << " index " << device.GetDeviceIndex() << " key "
      << device.GetSelectedKeyIndex() << " keymap " << device.GetKeyMap().size();
  return out.str();
}

// Each number is followed by a space, so {1, 2} gives "[1 2 ]" and an empty list gives exactly
// "[]", which the GetMacroList row expects.
std::string Text(const std::vector<int>& list) {
  std::string text = "[";
  for (int v : list) text += std::to_string(v) + ' ';
  return text + "]";
}

class DeviceInterface : public ::testing::Test {
 protected:
  void SetUp() override {
    // The clock stands still at 5000, so an effect that reads the time itself and one that is
    // handed the time work from the same value.
    platform::Clock::UseManual(5000);
    // The count has to come before the colour: a colour for an LED outside the frame is ignored,
    // and setting the count clears the colours already there.
    device.SetLedCount(kLeds);
    device.SetLightInfo(SomeSetting());
    device.SetLedColor(1, LedColor{1, 2, 3, 4});
    lighting::LightEffectState& effect = device.GetLightEngine().m_effect;
    // These uneven starting levels and ring entries serve the glow and ring test, where LEDs 0 and
    // 2 must react and LED 1 must stay at 0.
    effect.m_glowLevel[0] = 255;
    effect.m_glowLevel[2] = 100;
    effect.m_ring[0] = 1;
    effect.m_ring[2] = 1;
  }
  // The manual clock is switched on through a static call and would outlive the fixture, so later
  // tests in the same process would run on stopped time.
  void TearDown() override { platform::Clock::UseReal(); }

  COstrelUSBDevice device;
};

TEST_F(DeviceInterface, EveryOperationAnswersWithTheBaseBehaviour) {
  // "same" means the operation has no result and leaves everything observable as it was.
  const std::string same = "same";
  // The expected text has two roles: it is compared with what the call returns, and the value
  // "same" also switches on the before-and-after snapshot comparison.
  struct Row {
    const char* operation;
    std::function<std::string(COstrelUSBDevice&)> call;
    std::string expected;
  };
  const std::vector<Row> rows = {
      {"ApplyProfile", [](COstrelUSBDevice& d) { return std::to_string(d.ApplyProfile()); }, "0"},
      {"SendLightFrame", [&](COstrelUSBDevice& d) { d.SendLightFrame(); return same; }, same},
      {"GetLedColor outside the frame", [](COstrelUSBDevice& d) { return std::to_string(PackLedColor(d.GetLedColor(kLeds))); }, "0"},
      {"GetLedColor -1", [](COstrelUSBDevice& d) { return std::to_string(PackLedColor(d.GetLedColor(-1))); }, "0"},
      {"SetLedColor outside the frame", [&](COstrelUSBDevice& d) { d.SetLedColor(kLeds, LedColor{9, 9, 9, 9}); return same; }, same},
      {"OnConnected", [&](COstrelUSBDevice& d) { d.OnConnected(); return same; }, same},
      {"SyncFromDevice", [&](COstrelUSBDevice& d) { d.SyncFromDevice(); return same; }, same},
      {"OnTimer1003", [&](COstrelUSBDevice& d) { d.OnTimer1003(); return same; }, same},
      {"OnTimer1004", [&](COstrelUSBDevice& d) { d.OnTimer1004(); return same; }, same},
      {"PollPowerStatus", [&](COstrelUSBDevice& d) { d.PollPowerStatus(); return same; }, same},
      {"IsOnline", [](COstrelUSBDevice& d) { return std::to_string(d.IsOnline()); }, "1"},
      {"LoadProfile 0", [](COstrelUSBDevice& d) { return std::to_string(d.LoadProfile(0)); }, "0"},
      {"LoadProfile 1", [](COstrelUSBDevice& d) { return std::to_string(d.LoadProfile(1)); }, "0"},
      {"RefreshPage", [&](COstrelUSBDevice& d) { d.RefreshPage(1); return same; }, same},
      {"RefreshKeyList", [&](COstrelUSBDevice& d) { d.RefreshKeyList(); return same; }, same},
      {"RestoreDefaults", [&](COstrelUSBDevice& d) { d.RestoreDefaults(); return same; }, same},
      {"GetMacroList", [](COstrelUSBDevice& d) { return Text(d.GetMacroList()); }, "[]"},
      {"WriteMacros", [](COstrelUSBDevice& d) { return std::to_string(d.WriteMacros(0, {KeyListEntry{0, 0x70, 1, 0, 0, 0x10, 1, 0}})); }, "0"},
      {"SyncMacros", [](COstrelUSBDevice& d) { return std::to_string(d.SyncMacros(0)); }, "0"},
      {"WriteMacro", [](COstrelUSBDevice& d) { return std::to_string(d.WriteMacro({0})); }, "0"},
      {"WriteSettings", [](COstrelUSBDevice& d) { return std::to_string(d.WriteSettings(0, 0, 1, 1920, 1080)); }, "0"},
      {"LoadLists", [&](COstrelUSBDevice& d) { d.LoadLists(); return same; }, same},
      {"GetFunctionPage", [](COstrelUSBDevice& d) { return std::to_string(d.GetFunctionPage()); }, "1"},
      {"SetProfilePaths", [&](COstrelUSBDevice& d) { d.SetProfilePaths(); return same; }, same},
      {"GetProfilePath", [](COstrelUSBDevice& d) { return "'" + platform::ToUtf8(d.GetProfilePath().str()) + "'"; }, "''"},
      {"SaveProfile", [&](COstrelUSBDevice& d) { d.SaveProfile(); return same; }, same},
      {"GetDeviceIndex", [](COstrelUSBDevice& d) { return std::to_string(d.GetDeviceIndex()); }, "0"},
      {"SetDeviceIndex 3", [](COstrelUSBDevice& d) { d.SetDeviceIndex(3); return std::to_string(d.GetDeviceIndex()); }, "3"},
      {"SelectKey 7", [](COstrelUSBDevice& d) { d.SelectKey(7); return std::to_string(d.GetSelectedKeyIndex()); }, "7"},
      {"SetKeyMap", [](COstrelUSBDevice& d) { d.SetKeyMap({{1, 2}, {3, 4}}); return std::to_string(d.GetKeyMap().size()); }, "2"},
      {"SetMusicSpectrum", [&](COstrelUSBDevice& d) { const int levels[3] = {5, 6, 7}; d.SetMusicSpectrum(levels, 3); return same; }, same},
      {"SetExternalLightData", [&](COstrelUSBDevice& d) { const int values[6] = {}; d.SetExternalLightData(values, 6); return same; }, same},
      {"ReservedOperation", [&](COstrelUSBDevice& d) { d.ReservedOperation(); return same; }, same},
      {"ShowLightFrame without a page", [&](COstrelUSBDevice& d) { d.ShowLightFrame(); return same; }, same},
      {"SetLedColor 2", [](COstrelUSBDevice& d) { d.SetLedColor(2, LedColor{7, 8, 9, 10}); return std::to_string(PackLedColor(d.GetLedColor(2))); },
       std::to_string(PackLedColor(LedColor{7, 8, 9, 10}))},
      {"SetLightInfo", [](COstrelUSBDevice& d) {
         // Two fields change and red keeps its old value, so the result shows that the whole
         // setting is stored: 9, then 0x77 = 119, then the untouched 0x12 = 18.
         LightInfo info = SomeSetting();
         info.SelectItem = 9;
         info.Green = 0x77;
         d.SetLightInfo(info);
         const LightInfo stored = d.GetLightEngine().m_lightInfo.Load();
         return std::to_string(stored.SelectItem) + "," + std::to_string(stored.Green) + "," + std::to_string(stored.Red);
       }, "9,119,18"},
      {"SetAudioLightInfo without the lighting page", [](COstrelUSBDevice& d) {
         // The value must be stored even though there is no page to show it on. 0x44 reads back as
         // 68.
         AudioLightInfo info;
         info.AudioMode = 3;
         info.BkColorG = 0x44;
         d.SetAudioLightInfo(info);
         const AudioLightInfo stored = d.GetAudioLightInfo(1);
         return std::to_string(stored.AudioMode) + "," + std::to_string(stored.BkColorG);
       }, "3,68"},
      {"ShowFunctionPage without the tab layouts", [](COstrelUSBDevice& d) { d.ShowFunctionPage(5); return std::to_string(d.GetFunctionPage()); }, "5"},
      {"InitPage without a page", [](COstrelUSBDevice& d) {
         // The device enters with 6 LEDs. With no page to count buttons on, InitPage drops the
         // device's count and the engine frame's count to 0 together.
         d.InitPage();
         return std::to_string(d.GetKeyCount()) + "," + std::to_string(d.GetLedCount()) + "," +
                std::to_string(d.GetLightEngine().m_frame.GetLedCount());
       }, "0,0,0"},
  };
  for (const Row& row : rows) {
    // Each row gets its own device, because rows such as SetDeviceIndex and SelectKey leave
    // changes behind that would reach the rows after them.
    COstrelUSBDevice fresh;
    fresh.SetLedCount(kLeds);
    fresh.SetLightInfo(SomeSetting());
    fresh.SetLedColor(1, LedColor{1, 2, 3, 4});
    // The snapshot must be taken before the call, as the operation works on this very object.
    const std::string before = Observe(fresh);
    const std::string result = row.call(fresh);
    EXPECT_EQ(result, row.expected) << row.operation;
    // Rows that return a real answer skip the snapshot check, since several of them, the setters
    // for example, are meant to change the device.
    if (row.expected == same) {
      EXPECT_EQ(Observe(fresh), before) << row.operation << " changed the device";
    }
  }
}

TEST_F(DeviceInterface, LightingOperationsRunTheEngineOnTheDevicesOwnState) {
  // Each base effect renders the frame the engine renders from the same setting and state.
  struct Row {
    // The two callables are the same effect reached by two routes: through the device's virtual
    // operation, and directly through the engine function.
    const char* operation;
    std::function<void(COstrelUSBDevice&)> onDevice;
    std::function<void(lighting::LightEngineState&)> onEngine;
  };
  // Read once and captured by value in the blink rows. The device versions take no time argument,
  // so the match depends on the clock not moving during the test.
  const DWORD now = GetTickCount();
  const std::vector<Row> rows = {
      {"EffectBreathing", [](COstrelUSBDevice& d) { d.EffectBreathing(); }, [](lighting::LightEngineState& e) { lighting::EffectBreathing(e); }},
      {"EffectBreathingFourColors", [](COstrelUSBDevice& d) { d.EffectBreathingFourColors(); },
       [](lighting::LightEngineState& e) { lighting::EffectBreathingFourColors(e); }},
      {"EffectStatic", [](COstrelUSBDevice& d) { d.EffectStatic(); }, [](lighting::LightEngineState& e) { lighting::EffectStatic(e); }},
      {"EffectSpectrumCycle", [](COstrelUSBDevice& d) { d.EffectSpectrumCycle(); }, [](lighting::LightEngineState& e) { lighting::EffectSpectrumCycle(e); }},
      {"EffectBlink", [](COstrelUSBDevice& d) { d.EffectBlink(); }, [now](lighting::LightEngineState& e) { lighting::EffectBlink(e, now); }},
      {"EffectBlinkFourColors", [](COstrelUSBDevice& d) { d.EffectBlinkFourColors(); },
       [now](lighting::LightEngineState& e) { lighting::EffectBlinkFourColors(e, now); }},
      {"EffectOff", [](COstrelUSBDevice& d) { d.EffectOff(); }, [](lighting::LightEngineState& e) { lighting::EffectOff(e); }},
  };
  for (const Row& row : rows) {
    COstrelUSBDevice fresh;
    fresh.SetLedCount(kLeds);
    fresh.SetLightInfo(SomeSetting());
    // The twin is a separate engine state given the same count and setting, so equal frames mean
    // the device ran the same effect on its own state.
    lighting::LightEngineState twin;
    lighting::SetLedCount(twin, kLeds);
    twin.m_lightInfo.Store(SomeSetting());
    // Effects such as breathing carry a counter from one call to the next. Three calls on both
    // sides would expose a step run twice, or state kept in another place; only the last frame is
    // compared.
    for (int frame = 0; frame < 3; ++frame) {
      row.onDevice(fresh);
      row.onEngine(twin);
    }
    for (int led = 0; led < kLeds; ++led)
      EXPECT_EQ(PackLedColor(fresh.GetLedColor(led)), PackLedColor(twin.m_frame.GetLedColor(led)))
          << row.operation << " LED " << led;
  }
  // The static effect at the top brightness is visible: the forwarding reaches the frame.
  device.EffectStatic();
  // LED 0 had no colour before this call, so 0x12 can only come from the setting. The check on the
  // last LED shows that the effect reaches the frame's end.
  EXPECT_EQ(device.GetLedColor(0).red, 0x12);
  EXPECT_EQ(device.GetLedColor(kLeds - 1).blue, 0x56);
}

// The steps build on each other: each expected level or ring position starts from what the
// previous call left, so they can't be reordered on their own.
TEST_F(DeviceInterface, GlowAndRingOperationsWorkOnTheDevicesEffectBuffers) {
  lighting::LightEffectState& effect = device.GetLightEngine().m_effect;

  // Mode 20 has its own curve (255 loses 45); a mode that only wraps to 20 as a byte keeps the
  // curve of every other mode (255 loses 40).
  device.DecayGlow(0, 276);
  // 276 - 256 = 20, so a mode cut down to a byte would use the curve of mode 20 and leave 210
  // instead of 215.
  EXPECT_EQ(effect.m_glowLevel[0].load(), 215);
  device.DecayGlow(0, 20);
  EXPECT_EQ(effect.m_glowLevel[0].load(), 170);  // 215 has bit 7 set: loses 45
  // LEDs outside the glow buffer are ignored instead of wrapping onto another LED.
  device.DecayGlow(2 + 256, 0);
  // As a byte, both 258 and -254 become 2. If either wrapped, LED 2 would lose 30 and drop from
  // 100 to 70.
  device.DecayGlow(-254, 0);
  EXPECT_EQ(effect.m_glowLevel[2].load(), 100);

  device.TriggerRingGlow();  // ring positions 0 and 2 are set
  // LED 0 rises from 170 and LED 2 from 100, both straight to 255: a trigger sets the level and
  // doesn't add to it.
  EXPECT_EQ(effect.m_glowLevel[0].load(), 255);
  EXPECT_EQ(effect.m_glowLevel[1].load(), 0);
  EXPECT_EQ(effect.m_glowLevel[2].load(), 255);

  // A non-zero argument turns the ring one place to the right, so the entries at 0 and 2 move to 1
  // and 3. Zero turns it back to the left.
  device.RotateRing(1);
  EXPECT_EQ(effect.m_ring[1].load(), 1);
  EXPECT_EQ(effect.m_ring[3].load(), 1);
  EXPECT_EQ(effect.m_ring[0].load(), 0);
  device.RotateRing(0);
  EXPECT_EQ(effect.m_ring[0].load(), 1);
  EXPECT_EQ(effect.m_ring[2].load(), 1);

  // The ring must be empty before the partial rotation below, or the entries left at 0 and 2 would
  // mix with the ones set there.
  device.ClearEffectBuffers();
  for (int led = 0; led < kLeds; ++led) EXPECT_EQ(effect.m_glowLevel[led].load(), 0) << led;
  for (int i = 0; i < lighting::kRingSize; ++i) EXPECT_EQ(effect.m_ring[i].load(), 0) << i;

  // Part of the ring: the entry at 7 of the first 8 moves to 0; entries from 8 on stay.
  effect.m_ring[7] = 1;
  // Position 8 is the first one outside the turning part. A rotation of the whole ring would move
  // this entry to 9 and the one from 7 into its place.
  effect.m_ring[8] = 1;
  device.RotateRingPart(8, true);
  EXPECT_EQ(effect.m_ring[0].load(), 1);
  EXPECT_EQ(effect.m_ring[7].load(), 0);
  EXPECT_EQ(effect.m_ring[8].load(), 1);
  // Counting up, 191 + 1 reaches the maximum of 192, which is itself outside the range, so the
  // counter restarts at 0.
  EXPECT_EQ(COstrelUSBDevice::NextRampStep(true, 192, 191, 1), 0);
}

TEST_F(DeviceInterface, SequenceStepsAndLayersOfTheBaseDrawIntoTheDevicesFrame) {
  LightInfo step = SomeSetting();
  step.SelectItem = 1;  // static
  // The step takes its setting as an argument and fills the frame. It has to run before the off
  // layer, which only darkens LEDs and needs colours to work on.
  device.SequenceStepStatic(step);
  EXPECT_EQ(device.GetLedColor(0).red, 0x12);
  EXPECT_EQ(device.GetLedColor(kLeds - 1).green, 0x34);

  // The off layer darkens the LEDs its items name; the others keep the step's colour.
  std::vector<LightInfo> items(kLeds);
  // The position in the list is the LED's index, so this entry addresses LED 2. The other entries
  // keep their default values and name no LED.
  items[2].SelectItem = 4;  // off
  items[2].Present = 1;
  device.ApplyLayerOff(items);
  // The packed value covers alpha as well as the three colours, so the LED must be fully cleared
  // and not just dimmed.
  EXPECT_EQ(PackLedColor(device.GetLedColor(2)), 0u);
  EXPECT_EQ(device.GetLedColor(3).red, 0x12);
}

}  // namespace
