/*
 * Finds the labels for a macro event and cuts a pointer movement into byte-sized steps.
 * MacroActionLookOf reads the event's JSON, searches KeyboardKeyTable or MacroMouseTable, and uses
 * the index of the matching row to pick the name, so the row order of those tables is tied to the
 * key names. PointerMoveSteps is separate from this and needs only the speed factors.
 */
#include "pages/macro_action.h"

#include <algorithm>
#include <string>

#include "device_core/json_access.h"
#include "pages/key_tables.h"
#include "platform/win/winmsg.h"

namespace {

// Added to an event type to form a flags byte: kDown with kMoveX gives 0x84, a move left, and
// kMoveX alone gives 0x04, a move right.
constexpr BYTE kDown = 0x80;
constexpr BYTE kButton = 1, kWheel = 3, kMoveX = 4, kMoveY = 5;  // MacroEventType

}  // namespace

// Forward and back share their window messages, so for rows 6 to 9 only the button column tells
// them apart.
constinit const std::array<MacroMouseRow, kMacroMouseRowCount> MacroMouseTable = {{
    {static_cast<WORD>(WM_LBUTTONDOWN), 0x10, 0x01, kDown | kButton, 0},  // 0 left down
    {static_cast<WORD>(WM_LBUTTONUP), 0x10, 0x01, kButton, 0},            // 1 left up
    {static_cast<WORD>(WM_RBUTTONDOWN), 0x10, 0x02, kDown | kButton, 0},  // 2 right down
    {static_cast<WORD>(WM_RBUTTONUP), 0x10, 0x02, kButton, 0},            // 3 right up
    {static_cast<WORD>(WM_MBUTTONDOWN), 0x10, 0x04, kDown | kButton, 0},  // 4 middle down
    {static_cast<WORD>(WM_MBUTTONUP), 0x10, 0x04, kButton, 0},            // 5 middle up
    {static_cast<WORD>(WM_XBUTTONDOWN), 0x10, 0x10, kDown | kButton, 0},  // 6 forward down
    {static_cast<WORD>(WM_XBUTTONUP), 0x10, 0x10, kButton, 0},            // 7 forward up
    {static_cast<WORD>(WM_XBUTTONDOWN), 0x10, 0x08, kDown | kButton, 0},  // 8 back down
    {static_cast<WORD>(WM_XBUTTONUP), 0x10, 0x08, kButton, 0},            // 9 back up
    {4, 0x15, 0, kDown | kMoveX, 0},                                      // 10 move left
    {4, 0x15, 0, kMoveX, 0},                                              // 11 move right
    {5, 0x15, 0, kDown | kMoveY, 0},                                      // 12 move up
    {5, 0x15, 0, kMoveY, 0},                                              // 13 move down
    {static_cast<WORD>(WM_MOUSEWHEEL), 0x12, 0, kWheel, 0},               // 14 wheel
}};

// 1/32, 1/16, 1/8 for the slowest speeds, (s - 2) / 8 up to 10, then 1 + (s - 10) / 4.
constinit const std::array<double, 21> PointerSpeedFactors = {
    0.0,   1.0 / 32, 1.0 / 16, 1.0 / 8, 2.0 / 8, 3.0 / 8, 4.0 / 8, 5.0 / 8, 6.0 / 8, 7.0 / 8, 1.0,
    1.25,  1.5,      1.75,     2.0,     2.25,    2.5,     2.75,    3.0,     3.25,    3.5,
};

MacroActionLook MacroActionLookOf(const Json::Value& item) {
  MacroActionLook look;
  const Json::Value& action = JsonMember(item, "Action");
  // The type is checked first, so a missing or non-text "Action" counts as up.
  const bool down = action.isString() && JsonText(action) == "down";
  look.actionStyle = down ? kMacroDownLabelStyle : kMacroUpLabelStyle;
  const int type = JsonInt(JsonMember(item, "Type")) & 0xFF;
  const int button = JsonInt(JsonMember(item, "Button")) & 0xFF;
  switch (type) {
    case 10:
    case 9: {
      look.nameStyle = kMacroKeyboardLabelStyle;
      const int first = type == 10 ? 8 : 0;
      const int last = type == 10 ? kKeyboardKeyCount - 1 : 7;
      for (int r = first; r <= last; ++r) {
        const KeyFunction& row = KeyboardKeyTable[static_cast<size_t>(r)];
        if (row.type != KeyFunctionType::Key) continue;
        // A key has its code in p2 and zero in p1, a modifier the reverse; a row with both set
        // matches neither.
        if (type == 10 ? (row.p1 == 0 && row.p2 == button) : (row.p2 == 0 && row.p1 == button)) {
          look.nameText = KeyNameAt(kKeyNameKeyboardBase + r);
          break;
        }
      }
      break;
    }
    case 1:
      look.nameStyle = kMacroMouseLabelStyle;
      for (int r = 0; r < kMacroMouseFirstMoveRow; ++r) {
        // Down and up rows share the button value, so the search stops at the down row for both:
        // button 0x04 gives row 4 even for a release.
        if (MacroMouseTable[static_cast<size_t>(r)].button == button) {
          look.nameText = KeyNameAt(kKeyNameMacroMouseBase + r);
          break;
        }
      }
      break;
    case 4:
    case 5: {
      look.nameStyle = kMacroMouseLabelStyle;
      const int flags = (down ? kDown : 0) + type;
      for (int r = kMacroMouseFirstMoveRow; r < kMacroMouseWheelRow; ++r) {
        if (MacroMouseTable[static_cast<size_t>(r)].flags == flags) {
          look.nameText = KeyNameAt(kKeyNameMacroMouseBase + r);
          break;
        }
      }
      // For a move, "down" only encodes left or up, so the press and release styles give way to
      // plain text with the distance.
      look.actionStyle = kMacroTextLabelStyle;
      look.actionText = std::to_wstring(JsonInt(JsonMember(item, "Button")));
      break;
    }
    case 2:
    case 3:
      look.nameStyle = kMacroMouseLabelStyle;
      look.nameText = KeyNameAt(kKeyNameMacroMouseBase + kMacroMouseWheelRow);
      break;
    default:
      break;
  }
  return look;
}

// The range starts at 1 because index 0 holds the factor 0, by which PointerMoveSteps could not
// divide.
int UsablePointerSpeed(int speed) { return std::clamp(speed, 1, 20); }

// At speed 14 the factor is 2, so 600 pixels give 255 (510 pixels) and then 45 for the remaining
// 90. A zero or negative distance gives no steps.
std::vector<BYTE> PointerMoveSteps(int distance, int speed) {
  const double factor = PointerSpeedFactors[static_cast<size_t>(UsablePointerSpeed(speed))];
  const int whole = static_cast<int>(factor);
  std::vector<BYTE> steps;
  double rest = distance;
  while (rest > whole) {
    if (rest >= 255 * factor) {
      steps.push_back(255);
      // The cast keeps the rest a whole number: at speed 11, 400 pixels less 318.75 leaves 81.
      rest = static_cast<int>(rest - 255 * factor);
    } else {
      // The rest is a whole number above the factor's whole part, hence above the factor itself,
      // and below 255 factors, so the step lies between 1 and 254.
      steps.push_back(static_cast<BYTE>(static_cast<int>(rest / factor)));
      rest = 0;
    }
  }
  return steps;
}
