/*
 * Turns a device kind and a mode id into one constant row of control-group states. The tables are
 * built at compile time: each Row packs its ids into a bit mask and its letters into GroupState
 * fields, chained calls add the exceptions, and the result converts to a plain ModeLayoutRow. A
 * caller asks ModeLayoutTableOf for the table, has to check it for null, and then passes it to
 * ModeLayoutRowOf.
 */
#include "pages/light_mode_layout.h"

namespace pages {

namespace {

constexpr GroupState StateOf(char c) {
  return c == 'E' ? GroupState::On : c == 'D' ? GroupState::Off : GroupState::Keep;
}

// A row from its ids and one letter per group, in the order seven-colour, colour and palette,
// light colour, direction, brightness, speed: 'E' enabled, 'D' disabled, '-' left alone.
struct Row {
  ModeLayoutRow row;
  // The array reference takes exactly six letters plus the terminating null, so a longer or
  // shorter literal does not compile. Row(ModeIds({3}), "DDDDEE") sets ids to 0x8, turns the first
  // four groups Off and turns brightness and speed On.
  constexpr Row(std::uint32_t ids, const char (&states)[7]) {
    row.ids = ids;
    row.sevenColour = StateOf(states[0]);
    row.colour = StateOf(states[1]);
    row.lightColour = StateOf(states[2]);
    row.direction = StateOf(states[3]);
    row.brightness = StateOf(states[4]);
    row.speed = StateOf(states[5]);
  }
  constexpr Row& Others() { row.others = true; return *this; }
  constexpr Row& SameMode() { row.sameMode = true; return *this; }
  constexpr Row& HideSpeed() { row.speedHidden = true; return *this; }
  constexpr Row& Texts(const wchar_t* left, const wchar_t* right) {
    row.leftText = left;
    row.rightText = right;
    return *this;
  }
  constexpr Row& Extra(ExtraGroup extra) { row.extra = extra; return *this; }
  // Lets the arrays below hold plain ModeLayoutRow values: each temporary Row is copied out once
  // its chained calls have run.
  constexpr operator ModeLayoutRow() const { return row; }
};

// Keyboard, by KeyboardLightMode.
constexpr ModeLayoutRow kKeyboardRows[] = {
    Row(ModeIds({1, 2}), "EEEEEE"),
    Row(ModeIds({3}), "DDDDEE").SameMode(),
    Row(ModeIds({4, 23}), "EEEDEE").SameMode(),
    Row(ModeIds({5}), "EEEDED").SameMode(),
    Row(ModeIds({6, 7, 8, 11, 12, 13, 18, 19, 25}), "EEEDEE"),
    Row(ModeIds({9, 26}), "DDDDEE"),
    Row(ModeIds({10}), "DDDEEE").Texts(L"light_set_down_to_up_text", L"light_set_up_to_down_text"),
    Row(ModeIds({14}), "EEEDED"),
    Row(ModeIds({15}), "DDDEED").Texts(L"light_set_outside_to_inside_text", L"light_set_inside_to_outside_text"),
    Row(ModeIds({16}), "DDDDDD").SameMode(),
    Row(ModeIds({17, 24}), "EEEEEE").Texts(L"light_set_clockwise_text", L"light_set_anticlockwise_text"),
    Row(ModeIds({20}), "EEEEED").HideSpeed().Extra(ExtraGroup::MusicModes),
    Row(ModeIds({21}), "DEEDED").HideSpeed().Extra(ExtraGroup::CustomSlot),
    Row(ModeIds({22}), "DDDDED"),
    Row(ModeIds({27}), "DDEDEE"),
    Row(ModeIds({29}), "DDDDEE").HideSpeed().Extra(ExtraGroup::SecondaryMode),
    Row(ModeIds({30}), "EEEEEE").Texts(L"light_set_up_to_down_text", L"light_set_down_to_up_text"),
    Row(ModeIds({0, 28}), "DDEDDD").Others(),
};

// Mouse, by the "value" codes of its light modes.
constexpr ModeLayoutRow kMouseRows[] = {
    Row(ModeIds({0, 5}), "EE-EEE"),
    Row(ModeIds({1}), "DD-DEE").SameMode(),
    Row(ModeIds({2, 4, 6}), "EE-DEE").SameMode(),
    Row(ModeIds({3}), "DE-DED").SameMode(),
    Row(ModeIds({7, 8}), "DD-DEE"),
    Row(ModeIds({9}), "DD-DDD").SameMode(),
    Row(0, "DD-DDD").Others(),
};

// Mouse pad and headset.
constexpr ModeLayoutRow kPadAndHeadsetRows[] = {
    Row(ModeIds({0}), "EE-EEE"),
    Row(ModeIds({1}), "DD-DEE").SameMode(),
    Row(ModeIds({2, 4}), "EE-DEE").SameMode(),
    Row(ModeIds({3}), "DE-DED").SameMode(),
    Row(ModeIds({8}), "DD-DDD").SameMode(),
    Row(ModeIds({5, 6, 7}), "DD-DDD").Others(),
};

// Kind 5: the direction stays as it is.
constexpr ModeLayoutRow kKind5Rows[] = {
    Row(ModeIds({0, 2, 3}), "EE--EE"),
    Row(ModeIds({1}), "DE--ED"),
    Row(ModeIds({4}), "DD--EE"),
    Row(ModeIds({5}), "DD--DD").Others(),
};

// A table only views its rows through a span, so the row arrays need static storage, as they have
// here.
constexpr ModeLayoutTable kKeyboardTable{CommonSteps::Keyboard, kKeyboardRows};
constexpr ModeLayoutTable kMouseTable{CommonSteps::Basic, kMouseRows};
constexpr ModeLayoutTable kPadAndHeadsetTable{CommonSteps::Basic, kPadAndHeadsetRows};
constexpr ModeLayoutTable kKind5Table{CommonSteps::None, kKind5Rows};

}  // namespace

const ModeLayoutTable* ModeLayoutTableOf(int kind) {
  switch (kind) {
    case 1: return &kKeyboardTable;
    case 2: return &kMouseTable;
    case 3:
    case 4:
    case 7: return &kPadAndHeadsetTable;
    case 5: return &kKind5Table;
    default: return nullptr;
  }
}

// The first row naming the id wins. Keyboard id 23 finds its bit in the third row; id 40 has no
// bit and ends at the row of 0 and 28.
const ModeLayoutRow& ModeLayoutRowOf(const ModeLayoutTable& table, int modeId) {
  // Stands in when no row is marked as others; the table must have at least one row, since back()
  // on an empty span is undefined.
  const ModeLayoutRow* others = &table.rows.back();
  for (const ModeLayoutRow& row : table.rows) {
    // The range is tested first because shifting a 32-bit value by a negative count or by 32 and
    // more is undefined.
    if (modeId >= 0 && modeId < 32 && (row.ids >> modeId & 1u) != 0) return row;
    if (row.others) others = &row;
  }
  return *others;
}

}  // namespace pages
