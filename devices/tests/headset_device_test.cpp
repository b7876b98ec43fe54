// The headset over the emulated headset: the LED output reports of a preview tick (their bytes,
// order, limits, the hidden button, a headset that refuses a report, a closed link), the connect
// sequence with the profile's equaliser setting and the page it fills, the settings block read
// back on request, the status block, the defaults restored, and the page build.
#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "devices/tests/headset_test_support.h"
#include "pages/device_key_button_ui.h"
#include "pages/light_control_ui.h"
#include "platform/win/winshell.h"

namespace {

using headset_test::ClockReleaser;
using headset_test::HeadsetRig;
using emulator::headset::LedReport;

// The code that the connect test expects twice in the list of commands taken, and that the sync
// test makes the firmware fail.
constexpr int kReadConfig = 0x05;
// These two marks and a shown value of 0 are tested together by Untouched, so a change of any one
// of the three counts as a touch.
constexpr DWORD kUntouchedColour = 0x123456;
constexpr int kUntouchedAlpha = 7;

// The LED buttons get a colour no frame gives, so that a button the preview did not touch shows.
void MarkButtons(COstrelHS6533Device& hs) {
  // Null entries are passed over here, while later tests dereference the list directly. They can
  // do so because the small skin has all thirteen buttons, light_0 to light_12.
  for (CDeviceKeyButtonUI* b : hs.GetLedButtons())
    if (b != nullptr) b->SetLightColor(kUntouchedColour, kUntouchedAlpha, 0);
}

// The locals start at 0, which matches neither mark, so a getter that filled in nothing would make
// this return false rather than pass as an untouched button.
bool Untouched(const CDeviceKeyButtonUI& b) {
  DWORD colour = 0;
  int alpha = 0;
  BYTE shown = 0;
  b.GetLightColor(&colour, &alpha, &shown);
  return colour == kUntouchedColour && alpha == kUntouchedAlpha && shown == 0;
}

// Stores colours only for the LEDs the vector covers, counted from 0. The tests call
// ShowLightFrame afterwards to send and show them, so a frame can be set and then held back.
void SetFrame(COstrelHS6533Device& hs, const std::vector<LedColor>& leds) {
  for (int i = 0; i < static_cast<int>(leds.size()); ++i) hs.SetLedColor(i, leds[i]);
}

// The channel value each report carries for each LED, as the headset takes them apart.
struct ReportKey {
  // Found in byte 1 of a report. 0x22 and 0x44 carry the same colours.
  BYTE group;
  // Found in byte 2 of a report. It gives both the colour channel and which part of the LEDs
  // follows: 0xAA + c for LEDs 0-6 and 0xAD + c for LEDs 7-12.
  BYTE block;
};
// The channel changes slowest, then the group, then the half of the LEDs. Report k has channel k /
// 4, group 0x22 when k % 4 is below 2, and block 0xAA + channel + 3 * (k % 2). For k = 6 that is
// channel 1, group 0x44 and block 0xAB.
constexpr std::array<ReportKey, 12> kReportOrder = {{{0x22, 0xAA}, {0x22, 0xAD}, {0x44, 0xAA}, {0x44, 0xAD},
                                                     {0x22, 0xAB}, {0x22, 0xAE}, {0x44, 0xAB}, {0x44, 0xAE},
                                                     {0x22, 0xAC}, {0x22, 0xAF}, {0x44, 0xAC}, {0x44, 0xAF}}};

// Channel c (0 red, 1 green, 2 blue) of LED i as the tick's reports of group carry it.
BYTE SentChannel(const std::vector<LedReport>& tick, BYTE group, int c, int led) {
  // The first matching report decides, so the tick passed in should hold one tick's reports only.
  // Channel values start at byte 4 in both halves: green of LED 9 is in block 0xAE at byte 4 + 9 -
  // 7 = 6.
  for (const LedReport& r : tick) {
    if (r[1] != group) continue;
    if (led < 7 && r[2] == 0xAA + c) return r[4 + led];
    if (led >= 7 && r[2] == 0xAD + c) return r[4 + led - 7];
  }
  // A returned 0 alone would look like a dark LED, so the missing report is recorded as a failure.
  // ADD_FAILURE is used because the ASSERT macros return without a value and cannot stand in a
  // function that returns a BYTE.
  ADD_FAILURE() << "no report of group " << int(group) << " for LED " << led;
  return 0;
}

TEST(HeadsetLedReports, NothingIsSentOrShownWithoutLightControl) {
  HeadsetRig rig;
  // Every use of rig.hs depends on this check: the rig leaves the pointer null when the window
  // does not open or the control is not found.
  ASSERT_TRUE(rig.Ready());
  MarkButtons(*rig.hs);
  SetFrame(*rig.hs, std::vector<LedColor>(13, LedColor{200, 100, 50, 255}));
  // The frame is already stored at this point, so the empty report list comes from the switch and
  // not from a lack of colours.
  rig.hs->SetLightControl(0);
  rig.hs->ShowLightFrame();
  EXPECT_TRUE(rig.LedReports().empty());
  for (CDeviceKeyButtonUI* b : rig.hs->GetLedButtons()) EXPECT_TRUE(Untouched(*b));
}

TEST(HeadsetLedReports, TwelveReportsInOrderWithBothGroupsEqualAndTheByteLeftFromTheReportBefore) {
  HeadsetRig rig;
  ASSERT_TRUE(rig.Ready());
  std::vector<LedColor> leds;
  // The three channels use separate ranges, 10-22, 40-52 and 70-82, so a byte taken from another
  // LED or another channel cannot match by chance.
  for (int i = 0; i < 13; ++i)
    leds.push_back(LedColor{static_cast<BYTE>(10 + i), static_cast<BYTE>(40 + i), static_cast<BYTE>(70 + i), 255});
  SetFrame(*rig.hs, leds);
  rig.hs->ShowLightFrame();
  const std::vector<LedReport> tick = rig.LedReports();
  ASSERT_EQ(tick.size(), 12u);
  for (std::size_t k = 0; k < tick.size(); ++k) {
    SCOPED_TRACE(k);
    const LedReport& r = tick[k];
    EXPECT_EQ(r[0], 0xFF);
    EXPECT_EQ(r[1], kReportOrder[k].group);
    EXPECT_EQ(r[2], kReportOrder[k].block);
    EXPECT_EQ(r[3], 0);
    // Bytes 4 to 10 hold up to seven channel values, and the rest of the 17-byte report has to
    // stay zero.
    for (int b = 11; b < 17; ++b) EXPECT_EQ(r[b], 0) << "byte " << b;
    // A report of LEDs 7-12 keeps byte 10 of the report just before it (LED 6 of that channel).
    if (r[2] >= 0xAD) {
      // In the expected order each report of LEDs 7-12 directly follows the LEDs 0-6 report of the
      // same group and channel, so k - 1 is the right partner. LEDs 7-12 fill only bytes 4 to 9,
      // which is why byte 10 is left over.
      EXPECT_EQ(r[10], tick[k - 1][10]);
    }
  }
  // Checked against a worked value as well as against the neighbour: LED 6 has red 16, and 16 *
  // 255 >> 8 is 15.
  EXPECT_EQ(tick[1][10], leds[6].red * 255 >> 8);
  for (int c = 0; c < 3; ++c) {
    for (int led = 0; led < 13; ++led) {
      const BYTE channel = c == 0 ? leds[led].red : c == 1 ? leds[led].green : leds[led].blue;
      // Full brightness is not an identity here: the shift divides by 256, so a channel of 52 goes
      // out as 13260 >> 8 = 51.
      EXPECT_EQ(SentChannel(tick, 0x22, c, led), channel * 255 >> 8) << "channel " << c << " LED " << led;
      EXPECT_EQ(SentChannel(tick, 0x44, c, led), SentChannel(tick, 0x22, c, led));
    }
  }
  // The preview shows the same frame: red | blue << 8 | green << 16 with the brightness byte.
  DWORD colour = 0;
  int alpha = 0;
  BYTE shown = 0;
  // LED 12 is the last one, so this also shows that the preview reaches the end of the button
  // list. The brightness arrives as a value of its own, and shown is now 1.
  rig.hs->GetLedButtons()[12]->GetLightColor(&colour, &alpha, &shown);
  EXPECT_EQ(colour, PreviewColorWord(leds[12]));
  EXPECT_EQ(alpha, 255);
  EXPECT_EQ(shown, 1);
}

TEST(HeadsetLedReports, ChannelValuesAreScaledByTheBrightnessAndLimitedTo247) {
  struct Case {
    LedColor colour;
    BYTE red, green, blue;
  };
  // The cases fix the order of the two steps: scale first, then limit. 248 at 255 scales to 247
  // and stays there, whereas limiting first would give 246. Likewise 255 at 128 gives 127, not the
  // 123 that a limit of 247 before scaling would leave.
  const Case cases[] = {
      {{255, 255, 255, 255}, 247, 247, 247},
      {{255, 255, 255, 128}, 127, 127, 127},
      {{248, 247, 246, 255}, 247, 246, 245},  // 247 is kept, only what lies above it is cut
      {{200, 100, 0, 0}, 0, 0, 0},
      {{255, 0, 255, 250}, 247, 0, 247},      // 249 > 247
  };
  HeadsetRig rig;
  ASSERT_TRUE(rig.Ready());
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.colour.red) << "," << int(c.colour.green) << "," << int(c.colour.blue)
                                    << " at " << int(c.colour.alpha));
    // The firmware keeps collecting reports, so without this the second case would count 24
    // instead of 12.
    rig.ClearLedReports();
    SetFrame(*rig.hs, std::vector<LedColor>(13, c.colour));
    rig.hs->ShowLightFrame();
    const auto tick = rig.LedReports();
    ASSERT_EQ(tick.size(), 12u);
    // The first and last LED of each half, which sit in bytes 4 and 10 of one report and bytes 4
    // and 9 of the other.
    for (int led : {0, 6, 7, 12}) {
      EXPECT_EQ(SentChannel(tick, 0x44, 0, led), c.red);
      EXPECT_EQ(SentChannel(tick, 0x44, 1, led), c.green);
      EXPECT_EQ(SentChannel(tick, 0x44, 2, led), c.blue);
    }
  }
}

TEST(HeadsetLedReports, AHiddenButtonIsNotColouredButItsLedIsSent) {
  HeadsetRig rig;
  ASSERT_TRUE(rig.Ready());
  MarkButtons(*rig.hs);
  CDeviceKeyButtonUI* hidden = rig.hs->GetLedButtons()[4];
  hidden->SetVisible(false);
  SetFrame(*rig.hs, std::vector<LedColor>(13, LedColor{90, 60, 30, 255}));
  rig.hs->ShowLightFrame();
  EXPECT_TRUE(Untouched(*hidden));
  // The visible neighbour is the control: it proves that the preview ran, so the hidden button was
  // skipped and not merely never reached.
  EXPECT_FALSE(Untouched(*rig.hs->GetLedButtons()[3]));
  const auto tick = rig.LedReports();
  ASSERT_EQ(tick.size(), 12u);
  // Hiding affects the page only. The LED still gets its scaled red, 90 * 255 >> 8 = 89.
  EXPECT_EQ(SentChannel(tick, 0x22, 0, 4), 90 * 255 >> 8);
}

TEST(HeadsetLedReports, LedsPastTheLedCountAreSentAsZero) {
  HeadsetRig rig;
  ASSERT_TRUE(rig.Ready());
  // The cut falls inside a report: LEDs 7 and 8 share theirs with LEDs 9-12, so the same report
  // must carry two values of 247 followed by four zeros.
  rig.hs->SetLedCount(9);
  SetFrame(*rig.hs, std::vector<LedColor>(9, LedColor{255, 255, 255, 255}));
  rig.hs->ShowLightFrame();
  const auto tick = rig.LedReports();
  ASSERT_EQ(tick.size(), 12u);
  for (int led = 0; led < 13; ++led) EXPECT_EQ(SentChannel(tick, 0x22, 1, led), led < 9 ? 247 : 0) << led;
}

TEST(HeadsetLedReports, AReportTheHeadsetRefusesEndsTheTickAndTheNextTickSendsAllTwelve) {
  HeadsetRig rig;
  ASSERT_TRUE(rig.Ready());
  SetFrame(*rig.hs, std::vector<LedColor>(13, LedColor{1, 2, 3, 255}));
  // Only one write is made to fail, so the second tick meets a headset that accepts reports again
  // and must start over from the first report.
  rig.device->FailNextWrites(1);
  rig.hs->ShowLightFrame();
  EXPECT_TRUE(rig.LedReports().empty()) << "the other eleven of the tick are not tried";
  rig.hs->ShowLightFrame();
  EXPECT_EQ(rig.LedReports().size(), 12u);
  {
    // The firmware is read directly here, so the test takes the device lock itself. The braces
    // release it before ClearLedReports takes the same lock.
    auto lock = rig.device->Lock();
    EXPECT_EQ(rig.Firmware().StrayReports(), 0u) << "every LED report goes through the control pipe, 17 bytes";
  }
  // A closed link: the interface is closed, nothing goes out and nothing hangs.
  rig.ClearLedReports();
  rig.hs->GetCommandLink().GetWiredInterface().Close();
  rig.hs->ShowLightFrame();
  EXPECT_TRUE(rig.LedReports().empty());
}

// --- Connect and profile.

// A profile whose equaliser is the custom preset "b" (index 1) and whose built-in slot 1 differs
// from the shipped one.
std::string Profile(int eqType) {
  // Each possible source of bands has its own numbers: built-in slot 1 holds 1 to 10, custom
  // preset "a" holds only -1, and "b" runs from -9 to 0. The bands found after loading therefore
  // tell which list was used. The type is spliced in between two raw strings.
  return R"({"profilename": "p", "profileUUID": "profile1", "Device": [{
    "LightInfo": {"SelectItem": 3, "Light": 2, "Speed": 1, "Fx": 0, "MultiColor": 0, "Red": 0, "Green": 255, "Blue": 0},
    "SystemSetStages": {"MagicEnable": 1, "MagicType": 3, "EqType": )" +
         std::to_string(eqType) + R"(, "CustomEqSeletIndex": 1,
                        "MicInSelect": 1, "MicInValue": 64, "MicMoniterSelect": 0, "MicMoniterValue": 12},
    "EQHzValueInfo": [null, [{"value": 1}, {"value": 2}, {"value": 3}, {"value": 4}, {"value": 5},
                             {"value": 6}, {"value": 7}, {"value": 8}, {"value": 9}, {"value": 10}]],
    "CustomEQNameInfo": [{"Name": "a"}, {"Name": "b"}],
    "CustomEQHzValueInfo": [
      [{"value": -1}, {"value": -1}, {"value": -1}, {"value": -1}, {"value": -1},
       {"value": -1}, {"value": -1}, {"value": -1}, {"value": -1}, {"value": -1}],
      [{"value": -9}, {"value": -8}, {"value": -7}, {"value": -6}, {"value": -5},
       {"value": -4}, {"value": -3}, {"value": -2}, {"value": -1}, {"value": 0}]]}]})";
}

TEST(HeadsetConnect, BlockReadProfileAudioStatePageAndLighting) {
  struct Case {
    int eqType;
    std::vector<int> bands;
  };
  const Case cases[] = {
      {13, {-9, -8, -7, -6, -5, -4, -3, -2, -1, 0}},  // the selected custom preset's bands
      {0, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},           // none: the bands the profile keeps for preset 1
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.eqType);
    // The rig writes this text as the user's profile1 before it builds the page, so the connect
    // that follows finds it in place.
    HeadsetRig rig(emulator::StandardHeadset(), headset_test::kSmallHeadsetSkin, Profile(c.eqType));
    ASSERT_TRUE(rig.Ready());
    {
      ClockReleaser releaser;
      rig.hs->OnConnected();
    }
    // The whole list is compared, so any further command, a settings write included, fails the
    // test.
    EXPECT_EQ(rig.Commands(), (std::vector<int>{kReadConfig, kReadConfig})) << "the block read back, nothing written";
    EXPECT_TRUE(rig.hs->GetLightSide().HasDeviceBytes());
    EXPECT_TRUE(rig.hs->GetLightSide().IsRunning());
    EXPECT_EQ(rig.hs->GetLightInfo().SelectItem, 3) << "the profile's light setting";

    const HeadsetSystemSetStages& s = rig.hs->GetSystemSetStages();
    EXPECT_EQ(s.EqType, c.eqType);
    EXPECT_EQ(s.CustomEqSeletIndex, 1);
    EXPECT_EQ(rig.hs->GetEqBands(), c.bands);
    ASSERT_EQ(rig.hs->GetCustomEqNames().size(), 2u);
    EXPECT_EQ(rig.hs->GetCustomEqNames()[1], DuiLib::CDuiString(L"b"));

    // The page.
    EXPECT_EQ(rig.Host().FindAs<DuiLib::CComboUI>(L"light_combo_modeSelect")->GetCount(), 9);
    CVoice6533ControlUI* voice = rig.hs->GetVoiceControl();
    ASSERT_NE(voice, nullptr);
    EXPECT_EQ(voice->GetEqType(), c.eqType);
    EXPECT_EQ(voice->GetCustomEqCount(), 2);
    EXPECT_EQ(voice->GetSelectedCustomEqIndex(), 1);
    EXPECT_EQ(voice->GetMicInValue(), 64);
    EXPECT_EQ(voice->GetMicMonitorValue(), 12);
    for (int b = 0; b < 10; ++b) EXPECT_EQ(voice->GetEqBandValue(b), c.bands[b]) << b;
    // The controls for custom presets are usable only with type 13. The run with type 0 must find
    // them disabled, although the profile still lists two presets.
    EXPECT_EQ(rig.Host().FindAs<DuiLib::CControlUI>(L"custom_eq_option_layout")->IsEnabled(), c.eqType == 13);
    CMagicControlUI* magic = rig.hs->GetMagicControl();
    ASSERT_NE(magic, nullptr);
    EXPECT_TRUE(magic->IsMagicEnabled());
    EXPECT_EQ(magic->GetMagicType(), 3);
  }
}

TEST(HeadsetConnect, TheBlockIsReadBeforeTheProfileSoTheFirstWriteCarriesTheHeadsetsOwnBytes) {
  HeadsetRig rig;
  ASSERT_TRUE(rig.Ready());
  ClockReleaser releaser;
  rig.hs->OnConnected();
  // Copied under the lock and before WriteSettings, because the write replaces the firmware's
  // block and the headset's original bytes could not be compared afterwards.
  const emulator::LightBlock own = [&] {
    auto lock = rig.device->Lock();
    return rig.Firmware().Block(0);
  }();
  const auto mirror = rig.hs->GetLightSide().GetMirror();
  EXPECT_EQ(mirror[4], own[4]);
  for (int i = 9; i < 21; ++i) EXPECT_EQ(mirror[i], own[i]) << i;
  EXPECT_EQ(rig.hs->WriteSettings(0, 0, 1, 1920, 1080), 1);
  const auto written = [&] {
    auto lock = rig.device->Lock();
    return rig.Firmware().Block(0);
  }();
  // These twelve bytes reach the written block through the mirror that the connect filled. A write
  // built on a mirror not yet read from the headset would replace them.
  for (int i = 9; i < 21; ++i) EXPECT_EQ(written[i], own[i]) << i;
  EXPECT_EQ(written[1], 0) << "the shipped default profile: wave";
}

TEST(HeadsetSync, AGoodReadSendsTheProfileIndexAndAFailedOneSendsNothing) {
  emulator::LightBlockDescription d = emulator::StandardHeadset();
  d.profileIndex = 2;
  HeadsetRig rig(d);
  ASSERT_TRUE(rig.Ready());
  ClockReleaser releaser;
  rig.hs->SyncFromDevice();
  ASSERT_EQ(rig.owner.messages.size(), 1u);
  EXPECT_EQ(rig.owner.messages[0].msg, UWM_DEVICE_PROFILE_READ);
  EXPECT_EQ(rig.owner.messages[0].wParam, 2u);
  // Armed only after the first read has succeeded. The message list is never cleared, so a count
  // that stays at 1 means that the failed read told the owner nothing.
  rig.Firmware().FailCommand(kReadConfig, 1, 0xFF);
  rig.hs->SyncFromDevice();
  EXPECT_EQ(rig.owner.messages.size(), 1u);
}

TEST(HeadsetStatus, ReadPowerStatusSendsByteFourAndAFailureSendsNothing) {
  emulator::LightBlockDescription d = emulator::StandardHeadset();
  // The value at index 4, 0x42, occurs nowhere else in the block, so a read from a wrong offset
  // cannot give the expected wParam.
  d.status = {80, 1, 0, 7, 0x42, 0};
  HeadsetRig rig(d);
  ASSERT_TRUE(rig.Ready());
  EXPECT_EQ(rig.hs->ReadPowerStatus(), 1);
  ASSERT_EQ(rig.owner.messages.size(), 1u);
  EXPECT_EQ(rig.owner.messages[0].msg, UWM_DEVICE_STATUS_BYTE);
  EXPECT_EQ(rig.owner.messages[0].wParam, 0x42u);
  rig.Firmware().FailCommand(0x1A, 0, 0xFF);
  EXPECT_EQ(rig.hs->ReadPowerStatus(), 0);
  // The second way to fail: the link is marked closed before the poll. The final count of 1 covers
  // both this and the refused command above.
  rig.hs->GetCommandLink().SetOpen(FALSE);
  rig.hs->PollPowerStatus();
  EXPECT_EQ(rig.owner.messages.size(), 1u);
}

TEST(HeadsetProfile, RestoreDefaultsBringsBackTheShippedAudioSettingsOnPageAndInTheFile) {
  HeadsetRig rig(emulator::StandardHeadset(), headset_test::kSmallHeadsetSkin, Profile(13));
  ASSERT_TRUE(rig.Ready());
  rig.hs->LoadProfile(1);
  // Confirms that the custom type is really loaded, so that the values checked after the restore
  // are a change and not what was there already.
  ASSERT_EQ(rig.hs->GetSystemSetStages().EqType, 13);
  rig.hs->RestoreDefaults();
  // The shipped "HD.Json": built-in preset 1, microphone on at 100, monitor off at 50.
  const HeadsetSystemSetStages& s = rig.hs->GetSystemSetStages();
  EXPECT_EQ(s.EqType, 1);
  EXPECT_EQ(s.MicInValue, 100);
  EXPECT_EQ(rig.hs->GetEqBands(), (std::vector<int>{7, 11, 2, -3, -1, 4, 9, 12, 9, 5}));
  // The profile had the presets "a" and "b". The restore replaces the lists too, not only the
  // single settings.
  EXPECT_TRUE(rig.hs->GetCustomEqNames().empty());
  EXPECT_EQ(rig.hs->GetVoiceControl()->GetEqType(), 1);
  EXPECT_EQ(rig.hs->GetVoiceControl()->GetCustomEqCount(), 0);
  // The file says the same.
  rig.hs->LoadProfile(1);
  EXPECT_EQ(rig.hs->GetSystemSetStages(), s);
}

TEST(HeadsetPage, BuildFindsTheVoiceControlsAndCreatesThePropertyBuffersOnce) {
  HeadsetRig rig;
  ASSERT_TRUE(rig.Ready());
  ASSERT_NE(rig.hs->GetVoiceControl(), nullptr);
  EXPECT_EQ(rig.hs->GetVoiceControl()->GetDeviceKind(), kDeviceKindHeadset);
  EXPECT_EQ(rig.hs->GetMagicControl()->GetDeviceKind(), kDeviceKindHeadset);
  EXPECT_EQ(rig.hs->GetLedButtons().size(), 13u);
  HeadsetPropertyBuffers* buffers = rig.hs->GetPropertyBuffers();
  ASSERT_NE(buffers, nullptr);
  // A mark in the buffer, since an equal pointer alone would not reveal that a second build had
  // cleared the contents or reused the same address.
  buffers->getText[0] = 0x5A;
  rig.hs->BuildPage();
  EXPECT_EQ(rig.hs->GetPropertyBuffers(), buffers);
  EXPECT_EQ(rig.hs->GetPropertyBuffers()->getText[0], 0x5A);
}

TEST(HeadsetPage, WithoutThePictureContainerNoBuffersAreCreated) {
  // The skin leaves out the panel hs6533_device_key_light but keeps a MagicControl.
  static constexpr wchar_t kNoPicture[] = LR"(<?xml version="1.0" encoding="utf-8"?>
<Window size="800,600"><VerticalLayout><OstrelHS6533Device name="hs">
  <MagicControl name="MagicControlItem" />
</OstrelHS6533Device></VerticalLayout></Window>)";
  HeadsetRig rig(emulator::StandardHeadset(), kNoPicture);
  ASSERT_TRUE(rig.Ready());
  EXPECT_EQ(rig.hs->GetPropertyBuffers(), nullptr);
  // The control is in the skin and still is not picked up, so the build looks for it only once the
  // picture container has been found.
  EXPECT_EQ(rig.hs->GetMagicControl(), nullptr);
}

// The shipped page (without the profile bar it includes), as the program folder holds it.
std::wstring ShippedPageSkin() {
  // The path is joined without a separator, so the program folder's string has to end in one.
  std::ifstream in(platform::ToUtf8(platform::ProgramFolder()) + "skin/XML/DeviceXml/hs6533device.xml", std::ios::binary);
  std::string page((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (page.empty()) return L"";
  // The page is about to be nested in a new Window element, and an XML declaration may stand only
  // at the very start of a document.
  page.erase(0, page.find("?>") + 2);
  if (const auto include = page.find("<Include "); include != std::string::npos)
    page.erase(include, page.find("/>", include) + 2 - include);
  // The rig looks the device up by the name "hs". The 25 is the length of the replaced text,
  // name="hs6533_device_page" with both quotes, and must change along with it.
  if (const auto name = page.find("name=\"hs6533_device_page\""); name != std::string::npos)
    page.replace(name, 25, "name=\"hs\"");
  return L"<Window size=\"800,600\"><VerticalLayout>" + platform::FromUtf8(page) + L"</VerticalLayout></Window>";
}

TEST(HeadsetPage, TheShippedPageHoldsEveryControlTheHeadsetFillsAndShowsTheDefaultProfile) {
  const std::wstring skin = ShippedPageSkin();
  // ShippedPageSkin returns an empty string when the page cannot be read, which would otherwise
  // show up later as a rig that is not ready.
  ASSERT_FALSE(skin.empty());
  HeadsetRig rig(emulator::StandardHeadset(), skin.c_str());
  ASSERT_TRUE(rig.Ready());
  ASSERT_EQ(rig.hs->GetLedButtons().size(), 13u);
  // The list has thirteen entries even if a button is missing, so the size alone is not enough and
  // each entry is checked for null.
  for (CDeviceKeyButtonUI* b : rig.hs->GetLedButtons()) EXPECT_NE(b, nullptr);
  ASSERT_NE(rig.hs->GetVoiceControl(), nullptr);
  ASSERT_NE(rig.hs->GetMagicControl(), nullptr);
  ASSERT_NE(rig.hs->GetLightControlPage(), nullptr);
  EXPECT_NE(rig.hs->GetPropertyBuffers(), nullptr);
  {
    ClockReleaser releaser;
    rig.hs->OnConnected();
  }
  // "HD.Json": built-in preset 1, microphone 100, monitor 50, voice 1 off.
  CVoice6533ControlUI* voice = rig.hs->GetVoiceControl();
  EXPECT_EQ(voice->GetEqType(), 1);
  const auto& preset1 = BuiltInEqPresets[1];
  for (int b = 0; b < 10; ++b) EXPECT_EQ(voice->GetEqBandValue(b), preset1[b]) << b;
  EXPECT_EQ(voice->GetMicInValue(), 100);
  EXPECT_EQ(voice->GetMicMonitorValue(), 50);
  EXPECT_FALSE(rig.hs->GetMagicControl()->IsMagicEnabled());
  EXPECT_EQ(rig.hs->GetMagicControl()->GetMagicType(), 1);
  EXPECT_EQ(rig.Host().FindAs<DuiLib::CComboUI>(L"light_combo_modeSelect")->GetCount(), 9);
}

TEST(HeadsetClass, NameKindAndFactory) {
  // Declared before the control so that it is destroyed after it: the control is created and
  // deleted while the environment exists.
  pellix::test::DuiEnvironment env;
  std::unique_ptr<DuiLib::CControlUI> made(CreateOstrelHS6533Device());
  ASSERT_NE(made, nullptr);
  // This points into the object that made owns, so it must not be deleted separately.
  auto* hs = static_cast<COstrelHS6533Device*>(made->GetInterface(L"OstrelHS6533Device"));
  ASSERT_NE(hs, nullptr);
  EXPECT_EQ(std::wstring(hs->GetClass()), L"OstrelHS6533Device");
  EXPECT_EQ(hs->GetKind(), kDeviceKindHeadset);
  // No rig, page or profile is involved here, so these are the values that a newly created device
  // starts with.
  EXPECT_EQ(hs->GetSystemSetStages(), HeadsetSystemSetStages{});
  EXPECT_EQ(hs->GetLightSide().GetMirror(), light_block::LightSettingsBlock{});
}

}  // namespace
