// The lighting page's mode layout as data: per device kind, the steps every mode starts with and
// one row per set of mode ids saying which groups of controls a mode enables, disables, shows or
// hides. CLightControlUI::ApplyModeLayout carries the rows out on the page.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>

namespace pages {

// What a row does with one group: leave it, enable it or disable it.
enum class GroupState : std::uint8_t { Keep, On, Off };

// The steps a table applies before its row.
enum class CommonSteps : std::uint8_t {
  None,      // kind 5: the direction and the same-mode option stay as they are
  Basic,     // same-mode option hidden, direction group enabled
  Keyboard,  // Basic, and the keyboard-only groups back to their neutral state
};

// Keyboard-only groups a row brings forward.
enum class ExtraGroup : std::uint8_t {
  None,
  MusicModes,     // "light_combo_AudiomodeSelectLayout" shown, "light_color_tablayout" page 1
  CustomSlot,     // "lightcustom_layout" shown
  SecondaryMode,  // "light_combo_ZZCCmodeSelectLayout" shown
};

struct ModeLayoutRow {
  std::uint32_t ids = 0;  // bit n set: mode id n takes this row
  bool others = false;    // also every id no row names
  GroupState sevenColour = GroupState::Keep;  // "deng_7color_check"
  GroupState colour = GroupState::Keep;       // "deng_color_layout" and "colorpallet_layout"
  GroupState lightColour = GroupState::Keep;  // "light_color_layout" (keyboard only)
  GroupState direction = GroupState::Keep;    // "deng_fx_layout"
  GroupState brightness = GroupState::Keep;   // "deng_light_layout"
  GroupState speed = GroupState::Keep;        // "deng_speed_layout"
  bool speedHidden = false;                   // "deng_speed_layout" hidden as well
  bool sameMode = false;                      // the same-mode option offered
  // Texts of "deng_FXL_check" and "deng_FXR_check" (language keys); null: the common ones.
  const wchar_t* leftText = nullptr;
  const wchar_t* rightText = nullptr;
  ExtraGroup extra = ExtraGroup::None;
};

struct ModeLayoutTable {
  CommonSteps common = CommonSteps::None;
  std::span<const ModeLayoutRow> rows;
};

// The mode-id set of a row.
constexpr std::uint32_t ModeIds(std::initializer_list<int> ids) {
  std::uint32_t bits = 0;
  for (int id : ids) bits |= std::uint32_t{1} << id;
  return bits;
}

// The table of a device kind: 1 keyboard; 2 mouse; 3, 4 and 7 mouse pad and headset; 5. Null for
// kinds whose page the mode does not lay out (6 and unknown kinds).
const ModeLayoutTable* ModeLayoutTableOf(int kind);
// The row of a mode id: the row naming it, else the table's row for other ids.
const ModeLayoutRow& ModeLayoutRowOf(const ModeLayoutTable& table, int modeId);

// The direction texts of the keyboard's common steps.
inline constexpr wchar_t kDirectionLeftText[] = L"light_set_right_to_left_text";
inline constexpr wchar_t kDirectionRightText[] = L"light_set_left_to_right_text";

}  // namespace pages
