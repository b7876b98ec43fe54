// The gun settings page, built headless from a small skin with a temporary user folder and
// default folder: restoring gun files, selecting guns and bullets, writing one bullet into its
// file, damaged files, and whole-file import, export and reset.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "device_core/json_access.h"
#include "device_core/json_file.h"
#include "device_core/text_helpers.h"
#include "pages/gun_file.h"
#include "pages/shoot_control_ui.h"
#include "platform/dui/builder.h"
#include "platform/win/winshell.h"
#include "platform/win/wintrace.h"
#include "tests/support/dui_support.h"

namespace {

namespace fs = std::filesystem;
using DuiLib::CControlUI;
using DuiLib::COptionUI;
using pellix::test::DuiHost;
using pellix::test::TempFolder;

// One gun page; the skin holds two so that their lookups and option groups stay apart.
std::wstring PageXml(const wchar_t* name) {
  // Only the outer name differs between pages. All inner names and group names repeat, so a lookup
  // or option group that reached across the window would hit the wrong page.
  std::wstring xml = std::wstring(L"<ShootControl name=\"") + name + L"\">";
  for (int g = 0; g < 4; ++g) xml += L"<Option name=\"shoot_gun_op_" + std::to_wstring(g) + L"\" group=\"shoot_gun\"/>";
  xml += LR"(<Button name="shootdate_import_btn"/><Button name="shootdate_export_btn"/>
      <Button name="shootdate_save_btn"/><Button name="shootdate_reset_btn"/>
      <TabLayout name="shoot_image_display_switch"><Control/><Control/><Control/><Control/></TabLayout>
      <HorizontalLayout name="bullet_edit_layout"/><Label name="bullet_select_index"/>
      <Button name="bullet_selected_prev"/><Button name="bullet_selected_next"/>)";
  for (int b = 0; b < 30; ++b) xml += L"<Option name=\"bullet_op_" + std::to_wstring(b) + L"\" group=\"bullet\"/>";
  xml += LR"(<Option name="bullet_x_check"/><Option name="bullet_y_check"/>
      <Edit name="bullet_x_eidt"/><Edit name="bullet_y_eidt"/><Edit name="bullet_delay_eidt"/>
    </ShootControl>)";
  return xml;
}

std::wstring Skin() {
  return L"<Window size=\"800,600\"><VerticalLayout>" + PageXml(L"page") + PageXml(L"other") + L"</VerticalLayout></Window>";
}

// Binary mode keeps line ends as they are, so results can be compared byte for byte. A missing
// file reads as an empty string; tests that care about the difference use Exists.
std::string ReadBytes(const std::wstring& path) {
  std::ifstream in(fs::path(platform::ToUtf8(path)), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool Exists(const std::wstring& path) { return fs::exists(fs::path(platform::ToUtf8(path))); }

// A gun file whose bullet b has the left/up flags of b's parity and distances b+1, b+2, delay
// 100+b, in the file form the program writes.
std::string GunText(int seed) {
  Json::Value document;
  for (int b = 0; b < gun_file::kBulletCount; ++b) {
    // Left is set for odd bullets and up for those divisible by three: bullet 0 goes right and up,
    // bullet 1 left and down, bullet 2 right and down. With seed 10, bullet 1 has distances 12 and
    // 13 and delay 101.
    gun_file::WriteBullet(document, b, {b % 2 == 1, b % 3 == 0, seed + b + 1, seed + b + 2, 100 + b});
  }
  return JsonFileText(document);
}

class GunPage : public ::testing::Test {
 protected:
  void SetUp() override {
    // Registered before the window is opened, because the skin's ShootControl elements can only be
    // built once their class is known.
    DuiLib::CControlFactory::GetInstance()->RegistControl(L"CShootControlUI", &CreateShootControlUI);
    // The seeds are 10, 20, 30 and 40, so the x distance shown tells which gun was read: bullet 0
    // has 11 for gun 0 and 41 for gun 3.
    for (int g = 0; g < 4; ++g) defaults.push_back(GunText(10 * (g + 1)));
    for (int g = 0; g < 4; ++g) folder.Write(L"DefaultData/" + Name(g), defaults[static_cast<size_t>(g)]);
    fs::create_directories(platform::ToUtf8(folder.Path() + L"user"));  // the device makes its folder
    ASSERT_TRUE(host.Open(800, 600));
    page = host.FindAs<CShootControlUI>(L"page");
    ASSERT_NE(page, nullptr);
  }
  static std::wstring Name(int gun) { return L"ShootData_" + std::to_wstring(gun) + L".Shoot"; }
  std::wstring UserFile(int gun) const { return folder.Path() + L"user/" + Name(gun); }
  // The page set up as the mouse page does it.
  void Start(CShootControlUI* p = nullptr) {
    // The order matters. InitControls restores user files from the default folder, so both folders
    // come first. SelectBullet reads from the selected gun's file, so the gun is chosen before the
    // bullet.
    p = p ? p : page;
    p->SetShootFolder((folder.Path() + L"user/").c_str());
    p->SetDefaultShootFolder((folder.Path() + L"DefaultData/").c_str());
    p->InitControls();
    p->SelectGun(0);
    p->SelectBullet(0);
  }
  template <class T = CControlUI>
  T* Child(LPCTSTR name, CControlUI* p = nullptr) {
    // Searches below one page instead of the whole window, since both pages use the same names. A
    // control of another type gives null, as a missing one does.
    return dynamic_cast<T*>(host.Manager().FindSubControlByName(p ? p : page, name));
  }
  std::wstring Text(LPCTSTR name) { return Child(name)->GetText().str(); }
  // What the page shows: x check, its text, y check, its text, x, y, delay.
  std::wstring Shown() {
    auto* x = Child<COptionUI>(L"bullet_x_check");
    auto* y = Child<COptionUI>(L"bullet_y_check");
    // The raw text is the language key and not its translation, so the result doesn't depend on a
    // loaded language. Bullet 1 of gun 0's default reads "L mouse_move_to_left_text D
    // mouse_move_to_down_text 12,13,101".
    return std::wstring(x->IsSelected() ? L"L " : L"R ") + x->GetRawText().str() + (y->IsSelected() ? L" U " : L" D ") +
           y->GetRawText().str() + L" " + Text(L"bullet_x_eidt") + L"," + Text(L"bullet_y_eidt") + L"," +
           Text(L"bullet_delay_eidt");
  }
  // Fills the edits only; the file changes when SaveSelectedBullet is called.
  void Type(int x, int y, int delay) {
    Child(L"bullet_x_eidt")->SetText(std::to_wstring(x).c_str());
    Child(L"bullet_y_eidt")->SetText(std::to_wstring(y).c_str());
    Child(L"bullet_delay_eidt")->SetText(std::to_wstring(delay).c_str());
  }
  // Reads the file anew on each call, so it shows what was really written. The result is a value
  // of its own, which lets a test keep it as a snapshot while the file changes.
  Json::Value Events(int gun) { return JsonMember(ReadJsonFile(UserFile(gun)), "Events"); }

  // Members are destroyed in reverse order, so the host with its page goes before the folder its
  // files lie in and before the environment.
  pellix::test::DuiEnvironment env;
  TempFolder folder;
  std::vector<std::string> defaults;
  DuiHost host{Skin()};
  CShootControlUI* page = nullptr;
};

TEST_F(GunPage, StartRestoresMissingEmptyAndUnparsableFilesAndKeepsOtherShapes) {
  folder.Write(L"user/" + Name(0), GunText(50));   // sound: stays
  folder.Write(L"user/" + Name(1), "");            // zero length: restored
  folder.Write(L"user/" + Name(2), "{\"Events\": [");  // no JSON: kept aside, restored
  folder.Write(L"user/" + Name(3), "{}");          // JSON of another shape: stays
  Start();
  EXPECT_EQ(ReadBytes(UserFile(0)), GunText(50));
  EXPECT_EQ(ReadBytes(UserFile(1)), defaults[1]);
  EXPECT_EQ(ReadBytes(UserFile(2)), defaults[2]);
  EXPECT_EQ(ReadBytes(UserFile(2) + L".damaged"), "{\"Events\": [");
  EXPECT_EQ(ReadBytes(UserFile(3)), "{}");
  EXPECT_FALSE(Exists(UserFile(1) + L".damaged")) << "an empty file holds nothing to keep";

  // A missing file is restored on the next start as well.
  fs::remove(platform::ToUtf8(UserFile(2)));
  // Gun 2's file is now missing, not damaged, so it is restored without a new kept copy and the
  // one from the first start must survive.
  Start();
  EXPECT_EQ(ReadBytes(UserFile(2)), defaults[2]);
  EXPECT_EQ(ReadBytes(UserFile(2) + L".damaged"), "{\"Events\": [") << "the kept copy stays";
  EXPECT_EQ(Shown(), L"R mouse_move_to_right_text U mouse_move_to_up_text 51,52,100") << "gun 0, bullet 0";
}

TEST_F(GunPage, SelectionsClampAndShowTheBullet) {
  Start();
  struct Case {
    const char* what;
    int bullet;
    int selected;
    const wchar_t* label;
  };
  const Case cases[] = {
      {"below the first", -1, 0, L"1"},
      {"the first", 0, 0, L"1"},
      {"the last", 29, 29, L"30"},
      {"past the last", 30, 29, L"30"},
  };
  for (const Case& c : cases) {
    page->SelectBullet(c.bullet);
    EXPECT_EQ(page->GetSelectedBullet(), c.selected) << c.what;
    EXPECT_EQ(Text(L"bullet_select_index"), c.label) << c.what;
    for (int b = 0; b < 30; ++b) {
      // Checks all thirty options and not just the chosen one, so a previous selection left
      // standing would fail too.
      EXPECT_EQ(Child<COptionUI>((L"bullet_op_" + std::to_wstring(b)).c_str())->IsSelected(), b == c.selected)
          << c.what << ", option " << b;
    }
    const int s = c.selected;
    // Gun 0's default has seed 10, so bullet 0 shows 11 and bullet 29 shows 40.
    EXPECT_EQ(Text(L"bullet_x_eidt"), std::to_wstring(10 + s + 1)) << c.what << ": gun 0's file";
  }

  page->SelectGun(7);
  EXPECT_EQ(page->GetSelectedGun(), 3);
  EXPECT_EQ(Child<DuiLib::CTabLayoutUI>(L"shoot_image_display_switch")->GetCurSel(), 3);
  for (int g = 0; g < 4; ++g)
    EXPECT_EQ(Child<COptionUI>((L"shoot_gun_op_" + std::to_wstring(g)).c_str())->IsSelected(), g == 3);
  // 40 is still gun 0's bullet 29, 10 + 29 + 1. After ShowSelectedBullet the same bullet comes
  // from gun 3's file as 40 + 29 + 1, which is 70.
  EXPECT_EQ(Text(L"bullet_x_eidt"), L"40") << "the gun alone does not read the bullet again";
  page->ShowSelectedBullet();
  EXPECT_EQ(Text(L"bullet_x_eidt"), L"70");

  // Previous on the first and next on the last read the bullet again from the file.
  for (int bullet : {0, 29}) {
    page->SelectBullet(bullet);
    // The selection can't move at either end, so this typed text is what reveals the reading: it
    // must give way to 41 for bullet 0 and 70 for bullet 29.
    Child(L"bullet_x_eidt")->SetText(L"999");
    if (bullet == 0)
      page->SelectPrevBullet();
    else
      page->SelectNextBullet();
    EXPECT_EQ(page->GetSelectedBullet(), bullet);
    EXPECT_EQ(Text(L"bullet_x_eidt"), std::to_wstring(40 + bullet + 1));
  }
  EXPECT_EQ(host.CountNotes(DuiLib::DUI_MSGTYPE_SELECTCHANGED), 0) << "selections raise no notification";
  EXPECT_EQ(host.CountNotes(DuiLib::DUI_MSGTYPE_TABSELECT), 0);
}

// Both pages work on the same user folder and the same files; what must stay separate is the
// selected gun, the selected bullet and the option groups.
TEST_F(GunPage, TwoPagesInOneWindowKeepTheirSelectionsApart) {
  auto* other = host.FindAs<CShootControlUI>(L"other");
  ASSERT_NE(other, nullptr);
  Start();
  Start(other);
  page->SelectBullet(4);
  other->SelectBullet(9);
  page->SelectGun(2);
  EXPECT_TRUE(Child<COptionUI>(L"bullet_op_4")->IsSelected());
  EXPECT_TRUE(Child<COptionUI>(L"bullet_op_9", other)->IsSelected());
  EXPECT_TRUE(Child<COptionUI>(L"shoot_gun_op_0", other)->IsSelected());
  // A click on a bullet of one page leaves the other page's bullet selected.
  host.Click(Child(L"bullet_op_7"));
  EXPECT_TRUE(Child<COptionUI>(L"bullet_op_7")->IsSelected());
  EXPECT_TRUE(Child<COptionUI>(L"bullet_op_9", other)->IsSelected());
  // The click moves the option mark only. The label still names bullet 4, chosen through
  // SelectBullet, and shows it counted from one.
  EXPECT_EQ(Text(L"bullet_select_index"), L"5");
  EXPECT_EQ(Child(L"bullet_select_index", other)->GetText(), L"10");
}

TEST_F(GunPage, WritingABulletChangesOnlyItsSixEvents) {
  Start();
  // Taken before the write, so that every event outside the bullet can be compared with its
  // earlier content.
  const Json::Value before = Events(0);
  page->SelectBullet(2);
  Child<COptionUI>(L"bullet_x_check")->Selected(true, false);
  Child<COptionUI>(L"bullet_y_check")->Selected(false, false);
  Type(12, 30, 80);
  page->SaveSelectedBullet();

  const std::string bytes = ReadBytes(UserFile(0));
  const Json::Value after = ReadJsonFile(UserFile(0));
  // Parsing the file and writing it out again must give the same bytes; otherwise the page used a
  // different layout of the text.
  EXPECT_EQ(bytes, JsonFileText(after)) << "the program's file form";
  const Json::Value& events = JsonMember(after, "Events");
  ASSERT_EQ(events.size(), 180u);
  auto event = [](const char* action, int button, int delay, int type) {
    Json::Value item;
    item["Action"] = action;
    item["Button"] = button;
    item["Delay"] = delay;
    item["Type"] = type;
    return item;
  };
  // The third event carries x: "down" stands for left, and Button is the distance 12. The fourth
  // carries y: "up" stands for a downward move, Button is 30, and the bullet's delay of 80 sits
  // here. The other four hold none of the typed values.
  const Json::Value expected[6] = {
      event("down", 1, 10, 1), event("up", 1, 0, 1),  event("down", 12, 5, 4),
      event("up", 30, 80, 5),  event("down", 0, 0, 4), event("up", 0, 0, 5),
  };
  for (Json::ArrayIndex i = 0; i < 180; ++i) {
    // Each bullet owns six consecutive events, so bullet 2 starts at 2 * 6 = 12 and ends before
    // 18; thirty bullets make the 180 events.
    if (i >= 12 && i < 18) {
      EXPECT_EQ(events[i], expected[i - 12]) << "event " << i << ": " << events[i].toStyledString();
      EXPECT_EQ(events[i].getMemberNames().size(), 4u);
    } else {
      EXPECT_EQ(events[i], before[i]) << "event " << i;
    }
  }
  page->SelectBullet(2);
  EXPECT_EQ(Shown(), L"L mouse_move_to_left_text D mouse_move_to_down_text 12,30,80");
}

TEST_F(GunPage, TypedValuesAreClampedToTheirFieldsAndShownAsWritten) {
  Start();
  struct Case {
    const wchar_t* typed;
    int distance;  // written as X and Y
    int delay;
  };
  // Distances are held to 0 to 255 and delays to 0 to 65535, so 300 is cut as a distance but kept
  // as a delay. Leading blanks and a plus sign are accepted, reading stops at the first character
  // that is no digit, text without a number gives 0, and a number too large for an integer ends at
  // the upper limit.
  const Case cases[] = {
      {L"300", 255, 300}, {L"-5", 0, 0}, {L"70000", 255, 65535}, {L"abc", 0, 0},
      {L"  42px", 42, 42}, {L"+7", 7, 7}, {L"99999999999999999999", 255, 65535},
  };
  page->SelectBullet(5);
  for (const Case& c : cases) {
    for (LPCTSTR edit : {L"bullet_x_eidt", L"bullet_y_eidt", L"bullet_delay_eidt"}) Child(edit)->SetText(c.typed);
    page->SaveSelectedBullet();
    const Json::Value events = Events(0);
    // Bullet 5 begins at event 30, so 32 is its x move and 33 its y move with the delay.
    EXPECT_EQ(JsonInt(events[32]["Button"]), c.distance) << c.typed;
    EXPECT_EQ(JsonInt(events[33]["Button"]), c.distance) << c.typed;
    EXPECT_EQ(JsonInt(events[33]["Delay"]), c.delay) << c.typed;
    // The edits must show the value that went into the file, not the text that was typed.
    EXPECT_EQ(Text(L"bullet_x_eidt"), std::to_wstring(c.distance)) << c.typed;
    EXPECT_EQ(Text(L"bullet_delay_eidt"), std::to_wstring(c.delay)) << c.typed;
  }
}

TEST_F(GunPage, WritingIntoAnEmptyObjectGrowsEventsUpToTheBullet) {
  folder.Write(L"user/" + Name(1), "{}");
  Start();
  page->SelectGun(1);
  page->SelectBullet(3);
  EXPECT_EQ(Shown(), L"R mouse_move_to_right_text D mouse_move_to_down_text 0,0,0");
  Type(1, 2, 3);
  page->SaveSelectedBullet();
  const Json::Value events = Events(1);
  // Bullet 3 fills events 18 to 23, so the array grows to 24 and no further. The places of bullets
  // 0 to 2 are filled with nulls, which keeps every bullet at its fixed position.
  ASSERT_EQ(events.size(), 24u);
  for (Json::ArrayIndex i = 0; i < 18; ++i) EXPECT_TRUE(events[i].isNull()) << i;
  EXPECT_EQ(JsonInt(events[21]["Delay"]), 3);
  EXPECT_FALSE(Exists(UserFile(1) + L".damaged")) << "an empty object is a gun file without bullets";
}

TEST_F(GunPage, ADirectionToggleIsWrittenOnlyWithTheNextEdit) {
  Start();
  page->SelectBullet(1);  // x left, y down in gun 0's default
  ASSERT_EQ(Shown(), L"L mouse_move_to_left_text D mouse_move_to_down_text 12,13,101");
  auto* y = Child<COptionUI>(L"bullet_y_check");
  y->Selected(true, false);
  page->UpdateYDirectionText();
  EXPECT_EQ(y->GetRawText(), L"mouse_move_to_up_text");
  // Selecting another bullet and coming back reads the file again, which still has the old
  // direction because nothing was saved.
  page->SelectBullet(2);
  page->SelectBullet(1);
  EXPECT_EQ(Shown(), L"L mouse_move_to_left_text D mouse_move_to_down_text 12,13,101") << "the toggle is lost";

  y->Selected(true, false);
  page->UpdateYDirectionText();
  // Saving takes the direction from the check along with the edits, so a pending toggle is written
  // even though the three numbers are unchanged.
  page->SaveSelectedBullet();  // the delay edit lost the focus
  page->SelectBullet(2);
  page->SelectBullet(1);
  EXPECT_EQ(Shown(), L"L mouse_move_to_left_text U mouse_move_to_up_text 12,13,101") << "the toggle is kept";
  auto* x = Child<COptionUI>(L"bullet_x_check");
  x->Selected(false, false);
  page->UpdateXDirectionText();
  EXPECT_EQ(x->GetRawText(), L"mouse_move_to_right_text");
}

TEST_F(GunPage, MalformedFilesShowNeutralValuesAndAreKeptBeforeAWrite) {
  struct Case {
    const char* what;
    std::string file;
    const wchar_t* shown;  // bullet 0
    // True where the write has to replace content it can't build on: a root that is no object, or
    // Events that is no array. Odd values inside single events don't count, since the array itself
    // can be kept.
    bool keptOnWrite;
  };
  // Bullet 0 is read from events 2 and 3, so the odd values sit there. A text that is no number
  // gives 0 and the text "80" gives 80; 1.9 is cut to 1. Action is matched ignoring case, and
  // anything that isn't a text means right or down.
  const Case cases[] = {
      {"array root", "[1, 2, 3]", L"R mouse_move_to_right_text D mouse_move_to_down_text 0,0,0", true},
      {"Events an object", R"({"Events": {"a": 1}, "Name": "mine"})",
       L"R mouse_move_to_right_text D mouse_move_to_down_text 0,0,0", true},
      {"Button a text", R"({"Events": [{}, {}, {"Action": "up", "Button": "x"}, {"Action": "up", "Button": [1]}]})",
       L"R mouse_move_to_right_text D mouse_move_to_down_text 0,0,0", false},
      {"Delay a text", R"({"Events": [{}, {}, {}, {"Action": "up", "Button": 4, "Delay": "80"}]})",
       L"R mouse_move_to_right_text D mouse_move_to_down_text 0,4,80", false},
      {"Action in capitals", R"({"Events": [{}, {}, {"Action": "DOWN", "Button": 2}, {"Action": "Down", "Delay": 1.9}]})",
       L"L mouse_move_to_left_text U mouse_move_to_up_text 2,0,1", false},
      {"Action not a text", R"({"Events": [{}, {}, {"Action": 1}, {"Action": ["down"]}, 7]})",
       L"R mouse_move_to_right_text D mouse_move_to_down_text 0,0,0", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Removes the previous case's file and kept copy, so that a copy found later can only come
    // from this case. Removing a file that isn't there is no error here.
    for (const char* tail : {"", ".damaged"}) fs::remove(platform::ToUtf8(UserFile(0)) + tail);
    folder.Write(L"user/" + Name(0), c.file);
    Start();
    EXPECT_EQ(ReadBytes(UserFile(0)), c.file) << "valid JSON stays at start";
    EXPECT_EQ(Shown(), c.shown);
    Type(5, 6, 7);
    page->SaveSelectedBullet();
    EXPECT_EQ(Exists(UserFile(0) + L".damaged"), c.keptOnWrite);
    if (c.keptOnWrite) {
      EXPECT_EQ(ReadBytes(UserFile(0) + L".damaged"), c.file);
    }
    page->SelectBullet(0);
    EXPECT_EQ(Text(L"bullet_delay_eidt"), L"7") << "written";
    page->SelectBullet(1);
    // The first write turned the file into a proper gun file. Were it set aside again, the copy of
    // the user's original content would be overwritten.
    page->SaveSelectedBullet();  // a second write finds a gun file: the kept copy stays
    if (c.keptOnWrite) {
      EXPECT_EQ(ReadBytes(UserFile(0) + L".damaged"), c.file);
    }
  }
  // A sound document keeps its other members.
  folder.Write(L"user/" + Name(0), R"({"Events": [], "Name": "mine"})");
  Start();
  // Events is an empty array here, so the write extends the existing document, and Name has to
  // come through unchanged.
  page->SaveSelectedBullet();
  EXPECT_EQ(JsonText(JsonMember(ReadJsonFile(UserFile(0)), "Name")), "mine");
}

TEST_F(GunPage, DownInCapitalsShowsLeftWhileTheUploadSetsTheDownBitOnlyForExactlyDown) {
  // The page compares ignoring case; the upload (ReadMacroEvent) does not.
  Json::Value item;
  item["Action"] = "DOWN";
  item["Button"] = 3;
  item["Type"] = 4;
  MacroEvent event;
  ReadMacroEvent(item, event);
  EXPECT_EQ(event.type, 4) << "no down bit for DOWN";
  Json::Value document;
  // Index 2 is where bullet 0 keeps its x move; the two places before it are filled with nulls.
  document["Events"][2] = item;
  EXPECT_TRUE(gun_file::ReadBullet(document, 0).left);
  item["Action"] = "down";
  ReadMacroEvent(item, event);
  // The type 4 from the item gains the bit 0x80, giving 0x84; with "DOWN" it stayed 4.
  EXPECT_EQ(event.type, 0x84);
}

TEST_F(GunPage, ImportExportAndResetCopyWholeFiles) {
  Start();
  const std::string imported = GunText(90);
  const std::wstring source = folder.Write(L"import/mine.shoot", imported);
  page->SelectGun(2);
  page->SelectBullet(4);
  page->ImportGunFile(source.c_str());
  EXPECT_EQ(ReadBytes(UserFile(2)), imported);
  for (int g : {0, 1, 3}) EXPECT_EQ(ReadBytes(UserFile(g)), defaults[static_cast<size_t>(g)]) << "gun " << g;
  EXPECT_EQ(page->GetSelectedBullet(), 4);
  // The imported file has seed 90, so bullet 4 shows 90 + 4 + 1. The import reads the selected
  // bullet again without moving the selection.
  EXPECT_EQ(Text(L"bullet_x_eidt"), L"95") << "the imported bullet 4 is shown";

  const std::wstring target = folder.Path() + L"export/out.shoot";
  fs::create_directories(platform::ToUtf8(folder.Path() + L"export"));
  page->ExportGunFile(target.c_str());
  EXPECT_EQ(ReadBytes(target), imported);

  // The gun's own file in and out stays intact.
  page->ImportGunFile(UserFile(2).c_str());
  // Source and target are the same file in both calls. A copy that emptied the target before
  // reading the source would lose the gun's data.
  page->ExportGunFile(UserFile(2).c_str());
  EXPECT_EQ(ReadBytes(UserFile(2)), imported);

  // Nothing to copy: the files stay as they are, and an unreadable source is traced.
  {
    platform::TraceCapture trace;
    page->ImportGunFile((folder.Path() + L"import/missing.shoot").c_str());
    page->ImportGunFile((folder.Path() + L"import").c_str());  // a folder
    int traced = 0;
    // Counts only lines about unreadable sources, one for the missing file and one for the folder,
    // so other trace output doesn't disturb the check.
    for (const std::wstring& line : trace.Lines()) traced += line.find(L"cannot read") != std::wstring::npos ? 1 : 0;
    EXPECT_EQ(traced, 2);
    trace.Clear();
    page->ImportGunFile(L"");
    page->ExportGunFile(L"");
    EXPECT_TRUE(trace.Lines().empty()) << "an empty path does nothing at all";
  }
  EXPECT_EQ(ReadBytes(UserFile(2)), imported);
  EXPECT_EQ(ReadBytes(target), imported);

  page->ResetSelectedGun();
  EXPECT_EQ(ReadBytes(UserFile(2)), defaults[2]);
  // Gun 2's default has seed 30, so the still selected bullet 4 shows 30 + 4 + 1.
  EXPECT_EQ(Text(L"bullet_x_eidt"), L"35");
  // Without its default the gun file stays.
  page->ImportGunFile(source.c_str());
  // The gun holds the imported content again at this point. That differs from the default, so the
  // last check can tell a file left alone from one that was reset.
  fs::remove(platform::ToUtf8(folder.Path() + L"DefaultData/" + Name(2)));
  page->ResetSelectedGun();
  EXPECT_EQ(ReadBytes(UserFile(2)), imported);
}

TEST_F(GunPage, OutOfRangeGunOrBulletReadsAndWritesNothing) {
  Start();
  page->SelectBullet(3);
  const std::wstring shown = Shown();
  // One step below the first and one past the last, for the gun and for the bullet. Unlike
  // SelectGun and SelectBullet, which clamp, ReadBullet and WriteBullet ignore such a pair
  // altogether.
  const std::pair<int, int> places[] = {{-1, 0}, {4, 0}, {0, -1}, {0, 30}};
  for (auto [gun, bullet] : places) {
    page->ReadBullet(gun, bullet);
    page->WriteBullet(gun, bullet);
    EXPECT_EQ(Shown(), shown);
  }
  for (int g = 0; g < 4; ++g) EXPECT_EQ(ReadBytes(UserFile(g)), defaults[static_cast<size_t>(g)]);
  EXPECT_FALSE(Exists(folder.Path() + L"user/ShootData_-1.Shoot"));
  EXPECT_FALSE(Exists(folder.Path() + L"user/ShootData_4.Shoot"));
  // Before the first bullet is chosen nothing is written either.
  auto* other = host.FindAs<CShootControlUI>(L"other");
  other->SetShootFolder((folder.Path() + L"other/").c_str());
  // This page has had no gun or bullet selected and its edits hold nothing read from a file, so a
  // save has no bullet to write to.
  other->SaveSelectedBullet();
  EXPECT_FALSE(Exists(folder.Path() + L"other/ShootData_0.Shoot"));
}

}  // namespace

namespace {

const fs::path kResources = PELLIX_RESOURCES_DIR;

// The shipped layout inside a gun page, with the shipped default gun files.
TEST(ShippedGunPage, LayoutHoldsEveryControlAndTheDefaultsLoad) {
  // Declared first so that it is destroyed last, after the host and its window.
  pellix::test::DuiEnvironment env;
  DuiLib::CControlFactory::GetInstance()->RegistControl(L"CShootControlUI", &CreateShootControlUI);
  DuiLib::CPaintManagerUI::SetResourcePath(platform::FromUtf8((kResources / "skin").string()).c_str());
  // The Include path is relative to the resource path, so that path has to be set before the
  // window is opened.
  DuiHost host(LR"(<Window size="800,400"><ShootControl name="page">
      <Include source="XML/CustomControlXML/ShootControl.xml"/></ShootControl></Window>)");
  ASSERT_TRUE(host.Open(800, 400));
  auto* page = host.FindAs<CShootControlUI>(L"page");
  ASSERT_NE(page, nullptr);
  // The page finds its controls by these names, spelled exactly as here, including the "eidt"
  // endings. A name changed in the layout alone would break the link without a compile error.
  std::vector<std::wstring> names = {L"shootdate_import_btn", L"shootdate_export_btn", L"shootdate_save_btn",
                                     L"shootdate_reset_btn", L"shoot_image_display_switch", L"bullet_edit_layout",
                                     L"bullet_select_index", L"bullet_selected_prev", L"bullet_selected_next",
                                     L"bullet_x_check", L"bullet_y_check", L"bullet_x_eidt", L"bullet_y_eidt",
                                     L"bullet_delay_eidt"};
  for (int g = 0; g < 4; ++g) names.push_back(L"shoot_gun_op_" + std::to_wstring(g));
  for (int b = 0; b < 30; ++b) names.push_back(L"bullet_op_" + std::to_wstring(b));
  for (const std::wstring& name : names)
    EXPECT_NE(host.Manager().FindSubControlByName(page, name.c_str()), nullptr) << platform::ToUtf8(name);
  auto* pictures = host.FindAs<DuiLib::CTabLayoutUI>(L"shoot_image_display_switch");
  EXPECT_EQ(pictures->GetCount(), 4) << "one picture page per gun";
  auto* delay = host.FindAs<DuiLib::CEditUI>(L"bullet_delay_eidt");
  EXPECT_TRUE(delay->IsNumberOnly());
  // The edits' own limits match the range the page clamps to on saving, 65535 for the delay and
  // 255 for a distance, so a value accepted while typing isn't changed on saving.
  EXPECT_EQ(delay->GetMaxValue(), 65535);
  EXPECT_EQ(host.FindAs<DuiLib::CEditUI>(L"bullet_x_eidt")->GetMaxValue(), 255);

  // The folder starts empty, so InitControls has to restore all four gun files, which are then
  // compared with the shipped ones.
  TempFolder user;
  page->SetShootFolder(user.Path().c_str());
  // The page appends file names directly to the folder text, so the closing slash is part of the
  // value.
  page->SetDefaultShootFolder(platform::FromUtf8((kResources / "DefaultData").string() + "/").c_str());
  page->InitControls();
  page->SelectGun(0);
  page->SelectBullet(0);
  for (int g = 0; g < 4; ++g) {
    const std::wstring name = L"ShootData_" + std::to_wstring(g) + L".Shoot";
    EXPECT_EQ(ReadBytes(user.Path() + name), ReadBytes(platform::FromUtf8((kResources / "DefaultData").string() + "/") + name));
  }
  // The texts the page sets on the direction checks are in the English language file.
  const std::string english = ReadBytes(platform::FromUtf8((kResources / "lan_en.xml").string()));
  // The checks hold these keys as their text, so each key needs an entry in the language file
  // before a translation can be shown.
  for (const char* key : {"mouse_move_to_left_text", "mouse_move_to_right_text", "mouse_move_to_up_text",
                          "mouse_move_to_down_text"}) {
    EXPECT_NE(english.find(std::string("id=\"") + key + "\""), std::string::npos) << key;
  }

  // A mild downward pull: the vertical move goes down.
  EXPECT_FALSE(host.FindAs<COptionUI>(L"bullet_y_check")->IsSelected());
  EXPECT_EQ(host.Find(L"bullet_y_eidt")->GetText(), L"3");
  EXPECT_EQ(host.Find(L"bullet_delay_eidt")->GetText(), L"90");
}

}  // namespace
