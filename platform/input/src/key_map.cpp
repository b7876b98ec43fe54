#include "platform/input/key_map.h"

#include "platform/win/winkeys.h"

namespace platform::input {

namespace {
constexpr BYTE kExt = 1;
}  // namespace

// Keys 1..88 of the main block and keypad carry their scan code as their Linux code; the
// extended keys of the enhanced board follow from 96 on.
constinit const std::array<KeyMapping, kKeyMappingCount> KeyMappingTable = {{
    {1, 0x01, 0, VK_ESCAPE},
    {2, 0x02, 0, '1'},
    {3, 0x03, 0, '2'},
    {4, 0x04, 0, '3'},
    {5, 0x05, 0, '4'},
    {6, 0x06, 0, '5'},
    {7, 0x07, 0, '6'},
    {8, 0x08, 0, '7'},
    {9, 0x09, 0, '8'},
    {10, 0x0A, 0, '9'},
    {11, 0x0B, 0, '0'},
    {12, 0x0C, 0, VK_OEM_MINUS},
    {13, 0x0D, 0, VK_OEM_PLUS},
    {14, 0x0E, 0, VK_BACK},
    {15, 0x0F, 0, VK_TAB},
    {16, 0x10, 0, 'Q'},
    {17, 0x11, 0, 'W'},
    {18, 0x12, 0, 'E'},
    {19, 0x13, 0, 'R'},
    {20, 0x14, 0, 'T'},
    {21, 0x15, 0, 'Y'},
    {22, 0x16, 0, 'U'},
    {23, 0x17, 0, 'I'},
    {24, 0x18, 0, 'O'},
    {25, 0x19, 0, 'P'},
    {26, 0x1A, 0, VK_OEM_4},  // [
    {27, 0x1B, 0, VK_OEM_6},  // ]
    {28, 0x1C, 0, VK_RETURN},
    {29, 0x1D, 0, VK_LCONTROL},
    {30, 0x1E, 0, 'A'},
    {31, 0x1F, 0, 'S'},
    {32, 0x20, 0, 'D'},
    {33, 0x21, 0, 'F'},
    {34, 0x22, 0, 'G'},
    {35, 0x23, 0, 'H'},
    {36, 0x24, 0, 'J'},
    {37, 0x25, 0, 'K'},
    {38, 0x26, 0, 'L'},
    {39, 0x27, 0, VK_OEM_1},  // ;
    {40, 0x28, 0, VK_OEM_7},  // '
    {41, 0x29, 0, VK_OEM_3},  // `
    {42, 0x2A, 0, VK_LSHIFT},
    {43, 0x2B, 0, VK_OEM_5},  // backslash
    {44, 0x2C, 0, 'Z'},
    {45, 0x2D, 0, 'X'},
    {46, 0x2E, 0, 'C'},
    {47, 0x2F, 0, 'V'},
    {48, 0x30, 0, 'B'},
    {49, 0x31, 0, 'N'},
    {50, 0x32, 0, 'M'},
    {51, 0x33, 0, VK_OEM_COMMA},
    {52, 0x34, 0, VK_OEM_PERIOD},
    {53, 0x35, 0, VK_OEM_2},  // /
    {54, 0x36, 0, VK_RSHIFT},  // right Shift: not extended
    {55, 0x37, 0, VK_MULTIPLY},
    {56, 0x38, 0, VK_LMENU},
    {57, 0x39, 0, VK_SPACE},
    {58, 0x3A, 0, VK_CAPITAL},
    {59, 0x3B, 0, VK_F1},
    {60, 0x3C, 0, VK_F2},
    {61, 0x3D, 0, VK_F3},
    {62, 0x3E, 0, VK_F4},
    {63, 0x3F, 0, VK_F5},
    {64, 0x40, 0, VK_F6},
    {65, 0x41, 0, VK_F7},
    {66, 0x42, 0, VK_F8},
    {67, 0x43, 0, VK_F9},
    {68, 0x44, 0, VK_F10},
    {69, 0x45, kExt, VK_NUMLOCK},  // Num Lock: 0x45 extended, unlike Pause
    {70, 0x46, 0, VK_SCROLL},
    {71, 0x47, 0, VK_NUMPAD7},
    {72, 0x48, 0, VK_NUMPAD8},
    {73, 0x49, 0, VK_NUMPAD9},
    {74, 0x4A, 0, VK_SUBTRACT},
    {75, 0x4B, 0, VK_NUMPAD4},
    {76, 0x4C, 0, VK_NUMPAD5},
    {77, 0x4D, 0, VK_NUMPAD6},
    {78, 0x4E, 0, VK_ADD},
    {79, 0x4F, 0, VK_NUMPAD1},
    {80, 0x50, 0, VK_NUMPAD2},
    {81, 0x51, 0, VK_NUMPAD3},
    {82, 0x52, 0, VK_NUMPAD0},
    {83, 0x53, 0, VK_DECIMAL},
    {86, 0x56, 0, VK_OEM_102},  // the key beside left Shift of ISO boards
    {87, 0x57, 0, VK_F11},
    {88, 0x58, 0, VK_F12},
    {89, 0x73, 0, 0xC1},  // KEY_RO
    {92, 0x79, 0, 0xFF},  // KEY_HENKAN
    {93, 0x70, 0, 0xFF},  // KEY_KATAKANAHIRAGANA
    {94, 0x7B, 0, 0xEB},  // KEY_MUHENKAN
    {96, 0x1C, kExt, VK_RETURN},  // keypad Enter
    {97, 0x1D, kExt, VK_RCONTROL},
    {98, 0x35, kExt, VK_DIVIDE},  // keypad /
    {99, 0x37, kExt, VK_SNAPSHOT},  // Print Screen
    {100, 0x38, kExt, VK_RMENU},
    {102, 0x47, kExt, VK_HOME},
    {103, 0x48, kExt, VK_UP},
    {104, 0x49, kExt, VK_PRIOR},
    {105, 0x4B, kExt, VK_LEFT},
    {106, 0x4D, kExt, VK_RIGHT},
    {107, 0x4F, kExt, VK_END},
    {108, 0x50, kExt, VK_DOWN},
    {109, 0x51, kExt, VK_NEXT},
    {110, 0x52, kExt, VK_INSERT},
    {111, 0x53, kExt, VK_DELETE},
    {119, 0x45, 0, VK_PAUSE},  // Pause: 0x45 not extended
    {121, 0x7E, 0, 0xC2},  // KEY_KPCOMMA (the Brazilian keypad's point)
    {122, 0x72, 0, 0xFF},  // KEY_HANGEUL
    {123, 0x71, 0, 0xE9},  // KEY_HANJA
    {124, 0x7D, 0, 0xFF},  // KEY_YEN
    {125, 0x5B, kExt, VK_LWIN},
    {126, 0x5C, kExt, VK_RWIN},
    {127, 0x5D, kExt, VK_APPS},  // Menu
}};

const KeyMapping* FindKeyMapping(unsigned linuxCode) {
  // The table is short and ordered by code; a linear pass is plenty for one event at a time.
  for (const KeyMapping& row : KeyMappingTable) {
    if (row.linuxCode == linuxCode) return &row;
    if (row.linuxCode > linuxCode) break;
  }
  return nullptr;
}

}  // namespace platform::input
