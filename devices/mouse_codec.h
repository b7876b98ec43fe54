// The mouse's payloads, free of links and pages: the fields of the device-information block, the
// button table and the key-index-to-button map, the 66-byte settings block written with command
// 0x06 and the 71 bytes read back with 0x05, the key-assignment table, the macro and gun areas
// (0x55AA layout), the DPI scale of the page's sliders and the texts of key assignments.
//
// Everything here is a pure function of its arguments; the device object supplies what it read
// from the mouse, the profile and the files.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <json/value.h>

#include "device_core/key_list_entry.h"
#include "device_core/light_info.h"
#include "device_core/macro_event.h"
#include "device_core/mouse_profile.h"
#include "platform/win/wintypes.h"

namespace mouse {

inline constexpr int kKeyCount = 11;    // keys of the mouse page, in key-index order
inline constexpr int kLedCount = 15;
inline constexpr int kStageCount = 5;   // DPI stages of the settings block
inline constexpr int kNoButton = 170;   // a key the device has no button for
inline constexpr int kButtonTableBytes = 512;
inline constexpr int kMaxButtons = kButtonTableBytes / 3;  // 170: the link's longest block
inline constexpr int kCustomModeBase = 10;  // light-mode indexes from here on are custom effects

// The settings area: block of profile p at p x 128, written 66 bytes, read back 71.
namespace block {
inline constexpr DWORD kProfileStride = 128;
inline constexpr int kWriteSize = 66;
inline constexpr int kReadSize = 71;
inline constexpr int kProfile = 0;
inline constexpr int kMode = 1;
inline constexpr int kBrightness = 2;
inline constexpr int kSpeed = 3;  // 4 - speed
inline constexpr int kDirection = 4;
inline constexpr int kMultiColor = 5;
inline constexpr int kRed = 6;
inline constexpr int kGreen = 7;
inline constexpr int kBlue = 8;
inline constexpr int kReserved9 = 9;
inline constexpr int kPollingRate = 11;
inline constexpr int kCurrentStage = 12;
inline constexpr int kStages = 14;  // 9 bytes a stage
inline constexpr int kStageBytes = 9;
inline constexpr int kArg59 = 59;
inline constexpr int kScreenWidth = 60;
inline constexpr int kScreenHeight = 62;
inline constexpr int kCorrectMinSq = 64;
inline constexpr int kCorrectPixThresh = 65;
}  // namespace block

using WriteBlock = std::array<BYTE, block::kWriteSize>;
using SettingsMirror = std::array<BYTE, block::kReadSize>;
using ButtonTable = std::array<BYTE, kButtonTableBytes>;

// The fields of the 37-byte information block the mouse uses (no magic number is checked).
struct MouseDeviceInfo {
  int buttonCount = 0;   // byte 5
  int macroUnits = 0;    // byte 6: macro area size in 128-byte units
  WORD sensor = 0;       // bytes 9, 10
  int dpiStep = 0;       // byte 11: DPI per slider position
  int dpiSteps = 0;      // bytes 12, 13: slider maximum
  int minDpi = 0;        // bytes 14, 15

  int MacroAreaLimit() const { return macroUnits * 128; }
};
MouseDeviceInfo DecodeDeviceInfo(const BYTE* info);

// The sensor whose scale runs in 200-DPI steps above position 48.
inline constexpr WORD kTwoRateSensor = 0x3325;
inline constexpr int kTwoRateBreak = 48;
inline constexpr int kTwoRateStep = 200;
// The DPI a slider position shows.
int DisplayedDpi(const MouseDeviceInfo& info, int position);
// The slider position of a typed DPI: the position whose shown DPI is the value, rounding down
// between positions, clamped to 0..number of steps; 0 when the device reports a step of 0.
int PositionOfDpi(const MouseDeviceInfo& info, int dpi);

// The key assignment that identifies each of the 11 keys in a button table (key-index order).
struct ButtonFunction {
  BYTE type, p1, p2;
};
extern const std::array<ButtonFunction, kKeyCount> DefaultButtonFunctions;

// Key index -> device button: kNoButton for every key index below the button count, then for each
// key of DefaultButtonFunctions the first device button whose three table bytes equal it.
std::map<int, int> BuildButtonMap(const BYTE* buttonTable, int buttonCount);

// What WriteSettings builds the block from.
struct SettingsSource {
  LightInfo light;
  std::vector<int> modeCodes;  // LightModeCodes
  std::vector<DpiStage> stages;
  int currentStage = 0;
  MouseSystemStages system;
  std::vector<CorrectInfoEntry> correct;
  int byte0 = 0;
  int byte59 = 1;
  int screenWidth = 0;
  int screenHeight = 0;
};
WriteBlock EncodeSettingsBlock(const SettingsSource& source);

// The device mode of a light-mode index: a custom mode (10 and above) counts as mode 0; an index
// without a LightModeCodes entry is sent as it is.
BYTE DeviceModeOfIndex(const std::vector<int>& modeCodes, BYTE index);
// The first index whose code equals the device mode; the mode itself when none does.
BYTE IndexOfDeviceMode(const std::vector<int>& modeCodes, BYTE mode);

// The light values a read-back carries, taken from a mirror whose mode byte is already an index.
struct ReadBackLight {
  BYTE mode, brightness, speed, multiColor, red, green, blue;
};
// Fixes a read-back in place (byte 0 = the on-device profile, byte 1 the mode index, byte 9 = 0)
// and returns its light values (speed = 4 - byte, modulo 256).
ReadBackLight DecodeReadBack(SettingsMirror& mirror, BYTE profile, const std::vector<int>& modeCodes);

inline constexpr BYTE kMacroType = 0x70;
inline constexpr BYTE kMacroRepeatType = 0x71;
inline bool IsMacroKey(const KeyListEntry& e) { return e.type == kMacroType || e.type == kMacroRepeatType; }
// The entry with its current half replaced by its default half.
KeyListEntry WithDefault(KeyListEntry e);

// The macro numbers the keys use, each once, in order of first use over the key indexes that have
// a device button (map entry below kNoButton); numbers not below macroCount are left out.
std::vector<int> UsedMacroList(const std::map<int, int>& keyMap, const std::vector<KeyListEntry>& keys, int macroCount);

// The key-assignment table: the button table's first buttonCount x 3 bytes, with each mapped key's
// assignment over its button; macro references renumbered to their place in the used-macro list
// (in UsedMacroList's order), a reference not below macroCount falls back to the key's default.
ButtonTable BuildKeyTable(const BYTE* buttonTable, int buttonCount, const std::map<int, int>& keyMap,
                          const std::vector<KeyListEntry>& keys, int macroCount);

// The 0x55AA area of the macro and gun uploads: header, record offsets, then one record per
// event list (event count, two reserved bytes, the 4-byte events).
inline constexpr WORD kAreaMagic = 0x55AA;
inline constexpr std::size_t kAreaHeaderSize = 16;
std::size_t AreaSize(const std::vector<std::vector<MacroEvent>>& records);
// Empty when the total size, an offset or an event count does not fit its 16-bit field.
std::vector<BYTE> BuildArea(const std::vector<std::vector<MacroEvent>>& records);

// The events of a gun file's "Events" with every value clamped to its device field ("Button" to
// 0..255, "Delay" to 0..65535), as the gun page clamps typed values. Non-arrays give none.
std::vector<MacroEvent> ReadGunEvents(const Json::Value& document);
// The events of a macro file's "Events" as ReadMacroEvent reads them.
std::vector<MacroEvent> ReadMacroEvents(const Json::Value& document);

// The text of a key assignment in the key-information list and the key tool tips: language keys
// (translated, joined with "+") or a literal shown as it is. has is false where a key shows no text.
struct AssignmentText {
  bool has = false;
  std::vector<std::wstring> languageKeys;
  std::wstring literal;
};
AssignmentText DescribeAssignment(BYTE type, BYTE p1, BYTE p2, const std::vector<std::wstring>& macroNames);

// The language key of each key index.
extern const std::array<const wchar_t*, kKeyCount> MouseKeyNameTable;

}  // namespace mouse
