// The main window's commands on the current device's profiles (the profile bar's new, delete,
// copy, import, export, rename, reset and the apply after a selection), the key page's small
// commands, and the message boxes these and the key and macro commands show.
#include <string>

#include "app/main_wnd.h"
#include "app/main_wnd_commands.h"
#include "device_core/json_access.h"
#include "device_core/json_file.h"
#include "devices/keyboard_device.h"
#include "devices/mouse_device.h"
#include "pages/device_key_button_ui.h"
#include "pages/device_profile_ui.h"
#include "pages/key_set_control_ui.h"
#include "pages/msg_wnd.h"

using namespace DuiLib;

namespace {

constexpr wchar_t kProfileFilter[] = L"Profile Files(*.json)\0*.json;\0";
// Profile names and imported file names longer than this are refused.
constexpr int kProfileNameLimit = 16;
// The characters a profile name must not hold.
constexpr wchar_t kRefusedNameChars[] = L"<>:\" /\\|?#%&*=";

// The confirmation box of each profile-bar command.
struct ConfirmedCommand {
  LPCTSTR key;
  void (CDeviceProfileUI::*run)();
};

}  // namespace

// --- Message boxes.

UINT CMainWnd::ShowBox(LPCTSTR languageKey, int buttonType) {
  return ShowMessageBox(m_hWnd, nullptr, languageKey, m_dpi, 1, buttonType);
}

UINT CMainWnd::ShowPlainTextBox(LPCTSTR text, int buttonType) {
  return ShowMessageBox(m_hWnd, nullptr, text, m_dpi, 0, buttonType);
}

CDuiString CMainWnd::FormatLanguageText(LPCTSTR languageKey, int value) {
  // The language text comes through the hidden label "str_test"; it is never used as a format.
  std::wstring text = languageKey;
  if (auto* label = dynamic_cast<CLabelUI*>(m_pm.FindControl(_T("str_test")))) {
    label->SetText(languageKey);
    text = label->GetText().str();
  }
  const std::size_t at = text.find(L"%d");
  if (at != std::wstring::npos) text.replace(at, 2, std::to_wstring(value));
  return CDuiString(text.c_str());
}

int CMainWnd::UploadMacros(COstrelUSBDevice* device) {
  const int result = device->WriteMacro(device->GetMacroList());
  if (result == -1) {
    ShowBox(L"message_text_7", 0);
  } else if (result != 0) {
    ShowPlainTextBox(FormatLanguageText(L"message_text_16", result), 0);
  }
  return result;
}

// --- Profile bar.

namespace {

void RunConfirmed(CMainWnd& window, COstrelUSBDevice* device, const ConfirmedCommand& command) {
  CDeviceProfileUI* bar = ProfileBarOf(device);
  if (bar == nullptr) return;
  if (window.ShowBox(command.key, 1) != 0) (bar->*command.run)();
}

}  // namespace

void CMainWnd::NewProfile() {
  RunConfirmed(*this, GetCurrentDevice(), {L"message_text_27", &CDeviceProfileUI::NewProfile});
}

void CMainWnd::DeleteProfile() {
  RunConfirmed(*this, GetCurrentDevice(), {L"message_text_18", &CDeviceProfileUI::DeleteSelectedProfile});
}

void CMainWnd::CopyProfile() {
  RunConfirmed(*this, GetCurrentDevice(), {L"message_text_28", &CDeviceProfileUI::CopySelectedProfile});
}

void CMainWnd::ImportProfile() {
  CDeviceProfileUI* bar = ProfileBarOf(GetCurrentDevice());
  if (bar == nullptr || bar->GetSelectedProfileIndex() == -1) return;
  CDuiString path;
  if (!OpenFileDialog(kProfileFilter, m_hWnd, path)) return;
  const Json::Value document = ReadJsonFile(path.str());
  if (JsonMember(document, "profilename").isNull() || JsonMember(document, "profileUUID").isNull()) return;
  // The new profile is named after the file, not after the name it holds.
  if (m_lastFileBaseName.GetLength() <= kProfileNameLimit) {
    bar->ImportProfile(path, m_lastFileBaseName);
  } else {
    ShowBox(L"message_text_35", 0);
  }
}

void CMainWnd::ExportProfile() {
  CDeviceProfileUI* bar = ProfileBarOf(GetCurrentDevice());
  if (bar == nullptr || bar->GetSelectedProfileIndex() == -1) return;
  CDuiString path;
  if (SaveFileDialog(kProfileFilter, m_hWnd, path) && !path.IsEmpty()) bar->ExportSelectedProfile(path);
}

void CMainWnd::RenameProfile() {
  CDeviceProfileUI* bar = ProfileBarOf(GetCurrentDevice());
  if (bar == nullptr) return;
  const CDuiString name = bar->GetNameEditText();
  LPCTSTR refusal = nullptr;
  if (name.IsEmpty()) {
    refusal = L"message_text_5_1";
  } else if (name.GetLength() > kProfileNameLimit) {
    refusal = L"message_text_35";
  } else if (name.str().find_first_of(kRefusedNameChars) != std::wstring::npos) {
    refusal = L"message_text_36";
  } else {
    switch (bar->RenameSelectedProfile(name)) {
      case 1:
        return;
      case 0:
        refusal = L"message_text_5";
        break;
      case 2:
        refusal = L"message_text_5_2";
        break;
      case 3:
        refusal = L"message_text_5_3";
        break;
      case 4:  // the name could not be stored
        refusal = kRenameNotStored;
        break;
      default:
        break;
    }
  }
  if (refusal != nullptr) ShowBox(refusal, 0);
  bar->ShowSelectedNameInEdit();
}

void CMainWnd::ApplySelectedProfile() {
  COstrelUSBDevice* d = GetCurrentDevice();
  CDeviceProfileUI* bar = ProfileBarOf(d);
  if (bar == nullptr) return;
  bar->SelectProfile(bar->GetSelectedProfileIndex(), false);
  d->SetProfileId(bar->GetCurrentProfileUUID());
  d->LoadProfile(1);
  d->RefreshKeyList();
  d->RefreshPage(1);
  d->WriteSettings(0, 0, 1, g_screenWidth, g_screenHeight);
  UploadMacros(d);
  if (auto* keyboard = AsKeyboard(d)) keyboard->LoadCustomLightColors();
  d->SyncMacros(0);
}

void CMainWnd::ResetProfile() {
  if (ShowBox(L"message_text_22", 1) == 0) return;
  if (COstrelUSBDevice* d = GetCurrentDevice()) {
    g_screenFramesChanged = 0;
    if (CDeviceProfileUI* bar = ProfileBarOf(d)) bar->ResetSelectedProfile();
    d->LoadProfile(0);
    d->RefreshPage(0);
    d->WriteSettings(0, 0, 1, g_screenWidth, g_screenHeight);
    ResetAudioFile();
    CKeySetControlUI* keys = KeySetPageOf(d);
    if (auto* keyboard = AsKeyboard(d)) {
      if (keys != nullptr) {
        keys->InitControls();
        keys->ShowKeySetLayout(false);
      }
      UploadMacros(d);
      d->SyncMacros(0);
      keyboard->ClearAllFrames();
      if (g_screenPageShown != 0) ShowScreenEditor();
    } else if (AsMouse(d) != nullptr) {
      UploadMacros(d);
      d->SyncMacros(0);
      if (keys != nullptr) keys->ShowKeySetLayout(false);
    }
  }
  EnableDeviceSwitching(0, 1);
}

void CMainWnd::RestoreDefaults() {
  COstrelUSBDevice* d = GetCurrentDevice();
  if (d == nullptr || ShowBox(L"message_text_22", 1) == 0) return;
  d->RestoreDefaults();
  d->SyncMacros(0);
  d->WriteSettings(0, 0, 1, g_screenWidth, g_screenHeight);
}

// --- Key page.

void CMainWnd::ShowFunctionPage(int page) {
  COstrelUSBDevice* d = GetCurrentDevice();
  if (d == nullptr) return;
  d->ShowFunctionPage(page);
  if (CDeviceProfileUI* bar = ProfileBarOf(d)) bar->SelectOperationTab(page);
}

namespace {

bool IsLeftButton(const KeyListEntry& e) {
  return e.type == static_cast<BYTE>(KeyFunctionType::MouseButton) && e.code1 == 1 && e.code2 == 0;
}

std::size_t KeyListSize(COstrelUSBDevice* device) {
  if (auto* keyboard = AsKeyboard(device)) return keyboard->GetKeyAssignments().size();
  if (auto* mouse = AsMouse(device)) return mouse->GetKeyAssignments().size();
  return 0;
}

}  // namespace

void CMainWnd::ValidateKeyAssignment(int n) {
  COstrelUSBDevice* d = GetCurrentDevice();
  // A key the device's list does not hold is ignored.
  if (d == nullptr || n < 0 || static_cast<std::size_t>(n) >= KeyListSize(d)) return;
  const int page = d->GetFunctionPage();
  if (page == 2) {
    if (ReadJsonFile(d->GetProfilePath().str()).isNull()) return;
    if (auto* mouse = AsMouse(d)) {
      // The only key with the left button keeps it: the mouse would have no left button.
      const std::vector<KeyListEntry> keys = mouse->GetKeyAssignments();
      int leftButtons = 0;
      for (const KeyListEntry& e : keys) leftButtons += IsLeftButton(e) ? 1 : 0;
      if (IsLeftButton(keys[n]) && leftButtons == 1) {
        ShowBox(L"message_text_6", 0);
        return;
      }
    }
    d->SelectKey(n);
  } else if (page == 1) {
    if (auto* keyboard = AsKeyboard(d)) keyboard->ToggleCustomKeyColor(n);
  }
}

namespace {

// The selection marks of the picture's LED buttons ("light_" + index in the name or the user
// data), by LED index; a hidden button counts as marked.
void CollectLedMarks(CControlUI* control, std::vector<bool>& marks) {
  if (auto* button = dynamic_cast<CDeviceKeyButtonUI*>(control)) {
    for (const CDuiString& text : {control->GetName(), control->GetUserData()}) {
      const std::wstring& s = text.str();
      if (s.size() <= 6 || s.compare(0, 6, L"light_") != 0) continue;
      int led = 0;
      bool digits = true;
      for (std::size_t i = 6; i < s.size() && digits; ++i) {
        digits = s[i] >= L'0' && s[i] <= L'9' && led <= kMaxDeviceLeds;
        led = led * 10 + (s[i] - L'0');
      }
      if (!digits || led >= static_cast<int>(marks.size())) continue;
      if (!button->IsVisible() || button->GetSelectMark() != 0) marks[led] = true;
    }
  }
  if (auto* container = dynamic_cast<CContainerUI*>(control)) {
    for (int i = 0; i < container->GetCount(); ++i) CollectLedMarks(container->GetItemAt(i), marks);
  }
}

}  // namespace

void CMainWnd::OnMouseLightSelectionEnd(TNotifyUI& msg) {
  COstrelUSBDevice* d = GetCurrentDevice();
  if (d == nullptr || d->GetLedCount() <= 0) return;
  std::vector<bool> marks(static_cast<std::size_t>(d->GetLedCount()), false);
  CollectLedMarks(msg.pSender != nullptr ? msg.pSender : d, marks);
  for (bool marked : marks)
    if (!marked) return;
  // The profile named by the data folder with an empty profile name: normally absent, so the
  // gesture normally only reads the marks.
  if (ReadJsonFile((d->GetUserDataFolder() + L".json").str()).isNull()) return;
  d->LoadProfile(1);
  d->RefreshPage(1);
  d->WriteSettings(0, 0, 1, g_screenWidth, g_screenHeight);
  d->ApplyProfile();
}
