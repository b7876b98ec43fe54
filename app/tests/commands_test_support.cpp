/*
 * Builds a headless main window from files in a temporary folder, puts device pages into it and
 * answers the modal boxes that commands open. SetUp writes the skin and registers the controls
 * before the host creates the window; TearDown goes the opposite way. AddPage gives a device its
 * tab, layout and place in the window's device lists, then loads its macros and profiles, so
 * templates must be written before it runs. While a command is blocked in a box, a helper window's
 * posted messages keep running Poll, which records the box and closes it with the next answer.
 */
#include "app/tests/commands_test_support.h"

#include <set>

#include "app/control_classes.h"
#include "device_core/json_file.h"
#include "pages/device_option_ui.h"
#include "pages/msg_wnd.h"
#include "platform/dui/builder.h"
#include "platform/win/winmsg.h"
#include "platform/win/winshell.h"

using namespace DuiLib;

namespace pellix::test {

namespace {

// Handled by the helper window alone, which ignores all other messages.
constexpr UINT kPollBoxes = WM_USER + 0x3A1;
// Polls without a box before the helper gives up (a test that opens none must not spin).
constexpr int kIdlePolls = 5000;

// Poll finds MessageText and cancel_btn by these names. If they are renamed here, boxes are still
// closed, but they are recorded with an empty text and no cancel button.
constexpr char kMessageBoxSkin[] = R"(<?xml version="1.0" encoding="utf-8"?>
<Window size="300,160">
  <VerticalLayout>
    <Label name="MessageTitle" height="20"/>
    <Text name="MessageText" height="60"/>
    <HorizontalLayout height="30">
      <Button name="confirm_btn" width="80"/><Button name="cancel_btn" width="80"/><Button name="closebtn" width="20"/>
    </HorizontalLayout>
  </VerticalLayout>
</Window>
)";

// The device page around a device object: profile bar, key page, macro page, gun page and the
// function tabs.
const wchar_t kPageLayout[] = LR"(<VerticalLayout>
  <Label name="text_test" visible="false"/>
  <DeviceProfile name="DeviceProfileItem" height="60">
    <Combo name="device_profile_combo" width="120"/>
    <Edit name="device_profile_name_edit" width="100"/>
    <OptionGroupThis name="deng_Op_tab" group="op_tab" width="20"/>
    <OptionGroupThis name="key_Op_tab" group="op_tab" width="20"/>
    <OptionGroupThis name="macro_Op_tab" group="op_tab" width="20"/>
    <OptionGroupThis name="system_Op_tab" group="op_tab" width="20"/>
    <OptionGroupThis name="cursor_Op_tab" group="op_tab" width="20"/>
    <OptionGroupThis name="6533_voice_Op_tab" group="op_tab" width="20"/>
    <OptionGroupThis name="magic_Op_tab" group="op_tab" width="20"/>
    <OptionGroupThis name="Virtual7.1_Op_tab" group="op_tab" width="20"/>
    <OptionGroupThis name="screen_Op_tab" group="op_tab" width="20"/>
    <HorizontalLayout name="profile_menu_layout" visible="false"/>
  </DeviceProfile>
  <KeySetControl name="KeySetControlItem" height="200">
    <VerticalLayout name="keyset_layout">
      <Combo name="keyset_function_combo">
        <ListLabelElement userdata="0"/><ListLabelElement userdata="1"/><ListLabelElement userdata="2"/>
        <ListLabelElement userdata="3"/><ListLabelElement userdata="4"/><ListLabelElement userdata="5"/>
        <ListLabelElement userdata="6"/><ListLabelElement userdata="7"/><ListLabelElement userdata="8"/>
        <ListLabelElement userdata="9"/><ListLabelElement userdata="10"/><ListLabelElement userdata="11"/>
      </Combo>
      <Button name="key_butt_keydefalut"/><Button name="key_butt_keysave"/>
      <Button name="key_butt_keycancel"/><Button name="key_butt_prosave"/>
      <TabLayout name="function_switch_tablayout">
        <Control/><Control/><Control/><Control/><Control/><Control/>
        <Control/><Control/><Control/><Control/><Control/><Control/>
      </TabLayout>
      <Edit name="keyset_keyboard_text_edit"/>
      <Combo name="keyset_macro_combo"/>
      <Combo name="keyset_macro_over_combo">
        <ListLabelElement/><ListLabelElement/><ListLabelElement/><ListLabelElement/><ListLabelElement/>
      </Combo>
      <HorizontalLayout name="keyset_macro_cycle_layout"><Edit name="keyset_macro_cycle_edit"/></HorizontalLayout>
      <Option name="key_ComBox_check_0" group="modifier"/><Option name="key_ComBox_check_1" group="modifier"/>
      <Option name="key_ComBox_check_2" group="modifier"/><Option name="key_ComBox_check_3" group="modifier"/>
      <Option name="key_ComBox_check_4" group="modifier"/>
    </VerticalLayout>
    <Label name="text_test" visible="false"/>
  </KeySetControl>
  <MacroControl name="MacroControlItem" height="200">
    <VerticalLayout name="macro_name_tab" width="200">
      <ListEx name="macro_name_list"/>
      <Edit name="macro_edit_macroname" height="24"/>
    </VerticalLayout>
    <VerticalLayout name="macro_action_layout">
      <List name="macro_action_list"/>
      <CheckBox name="macro_follow_mouse" height="20"/><CheckBox name="macro_check_time" height="20"/>
      <Edit name="macro_fixed_time_edit" text="50" height="20"/>
      <Button name="macro_btn_starredio" height="30"/><Button name="macro_btn_stopredio" height="30" visible="false"/>
      <Button name="macro_btn_save" height="20"/>
    </VerticalLayout>
    <VerticalLayout name="mouse_move_layout" width="100">
      <Edit name="mouse_x_left_edit" height="20"/><Edit name="mouse_x_right_edit" height="20"/>
      <Edit name="mouse_y_up_edit" height="20"/><Edit name="mouse_y_down_edit" height="20"/>
    </VerticalLayout>
  </MacroControl>
  <ShootControl name="ShootControlItem" height="20"/>
  <HorizontalLayout height="10">
    <Control name="DPI_color_option_0"/><Control name="DPI_color_option_1"/><Control name="DPI_color_option_2"/>
    <Control name="DPI_color_option_3"/><Control name="DPI_color_option_4"/>
  </HorizontalLayout>
  <TabLayout name="device_function_switch"><Control/><Control/><Control/><Control/><Control/><Control/><Control/><Control/><Control/><Control/></TabLayout>
  <TabLayout name="device_key_function_switch"><Control/><Control/><Control/></TabLayout>
</VerticalLayout>)";

}  // namespace

// A modal box blocks the test's thread but still dispatches that thread's messages, so a message
// posted to a helper window is the way to run code while the box is open. This first post starts a
// chain that Poll keeps going.
BoxAnswers::BoxAnswers(std::vector<int> answers) : m_answers(std::move(answers)) {
  m_helper = platform::CreateWindowHandle(
      [this](HWND, UINT msg, WPARAM, LPARAM) -> LRESULT {
        if (msg == kPollBoxes) Poll();
        return 0;
      },
      L"BoxAnswers");
  ::PostMessageW(m_helper, kPollBoxes, 0, 0);
}

BoxAnswers::~BoxAnswers() {
  // The window procedure captures this object, so the window has to go before the members do.
  // Destroying it also drops a poll that is still queued.
  if (m_helper) ::DestroyWindow(m_helper);
}

std::vector<std::wstring> BoxAnswers::Texts() const {
  std::vector<std::wstring> texts;
  for (const Box& b : m_boxes) texts.push_back(b.text);
  return texts;
}

void BoxAnswers::Poll() {
  // Shared by all helpers and kept between them. A closed box can stay in the registry until its
  // close message is handled, and neither this helper nor a later one may answer it twice.
  static std::set<HWND> answered;
  HWND box = nullptr;
  for (const auto& [object, hwnd] : OpenMessageBoxRegistry())
    if (answered.count(hwnd) == 0 && ::IsWindow(hwnd)) box = hwnd;
  if (box != nullptr) {
    answered.insert(box);
    Box b;
    // The box is read before it is closed, while its controls still exist. The raw text is the
    // language key or plain text the opener passed, not the translation.
    if (CPaintManagerUI* pm = ManagerOf(box)) {
      if (CControlUI* text = pm->FindControl(L"MessageText")) b.text = text->GetRawText().str();
      if (CControlUI* cancel = pm->FindControl(L"cancel_btn")) b.cancelShown = cancel->IsVisible();
    }
    // The number of boxes recorded so far is the index of this one, so the answer is picked before
    // the box is appended. With answers {1} the first box gets 1 and the second gets 0. The value
    // travels as the close message's WPARAM and becomes the modal result.
    const int answer = m_boxes.size() < m_answers.size() ? m_answers[m_boxes.size()] : 0;
    m_boxes.push_back(b);
    ::PostMessageW(box, WM_CLOSE, static_cast<WPARAM>(answer), 0);
    // Each box starts the idle count again, so the limit applies to the polls since the last box
    // and not to the helper's whole life.
    m_idle = 0;
  } else if (++m_idle > kIdlePolls) {
    // Returning without a new post ends the chain at the 5001st poll in a row that finds no box.
    // From then on this helper answers nothing more.
    return;
  }
  ::PostMessageW(m_helper, kPollBoxes, 0, 0);
}

void CommandsTest::SetUp() {
  // The environment comes first because it provides the temporary folder that the skin files are
  // written to.
  env = std::make_unique<MainWindowEnvironment>();
  TempFolder& folder = env->Folder();
  folder.Write(L"skin/res.xml", R"(<Res><Xml name="XML_MAIN" path="main.xml"/><Xml name="XML_MSG" path="msg.xml"/></Res>)");
  folder.Write(L"skin/msg.xml", kMessageBoxSkin);
  // The text is spliced in from kMessage16, so the tests and the language file share one source
  // for the upload message.
  folder.Write(L"skin/lan_en.xml", std::string(R"(<Language>
    <Text id="message_text_16" value=")") + kMessage16 + R"("/>
    <Text id="keyboard_key_A" value="A"/>
  </Language>)");
  // The resource list and the control classes must be in place before the host creates the window
  // and before AddPage parses a layout with custom elements such as DeviceProfile.
  CResourceManager::GetInstance()->LoadResource(_T("res.xml"), nullptr);
  RegisterControlClasses();
  RegisterProfileBar();
  host = std::make_unique<MainWindowHost>();
}

void CommandsTest::TearDown() {
  // Closing is done through messages, so they are pumped while the window still exists. The host
  // goes before the environment, whose folder it was built from, and may be null if SetUp stopped
  // early.
  CloseAllMessageBoxes();
  DuiHost::Pump();
  if (host) host->Destroy();
  host.reset();
  env.reset();
}

void CommandsTest::DeselectAll() {
  // The cast is unchecked, so the main skin must contain a container with this name. Children that
  // are not device tabs are skipped.
  auto* tabs = static_cast<CContainerUI*>(Window().GetPaintManager()->FindControl(_T("device_select_layout")));
  for (int i = 0; i < tabs->GetCount(); ++i)
    if (auto* tab = dynamic_cast<CDeviceOptionUI*>(tabs->GetItemAt(i))) tab->SelectDevice(false);
}

void CommandsTest::Select(COstrelUSBDevice* device) {
  DeselectAll();
  // With a null device, or one without a tab, nothing is selected afterwards.
  if (device != nullptr && device->GetOptionTab() != nullptr) device->GetOptionTab()->SelectDevice(true);
}

void CommandsTest::AddPage(COstrelUSBDevice* device, const std::wstring& name) {
  CMainWnd& w = Window();
  CPaintManagerUI& pm = *w.GetPaintManager();
  auto* tabs = static_cast<CContainerUI*>(pm.FindControl(_T("device_select_layout")));
  auto* pages = static_cast<CContainerUI*>(pm.FindControl(_T("device_pages")));
  // The other tabs are cleared first, so the new device ends up as the only selected one.
  DeselectAll();
  auto* tab = new CDeviceOptionUI;
  auto* option = new COptionUI;
  option->SetName(_T("device_select"));
  option->SetGroup(_T("device_tabs"));
  tab->Add(option);
  // The layouts take ownership of what is added to them and delete it with the window. Tests
  // therefore keep plain pointers to devices and must not delete them.
  tabs->Add(tab);
  // The name must be set before the folders and the default profile path are asked for below, as
  // they depend on it.
  device->SetDeviceName(name.c_str());
  device->SetOwnerWindow(w.GetHWND());
  pages->Add(device);
  CDialogBuilder builder;
  CControlUI* page = builder.Create(STRINGorID(kPageLayout), nullptr, &w, &pm, nullptr);
  // A failed assertion leaves only this function. Add still returns the device, but without its
  // page, and the test goes on with it.
  ASSERT_NE(page, nullptr) << platform::ToUtf8(builder.GetLastErrorMessage().str());
  device->Add(page);
  // The tab must know its device before it is selected.
  tab->AttachDevice(device);
  tab->SelectDevice(true);
  const int kind = device->GetKind();
  // Through the lock the light-sync thread copies the lists under, as tab creation adds.
  if (IsKeyboardKind(kind)) {
    w.AddToDeviceList(CMainWndTestAccess::Keyboards(w), device);
  } else if (IsMouseKind(kind)) {
    w.AddToDeviceList(CMainWndTestAccess::Mice(w), device);
  } else if (kind == kDeviceKindMousePad) {
    w.AddToDeviceList(CMainWndTestAccess::Pads(w), device);
  } else {
    // Takes every kind not matched above, so a new kind without a branch of its own would be
    // listed with the headsets.
    w.AddToDeviceList(CMainWndTestAccess::Headsets(w), device);
  }

  const std::wstring user = device->GetUserDataFolder().str();
  // Each page is looked up and skipped if the device has none.
  if (CKeySetControlUI* keys = KeySetPageOf(device)) {
    keys->InitControls();
    keys->SetDeviceKind(kind);
    keys->SetMainWindow(w.GetHWND());
  }
  if (CMacroControlUI* macros = MacroPageOf(device)) {
    // The folder must be set before loading, because macro.config is read from it.
    macros->SetMacroFolder(user.c_str());
    macros->LoadMacroConfig();
  }
  if (CShootControlUI* guns = ShootPageOf(device)) {
    guns->SetShootFolder(user.c_str());
    guns->SetDefaultShootFolder(device->GetDefaultDataFolder());
  }
  if (CDeviceProfileUI* bar = ProfileBarOf(device)) {
    bar->SetDeviceKind(kind);
    // The paths come before LoadProfiles, which lists the user folder and makes the first profile
    // from the default file. Only then is there a profile 0 to select.
    bar->SetProfilePaths(user.c_str(), device->GetDefaultProfilePath());
    bar->LoadProfiles();
    bar->SelectProfile(0, false);
    // Device and bar start out agreeing on the same profile, so a test can tell when a command
    // changes the device's id.
    device->SetProfileId(bar->GetCurrentProfileUUID());
  }
}

void CommandsTest::WriteTemplate(const std::wstring& name, const std::vector<DWORD>& assignments) {
  Json::Value keys(Json::arrayValue);
  for (DWORD a : assignments) {
    Json::Value item;
    // Both fields get the same value, so every key starts out unchanged from its default. The
    // value is stored as a signed number: 0x100100 is written as 1048832.
    item["Assignment"] = static_cast<int>(a);
    item["DefaultAssignment"] = static_cast<int>(a);
    keys.append(item);
  }
  Json::Value document;
  document["Device"][0]["KeyList"] = keys;
  env->Folder().Write(L"DefaultData/" + name + L".Json", JsonFileText(document));
}

void CommandsTest::WriteMacros(COstrelUSBDevice* device, int count) {
  Json::Value config;
  // Set to an array explicitly, so that a count of 0 writes an empty list and not null.
  config["MacroInfo"] = Json::Value(Json::arrayValue);
  const std::wstring user = UserFolder(device);
  for (int i = 0; i < count; ++i) {
    Json::Value entry;
    entry["MacroName"] = "m" + std::to_string(i);
    entry["Guid"] = "g" + std::to_string(i);
    config["MacroInfo"].append(entry);
    Json::Value macro;
    Json::Value event;
    event["Action"] = "down";
    // The button differs per macro, 4 for m0 and 5 for m1, so that tests can tell the macros apart
    // by their events. The delay is text, while the button and type are numbers.
    event["Button"] = 4 + i;
    event["Delay"] = "10";
    event["Type"] = 10;
    macro["Events"].append(event);
    // The file is named after the Guid and not after the macro's name: the entry with Guid g0
    // belongs to g0.mac.
    WriteJsonFile(user + L"g" + std::to_wstring(i) + L".mac", macro);
  }
  WriteJsonFile(user + L"macro.config", config);
  // The page is reloaded only after all files are written, and the list must be loaded before a
  // macro can be shown. Without a macro page the files are all that is made.
  if (CMacroControlUI* macros = MacroPageOf(device)) {
    macros->LoadMacroConfig();
    macros->ShowSelectedMacro();
  }
}

}  // namespace pellix::test
