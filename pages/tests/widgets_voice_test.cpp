// The headset's equaliser and microphone page: equaliser types, bands, named custom presets and
// levels, as the headset's page refresh and its handlers use them.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "pages/own_widgets.h"
#include "pages/voice6533_control_ui.h"
#include "platform/dui/dui.h"
#include "tests/support/dui_support.h"

namespace {

using namespace DuiLib;
using pellix::test::DuiHost;

// Builds a window with two pages of the same class: "voice" holds the named controls that the
// class looks up, while "empty" holds none, so the missing-control paths can be tested beside the
// normal ones. The names must match those built in the control's code letter for letter, because a
// control with another name is simply not found.
std::wstring VoiceSkin() {
  std::wstring types, bands;
  // Types count from 1 and bands from 0, as in the control's own lookups.
  for (int n = 1; n <= 13; ++n) types += L"<Option name=\"6533_eq_option_" + std::to_wstring(n) + L"\" group=\"eq\"/>";
  for (int b = 0; b < 10; ++b) {
    // The range of -12 to 12 bounds the band values the tests can read back, since a slider keeps
    // its value inside its range.
    bands += L"<Slider name=\"6533_eq_hz_slider_" + std::to_wstring(b) + L"\" min=\"-12\" max=\"12\" height=\"10\"/>";
  }
  return LR"(<Window size="800,400"><VerticalLayout>
    <Voice6533Control name="voice" height="300"><VerticalLayout>
      <HorizontalLayout height="20">)" + types + LR"(</HorizontalLayout>
      <VerticalLayout height="120">)" + bands + LR"(</VerticalLayout>
      <HorizontalLayout name="custom_eq_option_layout" height="30">
        <Combo name="custom_eq_name_combo" width="150"/>
        <Edit name="custom_eq_name_edit" width="150"/>
      </HorizontalLayout>
      <HorizontalLayout height="30">
        <Option name="6533_MicIn_option" width="30"/>
        <Slider name="6533_MicIn_slider" min="0" max="100" width="100"/>
        <Option name="6533_MicMoniter_option" width="30"/>
        <Slider name="6533_MicMoniter_slider" min="0" max="100" width="100"/>
      </HorizontalLayout>
    </VerticalLayout></Voice6533Control>
    <Voice6533Control name="empty" height="20"/>
  </VerticalLayout></Window>)";
}

// Each test gets a freshly built window. The helpers look controls up by name in the host,
// independently of the page object, so a check does not rely on the code it tests.
class VoicePage : public ::testing::Test {
 protected:
  // The order matters: the widget classes are registered before the host parses the skin, which
  // uses the Voice6533Control tag, and the language file is loaded before any text is shown.
  void SetUp() override {
    RegisterOwnWidgets();
    CPaintManagerUI::SetResourcePath(L"skin/");
    ASSERT_TRUE(CResourceManager::GetInstance()->LoadLanguage(L"lan_en.xml"));
    host = std::make_unique<DuiHost>(VoiceSkin());
    ASSERT_TRUE(host->Open(800, 400));
    voice = host->FindAs<CVoice6533ControlUI>(L"voice");
    ASSERT_NE(voice, nullptr);
    // Notes raised while the window was built are dropped, so the counts in the tests start at
    // zero.
    host->ClearNotes();
  }
  // n must be 1..13, the options that VoiceSkin creates, because the callers use the result
  // directly.
  COptionUI* Type(int n) { return host->FindAs<COptionUI>((L"6533_eq_option_" + std::to_wstring(n)).c_str()); }
  // The selected type options, as "n,m,".
  std::wstring SelectedTypes() {
    std::wstring s;
    for (int n = 1; n <= 13; ++n) {
      if (Type(n)->IsSelected()) s += std::to_wstring(n) + L",";
    }
    return s;
  }
  CComboUI* Combo() { return host->FindAs<CComboUI>(L"custom_eq_name_combo"); }
  CEditUI* Edit() { return host->FindAs<CEditUI>(L"custom_eq_name_edit"); }

  // Declared before host, so it is constructed first and destroyed last, and the window lives
  // entirely within the environment.
  pellix::test::DuiEnvironment env;
  std::unique_ptr<DuiHost> host;
  CVoice6533ControlUI* voice = nullptr;
};

TEST_F(VoicePage, SelectEqPresetLeavesOnlyItsTypeSelectedAndKeepsTheType) {
  struct Case {
    int n;
    const wchar_t* selected;
    int kept;
  };
  // 0 clears the options and is itself a valid type; 14 and -1 lie just outside the range and are
  // kept as 0.
  const Case cases[] = {{13, L"13,", 13}, {0, L"", 0}, {5, L"5,", 5}, {14, L"", 0}, {1, L"1,", 1}, {-1, L"", 0}};
  for (const Case& c : cases) {
    // Type 7 is in none of the cases, so if the clearing step were skipped, the cases that select
    // nothing would report "7,".
    Type(7)->Selected(true, false);  // whatever was selected before
    voice->SelectEqPreset(c.n);
    EXPECT_EQ(SelectedTypes(), c.selected) << c.n;
    EXPECT_EQ(voice->GetEqType(), c.kept) << c.n;
  }
  EXPECT_EQ(host->CountNotes(L"selectchanged"), 0);
}

TEST_F(VoicePage, BandsAndLevelsReadBackWhatWasSetAndMinusOneWithoutTheirControl) {
  // Gives each band its own value, from -9 for band 0 to 9 for band 9, so mixed-up sliders would
  // show. Band 4 gets -1, a real level here, although the same number is returned for a missing
  // slider.
  for (int b = 0; b < 10; ++b) voice->SetEqBandValue(b, b * 2 - 9);
  for (int b = 0; b < 10; ++b) EXPECT_EQ(voice->GetEqBandValue(b), b * 2 - 9) << b;
  // Bands 10 and -1 lead to slider names that the skin does not have, so the lookup fails and -1
  // comes back.
  EXPECT_EQ(voice->GetEqBandValue(10), -1);
  EXPECT_EQ(voice->GetEqBandValue(-1), -1);
  voice->SetEqBandValue(10, 5);  // no such band: nothing
  voice->SetMicInValue(70);
  voice->SetMicMonitorValue(130);  // the slider keeps its range
  EXPECT_EQ(voice->GetMicInValue(), 70);
  EXPECT_EQ(voice->GetMicMonitorValue(), 100);

  auto* empty = host->FindAs<CVoice6533ControlUI>(L"empty");
  ASSERT_NE(empty, nullptr);
  // The type is remembered even though this page has no option to select, which is why GetEqType
  // returns 3 below.
  empty->SelectEqPreset(3);
  empty->SetEqBandValue(0, 4);
  empty->SetMicInSelected(1);
  empty->SetMicInValue(3);
  empty->SetCustomEqNameEdit(L"x");
  empty->AddCustomEqName(L"x");
  empty->SelectCustomEq(0);
  empty->RemoveCustomEqName(0);
  empty->RemoveAllCustomEqNames();
  empty->EnableCustomEqLayout(0);
  EXPECT_EQ(empty->GetEqType(), 3);
  EXPECT_EQ(empty->GetEqBandValue(0), -1);
  EXPECT_EQ(empty->GetMicInValue(), -1);
  EXPECT_EQ(empty->GetMicMonitorValue(), -1);
  EXPECT_EQ(empty->GetSelectedCustomEqIndex(), -1);
  EXPECT_EQ(empty->GetCustomEqCount(), 0);
  EXPECT_TRUE(empty->GetCustomEqName(0).IsEmpty());
  EXPECT_TRUE(empty->GetCustomEqNameEdit().IsEmpty());
  // The page's own controls were not touched through the other page.
  EXPECT_EQ(SelectedTypes(), L"");
}

TEST_F(VoicePage, CustomPresetNamesShowAsTypedAndSelectingEmptiesTheNameEdit) {
  // With language lookup on, this row would show the key's translation, "OK", instead of the name.
  voice->AddCustomEqName(L"msg_confirm");  // looks like a language key, and is one
  voice->AddCustomEqName(L"Bass & Treble");
  voice->AddCustomEqName(L"Third");
  ASSERT_EQ(voice->GetCustomEqCount(), 3);
  EXPECT_EQ(voice->GetCustomEqName(0).str(), L"msg_confirm");
  CControlUI* row = Combo()->GetItemAt(0);
  EXPECT_EQ(row->GetUserData().str(), L"msg_confirm");
  EXPECT_EQ(row->GetFixedHeight(), 30);
  EXPECT_FALSE(row->IsResourceText());

  struct Case {
    int n;
    int selected;
  };
  // The cases run in sequence and build on each other: 99 is past the last row and leaves the 1
  // chosen by the case before it, and the final case leaves row 0 selected for the text check
  // after the loop.
  const Case cases[] = {{1, 1}, {99, 1}, {2, 2}, {-1, -1}, {0, 0}};
  for (const Case& c : cases) {
    // The edit is filled again for each case, so finding it empty proves that this very call
    // emptied it, even for an index that selects nothing.
    voice->SetCustomEqNameEdit(L"draft");
    voice->SelectCustomEq(c.n);
    EXPECT_EQ(voice->GetSelectedCustomEqIndex(), c.selected) << c.n;
    EXPECT_TRUE(voice->GetCustomEqNameEdit().IsEmpty()) << c.n;
  }
  EXPECT_EQ(host->CountNotes(L"itemselect"), 0);
  EXPECT_EQ(Combo()->GetText().str(), L"msg_confirm");  // the box shows the name, not "OK"

  // The rows after the removed one move up, so "Third" goes from index 2 to index 1 and index 2 no
  // longer exists.
  voice->RemoveCustomEqName(1);
  EXPECT_EQ(voice->GetCustomEqCount(), 2);
  EXPECT_EQ(voice->GetCustomEqName(1).str(), L"Third");
  EXPECT_TRUE(voice->GetCustomEqName(2).IsEmpty());
  voice->RemoveAllCustomEqNames();
  EXPECT_EQ(voice->GetCustomEqCount(), 0);
}

// Deleting a preset removes its row: no other row is chosen by that (a selection would be
// applied to the headset), whether the removed row was selected or not.
TEST_F(VoicePage, RemovingAPresetRowSelectsNoOtherRowAndRaisesNothing) {
  struct Case {
    int selected, removed;
    int selectedAfter;  // -1: none
  };
  // Removing the selected row leaves no selection, be it the first, middle or last. Otherwise the
  // selection stays on the same name: with C selected at 2, removing A moves it to index 1, while
  // removing C leaves A at 0.
  const Case cases[] = {{0, 0, -1}, {1, 1, -1}, {2, 2, -1}, {0, 2, 0}, {2, 0, 1}, {-1, 1, -1}};
  for (const Case& c : cases) {
    // The list is rebuilt for each case, so a removal in one case cannot shift the indexes of the
    // next.
    voice->RemoveAllCustomEqNames();
    for (const wchar_t* name : {L"A", L"B", L"C"}) voice->AddCustomEqName(name);
    voice->SelectCustomEq(c.selected);
    // Only notes raised by the removal itself may count, so those from the setup steps are dropped
    // here.
    host->ClearNotes();
    voice->RemoveCustomEqName(c.removed);
    EXPECT_EQ(host->CountNotes(L"itemselect"), 0) << c.selected << ", " << c.removed;
    EXPECT_EQ(voice->GetCustomEqCount(), 2);
    EXPECT_EQ(voice->GetSelectedCustomEqIndex(), c.selectedAfter) << c.selected << ", " << c.removed;
  }
}

TEST_F(VoicePage, PageRefreshShowsTheStoredStateWithoutNotifications) {
  struct Stored {
    int micMuted, mic, monitorMuted, monitor, eqType;
    std::vector<std::wstring> names;
    int selectedName;
    int customEnabled;
    int bands[10];
  };
  // The second state flips each flag of the first, has fewer names and negates the bands, so
  // anything left over from the first refresh would fail a check.
  const Stored states[] = {
      {1, 70, 0, 30, 13, {L"Mine", L"Bass+"}, 1, 1, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
      {0, 20, 1, 90, 4, {L"Only"}, 0, 0, {-1, -2, -3, -4, -5, -6, -7, -8, -9, -10}},
  };
  for (const Stored& s : states) {
    // The headset's page refresh, in its order.
    voice->SetMicInSelected(s.micMuted);
    voice->SetMicInValue(s.mic);
    voice->SetMicMonitorSelected(s.monitorMuted);
    voice->SetMicMonitorValue(s.monitor);
    voice->SelectEqPreset(s.eqType);
    // Names are appended, so the old rows must go first; the selection comes after the names
    // because its index must refer to an existing row.
    voice->RemoveAllCustomEqNames();
    for (const std::wstring& name : s.names) voice->AddCustomEqName(name.c_str());
    voice->SelectCustomEq(s.selectedName);
    voice->EnableCustomEqLayout(s.customEnabled);
    for (int b = 0; b < 10; ++b) voice->SetEqBandValue(b, s.bands[b]);

    EXPECT_EQ(host->FindAs<COptionUI>(L"6533_MicIn_option")->IsSelected(), s.micMuted != 0);
    EXPECT_EQ(host->FindAs<COptionUI>(L"6533_MicMoniter_option")->IsSelected(), s.monitorMuted != 0);
    EXPECT_EQ(voice->GetMicInValue(), s.mic);
    EXPECT_EQ(voice->GetMicMonitorValue(), s.monitor);
    EXPECT_EQ(SelectedTypes(), std::to_wstring(s.eqType) + L",");
    // Stops the test on a wrong count, before the names are compared row by row.
    ASSERT_EQ(voice->GetCustomEqCount(), static_cast<int>(s.names.size()));
    for (size_t i = 0; i < s.names.size(); ++i) EXPECT_EQ(voice->GetCustomEqName(static_cast<int>(i)).str(), s.names[i]);
    EXPECT_EQ(voice->GetSelectedCustomEqIndex(), s.selectedName);
    // The refresh switches only the surrounding layout; the combo and the edit are checked to show
    // that the state reaches the controls inside it.
    EXPECT_EQ(Combo()->IsEnabled(), s.customEnabled != 0);
    EXPECT_EQ(Edit()->IsEnabled(), s.customEnabled != 0);
    for (int b = 0; b < 10; ++b) EXPECT_EQ(voice->GetEqBandValue(b), s.bands[b]) << b;
  }
  // Covers both refreshes and every kind of note, because nothing has been cleared since SetUp.
  EXPECT_TRUE(host->Notes().empty());
}

}  // namespace
