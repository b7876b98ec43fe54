// The pad's and headset's settings block between the mirror and the device: mode codes and
// speeds both ways as tables, what a light setting and a read-back change of the mirror.
#include <gtest/gtest.h>

#include <numeric>
#include <vector>

#include "devices/light_block.h"

namespace {

using light_block::LightSettingsBlock;

// Each byte starts as 0x40 plus its index, so byte 4 holds 0x44 and a byte that was shifted,
// cleared or overwritten differs from what its place should hold. The mode and the speed are
// written after the loop because the loop covers their places too.
LightSettingsBlock MirrorWith(BYTE mode, BYTE speed) {
  LightSettingsBlock mirror{};
  for (std::size_t i = 0; i < mirror.size(); ++i) mirror[i] = static_cast<BYTE>(0x40 + i);
  mirror[light_block::kMode] = mode;
  mirror[light_block::kSpeed] = speed;
  return mirror;
}

TEST(LightBlockCodec, TheSentCopyCarriesTheModeCodeAndFourMinusTheSpeed) {
  const std::vector<int> pad = {0, 1, 2, 3, 4, 5, 6, 7, 8};
  struct Case {
    const char* what;
    std::vector<int> codes;
    BYTE mode, speed;
    BYTE sentMode, sentSpeed;
  };
  // The mode is looked up as an index into the codes and the speed goes out as 4 minus itself in 8
  // bits. Mode 1 of {10, 20, 30} becomes 20 and speed 1 becomes 3, while speed 5 gives -1, which
  // is 0xFF in a byte.
  const Case cases[] = {
      {"the pad's own codes", pad, 3, 2, 3, 2},
      {"codes other than the indices", {10, 20, 30}, 1, 1, 20, 3},
      {"speed 0 goes out as 4", pad, 0, 0, 0, 4},
      {"speed 4 goes out as 0", pad, 7, 4, 7, 0},
      {"a speed past 4 wraps", pad, 0, 5, 0, 0xFF},
      {"an index past the list is sent unchanged", {10, 20, 30}, 5, 2, 5, 2},
      {"an empty list sends the index", {}, 6, 2, 6, 2},
      {"a code past a byte sends its low byte", {0x1FF}, 0, 2, 0xFF, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const LightSettingsBlock mirror = MirrorWith(c.mode, c.speed);
    const LightSettingsBlock sent = light_block::EncodeForDevice(mirror, c.codes);
    EXPECT_EQ(sent[light_block::kMode], c.sentMode);
    EXPECT_EQ(sent[light_block::kSpeed], c.sentSpeed);
    // These places leave out the mode and speed bytes, the two that the encoding may change.
    for (std::size_t i : {std::size_t{0}, std::size_t{2}, std::size_t{4}, std::size_t{5}, std::size_t{8}, std::size_t{20}})
      EXPECT_EQ(sent[i], mirror[i]) << "byte " << i;
    // The mirror is not the copy: a second encode of it sends the same block.
    EXPECT_EQ(light_block::EncodeForDevice(mirror, c.codes), sent);
  }
}

TEST(LightBlockCodec, TheReadBackMapsTheCodeToItsFirstIndexAndTurnsTheSpeedBack) {
  struct Case {
    const char* what;
    std::vector<int> codes;
    BYTE deviceMode, deviceSpeed;
    BYTE mode, speed;
  };
  // The way back searches the list for the code: 7 stands at indices 1 and 2 of {5, 7, 7, 9} and
  // index 1 is taken. The speed is again 4 minus the byte, so 4 reads as 0.
  const Case cases[] = {
      {"a code in the list", {10, 20, 30}, 20, 2, 1, 2},
      {"a code listed twice maps to the lower index", {5, 7, 7, 9}, 7, 4, 1, 0},
      {"an unknown code stays", {10, 20, 30}, 99, 0, 99, 4},
      {"an empty list keeps the code", {}, 3, 3, 3, 1},
      {"a speed byte past 4 wraps", {0}, 0, 5, 0, 0xFF},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BYTE read[light_block::kReadSize] = {};
    // The pattern would put 0x80 in byte 0, so the 2 expected there can come only from the profile
    // argument and not from the bytes read.
    for (std::size_t i = 0; i < sizeof read; ++i) read[i] = static_cast<BYTE>(0x80 + i);
    read[light_block::kMode] = c.deviceMode;
    read[light_block::kSpeed] = c.deviceSpeed;
    const LightSettingsBlock mirror = light_block::DecodeFromDevice(read, 2, c.codes);
    EXPECT_EQ(mirror[light_block::kProfile], 2) << "byte 0 is the profile read at offset 0";
    EXPECT_EQ(mirror[light_block::kMode], c.mode);
    EXPECT_EQ(mirror[light_block::kSpeed], c.speed);
    EXPECT_EQ(mirror[4], 0x84);
    EXPECT_EQ(mirror[20], 0x94) << "the 21 bytes of the block, nothing past them";
  }
}

TEST(LightBlockCodec, EveryModeOfADistinctListRoundTrips) {
  std::vector<int> codes(9);
  // The codes are 40 to 48 and share no value with the indices 0 to 8, so a mapping done in one
  // direction only would show: index 3 goes out as 43 and must come back as 3. They must also be
  // distinct, since a repeated code comes back as its lower index.
  std::iota(codes.begin(), codes.end(), 40);
  for (BYTE index = 0; index < codes.size(); ++index) {
    for (BYTE speed = 0; speed <= 4; ++speed) {
      const LightSettingsBlock sent = light_block::EncodeForDevice(MirrorWith(index, speed), codes);
      const LightSettingsBlock back = light_block::DecodeFromDevice(sent.data(), 0, codes);
      EXPECT_EQ(back[light_block::kMode], index);
      EXPECT_EQ(back[light_block::kSpeed], speed);
    }
  }
}

TEST(LightBlockCodec, ALightSettingFillsTheLightBytesAndLeavesTheDevicesOwn) {
  LightSettingsBlock mirror = MirrorWith(0, 0);
  const LightSettingsBlock before = mirror;
  LightInfo info;
  info.SelectItem = 7;
  info.Light = 3;
  info.Speed = 1;
  info.Fx = 1;
  info.MultiColor = 1;
  info.Red = 0x11;
  info.Green = 0x22;
  info.Blue = 0x33;
  light_block::ApplyLightInfo(mirror, info);
  // The expectation starts from the copy taken before the call, so each byte not named here must
  // keep its pattern value; byte 4, for example, must still be 0x44 although Fx was set to 1.
  const LightSettingsBlock expected = [&] {
    LightSettingsBlock e = before;
    e[1] = 7, e[2] = 3, e[3] = 1, e[5] = 1, e[6] = 0x11, e[7] = 0x22, e[8] = 0x33;
    return e;
  }();
  EXPECT_EQ(mirror, expected) << "bytes 0, 4 and 9 to 20 stay; the direction is not carried";

  // The device's own bytes of a read go into the mirror, its light bytes do not.
  LightSettingsBlock read{};
  // 0xEE occurs neither in the 0x40 pattern nor among the light values set above, so each byte of
  // the result shows which block it came from.
  read.fill(0xEE);
  light_block::TakeDeviceBytes(mirror, read);
  for (std::size_t i = 0; i < mirror.size(); ++i) {
    // The second half builds on the first: byte 1 must still hold the 7 from the light setting,
    // while byte 9 changes from 0x49 to 0xEE.
    const bool own = i == 0 || i == 4 || i >= 9;
    EXPECT_EQ(mirror[i], own ? 0xEE : expected[i]) << "byte " << i;
  }
}

}  // namespace
