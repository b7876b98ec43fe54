// The keyboard page's key and system tabs: the captions and tips of the key buttons, the key
// selection with the key page, the custom per-key colours of the custom-colour mode, the system
// options, the light switch, the screen-upload flag and the keyboard's own profile switches.
#include <algorithm>
#include <cwchar>
#include <cwctype>
#include <span>
#include <string>

#include "device_core/text_helpers.h"
#include "devices/keyboard_device.h"
#include "pages/control_lookup.h"
#include "pages/device_key_button_ui.h"
#include "pages/key_set_control_ui.h"
#include "pages/light_control_ui.h"
#include "platform/win/winclock.h"

using namespace DuiLib;

namespace {

// Turns stored key assignments into button tips, and carries the page's choices to the controls,
// the profile and the keyboard. ChooseCaption maps an assignment's three bytes to language keys, a
// macro index or a literal; RefreshKeyCaptions resolves these to text and hands it to
// SetKeyButtonTip. Colour toggles change the light frame under its lock, and WriteCustomKeyColors
// copies that frame into device order before it uses the link. Controls are found by name when
// needed; a missing one is skipped, and its getter answers zero or false.
constexpr BYTE kCustomColorsMode = keyboard::kModeCustomColors;
constexpr int kOptionCount = 4;           // polling rates, repeat delays
constexpr int kRepeatDelayStepMs = 250;   // option n: 250 x (n + 1) ms
constexpr int kKeyShakeStepMs = 3;        // index n: (n + 1) x 3 ms
constexpr DWORD kFailedColorWritePauseMs = 200;
constexpr wchar_t kClosedCaption[] = L"关闭";  // shown as it stands, not a language key

// What the caption of a key assignment is made of: language keys joined by "+", a macro name, a
// literal text, or nothing (the button keeps its tip).
struct Caption {
  // None is the default, so a Caption nobody fills leaves the button's tip as it is. The keys list
  // counts for Keys only and the macro index for Macro only.
  enum Kind { None, Keys, Literal, Macro } kind = None;
  std::vector<const wchar_t*> keys;
  int macro = 0;
};

// An empty list stays None, so a failed lookup keeps the old tip instead of blanking it. Only the
// pointers are stored, so the names must outlive the caption.
Caption KeysCaption(std::vector<const wchar_t*> keys) {
  Caption c;
  if (!keys.empty()) c.kind = Caption::Keys, c.keys = std::move(keys);
  return c;
}
// A null name becomes an empty list and so None, which lets ChooseCaption pass lookup results on
// unchecked.
Caption KeyCaption(const wchar_t* key) { return KeysCaption(key != nullptr ? std::vector{key} : std::vector<const wchar_t*>{}); }

// The name of the first row of table with this byte 1 (and byte 2 when matchByte2), from the
// language keys at base.
const wchar_t* RowName(std::span<const KeyFunction> table, int base, BYTE b1, BYTE b2, bool matchByte2) {
  // The row number doubles as the offset from base, so the table and its block of language keys
  // must keep the same order. A match in row 3 gives KeyNameAt(base + 3); of several matching rows
  // the first wins.
  for (std::size_t r = 0; r < table.size(); ++r)
    if (table[r].p1 == b1 && (!matchByte2 || table[r].p2 == b2)) return KeyNameAt(base + static_cast<int>(r));
  return nullptr;
}

const wchar_t* KeyboardRowName(const KeyFunction& record, bool matchType) {
  return KeyboardKeyLabel(FindKeyFunctionRow(KeyboardKeyTable, record, matchType));
}

// The type byte picks the table or fixed name, and the two code bytes pick the row within it.
// Nothing is translated here; a type or code without a name ends as None.
Caption ChooseCaption(BYTE t, BYTE b1, BYTE b2) {
  const KeyFunction record{0, static_cast<KeyFunctionType>(t), b1, b2, 0};
  switch (t) {
    case 0x00:
    case 0x20: {
      // The keyboard table is searched first, with the type left out of the match, so its name
      // wins over a shortcut row with the same codes.
      if (const wchar_t* name = KeyboardRowName(record, false)) return KeyCaption(name);
      if (int row = FindKeyFunctionRow(ShortcutKeyTable, record, true); row >= 0)
        return KeyCaption(KeyNameAt(kKeyNameShortcutBase + row));
      // A modifier with a key: the rows of this type that hold one of the two bytes, at most two.
      std::vector<const wchar_t*> parts;
      // The names come out in table order, not in byte order: matches in rows 40 and 5 are joined
      // as row 5 "+" row 40. The search ends at the second match.
      for (int r = 0; r < kKeyboardKeyCount && parts.size() < 2; ++r) {
        const KeyFunction& row = KeyboardKeyTable[r];
        // The bytes are compared in place, b1 with p1 and b2 with p2. For b1 = 1 and b2 = 4, a row
        // (1, 0) and a row (0, 4) both match.
        if (static_cast<BYTE>(row.type) == t && (row.p1 == b1 || row.p2 == b2)) parts.push_back(KeyboardKeyLabel(r));
      }
      return KeysCaption(std::move(parts));
    }
    case 0x10: return KeyCaption(RowName(MouseButtonKeyTable, kKeyNameMouseButtonBase, b1, b2, false));
    // The top bit of byte 2 picks the direction: 0xFF gives the right swing, 0x01 the left one.
    // The next type splits down and up the same way.
    case 0x11: return KeyCaption((b2 & 0x80) != 0 ? L"mouse_key_right_Swing" : L"mouse_key_left_Swing");
    case 0x12: return KeyCaption((b2 & 0x80) != 0 ? L"mouse_key_down_Swing" : L"mouse_key_up_Swing");
    case 0x13: return KeyCaption(RowName(DpiKeyTable, kKeyNameDpiBase, b1, b2, false));
    case 0x14: return KeyCaption(L"mouse_key_fire_key");
    case 0x16: return KeyCaption(L"mouse_key_DPI_shift");
    // Byte 1 is itself the offset into nine names, 0 to 8; a larger value or a second byte other
    // than 0 has no caption.
    case 0x22: return KeyCaption(b1 <= 8 && b2 == 0 ? KeyNameAt(kKeyNameEditCommandBase + b1) : nullptr);
    case 0x23: return KeyCaption(b1 == 0 && b2 == 0 ? L"show_window" : nullptr);
    // Here both bytes must match, unlike the mouse button and DPI rows, which are told apart by
    // byte 1 alone.
    case 0x30: return KeyCaption(RowName(MediaKeyTable, kKeyNameMediaBase, b1, b2, true));
    case 0x40: return KeyCaption(RowName(SystemKeyTable, kKeyNameSystemBase, b1, b2, true));
    // Both reference types show just the macro's name. Byte 1 is taken unchecked;
    // RefreshKeyCaptions compares it with the loaded names.
    case keyboard::kMacroRefType:
    case keyboard::kMacroRepeatRefType: {
      Caption c;
      c.kind = Caption::Macro;
      c.macro = b1;
      return c;
    }
    case 0xA0:
    case 0xD0:
      // The two special values belong to 0xA0 only; 0xD0 with the same byte goes to the table,
      // where the type must match as well.
      if (t == 0xA0 && b1 == 2) return KeyCaption(L"mouse_key_smart_key");
      if (t == 0xA0 && b1 == 0) return KeyCaption(L"close_text");
      return KeyCaption(KeyboardRowName(record, true));
    // These types are known but have no caption, so the button keeps its tip; a type not listed at
    // all falls to the literal below.
    case 0x15:
    case 0x21:
    case 0x50:
    case 0x60:
    case 0xB0:
    case 0xC0: return Caption{};
    default: {
      Caption c;
      c.kind = Caption::Literal;
      return c;
    }
  }
}

// The sizes must be compared first, because std::equal reads b for the whole length of a.
bool SameTextIgnoringCase(const std::wstring& a, const std::wstring& b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](wchar_t x, wchar_t y) { return std::towlower(x) == std::towlower(y); });
}

// An index outside the options falls back to the first one: 3 stays 3, while 4 and -1 become 0.
int IndexOrZero(int n) { return n >= 0 && n < kOptionCount ? n : 0; }

// Option n of a row of options selected alone (no notification).
void SelectOneOf(const std::array<COptionUI*, kOptionCount>& options, int n) {
  // Every option is set, not only the chosen one, so that an earlier selection is cleared.
  for (int i = 0; i < kOptionCount; ++i)
    if (options[i] != nullptr) options[i]->Selected(i == n, false);
}

CDuiString Numbered(LPCTSTR prefix, int n) { return CDuiString(prefix) + std::to_wstring(n).c_str(); }

}  // namespace

// --- Captions.

CDuiString COstrelKeyboardDevice::Translate(LPCTSTR languageKey) {
  // The label text_test serves as the translator: the key is set as its text and the text is read
  // back. Each call overwrites the label, so the result is returned by value. Without the label
  // the key itself is returned.
  CLabelUI* label = pages::FindPageControl<CLabelUI>(this, L"text_test");
  if (label == nullptr && m_pManager != nullptr) label = dynamic_cast<CLabelUI*>(m_pManager->FindControl(L"text_test"));
  if (label == nullptr) return CDuiString(languageKey);
  label->SetText(languageKey);
  return label->GetText();
}

// Walks the assignments by position, which is also the index of the key button. Positions without
// a caption are skipped and keep their tip.
void COstrelKeyboardDevice::RefreshKeyCaptions() {
  // The loop runs over a copy, so a change to m_keyAssignments during the calls below cannot
  // disturb it.
  const std::vector<KeyListEntry> list = m_keyAssignments;
  for (std::size_t p = 0; p < list.size(); ++p) {
    const Caption c = ChooseCaption(list[p].type, list[p].code1, list[p].code2);
    CDuiString text;
    switch (c.kind) {
      case Caption::None: continue;
      case Caption::Literal: text = kClosedCaption; break;
      case Caption::Macro:
        // The index can name a macro that is not in the loaded list; the tip then stays as it was.
        if (static_cast<std::size_t>(c.macro) >= m_macroNames.size()) continue;
        text = m_macroNames[c.macro];
        break;
      case Caption::Keys:
        for (std::size_t i = 0; i < c.keys.size(); ++i) {
          if (i > 0) text += L"+";
          text += Translate(c.keys[i]);
        }
        break;
    }
    SetKeyButtonTip(static_cast<int>(p), text);
  }
  // The delay label and the test field's tip hold translated text too, so they are rebuilt
  // together with the captions.
  ShowRepeatDelay(m_systemStages.RepeatDelay);
  ShowRepeatTestTip();
}

void COstrelKeyboardDevice::SetKeyButtonTip(int position, const CDuiString& text) {
  // The position indexes two tables, the buttons and the key positions, so it is checked against
  // both sizes.
  if (position < 0 || static_cast<std::size_t>(position) >= m_keyButtons.size() || m_keyButtons[position] == nullptr ||
      position >= keyboard::kKeyPositions)
    return;
  CDeviceKeyButtonUI* button = m_keyButtons[position];
  const keyboard::KeyPositionRow& row = keyboard::KeyboardKeyPositionTable[position];
  const KeyFunction defaults{0, static_cast<KeyFunctionType>(row.type), static_cast<BYTE>(row.code1),
                             static_cast<BYTE>(row.code2), 0};
  const wchar_t* key = KeyboardRowName(defaults, true);
  const CDuiString name = key != nullptr ? Translate(key) : CDuiString();
  button->SetToolTipTitle(name);
  // The mark compares the shown names, not the codes: a key named "A" whose assignment reads "a"
  // counts as being on its default.
  button->SetDefaultMark(SameTextIgnoringCase(name.str(), text.str()) ? 1 : 0);
  button->SetToolTip(name + Translate(L"Key_Set") + text);
}

// --- Key selection and assignments.

void COstrelKeyboardDevice::SelectKey(int position) {
  COstrelUSBDevice::SelectKey(position);
  if (m_keySetControl != nullptr) {
    // The layout is shown for any position, but a function is handed over only when the position
    // lies inside the assignment list.
    m_keySetControl->ShowKeySetLayout(true);
    if (position >= 0 && static_cast<std::size_t>(position) < m_keyAssignments.size())
      m_keySetControl->SetKeyFunction(ToKeyFunctions(m_keyAssignments[position]));
  }
  DeselectPictureKeys();
}

void COstrelKeyboardDevice::DeselectPictureKeys() {
  // The options are cleared without a notification, so this does not come back as a click on a
  // picture key.
  for (int p = 0; p < keyboard::kPictureKeys; ++p)
    if (auto* option = pages::FindPageControl<COptionUI>(this, Numbered(L"keyboard_key_", p).GetData()))
      option->Selected(false, false);
}

void COstrelKeyboardDevice::SetSecondKeyAssignments(const std::vector<KeyListEntry>& list) {
  m_otherKeyAssignments = list;
  m_profile.WriteOtherProfileKeyList(list);
}

// Replaces the record of the selected key in memory and in the profile's key list. It calls
// neither SaveProfile nor the link; with no valid selection it does nothing.
void COstrelKeyboardDevice::SetKeyAssignment(const KeyFunctionPair& record) {
  const int p = m_selectedKeyIndex;
  if (p < 0 || static_cast<std::size_t>(p) >= m_keyAssignments.size()) return;
  m_keyAssignments[p] = ToKeyListEntry(record);
  m_profile.WriteKeyList(m_keyAssignments);
}

// --- Custom per-key colours.

int COstrelKeyboardDevice::ToggleCustomKeyColor(int position) {
  const LightInfo light = GetLightInfo();
  if (light.SelectItem != kCustomColorsMode || position < 0 || position >= m_light.m_frame.GetLedCount()) return 0;
  {
    CSingleLock lock(&m_light.m_frameLock, TRUE);
    LedColor c = m_light.m_frame.GetLedColor(position);
    // An LED counts as lit only when it has exactly the current light colour. With red chosen, a
    // blue LED first turns red, and the next toggle turns it black.
    const bool lit = c.red == light.Red && c.green == light.Green && c.blue == light.Blue;
    c.red = lit ? 0 : light.Red;
    c.green = lit ? 0 : light.Green;
    c.blue = lit ? 0 : light.Blue;
    m_light.m_frame.SetLedColor(position, c);
  }
  NoteLightChange();
  const int slot = m_lightControlPage != nullptr ? m_lightControlPage->GetSelectedCustomMode() : -1;
  // Without a selected custom slot the frame has already changed, but nothing is stored or sent.
  if (slot == -1) return 0;
  m_profile.WriteCustomLightColors(FrameColors(), slot);
  SaveProfile();
  return WriteCustomKeyColors(true);
}

int COstrelKeyboardDevice::SendCustomKeyColors() {
  if (GetLightInfo().SelectItem != kCustomColorsMode) return 0;
  const int result = WriteCustomKeyColors(false);
  // The pause holds the calling thread, so a caller that repeats failed writes is slowed to one
  // try per 200 ms or less.
  if (result != 1) Sleep(kFailedColorWritePauseMs);
  return result;
}

// Maps each LED to its device key and writes the whole table at once. The buffer starts at zero,
// so device keys that no LED maps to are sent as black.
int COstrelKeyboardDevice::WriteCustomKeyColors(bool skipLedZero) {
  std::array<BYTE, keyboard::kKeyTableBytes> buffer{};
  {
    // One consistent frame: the toggles and the light thread change it under the frame lock. The
    // lock is let go before the link is used (the link's locks are never taken inside it).
    CSingleLock lock(&m_light.m_frameLock, TRUE);
    const int leds = m_light.m_frame.GetLedCount();
    for (int j = 0; j < leds; ++j) {
      const auto at = m_ledIndexMap.find(j);
      const int l = at != m_ledIndexMap.end() ? at->second : keyboard::kNoIndex;
      // With skipLedZero, only LED 0 may fill device key 0; other LEDs mapped to key 0 would
      // otherwise overwrite its colour.
      if (l < 0 || l >= keyboard::kMaxDeviceKeys || (skipLedZero && j > 0 && l == 0)) continue;
      const LedColor c = m_light.m_frame.GetLedColor(j);
      // Each device key owns three bytes: key 10 takes bytes 30, 31 and 32.
      buffer[3 * l] = c.red;
      buffer[3 * l + 1] = c.green;
      buffer[3 * l + 2] = c.blue;
    }
  }
  if (m_commandLink.IsOpen()) m_commandLink.BeginCommand();
  // The length covers the device's own keys: with m_deviceKeyCount at 100, 300 bytes.
  const LinkResult result = m_commandLink.WriteKeyColors(buffer.data(), static_cast<DWORD>(m_deviceKeyCount * 3), 0,
                                                         static_cast<int>(keyboard::kKeyTableBytes));
  m_commandLink.EndCommand();
  return result;
}

// --- System options.

void COstrelKeyboardDevice::SetPollingRateOption(int rate) {
  // The option pointers are filled first, because SelectOneOf sees only the array and skips null
  // entries.
  for (int i = 0; i < kOptionCount; ++i)
    pages::CachedPageControl(this, m_pollingRateOptions[i], Numbered(L"polling_rate_option_", i).GetData());
  SelectOneOf(m_pollingRateOptions, IndexOrZero(rate));
}

// This setter and the two below select without a notification, so showing a stored value is not
// taken for a user's change.
void COstrelKeyboardDevice::SetWinLockOption(bool flag) {
  if (pages::CachedPageControl(this, m_winLockOption, L"winlockflag_option")) m_winLockOption->Selected(flag, false);
}
void COstrelKeyboardDevice::SetWFlagOption(bool flag) {
  if (pages::CachedPageControl(this, m_wFlagOption, L"wflag_option")) m_wFlagOption->Selected(flag, false);
}
void COstrelKeyboardDevice::SetKey6FlagOption(bool flag) {
  if (pages::CachedPageControl(this, m_key6FlagOption, L"6flag_option")) m_key6FlagOption->Selected(flag, false);
}
// A missing option reads as false, the same as one that is not selected.
bool COstrelKeyboardDevice::GetWinLockOption() {
  return pages::CachedPageControl(this, m_winLockOption, L"winlockflag_option") && m_winLockOption->IsSelected();
}
bool COstrelKeyboardDevice::GetWFlagOption() {
  return pages::CachedPageControl(this, m_wFlagOption, L"wflag_option") && m_wFlagOption->IsSelected();
}
bool COstrelKeyboardDevice::GetKey6FlagOption() {
  return pages::CachedPageControl(this, m_key6FlagOption, L"6flag_option") && m_key6FlagOption->IsSelected();
}

void COstrelKeyboardDevice::SetRepeatRate(int rate) {
  if (pages::CachedPageControl(this, m_repeatRateSlider, L"repeat_rate_slider")) m_repeatRateSlider->SetValue(rate);
}
int COstrelKeyboardDevice::GetRepeatRate() {
  return pages::CachedPageControl(this, m_repeatRateSlider, L"repeat_rate_slider") ? m_repeatRateSlider->GetValue() : 0;
}

void COstrelKeyboardDevice::SetRepeatDelayOption(int delay) {
  for (int i = 0; i < kOptionCount; ++i)
    pages::CachedPageControl(this, m_repeatDelayOptions[i], Numbered(L"repeat_delay_check_", i).GetData());
  SelectOneOf(m_repeatDelayOptions, IndexOrZero(delay));
  // The label gets the raw delay and limits it the same way as the options: a delay of 7 selects
  // option 0 and shows 250 ms.
  ShowRepeatDelay(delay);
}

void COstrelKeyboardDevice::ShowRepeatDelay(int delay) {
  if (!pages::CachedPageControl(this, m_repeatDelayLabel, L"repeat_delay_time_label1")) return;
  const int ms = kRepeatDelayStepMs * (IndexOrZero(delay) + 1);
  m_repeatDelayLabel->SetText(Translate(L"Repeat_Delay_Time") + std::to_wstring(ms).c_str() + L"ms");
}

void COstrelKeyboardDevice::ClearRepeatTest() {
  if (pages::CachedPageControl(this, m_repeatTestEdit, L"repeat_input_richedit")) m_repeatTestEdit->SetText(L"");
}

void COstrelKeyboardDevice::ShowRepeatTestTip() {
  if (pages::CachedPageControl(this, m_repeatTestEdit, L"repeat_input_richedit"))
    m_repeatTestEdit->SetTipValue(Translate(L"Repeat_input_text"));
}

// The slider and the edit field show the raw index, the text shows the time: a value of 4 gives 4,
// "15 ms" and "4".
void COstrelKeyboardDevice::SetKeyShake(int value) {
  if (pages::CachedPageControl(this, m_keyShakeSlider, L"key_shake_slider")) m_keyShakeSlider->SetValue(value);
  ShowKeyShake(value);
  if (pages::CachedPageControl(this, m_keyShakeEdit, L"key_shake_edit")) m_keyShakeEdit->SetText(std::to_wstring(value).c_str());
}

void COstrelKeyboardDevice::ShowKeyShake(int value) {
  if (pages::CachedPageControl(this, m_keyShakeText, L"key_shake_text"))
    m_keyShakeText->SetText((std::to_wstring((value + 1) * kKeyShakeStepMs) + L" ms").c_str());
}

int COstrelKeyboardDevice::GetKeyShake() {
  return pages::CachedPageControl(this, m_keyShakeSlider, L"key_shake_slider") ? m_keyShakeSlider->GetValue() : 0;
}

int COstrelKeyboardDevice::GetKeyShakeEditValue() {
  if (!pages::CachedPageControl(this, m_keyShakeEdit, L"key_shake_edit")) return 0;
  // Leading blanks, a sign and digits; anything else (an empty text) reads as 0. The value reaches
  // a byte of the settings block: only the slider's range is taken.
  const long typed = std::wcstol(m_keyShakeEdit->GetText().GetData(), nullptr, 10);
  // A typed -5 becomes 0. wcstol saturates on overflow, so an overlong number ends at
  // m_keyShakeMax.
  return static_cast<int>(std::clamp<long>(typed, 0, m_keyShakeMax));
}

// --- Light switch, upload flag, profile switch.

void COstrelKeyboardDevice::ShowLightOnOff(int on) {
  if (auto* layout = pages::FindPageControl(this, L"light_mode_param_layout")) layout->SetVisible(on != 0);
  if (auto* layout = pages::FindPageControl(this, L"light_color_tablayout")) layout->SetVisible(on != 0);
  // The check box is set without a notification, so OnLightOnOff, which calls this method, is not
  // triggered again.
  if (auto* check = pages::FindPageControl<CCheckBoxUI>(this, L"check_light_on_off")) check->SetCheck(on != 0, false);
}

void COstrelKeyboardDevice::OnLightOnOff() {
  auto* check = pages::FindPageControl<CCheckBoxUI>(this, L"check_light_on_off");
  if (check == nullptr) return;
  const int on = check->GetCheck() ? 1 : 0;
  // The layouts follow the check box even when the link is closed; the stored stage, the profile
  // and the keyboard then stay unchanged.
  ShowLightOnOff(on);
  if (!m_commandLink.IsOpen()) return;
  m_systemStages.LightOnOff = static_cast<WORD>(on);
  m_profile.WriteSystemStages(m_systemStages);
  SaveProfile();
  WriteSettings(0, 0, 1, 0, 0);
}

// The flag and the link's restricted mode are set together, so code that starts or ends an upload
// should go through here.
void COstrelKeyboardDevice::SetUploading(int flag) {
  m_uploading = flag;
  m_commandLink.SetRestrictedMode(flag != 0);
}

void COstrelKeyboardDevice::OnProfileSwitch(WORD usage) {
  // The high byte is the kind and the low four bits are the profile: 0x1102 is kind 0x11 with
  // profile 2. Other kinds are ignored.
  const BYTE kind = HIBYTE(usage);
  if (!m_commandLink.IsOpen() || (kind != 0x10 && kind != 0x11)) return;
  m_onDeviceProfile = static_cast<BYTE>(usage & 0x0F);
  // The page belongs to the user-interface thread: the refresh runs there, from a page timer.
  if (m_pManager != nullptr) m_pManager->SetTimer(this, TIMER_PROFILE_SWITCH, kProfileSwitchRefreshMs);
}
