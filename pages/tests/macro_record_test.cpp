// Recording into the macro page from hook records as the main window hands them over: repeats,
// the delays of the three record modes, mouse buttons, the wheel and the X buttons, the stop
// button's click, insert and replace, the event limit, fixed time and following the mouse.
#include "pages/tests/macro_page_fixture.h"

namespace macro_test {
namespace {

// Set 1 scan codes of the hook record. Left and right Ctrl share 0x1D, so the tests send the right
// one together with LLKHF_EXTENDED.
constexpr DWORD kScanA = 0x1E, kScanB = 0x30, kScanRightCtrl = 0x1D;

// Builds hook records by hand and passes them straight to the page. Time passes through
// env.Advance, not through the records.
class MacroRecording : public MacroPage {
 protected:
  // The list gets its one macro before Start(). Tests that need existing events write them to "g0"
  // and call ShowSelectedMacro.
  void SetUp() override {
    MacroPage::SetUp();
    WriteNames({"m"});
    Start();
  }
  // Fills scanCode and flags and leaves vkCode and time unset, so recording code that starts to
  // read those needs them set here.
  void Key(WPARAM message, DWORD scan, DWORD flags = 0) {
    KBDLLHOOKSTRUCT key;
    key.scanCode = scan;
    key.flags = flags;
    page->AppendKeyEvent(message, &key);
  }
  // data carries the wheel delta or the X button in its high word. The default point lies off the
  // stop button, since left clicks without a point are expected to be recorded.
  void Mouse(WPARAM message, DWORD data = 0, POINT pt = {1500, 900}) {
    MSLLHOOKSTRUCT mouse;
    mouse.mouseData = data;
    mouse.pt = pt;
    page->AppendMouseEvent(message, &mouse);
  }
  std::vector<std::string> Delays() {
    std::vector<std::string> delays;
    for (int i = 0; i < Actions()->GetCount(); ++i) {
      // Pairs the stored delay with the number at the end of the shown row, and quotes it if the
      // JSON value is a string: a stored "50" gives "50"=50 with quotes, a stored number 10 gives
      // 10=10.
      const Json::Value delay = Item(i)["Delay"];
      delays.push_back((delay.isString() ? "\"" + delay.asString() + "\"" : delay.asString()) + "=" +
                       WideToUtf8(Shown(i).substr(Shown(i).rfind(L' ') + 1)));
    }
    return delays;
  }
};

TEST_F(MacroRecording, AHeldKeyIsOneDownAndOneUpAndOnlyTheLastKeyDownIsRemembered) {
  ASSERT_EQ(page->StartRecord(3), 1);
  for (int i = 0; i < 3; ++i) Key(WM_KEYDOWN, kScanA);  // auto-repeat
  Key(WM_KEYUP, kScanA);
  // Ignoring time, every row that has a successor waits 0 ms before it; the last shows 10.
  EXPECT_EQ(AllShown(), (std::vector<std::wstring>{L"keyboard_key_A kbd / down / 0", L"keyboard_key_A kbd / up / 10"}));

  // Clears the rows but does not stop: what follows still belongs to the recording started above.
  page->DeleteAllEvents();
  Key(WM_KEYDOWN, kScanA);
  Key(WM_KEYDOWN, kScanB);
  Key(WM_KEYUP, kScanB);
  Key(WM_KEYDOWN, kScanA);  // A's repeat after B: a new down
  // A is still the last key down, so the system variant of the message counts as a repeat and adds
  // no row.
  Key(WM_SYSKEYDOWN, kScanA);
  Key(WM_KEYDOWN, 0x7F);                            // no key of the table
  Key(WM_KEYDOWN, kScanRightCtrl, LLKHF_EXTENDED);  // the extended bit tells right Ctrl from left
  Key(WM_KEYUP, kScanRightCtrl, LLKHF_EXTENDED);
  Key(WM_KEYUP, kScanA);
  EXPECT_EQ(AllShown(), (std::vector<std::wstring>{
                            L"keyboard_key_A kbd / down / 0", L"keyboard_key_B kbd / down / 0",
                            L"keyboard_key_B kbd / up / 0", L"keyboard_key_A kbd / down / 0",
                            L"keyboard_key_RCtrl kbd / down / 0", L"keyboard_key_RCtrl kbd / up / 0",
                            L"keyboard_key_A kbd / up / 10"}));
  // Right Ctrl is stored under Type 9 with a Button value of its own, a letter under Type 10. A is
  // 4 here; B shows up as 5 in InsertAndReplaceNeedACurrentRow.
  EXPECT_EQ(Item(4)["Type"], 9);
  EXPECT_EQ(Item(4)["Button"], 0x10);
  EXPECT_EQ(Item(0)["Type"], 10);
  EXPECT_EQ(Item(0)["Button"], 4);
  EXPECT_EQ(Actions()->GetCurSel(), 6) << "the last recorded row is current";
}

TEST_F(MacroRecording, RecordTimeGivesEachRowTheTimeToTheNextWithinRange) {
  ASSERT_EQ(page->StartRecord(1), 1);
  Key(WM_KEYDOWN, kScanA);
  // The time between two events goes to the earlier row, held within 10 to 65535: 3 ms becomes 10,
  // 70000 ms becomes 65535, and 250 ms stays as it is.
  env.Advance(3);
  Key(WM_KEYUP, kScanA);
  env.Advance(70000);
  Key(WM_KEYDOWN, kScanB);
  env.Advance(250);
  Key(WM_KEYUP, kScanB);
  EXPECT_EQ(Delays(), (std::vector<std::string>{"\"10\"=10", "\"65535\"=65535", "\"250\"=250", "\"10\"=10"}));
  EXPECT_EQ(Item(3)["Delay"], "10") << "the last row keeps 10";
  page->StopRecord();

  // A later recording appended to the list: its last row gets the time since the start.
  env.Advance(1000);
  // Starting again restarts the measurement. Row 3, the last of the first recording, therefore
  // gets 40 and not 1040.
  ASSERT_EQ(page->StartRecord(1), 1);
  env.Advance(40);
  Key(WM_KEYDOWN, kScanA);
  EXPECT_EQ(Item(3)["Delay"], "40");
}

TEST_F(MacroRecording, APageThatHasNotRecordedLeavesTheLastRowsDelay) {
  Json::Value document(Json::objectValue);
  document["Events"].append(Event("down", 4, 10, "777"));
  WriteMacro("g0", document);
  page->ShowSelectedMacro();
  // Row 0 comes from the macro file and this page has not recorded before, so the 40 ms since the
  // start are not written over its 777, unlike at the end of the previous test.
  ASSERT_EQ(page->StartRecord(1), 1);
  env.Advance(40);
  Key(WM_KEYDOWN, kScanB);
  EXPECT_EQ(Item(0)["Delay"], "777");
  EXPECT_EQ(Item(1)["Delay"], "10");
}

TEST_F(MacroRecording, FixedAndIgnoredTime) {
  Child(L"macro_fixed_time_edit")->SetText(L"50");
  ASSERT_EQ(page->StartRecord(2), 1);
  // A first row starts with the number 10, not a string. The fixed time reaches it when the second
  // row arrives, which is why the unquoted 10 below turns into a quoted 50.
  Key(WM_KEYDOWN, kScanA);
  EXPECT_EQ(Delays(), (std::vector<std::string>{"10=10"})) << "a single recorded row";
  Key(WM_KEYUP, kScanA);
  Key(WM_KEYDOWN, kScanB);
  // With fixed time the last row has 50 as well, while the other two modes leave 10 there.
  EXPECT_EQ(Delays(), (std::vector<std::string>{"\"50\"=50", "\"50\"=50", "\"50\"=50"}));
  page->StopRecord();

  page->DeleteAllEvents();
  ASSERT_EQ(page->StartRecord(3), 1);
  // B went down in the previous recording. Its release still makes a row, although this recording
  // has seen no press of it.
  Key(WM_KEYUP, kScanB);
  Key(WM_KEYDOWN, kScanA);
  Key(WM_KEYUP, kScanA);
  EXPECT_EQ(Delays(), (std::vector<std::string>{"\"0\"=0", "\"0\"=0", "\"10\"=10"}));

  // Below 10 the fixed delay is 10, and a box says so.
  page->StopRecord();
  Child(L"macro_fixed_time_edit")->SetText(L"3");
  // StartRecord reads the edit field itself and shows the box from within the call, so the call
  // has to run inside ModalText. The corrected 10 is written back to the field.
  EXPECT_EQ(ModalText([&] { page->StartRecord(2); }), L"message_text_31");
  EXPECT_EQ(Child(L"macro_fixed_time_edit")->GetText(), L"10");
  // The upper end, through ReadFixedTime directly: 90000 is cut to 65535 in the field.
  Child(L"macro_fixed_time_edit")->SetText(L"90000");
  page->ReadFixedTime();
  EXPECT_EQ(Child(L"macro_fixed_time_edit")->GetText(), L"65535");
}

TEST_F(MacroRecording, MouseButtonsWheelAndXButtons) {
  ASSERT_EQ(page->StartRecord(3), 1);
  Mouse(WM_LBUTTONDOWN);
  Mouse(WM_LBUTTONDOWN);  // a repeated message
  Mouse(WM_LBUTTONUP);
  // As a WORD, -240 is 0xFF10, so mouseData is 0xFF100000. Both notches together give one row, and
  // the negative sign makes it "down".
  Mouse(WM_MOUSEWHEEL, static_cast<DWORD>(static_cast<WORD>(-240)) << 16);  // two notches toward the user
  Mouse(WM_MOUSEWHEEL, static_cast<DWORD>(120) << 16);
  Mouse(WM_MOUSEWHEEL, static_cast<DWORD>(120) << 16);  // every wheel message counts
  Mouse(WM_XBUTTONDOWN, static_cast<DWORD>(XBUTTON1) << 16);
  Mouse(WM_XBUTTONUP, static_cast<DWORD>(XBUTTON1) << 16);
  Mouse(WM_XBUTTONDOWN, static_cast<DWORD>(XBUTTON2) << 16);
  Mouse(WM_XBUTTONUP, static_cast<DWORD>(3) << 16);  // no such button
  Mouse(WM_MOUSEMOVE);                               // not recorded
  Mouse(WM_RBUTTONDOWN);
  EXPECT_EQ(AllShown(), (std::vector<std::wstring>{
                            L"mouse_key_left mouse / down / 0", L"mouse_key_left mouse / up / 0",
                            L"mouse_cursor_text mouse / down / 0", L"mouse_cursor_text mouse / up / 0",
                            L"mouse_cursor_text mouse / up / 0", L"mouse_key_back mouse / down / 0",
                            L"mouse_key_back mouse / up / 0", L"mouse_key_forward mouse / down / 0",
                            L"mouse_key_right mouse / down / 10"}));
  // The wheel row keeps its notches in Button as a byte: -240 / 120 is -2, stored as 254, while
  // +120 gives the 1 of row 3.
  EXPECT_EQ(Item(2)["Button"], 254);
  EXPECT_EQ(Item(2)["Type"], 3);
  EXPECT_EQ(Item(3)["Button"], 1);
  // The hook record numbers the X buttons 1 and 2, but the rows store 8 and 16. The right button
  // in row 8 is stored as 2.
  EXPECT_EQ(Item(5)["Button"], 8);
  EXPECT_EQ(Item(7)["Button"], 16);
  EXPECT_EQ(Item(8), Event("down", 2, 1, "10"));
}

TEST_F(MacroRecording, TheClickThatStopsIsNotRecorded) {
  ASSERT_EQ(page->StartRecord(3), 1);
  host.Repaint();  // the stop button now shows and has its place
  CControlUI* stop = Child(L"macro_btn_stopredio");
  ASSERT_TRUE(stop->IsVisible());
  EXPECT_FALSE(Child(L"macro_btn_starredio")->IsVisible());
  RECT window{};
  ::GetWindowRect(host.Handle(), &window);
  // Center is relative to the window and hook points are screen coordinates, so the window's
  // corner is added.
  POINT on = DuiHost::Center(stop);
  on.x += window.left;
  on.y += window.top;
  // Both halves of the click are left out, but the page does not end the recording by itself: the
  // right press at the same point still makes a row, and StopRecord is called explicitly.
  Mouse(WM_LBUTTONDOWN, 0, on);
  Mouse(WM_LBUTTONUP, 0, on);
  EXPECT_EQ(Actions()->GetCount(), 0);
  Mouse(WM_RBUTTONDOWN, 0, on);
  EXPECT_EQ(Actions()->GetCount(), 1) << "only the left button stops";
  page->StopRecord();
  EXPECT_FALSE(stop->IsVisible());
  EXPECT_TRUE(Child(L"macro_btn_starredio")->IsVisible());
  EXPECT_FALSE(Child(L"macro_follow_mouse")->IsEnabled()) << "the macro has actions now";
}

// The hooks came off before they heard the release of the Stop click, or of a key held over it:
// the next recording still records its first press of each.
TEST_F(MacroRecording, ThePressesWhoseReleasesTheLastRecordingMissedAreRecordedAgain) {
  ASSERT_EQ(page->StartRecord(3), 1);
  host.Repaint();
  RECT window{};
  ::GetWindowRect(host.Handle(), &window);
  POINT on = DuiHost::Center(Child(L"macro_btn_stopredio"));
  on.x += window.left;
  on.y += window.top;
  Key(WM_KEYDOWN, kScanA);
  // Neither this press nor that of A gets a release before the stop, so both are still remembered
  // as down at that point.
  Mouse(WM_LBUTTONDOWN, 0, on);
  page->StopRecord();
  page->DeleteAllEvents();

  // The start has to forget the remembered presses. Otherwise the two below would pass for
  // repeats, like the held key in the first test, and leave no rows.
  ASSERT_EQ(page->StartRecord(3), 1);
  Key(WM_KEYDOWN, kScanA);
  Mouse(WM_LBUTTONDOWN);
  EXPECT_EQ(AllShown(),
            (std::vector<std::wstring>{L"keyboard_key_A kbd / down / 0", L"mouse_key_left mouse / down / 10"}));
}

TEST_F(MacroRecording, InsertAndReplaceNeedACurrentRow) {
  Json::Value document(Json::objectValue);
  // Buttons 4, 5 and 6 are shown as A, B and C. The delay of 100 tells these rows from inserted
  // ones, which start with 10.
  for (int i = 0; i < 3; ++i) document["Events"].append(Event("down", 4 + i, 10, "100"));
  WriteMacro("g0", document);
  page->ShowSelectedMacro();
  ASSERT_EQ(page->StartRecord(3), 1);
  KBDLLHOOKSTRUCT key;
  key.scanCode = kScanA;
  MSLLHOOKSTRUCT mouse;
  // With no current row, the six insert and replace calls have no position to work on and must
  // leave the list alone.
  Actions()->SelectItem(-1, false);
  page->InsertKeyEventBefore(WM_KEYDOWN, &key);
  page->InsertKeyEventAfter(WM_KEYDOWN, &key);
  page->ReplaceWithKeyEvent(WM_KEYUP, &key);
  page->InsertMouseEventBefore(WM_LBUTTONDOWN, &mouse);
  page->InsertMouseEventAfter(WM_LBUTTONDOWN, &mouse);
  page->ReplaceWithMouseEvent(WM_LBUTTONDOWN, &mouse);
  // Appending needs no current row; here it is the null record that makes the call do nothing.
  page->AppendKeyEvent(WM_KEYDOWN, nullptr);
  EXPECT_EQ(Actions()->GetCount(), 3) << "nothing without a current row";

  Actions()->SelectItem(1, false);
  // The new row takes index 1 and B moves to 2, with the selection moving along. A, now in front
  // of the new row, keeps its 100.
  page->InsertMouseEventBefore(WM_MBUTTONDOWN, &mouse);
  EXPECT_EQ(Actions()->GetCurSel(), 2) << "the row that was current";
  page->InsertMouseEventAfter(WM_MBUTTONUP, &mouse);  // the row before it takes the time to it
  EXPECT_EQ(Actions()->GetCurSel(), 3);
  // B's delay fell from 100 to 0 because mode 3 ignores time and B was given a successor by the
  // insert after it. C was not next to an insert and keeps 100.
  EXPECT_EQ(AllShown(), (std::vector<std::wstring>{
                            L"keyboard_key_A kbd / down / 100", L"mouse_key_middle mouse / down / 10",
                            L"keyboard_key_B kbd / down / 0", L"mouse_key_middle mouse / up / 10",
                            L"keyboard_key_C kbd / down / 100"}));

  // A replace keeps the row's action and delay: a released key over a "down" row stays "down".
  Actions()->SelectItem(0, false);
  key.scanCode = kScanB;
  page->ReplaceWithKeyEvent(WM_KEYUP, &key);
  EXPECT_EQ(Item(0), Event("down", 5, 10, "100"));
  EXPECT_EQ(Shown(0), L"keyboard_key_B kbd / down / 100");
  mouse.mouseData = static_cast<DWORD>(120) << 16;
  // Button and Type change to those of the wheel, but the row stays "down", although a positive
  // delta is recorded as "up" when appended.
  page->ReplaceWithMouseEvent(WM_MOUSEWHEEL, &mouse);
  EXPECT_EQ(Item(0), Event("down", 1, 3, "100"));
  EXPECT_EQ(Shown(0), L"mouse_cursor_text mouse / down / 100");
  EXPECT_EQ(Actions()->GetCount(), 5);
}

TEST_F(MacroRecording, TheEventLimit) {
  // Both limits seen here fit 32 for each unit less 8: 8 gives 248 and 1 gives 24. By that count 9
  // would raise the limit, so it is ignored.
  page->LimitMaxEvents(8);
  EXPECT_EQ(page->GetMaxEvents(), 248);
  page->LimitMaxEvents(9);
  EXPECT_EQ(page->GetMaxEvents(), 248) << "the limit only falls";
  page->LimitMaxEvents(0);
  page->LimitMaxEvents(-3);
  EXPECT_EQ(page->GetMaxEvents(), 248) << "no room reported: the limit stays";
  page->LimitMaxEvents(1);
  EXPECT_EQ(page->GetMaxEvents(), 24);

  Json::Value document(Json::objectValue);
  // Exactly 24 events, the limit set above, so the next one is already too many.
  for (int i = 0; i < 24; ++i) document["Events"].append(Event(i % 2 ? "up" : "down", 4, 10, "20"));
  WriteMacro("g0", document);
  page->ShowSelectedMacro();
  ASSERT_EQ(page->StartRecord(3), 1);
  // B is not recorded. A placeholder row is added in its place, which makes 25 rows.
  Key(WM_KEYDOWN, kScanB);
  ASSERT_EQ(Actions()->GetCount(), 25);
  EXPECT_EQ(Shown(24), L"(placeholder)");
  env.Advance(4);
  EXPECT_EQ(refreshTimers, 1);
  // Replacing at the limit reports it too.
  Actions()->SelectItem(0, false);
  KBDLLHOOKSTRUCT key;
  key.scanCode = kScanA;
  page->ReplaceWithKeyEvent(WM_KEYDOWN, &key);
  // A replace would normally leave the count alone. It rises from 25 to 26 because the refusal
  // adds a row again.
  EXPECT_EQ(Actions()->GetCount(), 26);
  EXPECT_EQ(Item(0)["Button"], 4) << "nothing replaced";
}

TEST_F(MacroRecording, FixedTimeAndFollowMouseExcludeEachOther) {
  auto* fixed = Child<DuiLib::CCheckBoxUI>(L"macro_check_time");
  auto* follow = Child<DuiLib::CCheckBoxUI>(L"macro_follow_mouse");
  // Passing false sets the box without raising its event, so the test calls the page's handlers
  // itself.
  follow->SetCheck(true, false);
  fixed->SetCheck(true, false);
  page->OnFixedTimeChanged();  // an empty macro: follow mouse gives way
  EXPECT_FALSE(follow->GetCheck());
  EXPECT_TRUE(fixed->GetCheck());
  follow->SetCheck(true, false);
  // The box changed last wins while the macro is empty: this time fixed time is the one cleared.
  page->OnFollowMouseChanged();
  EXPECT_FALSE(fixed->GetCheck());

  // One event is enough to change the rule. Follow mouse stays checked, and fixed time is refused
  // with a box instead of replacing it.
  page->InsertLeftButtonDown();
  fixed->SetCheck(true, false);
  EXPECT_EQ(ModalText([&] { page->OnFixedTimeChanged(); }), L"message_text_cant_set_fixed_time");
  EXPECT_FALSE(fixed->GetCheck());
  // Follow mouse is still checked and the macro has an event, so the start is refused: a box, then
  // 0 instead of 1.
  EXPECT_EQ(ModalText([&] { EXPECT_EQ(page->StartRecord(1), 0); }), L"message_text_cant_start_record");
  EXPECT_TRUE(Child(L"macro_btn_starredio")->IsVisible()) << "not started";
}

TEST_F(MacroRecording, FollowMouseRecordsThePointerFromTheCornerOfTheScreen) {
  DuiLib::GetHeadlessBackend().SetCursorPosition(POINT{700, 500});
  Child<DuiLib::CCheckBoxUI>(L"macro_follow_mouse")->SetCheck(true, false);
  ASSERT_EQ(page->StartRecord(1), 1);
  POINT pt{};
  ::GetCursorPos(&pt);
  EXPECT_EQ(pt.x, 0);
  EXPECT_EQ(pt.y, 0);
  // The moves cover the whole screen and not the pointer's 700 and 500, so a playback reaches the
  // corner from anywhere. A row moves by at most 255: 7 * 255 + 135 = 1920 and 4 * 255 + 60 =
  // 1080.
  std::vector<std::wstring> expected(7, L"mouse_move_to_left_text mouse / text 255 / 10");
  expected.push_back(L"mouse_move_to_left_text mouse / text 135 / 10");
  for (int i = 0; i < 4; ++i) expected.push_back(L"mouse_move_to_up_text mouse / text 255 / 10");
  expected.push_back(L"mouse_move_to_up_text mouse / text 60 / 10");
  EXPECT_EQ(AllShown(), expected) << "speed 10 on 1920 x 1080";

  DuiLib::GetHeadlessBackend().SetCursorPosition(POINT{60, 40});  // 100 pixels: nothing
  // The two axes are added up: 60 + 40 is 100, although the straight line is only about 72. A
  // sample must exceed 100 to be recorded.
  env.Advance(150);
  EXPECT_EQ(Actions()->GetCount(), 13);
  DuiLib::GetHeadlessBackend().SetCursorPosition(POINT{60, 41});  // 101 pixels
  env.Advance(150);
  ASSERT_EQ(Actions()->GetCount(), 15);
  // The skipped sample did not move the reference point, so these rows hold the full 60 and 41
  // from the corner and not just the last pixel.
  EXPECT_EQ(Shown(13), L"mouse_move_to_right_text mouse / text 60 / 10");
  EXPECT_EQ(Shown(14), L"mouse_move_to_down_text mouse / text 41 / 10");

  // A click first records where the pointer went since the last sample.
  DuiLib::GetHeadlessBackend().SetCursorPosition(POINT{30, 51});
  // From (60, 41) the pointer went 30 left and 10 down. That is 40 pixels, too little for a timed
  // sample, but a click must land where the pointer was, so the moves go in before it.
  Mouse(WM_LBUTTONDOWN);
  EXPECT_EQ(Shown(15), L"mouse_move_to_left_text mouse / text 30 / 10");
  EXPECT_EQ(Shown(16), L"mouse_move_to_down_text mouse / text 10 / 10");
  EXPECT_EQ(Shown(17), L"mouse_key_left mouse / down / 10");

  page->StopRecord();
  DuiLib::GetHeadlessBackend().SetCursorPosition(POINT{900, 900});
  // The pointer is far more than 100 pixels away and two sampling spans pass, so sampling that
  // went on after the stop would add rows.
  env.Advance(300);
  EXPECT_EQ(Actions()->GetCount(), 18) << "the samples end with the recording";
}

}  // namespace
}  // namespace macro_test
