// The macro page headless from an inline skin, with a temporary user folder, the stepping clock
// and the message box of the dialogs; the host shows the selected macro on "itemselect" of the
// macro list as the main window does, and records the window timers it receives.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "device_core/json_access.h"
#include "device_core/json_file.h"
#include "device_core/text_helpers.h"
#include "pages/macro_control_ui.h"
#include "pages/msg_wnd.h"
#include "platform/dui/builder.h"
#include "platform/dui/resource.h"
#include "platform/win/winclock.h"
#include "platform/win/winshell.h"
#include "tests/support/dui_support.h"

namespace macro_test {

namespace fs = std::filesystem;
using DuiLib::CControlUI;
using pellix::test::DuiHost;
using pellix::test::InNextModalLoop;
using pellix::test::TempFolder;

// Each label style gives its labels a text colour of its own, so the tests can tell them apart.
inline std::wstring Skin() {
  // The names are those by which the page and the tests look up the controls. The five text
  // colours must agree with StyleOf, which turns them back into style names. The two edits
  // "macro_tab_macroaction_edit" and "macro_tab_macrodelay_edit" stand only here: the shipped
  // layout is tested for not having them.
  return LR"(<Window size="900,700">
    <Style name="macro_label_keyboard_style" value="textcolor=&quot;#FF000001&quot;"/>
    <Style name="macro_label_mouse_style" value="textcolor=&quot;#FF000002&quot;"/>
    <Style name="macro_label_down_style" value="textcolor=&quot;#FF000003&quot;"/>
    <Style name="macro_label_up_style" value="textcolor=&quot;#FF000004&quot;"/>
    <Style name="macro_label_text_style" value="textcolor=&quot;#FF000005&quot;"/>
    <VerticalLayout>
      <MacroControl name="page">
        <VerticalLayout name="macro_name_tab" width="200">
          <ListEx name="macro_name_list"/>
          <Edit name="macro_edit_macroname" height="24"/>
          <Button name="macro_btn_name_add" height="24"/><Button name="macro_btn_name_sub" height="24"/>
          <Button name="macro_btn_name_edit" height="24"/><Button name="macro_btn_import" height="24"/>
          <Button name="macro_btn_export" height="24"/>
        </VerticalLayout>
        <VerticalLayout name="macro_action_layout">
          <List name="macro_action_list"/>
          <CheckBox name="macro_follow_mouse" height="20"/><CheckBox name="macro_check_time" height="20"/>
          <Edit name="macro_fixed_time_edit" text="50" height="20"/>
          <Edit name="macro_tab_macroaction_edit" height="20"/><Edit name="macro_tab_macrodelay_edit" height="20"/>
          <Button name="macro_btn_starredio" height="30"/><Button name="macro_btn_stopredio" height="30" visible="false"/>
          <Button name="macro_btn_save" height="20"/><Button name="macro_btn_cancel" height="20"/>
        </VerticalLayout>
        <VerticalLayout name="mouse_move_layout" width="100">
          <Edit name="mouse_x_left_edit" height="20"/><Edit name="mouse_x_right_edit" height="20"/>
          <Edit name="mouse_y_up_edit" height="20"/><Edit name="mouse_y_down_edit" height="20"/>
        </VerticalLayout>
      </MacroControl>
    </VerticalLayout>
  </Window>)";
}

// Binary mode keeps "\r\n" as it is in the file, so tests can compare line ends. A missing file
// gives an empty text like an empty file does; use Exists to tell them apart.
inline std::string ReadBytes(const std::wstring& path) {
  std::ifstream in(fs::path(platform::ToUtf8(path)), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
inline bool Exists(const std::wstring& path) { return fs::exists(fs::path(platform::ToUtf8(path))); }

// An event item as the page keeps it in a row.
inline Json::Value Event(const char* action, int button, int type, Json::Value delay) {
  // The delay is a JSON value and not an int, because files hold it as a number or as a text and
  // tests need both, also out of range.
  Json::Value item(Json::objectValue);
  item["Action"] = action;
  item["Button"] = button;
  item["Type"] = type;
  item["Delay"] = delay;
  return item;
}

// A test writes its files first, then calls Start, and from there works on the page and compares
// the rows with the files on the disk. Selecting a row runs through the host's onNotify to
// ShowSelectedMacro, so without that handler no macro would be shown.
class MacroPage : public ::testing::Test {
 protected:
  void SetUp() override {
    // The repeat states are kept outside the page object, so what an earlier test left there is
    // cleared before the page is made.
    ResetMacroRecordRepeatStates();
    // The class must be registered before the window opens, since opening builds the MacroControl
    // element of the skin.
    DuiLib::CControlFactory::GetInstance()->RegistControl(L"CMacroControlUI", &CreateMacroControlUI);
    // The message box's shipped skin, beside the test program.
    DuiLib::CPaintManagerUI::SetResourcePath(L"skin/");
    ASSERT_TRUE(DuiLib::CResourceManager::GetInstance()->LoadResource(L"res.xml"));
    // Only message_text_17 has a text here, with "%s" and "%d" to test how the limit is put in.
    // Other messages appear in the boxes as their bare ids, which is what the tests compare.
    const std::wstring language = folder.Write(L"lan.xml", R"(<Language>
        <Text id="message_text_17" value="%s %d"/></Language>)");
    ASSERT_TRUE(DuiLib::CResourceManager::GetInstance()->LoadLanguage(language.c_str()));
    fs::create_directories(platform::ToUtf8(User()));
    // Both handlers are set before Open. page is still null at that time, but the name list of the
    // skin has no rows, and rows come only when a test loads them.
    host.onNotify = [this](DuiLib::TNotifyUI& msg) {
      if (msg.sType == DuiLib::DUI_MSGTYPE_ITEMSELECT && msg.pSender->GetName() == L"macro_name_list") {
        page->ShowSelectedMacro();
      }
    };
    host.onMessage = [this](UINT msg, WPARAM wParam, LPARAM, BOOL&) -> LRESULT {
      if (msg == WM_TIMER && wParam == TIMER_MACRO_REFRESH) {
        // The timer is stopped at its first tick, so refreshTimers grows by one for each start and
        // not with the time a test takes.
        ++refreshTimers;
        ::KillTimer(host.Handle(), TIMER_MACRO_REFRESH);
      }
      return 0;
    };
    ASSERT_TRUE(host.Open(900, 700));
    page = host.FindAs<CMacroControlUI>(L"page");
    ASSERT_NE(page, nullptr);
  }
  void TearDown() override {
    // The boxes are closed while the host window still exists, and Pump then works off the
    // messages this leaves before the members are destroyed.
    CloseAllMessageBoxes();
    DuiHost::Pump();
  }

  // The folder lies one level below the temporary one, so a test can also put files beside it and
  // check that they stay untouched.
  std::wstring User() const { return folder.Path() + L"user/"; }
  std::wstring ConfigPath() const { return User() + L"macro.config"; }
  // The page set up as a device page does it.
  void Start() {
    // The folder must be set first: without one, LoadMacroConfig reads nothing.
    page->SetMacroFolder(User().c_str());
    page->LoadMacroConfig();
  }
  void WriteConfig(const std::string& text) { folder.Write(L"user/macro.config", text); }
  // A "macro.config" of the names, Guids "g0", "g1" ... (files "g<i>.mac" not written).
  void WriteNames(const std::vector<std::string>& names) {
    // With no names config stays null, so the file then holds no "MacroInfo" at all.
    Json::Value config;
    for (size_t i = 0; i < names.size(); ++i) {
      // The cast selects the array form of operator[]; the array and its objects come into being
      // with the first access.
      config["MacroInfo"][static_cast<Json::ArrayIndex>(i)]["MacroName"] = names[i];
      config["MacroInfo"][static_cast<Json::ArrayIndex>(i)]["Guid"] = "g" + std::to_string(i);
    }
    WriteConfig(JsonFileText(config));
  }
  void WriteMacro(const std::string& guid, const Json::Value& document) {
    folder.Write(L"user/" + platform::FromUtf8(guid) + L".mac", JsonFileText(document));
  }
  // The file is read anew at each call, so take a copy when comparing the state before and after
  // an operation.
  Json::Value Config() { return ReadJsonFile(ConfigPath()); }

  // The search covers only what lies below the page. The result is null when the name is missing
  // and also when the control is of another type than T.
  template <class T = CControlUI>
  T* Child(LPCTSTR name) {
    return dynamic_cast<T*>(host.Manager().FindSubControlByName(page, name));
  }
  DuiLib::CListUI* Actions() { return Child<DuiLib::CListUI>(L"macro_action_list"); }
  DuiLib::CListUI* Names() { return Child<DuiLib::CListUI>(L"macro_name_list"); }
  std::vector<std::wstring> NameTexts() {
    std::vector<std::wstring> names;
    for (int i = 0; i < Names()->GetCount(); ++i)
      names.push_back(dynamic_cast<DuiLib::CListTextElementUI*>(Names()->GetItemAt(i))->GetText(0));
    return names;
  }
  // The counterpart of the colours in Skin(). A "-" means that no label style was applied.
  static const wchar_t* StyleOf(DWORD colour) {
    switch (colour) {
      case 0xFF000001: return L"kbd";
      case 0xFF000002: return L"mouse";
      case 0xFF000003: return L"down";
      case 0xFF000004: return L"up";
      case 0xFF000005: return L"text";
      default: return L"-";
    }
  }
  // Row i as shown: "<name label> <its style> / <action style> <action text> / <delay>".
  std::wstring Shown(int i) {
    auto* row = dynamic_cast<DuiLib::CContainerUI*>(Actions()->GetItemAt(i));
    // An event row has exactly three children: name, action and delay. Anything else, such as an
    // empty row, is reported as a placeholder instead of being read past its end.
    if (row == nullptr || row->GetCount() != 3) return L"(placeholder)";
    auto* name = dynamic_cast<DuiLib::CLabelUI*>(row->GetItemAt(0));
    auto* action = dynamic_cast<DuiLib::CLabelUI*>(row->GetItemAt(1));
    // Example: a pressed key A with delay 10 gives "keyboard_key_A kbd / down / 10". The action
    // text is added only when there is one, as for the distance of a mouse move.
    std::wstring text = name->GetRawText().str() + L" " + StyleOf(name->GetTextColor()) + L" / " +
                        StyleOf(action->GetTextColor());
    if (!action->GetRawText().IsEmpty()) text += L" " + action->GetRawText().str();
    return text + L" / " + row->GetItemAt(2)->GetText().str();
  }
  std::vector<std::wstring> AllShown() {
    std::vector<std::wstring> rows;
    for (int i = 0; i < Actions()->GetCount(); ++i) rows.push_back(Shown(i));
    return rows;
  }
  // This is the event stored with the row, not what its labels show; the two delays may differ,
  // for instance 70000 stored and 65535 shown.
  Json::Value Item(int i) { return ParseJsonText(WideToUtf8(Actions()->GetItemAt(i)->GetUserData().str())); }
  // Only the delay cell changes, as when a user types. The stored event keeps its old delay until
  // the page saves.
  void SetDelay(int i, const wchar_t* text) {
    dynamic_cast<DuiLib::CContainerUI*>(Actions()->GetItemAt(i))->GetItemAt(2)->SetText(text);
  }
  // The text of the only open message box; empty when none or several are open.
  static std::wstring BoxText() {
    const auto& boxes = OpenMessageBoxRegistry();
    // Several boxes count as a failure like none, so a test cannot take the text of the wrong one.
    if (boxes.size() != 1) return L"";
    DuiLib::CPaintManagerUI* pm = pellix::test::ManagerOf(boxes.begin()->second);
    CControlUI* text = pm != nullptr ? pm->FindControl(L"MessageText") : nullptr;
    return text != nullptr ? text->GetRawText().str() : L"(no text)";
  }
  // Runs op, which opens one modal message box; the box's text, closed at once.
  template <class Op>
  std::wstring ModalText(Op op) {
    std::wstring text;
    // The closer must be set up before op runs, because op does not return while its box is open.
    // The text is taken before the box is closed, and it stays empty when op opens no box, which
    // tests use to check for silence.
    InNextModalLoop closer([&] {
      text = BoxText();
      CloseAllMessageBoxes();
    });
    op();
    return text;
  }

  // Members are made in this order and destroyed in reverse: the window goes first, then the
  // folder with the files of the page, and the environment last.
  pellix::test::DuiEnvironment env;
  TempFolder folder;
  DuiHost host{Skin()};
  // Points to a control inside the window of host, which owns it; set in SetUp.
  CMacroControlUI* page = nullptr;
  int refreshTimers = 0;
};

}  // namespace macro_test
