/*
 * Converts a mouse's settings, buttons and macros between the program's types and the device's
 * byte layouts. The functions keep no state: callers pass in the buffers and lists, and the tables
 * are constant. BuildButtonMap links each key to a device button, and UsedMacroList and
 * BuildKeyTable then walk that map in the same order, so the macro slots written into the button
 * table match positions in the list of used macros. BuildArea packs macro records in the order
 * given, and DescribeAssignment turns a button's three bytes back into text for display.
 */
#include "devices/mouse_codec.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "device_core/json_access.h"
#include "device_core/text_helpers.h"
#include "pages/key_tables.h"

namespace mouse {

namespace {

// Low byte first: the bytes 0x40 0x06 give 0x0640, which is 1600.
WORD Word(const BYTE* p) { return static_cast<WORD>(p[0] | p[1] << 8); }
// Stores the low 16 bits, low byte first, and drops anything above them; callers that can exceed
// 0xFFFF must check beforehand, as BuildArea does.
void PutWord(BYTE* p, unsigned value) {
  p[0] = static_cast<BYTE>(value);
  p[1] = static_cast<BYTE>(value >> 8);
}

// A decimal text as ReadMacroEvent reads "Delay" (leading blanks and a sign, digits up to the
// first other character), clamped to 0..max.
long long ParseClampedDecimal(const std::string& text, long long max) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool negative = false;
  // A plus sign is consumed too but leaves negative false.
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  long long value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = value * 10 + (text[i] - '0');
    // Holding the value at max + 1 keeps a long run of digits from overflowing. With max 65535,
    // "70000" is held at 65536 and returned as 65535; a negative number or a text without digits
    // gives 0.
    if (value > max) value = max + 1;  // enough to know it is past the field
  }
  if (negative) return 0;
  return std::min(value, max);
}

}  // namespace

// The position in this table is the key index, shared with MouseKeyNameTable and the map from
// BuildButtonMap, so the two tables must keep the same order.
const std::array<ButtonFunction, kKeyCount> DefaultButtonFunctions = {{
    {0x10, 0x01, 0},  // left
    {0x10, 0x02, 0},  // right
    {0x10, 0x04, 0},  // middle
    {0x10, 0x10, 0},  // forward
    {0x10, 0x08, 0},  // back
    {0x13, 0x01, 0},  // DPI up
    {0x13, 0x02, 0},  // DPI down
    {0x13, 0x03, 0},  // DPI cycle
    {0xA0, 0x1B, 0},  // GM
    {0x16, 0x90, 1},  // M8: DPI shift
    {0x14, 0x78, 2},  // fire
}};

const std::array<const wchar_t*, kKeyCount> MouseKeyNameTable = {
    L"mouse_key_left",    L"mouse_key_right",   L"mouse_key_middle",   L"mouse_key_forward",
    L"mouse_key_back",    L"mouse_key_DPI_add", L"mouse_key_DPI_sub",  L"mouse_key_DPI_loop",
    L"keyboard_key_GM",   L"mouse_key_M8_key",  L"mouse_key_fire_key",
};

// Reads up to byte 15, so info must hold at least 16 bytes.
MouseDeviceInfo DecodeDeviceInfo(const BYTE* info) {
  MouseDeviceInfo d;
  d.buttonCount = info[5];
  d.macroUnits = info[6];
  d.sensor = Word(info + 9);
  d.dpiStep = info[11];
  d.dpiSteps = Word(info + 12);
  d.minDpi = Word(info + 14);
  return d;
}

// With minDpi 200 and dpiStep 50, position 10 shows 700. On the two-rate sensor, positions past
// the break add kTwoRateStep each instead; at the break itself both formulas agree. The position
// is not limited here.
int DisplayedDpi(const MouseDeviceInfo& info, int position) {
  if (info.sensor == kTwoRateSensor && position > kTwoRateBreak)
    return info.minDpi + kTwoRateBreak * info.dpiStep + (position - kTwoRateBreak) * kTwoRateStep;
  return info.minDpi + position * info.dpiStep;
}

int PositionOfDpi(const MouseDeviceInfo& info, int dpi) {
  // Guards the division below against a device info that was never filled in.
  if (info.dpiStep <= 0) return 0;
  // Rounds down to a whole step: with minDpi 200 and dpiStep 50, 730 gives position 10, which
  // DisplayedDpi shows as 700. Values below the minimum count as the minimum.
  dpi = std::max(dpi, info.minDpi);
  long long position;
  const long long breakDpi = static_cast<long long>(info.minDpi) + kTwoRateBreak * info.dpiStep;
  if (info.sensor == kTwoRateSensor && dpi > breakDpi)
    position = kTwoRateBreak + (dpi - breakDpi) / kTwoRateStep;
  else
    position = (static_cast<long long>(dpi) - info.minDpi) / info.dpiStep;
  // The inner max keeps the upper bound from falling below 0, since std::clamp needs its bounds in
  // order.
  return static_cast<int>(std::clamp<long long>(position, 0, std::max(info.dpiSteps, 0)));
}

std::map<int, int> BuildButtonMap(const BYTE* buttonTable, int buttonCount) {
  buttonCount = std::clamp(buttonCount, 0, kMaxButtons);
  std::map<int, int> map;
  // A key below buttonCount without a match stays at kNoButton, while a key at or above it is
  // missing from the map. Users of the map must accept both, as ForEachMappedKey does.
  for (int j = 0; j < buttonCount; ++j) map[j] = kNoButton;
  for (int j = 0; j < kKeyCount; ++j) {
    const ButtonFunction& f = DefaultButtonFunctions[j];
    for (int k = 0; k < buttonCount; ++k) {
      const BYTE* b = buttonTable + 3 * k;
      // All three bytes must match the key's default function, and the lowest such button wins. If
      // the table starts 10 02 00, 10 01 00, key 0 (left) maps to button 1 and key 1 (right) to
      // button 0.
      if (b[0] == f.type && b[1] == f.p1 && b[2] == f.p2) {
        map[j] = k;
        break;
      }
    }
  }
  return map;
}

BYTE DeviceModeOfIndex(const std::vector<int>& modeCodes, BYTE index) {
  // Custom modes are sent as list index 0. An index below the custom base but past the list goes
  // out unchanged, so with codes {0, 5, 3} index 1 becomes 5.
  if (index >= kCustomModeBase) index = 0;
  if (index < modeCodes.size()) return static_cast<BYTE>(modeCodes[index]);
  return index;
}

// The reverse of DeviceModeOfIndex: with codes {0, 5, 3} mode 3 gives index 2. When two entries
// share a code the first is returned, and a code not in the list comes back as it is. The limit of
// 256 keeps the index within a byte.
BYTE IndexOfDeviceMode(const std::vector<int>& modeCodes, BYTE mode) {
  for (std::size_t i = 0; i < modeCodes.size() && i < 256; ++i)
    if (modeCodes[i] == mode) return static_cast<BYTE>(i);
  return mode;
}

WriteBlock EncodeSettingsBlock(const SettingsSource& s) {
  // Starts all zero, so stages missing from the source and bytes not set below are sent as 0.
  WriteBlock b{};
  b[block::kProfile] = static_cast<BYTE>(s.byte0);
  b[block::kMode] = DeviceModeOfIndex(s.modeCodes, s.light.SelectItem);
  b[block::kBrightness] = s.light.Light;
  // The device counts speed the other way round: 3 is sent as 1 and 0 as 4. DecodeReadBack turns
  // it back with the same subtraction.
  b[block::kSpeed] = static_cast<BYTE>(4 - s.light.Speed);
  b[block::kDirection] = s.light.Fx;
  b[block::kMultiColor] = s.light.MultiColor;
  b[block::kRed] = s.light.Red;
  b[block::kGreen] = s.light.Green;
  b[block::kBlue] = s.light.Blue;
  b[block::kPollingRate] = static_cast<BYTE>(s.system.ReportStage);
  b[block::kCurrentStage] = static_cast<BYTE>(s.currentStage);
  for (int i = 0; i < kStageCount && i < static_cast<int>(s.stages.size()); ++i) {
    const DpiStage& d = s.stages[i];
    // Each stage takes nine bytes from here: active, XY, the X and Y values as words, then red,
    // green and blue. An X of 1600 is stored as 40 06.
    BYTE* p = b.data() + block::kStages + block::kStageBytes * i;
    p[0] = d.StageActive;
    p[1] = d.StageXY;
    PutWord(p + 2, d.StageDPIX);
    PutWord(p + 4, d.StageDPIY);
    p[6] = d.StageColorR;
    p[7] = d.StageColorG;
    p[8] = d.StageColorB;
  }
  b[block::kArg59] = static_cast<BYTE>(s.byte59);
  PutWord(b.data() + block::kScreenWidth, static_cast<unsigned>(s.screenWidth));
  PutWord(b.data() + block::kScreenHeight, static_cast<unsigned>(s.screenHeight));
  // The first entry with a non-zero CorrectSelect supplies both values; with none selected they
  // stay 0.
  for (const CorrectInfoEntry& c : s.correct) {
    if (c.CorrectSelect == 0) continue;
    b[block::kCorrectMinSq] = c.CorrectMinSq;
    b[block::kCorrectPixThresh] = c.CorrectPixThresh;
    break;
  }
  return b;
}

ReadBackLight DecodeReadBack(SettingsMirror& m, BYTE profile, const std::vector<int>& modeCodes) {
  m[block::kProfile] = profile;
  // The mode is translated in place, so this must run once per block read; a second run would take
  // the list index for a device mode. The speed stays in the device's scale in the mirror and is
  // turned round in the result alone.
  m[block::kMode] = IndexOfDeviceMode(modeCodes, m[block::kMode]);
  m[block::kReserved9] = 0;
  return ReadBackLight{m[block::kMode], m[block::kBrightness], static_cast<BYTE>(4 - m[block::kSpeed]),
                       m[block::kMultiColor], m[block::kRed], m[block::kGreen], m[block::kBlue]};
}

// Works on its own copy, so the caller's key list keeps the assignment that could not be used.
KeyListEntry WithDefault(KeyListEntry e) {
  e.keyIndex = e.defaultKeyIndex;
  e.type = e.defaultType;
  e.code1 = e.defaultCode1;
  e.code2 = e.defaultCode2;
  return e;
}

namespace {

// Calls fn(key index, device button) for every key with a device button that the list holds.
template <class Fn>
void ForEachMappedKey(const std::map<int, int>& keyMap, const std::vector<KeyListEntry>& keys, Fn fn) {
  // A std::map is walked in ascending key index, which gives both users of this helper the same
  // order. Keys without a button and keys beyond the list are passed over.
  for (const auto& [j, k] : keyMap) {
    if (k >= kNoButton || k < 0 || j < 0 || j >= static_cast<int>(keys.size())) continue;
    fn(j, k);
  }
}

}  // namespace

std::vector<int> UsedMacroList(const std::map<int, int>& keyMap, const std::vector<KeyListEntry>& keys, int macroCount) {
  std::vector<int> used;
  ForEachMappedKey(keyMap, keys, [&](int j, int) {
    const KeyListEntry& e = keys[j];
    if (!IsMacroKey(e) || e.code1 >= macroCount) return;
    // Each macro is listed once, at its first use: keys using macros 4, 2 and 4 give {4, 2}. Macro
    // indexes at or past macroCount are left out.
    if (std::find(used.begin(), used.end(), e.code1) == used.end()) used.push_back(e.code1);
  });
  return used;
}

ButtonTable BuildKeyTable(const BYTE* buttonTable, int buttonCount, const std::map<int, int>& keyMap,
                          const std::vector<KeyListEntry>& keys, int macroCount) {
  buttonCount = std::clamp(buttonCount, 0, kMaxButtons);
  ButtonTable out{};
  // Starting from the device's own table lets buttons that no key maps to keep their function.
  std::memcpy(out.data(), buttonTable, static_cast<std::size_t>(buttonCount) * 3);
  std::vector<int> used;
  ForEachMappedKey(keyMap, keys, [&](int j, int k) {
    // UsedMacroList has no such check, so the map should come from BuildButtonMap with the same
    // button count; otherwise the two could number macros differently.
    if (k >= buttonCount) return;
    KeyListEntry e = keys[j];
    if (IsMacroKey(e)) {
      if (e.code1 < macroCount) {
        auto it = std::find(used.begin(), used.end(), e.code1);
        if (it == used.end()) it = used.insert(used.end(), e.code1);
        // The device gets the slot, not the macro index: for keys using macros 4, 2 and 4 the
        // slots are 0, 1 and 0.
        e.code1 = static_cast<BYTE>(it - used.begin());
      } else {
        // A key whose macro no longer exists falls back to its default function.
        e = WithDefault(e);
      }
    }
    out[3 * k] = e.type;
    out[3 * k + 1] = e.code1;
    out[3 * k + 2] = e.code2;
  });
  return out;
}

std::size_t AreaSize(const std::vector<std::vector<MacroEvent>>& records) {
  // Each record costs 6 bytes besides its events: 2 in the offset table and 4 for its head.
  // Records of 3 and 1 events need the header plus 12 plus 16 bytes.
  std::size_t total = kAreaHeaderSize + 6 * records.size();
  for (const auto& r : records) total += 4 * r.size();
  return total;
}

std::vector<BYTE> BuildArea(const std::vector<std::vector<MacroEvent>>& records) {
  const std::size_t total = AreaSize(records);
  // Size, count and offsets are stored as 16-bit words, so an area that does not fit is refused
  // with an empty result and not cut short.
  if (total > 0xFFFF || records.size() > 0xFFFF) return {};
  for (const auto& r : records)
    if (r.size() > 0xFFFF) return {};
  std::vector<BYTE> area(total, 0);
  PutWord(area.data(), kAreaMagic);
  PutWord(area.data() + 2, static_cast<unsigned>(total));
  PutWord(area.data() + 4, static_cast<unsigned>(records.size()));
  // Records follow the offset table. With two records of 3 and 1 events the first starts 4 bytes
  // past the header and the second 20 bytes past it, ending at 28, the size AreaSize gives.
  std::size_t offset = kAreaHeaderSize + 2 * records.size();
  for (std::size_t i = 0; i < records.size(); ++i) {
    PutWord(area.data() + kAreaHeaderSize + 2 * i, static_cast<unsigned>(offset));
    PutWord(area.data() + offset, static_cast<unsigned>(records[i].size()));
    // The head is 4 bytes but just the count is written; the other two keep the zeros of the fill.
    offset += 4;
    for (const MacroEvent& e : records[i]) {
      PutWord(area.data() + offset, e.delay);
      area[offset + 2] = e.type;
      area[offset + 3] = e.button;
      offset += 4;
    }
  }
  return area;
}

std::vector<MacroEvent> ReadMacroEvents(const Json::Value& document) {
  std::vector<MacroEvent> events;
  const Json::Value& list = JsonMember(document, "Events");
  for (Json::ArrayIndex i = 0; i < JsonArraySize(list); ++i) {
    MacroEvent e;
    ReadMacroEvent(list[i], e);
    // One event is added per entry, whatever it contains, so event i belongs to list entry i.
    // ReadGunEvents relies on this.
    events.push_back(e);
  }
  return events;
}

std::vector<MacroEvent> ReadGunEvents(const Json::Value& document) {
  std::vector<MacroEvent> events = ReadMacroEvents(document);
  const Json::Value& list = JsonMember(document, "Events");
  for (Json::ArrayIndex i = 0; i < events.size(); ++i) {
    const Json::Value& item = list[i];
    // Replaces the button and delay that ReadMacroEvent produced and keeps its event type. A
    // button of 300 becomes 255 and -1 becomes 0.
    events[i].button = static_cast<BYTE>(std::clamp<std::int64_t>(JsonInt64(JsonMember(item, "Button")), 0, 255));
    events[i].delay = static_cast<WORD>(ParseClampedDecimal(JsonText(JsonMember(item, "Delay")), 0xFFFF));
  }
  return events;
}

namespace {

AssignmentText Keys(std::initializer_list<const wchar_t*> keys) {
  AssignmentText t;
  t.has = true;
  for (const wchar_t* k : keys) t.languageKeys.emplace_back(k);
  return t;
}
AssignmentText None() { return AssignmentText{}; }

const wchar_t* Pick(BYTE value, std::initializer_list<std::pair<int, const wchar_t*>> table) {
  for (const auto& [v, key] : table)
    if (v == value) return key;
  return nullptr;
}
// Lookups report no match as null, which must not reach Keys, where a string would be built from
// it.
AssignmentText KeyOrNone(const wchar_t* key) { return key != nullptr ? Keys({key}) : None(); }

struct ConsumerName {
  WORD usage;
  const wchar_t* key;
};
constexpr ConsumerName kConsumerNames[] = {
    {0x0183, L"media_text"},    {0x00CD, L"media_play"},    {0x00B7, L"media_stop"},     {0x00B6, L"media_prev"},
    {0x00B5, L"media_next"},    {0x00EA, L"media_vol_sub"}, {0x00E9, L"media_vol_add"},  {0x00E2, L"media_mute"},
    {0x0223, L"web_text"},      {0x0227, L"web_refresh"},   {0x0226, L"wed_stop"},       {0x0224, L"wed_back"},
    {0x0225, L"wed_forward"},   {0x022A, L"wed_favorite"},  {0x0221, L"web_search"},     {0x0194, L"media_mypc"},
    {0x0192, L"media_calc"},    {0x018A, L"media_mail"},
};

// Indexed by p2 of a type 0x22 assignment, so the order is part of the data: 2 is paste.
constexpr const wchar_t* kEditCommands[] = {L"custem_cut",        L"custem_copy", L"custem_paste",
                                            L"custem_undo",       L"custem_select_all", L"custem_find",
                                            L"custem_new",        L"custem_save", L"custem_open"};

// A keyboard key: its exact row (type not compared); else the modifier rows of p1's bits in
// table order and then the key row of p2, joined.
AssignmentText KeyboardKeyText(BYTE type, BYTE p1, BYTE p2) {
  const KeyFunction record{0, static_cast<KeyFunctionType>(type), p1, p2, 0};
  const int exact = FindKeyFunctionRow(KeyboardKeyTable, record, false);
  if (exact >= 0) return KeyOrNone(KeyboardKeyLabel(exact));
  AssignmentText t;
  for (int r = 0; r < kKeyboardKeyCount; ++r) {
    const KeyFunction& row = KeyboardKeyTable[r];
    // Picks the rows that stand for a modifier alone. Rows with both p1 and p2 set are whole
    // combinations and were covered by the exact search.
    if (row.type != KeyFunctionType::Key || row.p2 != 0 || row.p1 == 0) continue;
    if ((p1 & row.p1) == row.p1) t.languageKeys.emplace_back(KeyboardKeyLabel(r));
  }
  if (p2 != 0) {
    for (int r = 0; r < kKeyboardKeyCount; ++r) {
      const KeyFunction& row = KeyboardKeyTable[r];
      if (row.type == KeyFunctionType::Key && row.p1 == 0 && row.p2 == p2) {
        t.languageKeys.emplace_back(KeyboardKeyLabel(r));
        break;
      }
    }
  }
  // When neither a modifier nor a key was found, the result counts as having no text.
  t.has = !t.languageKeys.empty();
  return t;
}

}  // namespace

AssignmentText DescribeAssignment(BYTE type, BYTE p1, BYTE p2, const std::vector<std::wstring>& macroNames) {
  switch (type) {
    case 0x00:
    case 0x20: return KeyboardKeyText(type, p1, p2);
    case 0x10:
      return KeyOrNone(Pick(p1, {{0x01, L"mouse_key_left"}, {0x04, L"mouse_key_middle"}, {0x02, L"mouse_key_right"},
                                 {0x10, L"mouse_key_forward"}, {0x08, L"mouse_key_back"}}));
    // The top bit of p2 gives the direction, as the sign of a signed byte would: 0xFF is right,
    // 0x01 is left. Type 0x12 does the same for down and up.
    case 0x11: return Keys({(p2 & 0x80) != 0 ? L"mouse_key_right_Swing" : L"mouse_key_left_Swing"});
    case 0x12: return Keys({(p2 & 0x80) != 0 ? L"mouse_key_down_Swing" : L"mouse_key_up_Swing"});
    case 0x13:
      return KeyOrNone(Pick(p1, {{1, L"mouse_key_DPI_add"}, {2, L"mouse_key_DPI_sub"}, {3, L"mouse_key_DPI_loop"}}));
    case 0x14: return Keys({L"mouse_key_fire_key"});
    case 0x16: return Keys({L"mouse_key_DPI_shift"});
    case 0x22: return p1 == 0 && p2 < std::size(kEditCommands) ? Keys({kEditCommands[p2]}) : None();
    case 0x23: return p1 == 0 && p2 == 0 ? Keys({L"show_window"}) : None();
    case 0x30: {
      // Low byte first: p1 0x23 with p2 0x02 gives 0x0223, which is web_text.
      const WORD usage = static_cast<WORD>(p1 | p2 << 8);
      for (const ConsumerName& c : kConsumerNames)
        if (c.usage == usage) return Keys({c.key});
      return None();
    }
    case 0x40:
      return p2 == 0 ? KeyOrNone(Pick(p1, {{1, L"system_power"}, {2, L"system_sleep"}, {4, L"system_wake_up"}})) : None();
    case 0x70:
    case 0x71: {
      // macroNames must be numbered as p1 is: entries of the key list hold macro indexes, while
      // the table from BuildKeyTable holds slots.
      if (p1 >= macroNames.size()) return None();
      AssignmentText t;
      t.has = true;
      t.literal = macroNames[p1];
      return t;
    }
    case 0x72:
      return KeyOrNone(Pick(p1, {{0, L"gun_1_txt"}, {1, L"gun_2_txt"}, {2, L"gun_3_txt"}, {3, L"gun_4_txt"}}));
    case 0xA0: {
      // These two values of p1 are settled before the table search, whatever p2 holds.
      if (p1 == 2) return Keys({L"mouse_key_smart_key"});
      if (p1 == 0) return Keys({L"close_text"});
      for (int r = 0; r < kKeyboardKeyCount; ++r) {
        const KeyFunction& row = KeyboardKeyTable[r];
        if (row.type == KeyFunctionType::FunctionLayer && row.p1 == p1 && row.p2 == p2) return KeyOrNone(KeyboardKeyLabel(r));
      }
      return None();
    }
    // These types are recognised but have no text, unlike an unlisted type, which gets the literal
    // below.
    case 0x15:
    case 0x21:
    case 0x50:
    case 0x60:
    case 0xB0:
    case 0xC0: return None();
    default: {
      AssignmentText t;
      t.has = true;
      t.literal = L"关闭";
      return t;
    }
  }
}

}  // namespace mouse
