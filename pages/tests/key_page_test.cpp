// The key assignment page built headless from a small skin: records shown and read back, the
// edge cases of both conversions, typed numbers clamped to their fields, a skin that lacks
// controls, and the key names through the shipped English language file.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "pages/key_set_control_ui.h"
#include "platform/dui/dui.h"
#include "platform/win/winshell.h"
#include "tests/support/dui_support.h"

namespace {

using namespace DuiLib;
using pellix::test::DuiHost;
using C = KeySetControl;
using T = KeyFunctionType;

// The path is taken from the resources directory macro, so the tests use the same English texts as
// the program and fail when that file loses a key name.
const std::filesystem::path kLanguageFile = std::filesystem::path(PELLIX_RESOURCES_DIR) / "lan_en.xml";

// The function items are listed out of order (only their user data counts), with one item of
// an unknown function.
constexpr wchar_t kKeySkin[] = LR"(<?xml version="1.0" encoding="utf-8"?>
<Window size="700,500">
  <VerticalLayout name="root">
    <KeySetControl name="keys">
      <VerticalLayout name="keyset_layout">
        <Combo name="keyset_function_combo">
          <ListLabelElement userdata="11" /><ListLabelElement userdata="0" /><ListLabelElement userdata="1" />
          <ListLabelElement userdata="2" /><ListLabelElement userdata="3" /><ListLabelElement userdata="4" />
          <ListLabelElement userdata="5" /><ListLabelElement userdata="6" /><ListLabelElement userdata="7" />
          <ListLabelElement userdata="8" /><ListLabelElement userdata="9" /><ListLabelElement userdata="10" />
          <ListLabelElement userdata="" /><ListLabelElement userdata="12" />
        </Combo>
        <Button name="key_butt_keydefalut" /><Button name="key_butt_keysave" />
        <Button name="key_butt_keycancel" /><Button name="key_butt_prosave" />
        <TabLayout name="function_switch_tablayout">
          <Control /><Control /><Control /><Control /><Control /><Control />
          <Control /><Control /><Control /><Control /><Control /><Control />
        </TabLayout>
        <Combo name="keyset_mousekey_combo">
          <ListLabelElement /><ListLabelElement /><ListLabelElement /><ListLabelElement /><ListLabelElement />
        </Combo>
        <Combo name="keyset_mouseswing_combo"><ListLabelElement /><ListLabelElement /></Combo>
        <Edit name="keyset_mouseswing_num_edit" /><Edit name="keyset_mouseswing_delay_edit" />
        <Edit name="keyset_mouseswing_speed_edit" />
        <Combo name="keyset_mousewheel_combo"><ListLabelElement /><ListLabelElement /></Combo>
        <Edit name="keyset_mousewheel_num_edit" /><Edit name="keyset_mousewheel_delay_edit" />
        <Edit name="keyset_mousewheel_speed_edit" />
        <Combo name="keyset_mousedpi_combo"><ListLabelElement /><ListLabelElement /><ListLabelElement /></Combo>
        <Edit name="keyset_mousefire_interval_edit" /><Edit name="keyset_mousefire_num_edit" />
        <Edit name="keyset_keyboard_text_edit" />
        <Combo name="keyset_media_combo">
          <ListLabelElement /><ListLabelElement /><ListLabelElement /><ListLabelElement /><ListLabelElement />
          <ListLabelElement /><ListLabelElement /><ListLabelElement /><ListLabelElement /><ListLabelElement />
          <ListLabelElement /><ListLabelElement /><ListLabelElement /><ListLabelElement /><ListLabelElement />
          <ListLabelElement /><ListLabelElement /><ListLabelElement />
        </Combo>
        <Combo name="keyset_system_combo"><ListLabelElement /><ListLabelElement /><ListLabelElement /></Combo>
        <Combo name="keyset_macro_combo" />
        <Combo name="keyset_macro_over_combo">
          <ListLabelElement /><ListLabelElement /><ListLabelElement /><ListLabelElement /><ListLabelElement />
        </Combo>
        <HorizontalLayout name="keyset_macro_cycle_layout"><Edit name="keyset_macro_cycle_edit" /></HorizontalLayout>
        <Combo name="keyset_gunkey_combo">
          <ListLabelElement /><ListLabelElement /><ListLabelElement /><ListLabelElement />
        </Combo>
        <Combo name="keyset_combokey_combo">
          <ListLabelElement /><ListLabelElement /><ListLabelElement /><ListLabelElement /><ListLabelElement />
          <ListLabelElement /><ListLabelElement /><ListLabelElement /><ListLabelElement /><ListLabelElement />
          <ListLabelElement />
        </Combo>
        <Option name="key_ComBox_check_0" group="modifier" /><Option name="key_ComBox_check_1" group="modifier" />
        <Option name="key_ComBox_check_2" group="modifier" /><Option name="key_ComBox_check_3" group="modifier" />
        <Option name="key_ComBox_check_4" group="modifier" />
        <Option name="keyboard_key_0" userdata="Esc" group="picture" />
        <Option name="keyboard_key_64" userdata="A" group="picture" />
        <Option name="keyboard_key_125" userdata="RWin" group="picture" />
      </VerticalLayout>
      <Label name="text_test" visible="false" />
    </KeySetControl>
    <KeySetControl name="sparse">
      <VerticalLayout name="keyset_layout">
        <Combo name="keyset_function_combo">
          <ListLabelElement userdata="0" /><ListLabelElement userdata="1" /><ListLabelElement userdata="2" />
          <ListLabelElement userdata="3" /><ListLabelElement userdata="4" /><ListLabelElement userdata="5" />
          <ListLabelElement userdata="6" /><ListLabelElement userdata="7" /><ListLabelElement userdata="8" />
          <ListLabelElement userdata="9" /><ListLabelElement userdata="10" /><ListLabelElement userdata="11" />
        </Combo>
        <Label name="keyset_mouseswing_num_edit" />
        <Edit name="keyset_mousefire_num_edit" />
        <Combo name="keyset_macro_combo" />
      </VerticalLayout>
    </KeySetControl>
    <KeySetControl name="without_layout">
      <Combo name="keyset_function_combo"><ListLabelElement userdata="5" /></Combo>
      <Edit name="keyset_mousefire_interval_edit" /><Edit name="keyset_mousefire_num_edit" />
    </KeySetControl>
  </VerticalLayout>
</Window>)";

// Copies the text into a std::wstring so that EXPECT_EQ compares characters and not pointers. A
// plain LPCTSTR also fits, by implicit conversion, which the button test uses to print control
// names.
std::wstring Wide(const CDuiString& s) { return s.str(); }

// Fixture that opens the skin with its three pages and works on the complete one, "keys". The
// tests drive the page through its public methods and look at the child controls where the page
// has no getter.
class KeyPage : public ::testing::Test {
 protected:
  // The order matters: the control class and the language texts have to be known before the skin
  // is built, and the page has to exist before it can be initialised and filled. A failed ASSERT
  // here ends the set-up, and the test body is then not run.
  void SetUp() override {
    // DuiLib makes the class name from the skin's tag by putting "C" before it and "UI" after it,
    // so the tag KeySetControl asks the factory for CKeySetControlUI. Without this registration
    // the pages would not be created.
    CControlFactory::GetInstance()->RegistControl(L"CKeySetControlUI", &CreateKeySetControlUI);
    ASSERT_TRUE(CResourceManager::GetInstance()->LoadLanguage(platform::FromUtf8(kLanguageFile.string()).c_str()));
    ASSERT_TRUE(host.Open(700, 500));
    page = host.FindAs<CKeySetControlUI>(L"keys");
    ASSERT_NE(page, nullptr);
    page->InitControls();
    // Kind 1 hides the DPI and gun key items, so the tests that show those functions need another
    // kind.
    page->SetDeviceKind(2);
    // Three macros give the valid indexes 0 to 2. The tests count on this when they use 7 as an
    // index past the list.
    page->FillMacroCombo({L"m0", L"m1", L"m2"});
    // Whatever notifications the set-up caused are dropped, so a later count of 0 speaks for the
    // calls of the test alone.
    host.ClearNotes();
  }

  // Gives null both for a missing control and for one of another class, because of the
  // dynamic_cast. The callers use the result unchecked, so the names they pass must be in the skin
  // with the right type.
  template <class U = CControlUI>
  U* Child(CControlUI* parent, LPCTSTR name) {
    return dynamic_cast<U*>(host.Manager().FindSubControlByName(parent, name));
  }
  // The function and tab page the page shows.
  int ShownFunction() { return page->GetFunctionOfItem(page->GetSelectedFunctionItem()); }
  // The tab's index is the function number itself, unlike the combo's row, which has to be
  // translated through the item's user data.
  int ShownTab() { return Child<CTabLayoutUI>(page, L"function_switch_tablayout")->GetCurSel(); }
  bool LayoutShown() { return Child(page, L"keyset_layout")->IsOwnVisible(); }
  // Goes from function number to combo row by user data. In this skin function 11 is row 0 and
  // function 0 is row 1, so using the number as the row would choose the wrong function.
  void ChooseFunction(int f) { page->SelectFunctionItem(page->FindFunctionItem(f)); }

  // Declared before the host, so it is built first and destroyed last; the window lives entirely
  // within the environment's lifetime.
  pellix::test::DuiEnvironment env;
  DuiHost host{kKeySkin};
  // Points into the host's control tree and is not owned here. It is valid from SetUp until the
  // host is destroyed.
  CKeySetControlUI* page = nullptr;
};

// The key code 0x1234 and the reserved byte 0x5A occur in no record under test, so a result that
// carries them must have come from the default.
constexpr KeyFunction kDefault{0x1234, T::Key, 0x00, 0x04, 0x5A};  // the key's default: A

// Round trip for the editable functions: a record is shown, the stored copy is replaced by a
// decoy, and the record is rebuilt from what the controls hold.
TEST_F(KeyPage, EachFunctionShowsAndReadsBackItsRecord) {
  struct Case {
    const char* what;
    KeyFunction record;
    int function;
  };
  // Pointer move and wheel pack delay and speed into the first byte, four bits each: 0x35 is delay
  // 3, speed 5. The second byte differs. A move sets bit 7 for the second direction, so 0x83 is 3
  // steps; a wheel stores a negative number, so 0xFD is 253 - 256 = -3.
  const Case cases[] = {
      {"middle button", {0, T::MouseButton, 0x04, 0, 0}, kKeyFunctionMouseButton},
      {"pointer move, second direction", {0, T::PointerMove, 0x35, 0x83, 0}, kKeyFunctionPointerMove},
      {"pointer move, first direction", {0, T::PointerMove, 0xF0, 0x7F, 0}, kKeyFunctionPointerMove},
      {"wheel, second direction", {0, T::Wheel, 0x21, 0xFD, 0}, kKeyFunctionWheel},
      {"wheel, first direction", {0, T::Wheel, 0x0F, 0x05, 0}, kKeyFunctionWheel},
      {"DPI down", {0, T::Dpi, 2, 0, 0}, kKeyFunctionDpi},
      {"fire", {0, T::Fire, 60, 3, 0}, kKeyFunctionFire},
      {"Shift+Z", {0, T::Key, 0x02, 0x1D, 0}, kKeyFunctionKeyboardKey},
      {"Win alone", {0, T::Key, 0x08, 0x00, 0}, kKeyFunctionKeyboardKey},
      {"Page Up", {0, T::Key, 0x00, 0x4B, 0}, kKeyFunctionKeyboardKey},
      {"backslash", {0, T::Key, 0x00, 0x31, 0}, kKeyFunctionKeyboardKey},
      {"stop loading", {0, T::Media, 0x26, 0x02, 0}, kKeyFunctionMedia},
      {"sleep", {0, T::System, 0x02, 0, 0}, kKeyFunctionSystem},
      {"macro 1, run mode 2", {0, T::Macro, 1, 2, 0}, kKeyFunctionMacro},
      {"macro 2, 5 runs", {0, T::MacroRepeat, 2, 5, 0}, kKeyFunctionMacro},
      {"gun slot 3", {0, T::GunKey, 3, 0, 0}, kKeyFunctionGunKey},
      {"shortcut save", {0, T::Key, 0x10, 0x16, 0}, kKeyFunctionShortcut},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    KeyFunction current = c.record;
    // The key code and the reserved byte belong to the key and not to the chosen function. Values
    // unlike the table's zeros show that they pass through unchanged.
    current.keyCode = 0x4321;
    current.reserved = 0x77;
    // The pair holds the current record first and the default second. The default is needed even
    // for showing, since a current record equal to it is shown as function 0.
    page->SetKeyFunction({current, kDefault});
    EXPECT_TRUE(LayoutShown());
    EXPECT_EQ(ShownFunction(), c.function);
    EXPECT_EQ(ShownTab(), c.function);
    // Read back from the controls alone: the stored record is something else meanwhile.
    page->SetCurrentKeyFunction({0x4321, T::System, 0x04, 0x99, 0x77});
    // Reading takes the assignment from the controls but the key code and reserved byte from the
    // stored record, which is why the decoy repeats 0x4321 and 0x77.
    const KeyFunctionPair read = page->ReadKeyFunction();
    // Equality of records covers the type and its two parameters and leaves out the key code and
    // reserved byte: the table has 0 in both here. Those two therefore need the separate checks
    // that follow.
    EXPECT_EQ(read.current, c.record);
    EXPECT_EQ(read.current.keyCode, 0x4321);
    EXPECT_EQ(read.current.reserved, 0x77);
    EXPECT_EQ(read.defaults.keyCode, kDefault.keyCode);
    // Reading also stores its result as the current record, replacing the decoy. Later reads that
    // keep the record, as in ReadEdgeCases, build on this.
    EXPECT_EQ(page->GetCurrentKeyFunction().Assignment(), c.record.Assignment());
  }
  // Selecting a combo row from code must stay silent, or the page's owner would take the display
  // of a record for a change made by the user.
  EXPECT_EQ(host.CountNotes(L"itemselect"), 0) << "showing a record is no user's selection";
}

TEST_F(KeyPage, DefaultFunction) {
  // A record equal to the default, whatever its key code, shows function 0 ...
  page->SetKeyFunction({{0x9999, T::Key, 0x00, 0x04, 0}, kDefault});
  // The key codes 0x9999 and 0x1234 differ, and so do the reserved bytes, yet the records count as
  // equal because their assignments are the same.
  EXPECT_EQ(ShownFunction(), kKeyFunctionDefault);
  EXPECT_EQ(ShownTab(), kKeyFunctionDefault);
  // ... and function 0 reads back the default record whole, its own key code included; so do an
  // item without user data and one of an unknown function.
  for (int item : {page->FindFunctionItem(0), 12, 13}) {
    // The stored record differs from the default in each field, so nothing in the result can be a
    // leftover of it. Rows 12 and 13 are the item with empty user data and the one with user data
    // 12.
    page->SetCurrentKeyFunction({0x1111, T::Media, 1, 2, 3});
    page->SelectFunctionItem(item);
    const KeyFunction read = page->ReadKeyFunction().current;
    EXPECT_EQ(read.Assignment(), kDefault.Assignment()) << item;
    EXPECT_EQ(read.keyCode, kDefault.keyCode) << item;
    EXPECT_EQ(read.reserved, kDefault.reserved) << item;
  }
}

TEST_F(KeyPage, ShowEdgeCases) {
  // The shortcut combo is kept at hand because a shortcut has the same record type as an ordinary
  // key. The modifier 0x10 together with a listed usage is what sends it to this combo.
  auto* shortcuts = Child<CComboUI>(page, L"keyset_combokey_combo");
  // Right Ctrl with O is the first shortcut.
  page->SetKeyFunction({{0, T::Key, 0x10, 0x12, 0}, kDefault});
  EXPECT_EQ(ShownFunction(), kKeyFunctionShortcut);
  // The usage 0x12 is the letter O on the USB HID keyboard page, and the row is found by modifier
  // and usage together.
  EXPECT_EQ(shortcuts->GetCurSel(), 0);
  // A shortcut set by a device selects no row.
  page->SetKeyFunction({{0, T::Shortcut, 0x55, 0x66, 0}, kDefault});
  EXPECT_EQ(ShownFunction(), kKeyFunctionShortcut);
  // Showing row 0 from the step before would claim a shortcut that the record does not hold, so
  // the selection must be cleared.
  EXPECT_EQ(shortcuts->GetCurSel(), -1);
  // Ctrl+Shift is no single modifier: option 0, and the key shown.
  page->SetKeyFunction({{0, T::Key, 0x03, 0x04, 0}, kDefault});
  EXPECT_EQ(ShownFunction(), kKeyFunctionKeyboardKey);
  EXPECT_EQ(page->GetModifierOption(), 0);
  EXPECT_EQ(Wide(page->GetEditText(C::KeyTextEdit)), L"A");
  // No key at all shows the NULL row's label; its text reads back as usage 0.
  page->SetKeyFunction({{0, T::Key, 0x00, 0x00, 0}, kDefault});
  EXPECT_EQ(Wide(page->GetEditText(C::KeyTextEdit)), L"Null");
  // The decoy has usage 0x33, so the 0 in the result can only come from the text "Null" in the
  // edit.
  page->SetCurrentKeyFunction({0, T::Key, 0x00, 0x33, 0});
  // An option must be selected for this read. With none selected, an empty or null key leaves the
  // stored record as it is, and the usage would stay 0x33.
  page->SelectModifierOption(0);
  EXPECT_EQ(page->ReadKeyFunction().current, (KeyFunction{0, T::Key, 0, 0, 0}));
  // A usage no row names: modifiers cleared, an empty key and an emptied current record that
  // keeps its key code.
  page->SetKeyFunction({{0x0042, T::Key, 0x00, 0x03, 9}, kDefault});
  EXPECT_EQ(page->GetModifierOption(), -1);
  EXPECT_EQ(Wide(page->GetEditText(C::KeyTextEdit)), L"");
  EXPECT_EQ(page->GetCurrentKeyFunction(), (KeyFunction{0, T::Key, 0, 0, 0}));
  // Checked apart from the line before because record equality does not look at the key code.
  // Losing it would detach the assignment from its physical key.
  EXPECT_EQ(page->GetCurrentKeyFunction().keyCode, 0x0042);
  // A wheel turned 3 notches in the second direction shows 3; an unknown table row keeps the
  // combo's item.
  page->SetKeyFunction({{0, T::Wheel, 0, 0xFD, 0}, kDefault});
  // The count is shown without its sign: 0xFD is 253, and 256 - 253 = 3. The direction goes to the
  // combo instead.
  EXPECT_EQ(Wide(page->GetEditText(C::WheelCountEdit)), L"3");
  EXPECT_EQ(page->GetComboSelection(C::WheelDirectionCombo), 1);
  // Row 4 is set beforehand so that keeping the item can be told from falling back to row 0 or to
  // no row.
  page->SelectComboItem(C::MediaCombo, 4);
  page->SetKeyFunction({{0, T::Media, 0x01, 0x01, 0}, kDefault});
  EXPECT_EQ(ShownFunction(), kKeyFunctionMedia);
  EXPECT_EQ(page->GetComboSelection(C::MediaCombo), 4);
  // Macros: an index past the macro list selects no macro; a repeated one still shows its
  // count with run mode 4, and only a valid one shows the count's layout.
  page->SetKeyFunction({{0, T::Macro, 7, 1, 0}, kDefault});
  EXPECT_EQ(page->GetComboSelection(C::MacroCombo), -1);
  // Run mode 1 is a valid row by itself, but with macro 7 missing from the list the mode is
  // cleared as well.
  EXPECT_EQ(page->GetMacroRunMode(), -1);
  page->SetKeyFunction({{0, T::Macro, 1, 9, 0}, kDefault});  // run mode past the items
  EXPECT_EQ(page->GetComboSelection(C::MacroCombo), 1);
  // The macro is still selected when its mode is out of range: the combo has rows 0 to 4, and 9 is
  // past them.
  EXPECT_EQ(page->GetMacroRunMode(), -1);
  page->SetKeyFunction({{0, T::MacroRepeat, 7, 12, 0}, kDefault});
  EXPECT_EQ(page->GetComboSelection(C::MacroCombo), -1);
  // A repeated macro has its own record type, and its second byte is the count, not a mode. Row 4
  // of the run mode combo stands for it, so 12 goes to the edit.
  EXPECT_EQ(page->GetMacroRunMode(), 4);
  EXPECT_EQ(Wide(page->GetEditText(C::MacroCycleEdit)), L"12");
  EXPECT_FALSE(Child(page, L"keyset_macro_cycle_layout")->IsOwnVisible());
  page->SetKeyFunction({{0, T::MacroRepeat, 0, 12, 0}, kDefault});
  EXPECT_TRUE(Child(page, L"keyset_macro_cycle_layout")->IsOwnVisible());
  // Functions this page does not edit hide the editing area, unless they are the default.
  for (BYTE type : {0xA0, 0xD0, 0x16, 0x22, 0x23, 0x15, 0xC0}) {
    page->SetKeyFunction({{0, KeyFunctionType{type}, 0x01, 0x01, 0}, kDefault});
    EXPECT_FALSE(LayoutShown()) << int(type);
    // With the same record as default, the comparison with the default decides before the type
    // does, so the area stays visible and function 0 is shown.
    page->SetKeyFunction({{0, KeyFunctionType{type}, 0x01, 0x01, 0}, {0, KeyFunctionType{type}, 0x01, 0x01, 0}});
    EXPECT_TRUE(LayoutShown()) << int(type);
    EXPECT_EQ(ShownFunction(), kKeyFunctionDefault) << int(type);
  }
}

TEST_F(KeyPage, ReadEdgeCases) {
  // Pointer move 3 in the second direction.
  ChooseFunction(kKeyFunctionPointerMove);
  page->SelectComboItem(C::MoveDirectionCombo, 1);
  page->SetEditText(C::MoveCountEdit, L"3");
  page->SetEditText(C::MoveDelayEdit, L"0");
  page->SetEditText(C::MoveSpeedEdit, L"0");
  // The count 3 with bit 7 set for the second direction gives 0x83.
  EXPECT_EQ(page->ReadKeyFunction().current, (KeyFunction{0, T::PointerMove, 0, 0x83, 0}));
  // Wheel 3 in the second direction; no direction keeps the count.
  ChooseFunction(kKeyFunctionWheel);
  page->SelectComboItem(C::WheelDirectionCombo, 1);
  page->SetEditText(C::WheelCountEdit, L"3");
  page->SetEditText(C::WheelDelayEdit, L"1");
  page->SetEditText(C::WheelSpeedEdit, L"2");
  // Delay 1 and speed 2 give 0x12; 3 notches in the second direction give 256 - 3 = 0xFD.
  EXPECT_EQ(page->ReadKeyFunction().current, (KeyFunction{0, T::Wheel, 0x12, 0xFD, 0}));
  page->SelectComboItem(C::WheelDirectionCombo, -1);
  page->SetEditText(C::WheelCountEdit, L"9");
  // The typed 9 is not used, because its sign would be unknown. The 0xFD is the byte stored by the
  // previous read.
  EXPECT_EQ(page->ReadKeyFunction().current, (KeyFunction{0, T::Wheel, 0x12, 0xFD, 0}));
  // A typed key: its short name, exactly; "LAlt" is a modifier row with usage 0; an unknown
  // name keeps the usage; no modifier and no key keeps the record.
  ChooseFunction(kKeyFunctionKeyboardKey);
  page->SetCurrentKeyFunction({0, T::Key, 0x00, 0x04, 0});
  page->SelectModifierOption(2);
  page->SetEditText(C::KeyTextEdit, L"Page Down");
  // Option 2 becomes modifier 0x02, and the text is looked up among the short key names, where
  // Page Down has usage 0x4E.
  EXPECT_EQ(page->ReadKeyFunction().current, (KeyFunction{0, T::Key, 0x02, 0x4E, 0}));
  page->SetEditText(C::KeyTextEdit, L"LAlt");
  EXPECT_EQ(page->ReadKeyFunction().current, (KeyFunction{0, T::Key, 0x02, 0x00, 0}));
  // The previous read stored usage 0, so the record is set again to give the unknown names a usage
  // worth keeping.
  page->SetCurrentKeyFunction({0, T::Key, 0x00, 0x04, 0});
  for (const wchar_t* unknown : {L"page down", L"K42", L"Foo"}) {
    page->SetEditText(C::KeyTextEdit, unknown);
    // The comparison is case-sensitive, so "page down" is unknown although "Page Down" is found.
    // The modifier is still taken from the option; the usage 0x04 alone is kept.
    EXPECT_EQ(page->ReadKeyFunction().current, (KeyFunction{0, T::Key, 0x02, 0x04, 0})) << unknown;
  }
  page->SelectModifierOption(-1);
  // A record of another type shows that the whole record stays, not just the key's usage.
  page->SetCurrentKeyFunction({0, T::Media, 0xE2, 0, 0});
  for (const wchar_t* none : {L"", L"NULL", L"null"}) {
    page->SetEditText(C::KeyTextEdit, none);
    EXPECT_EQ(page->ReadKeyFunction().current, (KeyFunction{0, T::Media, 0xE2, 0, 0})) << none;
  }
  // Macro function with an empty macro list, or no macro chosen, keeps the record; a gun key
  // without a slot is slot 255.
  ChooseFunction(kKeyFunctionMacro);
  page->FillMacroCombo({});
  page->SelectComboItem(C::MacroRunModeCombo, 0);
  // A Fire record is stored while the macro function is chosen, so any attempt to build a macro
  // record would change the type.
  page->SetCurrentKeyFunction({0, T::Fire, 50, 2, 0});
  EXPECT_EQ(page->ReadKeyFunction().current, (KeyFunction{0, T::Fire, 50, 2, 0}));
  ChooseFunction(kKeyFunctionGunKey);
  page->SelectComboItem(C::GunKeyCombo, -1);
  // The combo's -1 becomes 0xFF when it is cut to one byte.
  EXPECT_EQ(page->ReadKeyFunction().current, (KeyFunction{0, T::GunKey, 0xFF, 0, 0}));
  // A table function without a row keeps the record.
  ChooseFunction(kKeyFunctionMedia);
  page->SelectComboItem(C::MediaCombo, -1);
  // The kept record is the gun key one from the read just before, so these steps depend on their
  // order.
  EXPECT_EQ(page->ReadKeyFunction().current, (KeyFunction{0, T::GunKey, 0xFF, 0, 0}));
}

// Checks both results of a read: the number in the record and the corrected text in the edit, so
// that the user sees what was really stored.
TEST_F(KeyPage, TypedNumbersAreClampedToTheirFields) {
  struct Case {
    const char* what;
    int function;
    C edit;
    const wchar_t* typed;
    KeyFunction expected;
    // The text expected in the typed edit after the read, not before it.
    const wchar_t* shown;
  };
  // Around the typed edit: delay 1, speed 2, count 3, direction item 0; interval 50, count 2;
  // macro 1 repeated 4 times.
  const Case cases[] = {
      {"fire interval 300", kKeyFunctionFire, C::FireIntervalEdit, L"300", {0, T::Fire, 255, 2, 0}, L"255"},
      {"fire interval 5", kKeyFunctionFire, C::FireIntervalEdit, L"5", {0, T::Fire, 10, 2, 0}, L"10"},
      {"fire interval abc", kKeyFunctionFire, C::FireIntervalEdit, L"abc", {0, T::Fire, 10, 2, 0}, L"10"},
      {"fire interval empty", kKeyFunctionFire, C::FireIntervalEdit, L"", {0, T::Fire, 10, 2, 0}, L"10"},
      {"fire interval -5", kKeyFunctionFire, C::FireIntervalEdit, L"-5", {0, T::Fire, 10, 2, 0}, L"10"},
      {"fire interval 12ms", kKeyFunctionFire, C::FireIntervalEdit, L"12ms", {0, T::Fire, 12, 2, 0}, L"12"},
      {"fire count 300", kKeyFunctionFire, C::FireCountEdit, L"300", {0, T::Fire, 50, 255, 0}, L"255"},
      {"fire count abc", kKeyFunctionFire, C::FireCountEdit, L"abc", {0, T::Fire, 50, 0, 0}, L"0"},
      {"fire count -5", kKeyFunctionFire, C::FireCountEdit, L"-5", {0, T::Fire, 50, 0, 0}, L"0"},
      {"move count 300", kKeyFunctionPointerMove, C::MoveCountEdit, L"300", {0, T::PointerMove, 0x12, 127, 0}, L"127"},
      {"move count -5", kKeyFunctionPointerMove, C::MoveCountEdit, L"-5", {0, T::PointerMove, 0x12, 0, 0}, L"0"},
      {"move delay 20", kKeyFunctionPointerMove, C::MoveDelayEdit, L"20", {0, T::PointerMove, 0xF2, 3, 0}, L"15"},
      {"move speed abc", kKeyFunctionPointerMove, C::MoveSpeedEdit, L"abc", {0, T::PointerMove, 0x10, 3, 0}, L"0"},
      {"wheel count 0", kKeyFunctionWheel, C::WheelCountEdit, L"0", {0, T::Wheel, 0x12, 1, 0}, L"1"},
      {"wheel count 300", kKeyFunctionWheel, C::WheelCountEdit, L"300", {0, T::Wheel, 0x12, 127, 0}, L"127"},
      {"wheel speed 99999999999", kKeyFunctionWheel, C::WheelSpeedEdit, L"99999999999", {0, T::Wheel, 0x1F, 3, 0}, L"15"},
      {"repeat count 0", kKeyFunctionMacro, C::MacroCycleEdit, L"0", {0, T::MacroRepeat, 1, 1, 0}, L"1"},
      {"repeat count 999", kKeyFunctionMacro, C::MacroCycleEdit, L"999", {0, T::MacroRepeat, 1, 255, 0}, L"255"},
  };
  // The reads rewrite the edits with clamped numbers, so each case first sets the surrounding
  // controls again and then types into one edit. Without this a case would depend on those before
  // it.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (C edit : {C::MoveDelayEdit, C::WheelDelayEdit}) page->SetEditText(edit, L"1");
    for (C edit : {C::MoveSpeedEdit, C::WheelSpeedEdit, C::FireCountEdit}) page->SetEditText(edit, L"2");
    for (C edit : {C::MoveCountEdit, C::WheelCountEdit}) page->SetEditText(edit, L"3");
    page->SetEditText(C::FireIntervalEdit, L"50");
    page->SetEditText(C::MacroCycleEdit, L"4");
    page->SelectComboItem(C::MoveDirectionCombo, 0);
    page->SelectComboItem(C::WheelDirectionCombo, 0);
    page->SelectComboItem(C::MacroCombo, 1);
    // Row 4 makes a macro with a count, which the two repeat count cases need; another mode would
    // not use the edit.
    page->SelectComboItem(C::MacroRunModeCombo, 4);
    ChooseFunction(c.function);
    // Typed after the common values, since it overwrites one of them. Text is read up to the first
    // character that is no digit: "12ms" gives 12, while "abc" gives 0 and is then raised to the
    // field's minimum, 10 for the interval.
    page->SetEditText(c.edit, c.typed);
    EXPECT_EQ(page->ReadKeyFunction().current, c.expected);
    EXPECT_EQ(Wide(page->GetEditText(c.edit)), c.shown);
  }
  // The far ends in the second direction: a wheel count of 0 is 1 notch (not -128); a move of 300
  // is 127 with the direction bit.
  ChooseFunction(kKeyFunctionWheel);
  page->SelectComboItem(C::WheelDirectionCombo, 1);
  page->SetEditText(C::WheelCountEdit, L"0");
  // The 0 is first raised to 1 and then negated: 256 - 1 = 0xFF. Negating before clamping would
  // give another value.
  EXPECT_EQ(page->ReadKeyFunction().current.p2, 0xFF);
  ChooseFunction(kKeyFunctionPointerMove);
  page->SelectComboItem(C::MoveDirectionCombo, 1);
  page->SetEditText(C::MoveCountEdit, L"300");
  // The same byte as for the wheel, reached differently: 127 is 0x7F, and bit 7 makes it 0xFF.
  EXPECT_EQ(page->ReadKeyFunction().current.p2, 0xFF);
  // A macro with no run mode chosen runs in mode 0.
  ChooseFunction(kKeyFunctionMacro);
  page->SelectComboItem(C::MacroCombo, 2);
  page->SelectComboItem(C::MacroRunModeCombo, -1);
  EXPECT_EQ(page->ReadKeyFunction().current, (KeyFunction{0, T::Macro, 2, 0, 0}));
  // A macro number past one byte would name another macro: the record stays.
  std::vector<CDuiString> many(300, CDuiString(L"macro"));
  page->FillMacroCombo(many);
  // The index 280 cut to one byte would be 280 - 256 = 24, a macro that exists in this list of
  // 300.
  page->SelectComboItem(C::MacroCombo, 280);
  page->SelectComboItem(C::MacroRunModeCombo, 0);
  EXPECT_EQ(page->ReadKeyFunction().current, (KeyFunction{0, T::Macro, 2, 0, 0}));
  // The largest index that fits into the byte is still accepted.
  page->SelectComboItem(C::MacroCombo, 255);
  EXPECT_EQ(page->ReadKeyFunction().current, (KeyFunction{0, T::Macro, 255, 0, 0}));
}

// Walks over the rows and not over the function numbers, so the item without user data and the
// unknown one are checked too; both must stay visible.
TEST_F(KeyPage, KeyboardHidesDpiAndGunKey) {
  page->SetDeviceKind(1);
  auto* combo = Child<CComboUI>(page, L"keyset_function_combo");
  for (int item = 0; item < combo->GetCount(); ++item) {
    const int f = page->GetFunctionOfItem(item);
    EXPECT_EQ(combo->GetItemAt(item)->IsOwnVisible(), f != kKeyFunctionDpi && f != kKeyFunctionGunKey) << item;
  }
}

TEST_F(KeyPage, PictureKeysAndModifierOptions) {
  page->SelectPictureKey(64);
  EXPECT_EQ(page->GetSelectedPictureKey(), 64);
  EXPECT_EQ(Wide(page->GetKeyNameText()), L"A");
  EXPECT_EQ(Wide(page->GetEditText(C::KeyTextEdit)), L"A");
  page->SelectPictureKey(125);
  EXPECT_EQ(page->GetSelectedPictureKey(), 125);
  // The picture keys are options of one group, so choosing key 125 has to release key 64.
  EXPECT_FALSE(Child<COptionUI>(page, L"keyboard_key_64")->IsSelected());
  for (int outside : {126, -1}) {
    // A number outside 0 to 125 clears the selection and does not keep the previous key.
    page->SelectPictureKey(outside);
    EXPECT_EQ(page->GetSelectedPictureKey(), -1) << outside;
  }
  // Clearing the picture selection leaves the key name as it was, and ShowSelectedKeyText then
  // copies this name into the edit over the typed "x".
  EXPECT_EQ(Wide(page->GetKeyNameText()), L"RWin");
  page->SetEditText(C::KeyTextEdit, L"x");
  page->ShowSelectedKeyText();
  EXPECT_EQ(Wide(page->GetEditText(C::KeyTextEdit)), L"RWin");

  page->SelectModifierOption(3);
  EXPECT_EQ(page->GetModifierOption(), 3);
  for (int outside : {5, -1}) {
    // The options are 0 to 4, and a number outside them releases the whole group. Selecting -1 is
    // thus the way to have no modifier chosen.
    page->SelectModifierOption(outside);
    EXPECT_EQ(page->GetModifierOption(), -1) << outside;
  }
  EXPECT_EQ(host.CountNotes(L"selectchanged"), 0);
  // The page's option groups are its own: a second page's options do not unselect them.
  page->SelectModifierOption(1);
  // DuiLib keeps option groups by name for the whole window. Two pages using the skin's name
  // "modifier" would share one group, so the page must have given its options another name.
  EXPECT_STRNE(Child<COptionUI>(page, L"key_ComBox_check_1")->GetGroup(), L"modifier");
}

TEST_F(KeyPage, MacroComboFollowsTheMacroList) {
  auto* combo = Child<CComboUI>(page, L"keyset_macro_combo");
  page->AddMacroComboItem(L"media_play");  // a user's name, not a language key
  ASSERT_EQ(combo->GetCount(), 4);
  EXPECT_EQ(Wide(combo->GetItemAt(3)->GetText()), L"media_play");
  page->SelectComboItem(C::MacroCombo, 1);
  // Macros are addressed by row, so removing row 1 moves "m2" from row 2 to row 1; the rename
  // checks below rely on that.
  page->RemoveMacroComboItem(1);
  EXPECT_EQ(combo->GetCount(), 3);
  EXPECT_EQ(combo->GetCurSel(), -1) << "no other macro is chosen for the key";
  EXPECT_EQ(host.CountNotes(L"itemselect"), 0);
  // After the removal 3 is the row count, the first index past the end.
  for (int ignored : {-1, 3}) page->RemoveMacroComboItem(ignored);
  EXPECT_EQ(combo->GetCount(), 3);
  page->RenameMacroComboItem(0, L"renamed");
  // An empty name is ignored, so row 1 keeps "m2".
  page->RenameMacroComboItem(1, L"");
  page->RenameMacroComboItem(-1, L"x");
  EXPECT_EQ(Wide(combo->GetItemAt(0)->GetText()), L"renamed");
  EXPECT_EQ(Wide(combo->GetItemAt(1)->GetText()), L"m2");
  page->SelectComboItem(C::MacroCombo, 0);
  page->FillMacroCombo({L"x"});
  EXPECT_EQ(combo->GetCount(), 1);
  // Row 0 exists in the new list too, but it is another macro, so the earlier choice must not
  // carry over to it.
  EXPECT_EQ(combo->GetCurSel(), -1);
}

TEST_F(KeyPage, InitAndButtons) {
  // The skin gives these edits no text, so 50 and 2 are defaults the page put there during the
  // set-up.
  EXPECT_EQ(Wide(page->GetEditText(C::FireIntervalEdit)), L"50");
  EXPECT_EQ(Wide(page->GetEditText(C::FireCountEdit)), L"2");
  page->EnableKeyButtons(false);
  for (LPCTSTR name : {L"key_butt_keysave", L"key_butt_keycancel", L"key_butt_prosave"}) {
    EXPECT_FALSE(Child(page, name)->IsEnabled()) << Wide(name);
  }
  // The button for the default stays usable while the three that save or cancel are disabled.
  EXPECT_TRUE(Child(page, L"key_butt_keydefalut")->IsEnabled());
  page->EnableKeyButtons(true);
  EXPECT_TRUE(Child(page, L"key_butt_keysave")->IsEnabled());
  page->ShowKeySetLayout(false);
  EXPECT_FALSE(LayoutShown());
  page->ShowMacroCycleLayout(false);
  EXPECT_FALSE(Child(page, L"keyset_macro_cycle_layout")->IsOwnVisible());
}

// Uses the two incomplete pages. A function is read only when the controls it needs are there with
// the right class; otherwise the record must survive unchanged.
TEST_F(KeyPage, MissingControlsChangeNothing) {
  auto* sparse = host.FindAs<CKeySetControlUI>(L"sparse");
  ASSERT_NE(sparse, nullptr);
  sparse->InitControls();
  sparse->SetDeviceKind(1);
  // No value here is zero except the second parameter, so a record rebuilt from absent controls
  // would stand out.
  const KeyFunction current{0x0041, T::Media, 0xE2, 0x00, 5};
  sparse->SetKeyFunction({current, kDefault});
  // Every function whose controls are missing (or of another kind) keeps the current record.
  for (int f = kKeyFunctionMouseButton; f < kKeyFunctionCount; ++f) {
    // The loop leaves out function 0, which reads back the default record and needs no further
    // controls. For Fire the skin has the count edit but no interval edit, and half a set must not
    // change the record either.
    sparse->SelectFunctionItem(sparse->FindFunctionItem(f));
    sparse->SelectModifierOption(1);
    const KeyFunction read = sparse->ReadKeyFunction().current;
    EXPECT_EQ(read, current) << f;
    EXPECT_EQ(read.keyCode, current.keyCode) << f;
  }
  EXPECT_EQ(Wide(sparse->GetEditText(C::MoveCountEdit)), L"") << "a label is no edit";
  EXPECT_EQ(sparse->GetComboSelection(C::MediaCombo), -1);
  EXPECT_EQ(sparse->GetModifierOption(), -1);
  EXPECT_EQ(sparse->GetSelectedPictureKey(), -1);
  // Showing, selecting and naming with the controls missing does nothing and does not crash.
  const KeyFunction records[] = {{0, T::MouseButton, 1, 0, 0}, {0, T::PointerMove, 1, 0x81, 0},
                                 {0, T::Wheel, 1, 0x81, 0},     {0, T::Fire, 20, 1, 0},
                                 {0, T::Key, 0x01, 0x04, 0},    {0, T::Key, 0x10, 0x12, 0},
                                 {0, T::Macro, 0, 1, 0},        {0, T::MacroRepeat, 0, 3, 0},
                                 {0, T::GunKey, 1, 0, 0},       {0, T::Key, 0x00, 0x03, 0}};
  for (const KeyFunction& r : records) sparse->ShowKeyFunction(r);
  sparse->SelectPictureKey(3);
  sparse->ShowKeyName(L"keyboard_key_A");
  sparse->EnableKeyButtons(false);
  sparse->ShowMacroCycleLayout(true);
  sparse->SelectFunctionTab(3);
  // Showing works control by control: the Fire record still puts its count 1 into the one edit
  // that exists, although reading needs both.
  EXPECT_EQ(Wide(sparse->GetEditText(C::FireCountEdit)), L"1");

  // Without "keyset_layout" a record is not shown at all.
  auto* bare = host.FindAs<CKeySetControlUI>(L"without_layout");
  ASSERT_NE(bare, nullptr);
  // A number unlike the record's interval of 20 shows whether the edit was touched.
  bare->SetEditText(C::FireIntervalEdit, L"77");
  bare->SetKeyFunction({{0, T::Fire, 20, 1, 0}, kDefault});
  EXPECT_EQ(Wide(bare->GetEditText(C::FireIntervalEdit)), L"77");
  EXPECT_EQ(bare->GetSelectedFunctionItem(), -1);
  // No function chosen: the record stays.
  EXPECT_EQ(bare->ReadKeyFunction().current, (KeyFunction{0, T::Fire, 20, 1, 0}));
}

TEST_F(KeyPage, KeyNamesComeFromTheLanguageFile) {
  // The argument is a language key, and the edit receives the text found under it.
  page->ShowKeyName(L"keyboard_key_Page Up");
  EXPECT_EQ(Wide(page->GetEditText(C::KeyTextEdit)), L"Page Up");
  page->ShowKeyName(L"");
  EXPECT_EQ(Wide(page->GetEditText(C::KeyTextEdit)), L"");
  // A typed key name is recognised because each label of rows 0..112 shows its short name.
  CResourceManager* resources = CResourceManager::GetInstance();
  for (int r = 0; r < kScanCodeCount; ++r) {
    LPCTSTR text = resources->GetText(KeyboardKeyLabel(r));
    // An ASSERT because building a std::wstring from a null pointer on the next line would be
    // undefined behaviour.
    ASSERT_NE(text, nullptr) << r;
    // Showing a key writes its label into the edit, and reading looks that text up among the short
    // names. If the two differed for a row, a key just shown would not be recognised when read
    // back.
    EXPECT_EQ(std::wstring(text), KeyboardKeyShortNames[r]) << r;
  }
  // Every language key the tables name has an English text.
  for (int position = 0; position < kKeyNameCount; position += 1) {
    // From the pair base on, the names alternate between a language key and a short name. Offset 0
    // is checked, offset 1 skipped, offset 2 checked again.
    if (position >= kKeyNamePairBase && (position - kKeyNamePairBase) % 2 == 1) continue;  // short names
    EXPECT_TRUE(resources->HasText(KeyNameAt(position))) << position << " " << platform::ToUtf8(KeyNameAt(position));
  }
}

}  // namespace
