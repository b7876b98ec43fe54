// The key page, the macro page and the gun page driven from the main window: key capture from the
// keyboard hook, key functions applied and written with the macros, the device-switching lock
// around key editing and macro recording, macro recording through the low-level hooks, and the
// macro list with the key assignments that name its macros.
//
// Macro numbers in key assignments are positions in the device's macro list ("macro.config"), so
// deleting a macro renumbers every assignment that names a later one, in the loaded profile and in
// the device's other profile files.
#include <vector>

#include "app/main_wnd.h"
#include "app/main_wnd_commands.h"
#include "devices/keyboard_device.h"
#include "devices/mouse_device.h"
#include "pages/control_lookup.h"
#include "pages/device_profile_ui.h"
#include "pages/key_set_control_ui.h"
#include "pages/key_tables.h"
#include "pages/macro_control_ui.h"
#include "pages/msg_wnd.h"
#include "pages/shoot_control_ui.h"

using namespace DuiLib;

// --- Devices and their pages.

bool IsKeyboardOrMouse(const COstrelUSBDevice* device) {
  return device != nullptr && (IsKeyboardKind(device->GetKind()) || IsMouseKind(device->GetKind()));
}

CKeySetControlUI* KeySetPageOf(COstrelUSBDevice* device) {
  return IsKeyboardOrMouse(device) ? pages::FindPageControl<CKeySetControlUI>(device, L"KeySetControlItem") : nullptr;
}

CMacroControlUI* MacroPageOf(COstrelUSBDevice* device) {
  return IsKeyboardOrMouse(device) ? pages::FindPageControl<CMacroControlUI>(device, L"MacroControlItem") : nullptr;
}

CShootControlUI* ShootPageOf(COstrelUSBDevice* device) {
  return device != nullptr && IsMouseKind(device->GetKind())
             ? pages::FindPageControl<CShootControlUI>(device, L"ShootControlItem")
             : nullptr;
}

CDeviceProfileUI* ProfileBarOf(COstrelUSBDevice* device) {
  if (device == nullptr) return nullptr;
  if (CDeviceProfileUI* bar = device->GetProfileBar()) return bar;
  return pages::FindPageControl<CDeviceProfileUI>(device, L"DeviceProfileItem");
}

namespace {

bool IsMacroAssignment(BYTE type) {
  return type == static_cast<BYTE>(KeyFunctionType::Macro) || type == static_cast<BYTE>(KeyFunctionType::MacroRepeat);
}

bool NamesMacro(const std::vector<KeyListEntry>& list, int macro) {
  for (const KeyListEntry& e : list)
    if (IsMacroAssignment(e.type) && e.code1 == macro) return true;
  return false;
}

// The keys that ran the deleted macro get their default back; those naming a later macro follow
// it down by one. True when anything changed.
bool RenumberAfterDeletion(std::vector<KeyListEntry>& list, int deleted) {
  bool changed = false;
  for (KeyListEntry& e : list) {
    if (!IsMacroAssignment(e.type)) continue;
    if (e.code1 == deleted) {
      e.keyIndex = e.defaultKeyIndex;
      e.type = e.defaultType;
      e.code1 = e.defaultCode1;
      e.code2 = e.defaultCode2;
      changed = true;
    } else if (e.code1 > deleted) {
      --e.code1;
      changed = true;
    }
  }
  return changed;
}

CBasicProfiledata* ProfileObjectOf(COstrelUSBDevice* device) {
  if (auto* keyboard = AsKeyboard(device)) return &keyboard->GetProfile();
  if (auto* mouse = AsMouse(device)) return &mouse->GetProfile();
  return nullptr;
}

std::vector<KeyListEntry> KeyAssignmentsOf(COstrelUSBDevice* device) {
  if (auto* keyboard = AsKeyboard(device)) return keyboard->GetKeyAssignments();
  if (auto* mouse = AsMouse(device)) return mouse->GetKeyAssignments();
  return {};
}

// The device's shown key assignments after a change of the list or of a macro's name.
void RefreshKeyTexts(COstrelUSBDevice* device) {
  if (auto* keyboard = AsKeyboard(device)) {
    keyboard->RefreshKeyCaptions();
  } else if (auto* mouse = AsMouse(device)) {
    mouse->RefreshKeyInfoList();
  }
}

// The profile files of the device's profile bar other than the selected one.
std::vector<std::wstring> OtherProfilePaths(COstrelUSBDevice* device) {
  std::vector<std::wstring> paths;
  CDeviceProfileUI* bar = ProfileBarOf(device);
  if (bar == nullptr) return paths;
  const int selected = bar->GetSelectedProfileIndex();
  const int count = bar->GetProfileCount();
  for (int k = 0; k < count; ++k) {
    if (k == selected) continue;
    const CDuiString path = bar->GetProfilePath(k);
    if (!path.IsEmpty()) paths.push_back(path.str());
  }
  return paths;
}

constexpr wchar_t kMacroFilter[] = L"Macro Files(*.mac)\0*.mac;\0";
constexpr wchar_t kShootFilter[] = L"Shoot Files(*.shoot)\0*.shoot;\0";
// An imported macro's file name and base name must stay below these lengths.
constexpr int kMacroFileNameLimit = 15;
constexpr int kMacroBaseNameLimit = 11;

}  // namespace

// --- Key page.

void CMainWnd::OnKeyFunctionSelected() {
  COstrelUSBDevice* d = GetCurrentDevice();
  CKeySetControlUI* page = KeySetPageOf(d);
  if (page == nullptr) return;
  const int f = page->GetFunctionOfItem(page->GetSelectedFunctionItem());
  page->SelectFunctionTab(f);
  if (f == kKeyFunctionKeyboardKey) {
    page->ShowKeyName(L"");
    page->SelectModifierOption(IsKeyboardKind(d->GetKind()) ? 0 : -1);
  }
}

void CMainWnd::OnMacroRunModeSelected() {
  if (CKeySetControlUI* page = KeySetPageOf(GetCurrentDevice()))
    page->ShowMacroCycleLayout(page->GetMacroRunMode() == CKeySetControlUI::kRunModeRepeat);
}

void CMainWnd::OnModifierOptionSelected(int i) {
  if (CKeySetControlUI* page = KeySetPageOf(GetCurrentDevice())) page->SelectModifierOption(i);
  ApplyKeyFunction();
}

void CMainWnd::ApplyKeyFunction() {
  COstrelUSBDevice* d = GetCurrentDevice();
  if (CKeySetControlUI* page = KeySetPageOf(d)) {
    const KeyFunctionPair record = page->ReadKeyFunction();
    if (auto* keyboard = AsKeyboard(d)) {
      keyboard->SetKeyAssignment(record);
      keyboard->RefreshKeyCaptions();
    } else if (auto* mouse = AsMouse(d)) {
      mouse->SetSelectedKeyAssignment(ToKeyListEntry(record));
      mouse->RefreshKeyInfoList();
    }
  }
  EnableDeviceSwitching(0, 0);
}

void CMainWnd::ShowDefaultKeyFunction() {
  if (CKeySetControlUI* page = KeySetPageOf(GetCurrentDevice())) page->ShowDefaultKeyFunction();
  EnableDeviceSwitching(0, 0);
}

void CMainWnd::CancelKeyFunction() {
  if (CKeySetControlUI* page = KeySetPageOf(GetCurrentDevice())) page->ShowCurrentKeyFunction();
  EnableDeviceSwitching(0, 1);
}

void CMainWnd::WriteKeysAndMacros() {
  if (COstrelUSBDevice* d = GetCurrentDevice()) {
    const std::vector<int> macros = d->GetMacroList();
    const int result = d->WriteMacro(macros);
    if (result != 0 && result != -1) {
      // The macros do not fit the device: the key falls back to its default, which is sent.
      ShowPlainTextBox(FormatLanguageText(L"message_text_16", result), 0);
      ShowDefaultKeyFunction();
      ApplyKeyFunction();
      return;
    }
    if (result == -1) ShowBox(L"message_text_7", 0);
    d->SyncMacros(0);
    d->SaveProfile();
  }
  EnableDeviceSwitching(0, 1);
}

void CMainWnd::EnableDeviceSwitching(int lockControls, int enabled) {
  const BYTE lock = static_cast<BYTE>(lockControls);
  const BYTE on = static_cast<BYTE>(enabled);
  if (lock != 0) {
    if (CControlUI* selector = m_pm.FindControl(_T("device_select_layout"))) selector->SetEnabled(on != 0);
  }
  if (COstrelUSBDevice* d = GetCurrentDevice()) {
    if (lock != 0) {
      if (CDeviceProfileUI* bar = ProfileBarOf(d)) bar->SetEnabled(on != 0);
    }
    if (CKeySetControlUI* page = KeySetPageOf(d)) page->EnableKeyButtons(on == 0);
  }
  m_deviceSwitching = on;
}

void CMainWnd::OnHookSingleKey(WPARAM wParam, LPARAM lParam) {
  const auto* key = reinterpret_cast<const KBDLLHOOKSTRUCT*>(lParam);
  if (key == nullptr) return;
  // The chord is the keys held at the last press: releases change nothing. Taken too, a chord typed
  // the natural way (Alt down, X down, X up, Alt up) would end as the modifier alone.
  if (wParam == WM_KEYUP || wParam == WM_SYSKEYUP) return;
  // Only a key typed into the key edit of this window: the UI layer keeps a control's focus
  // while the whole window is inactive, and keys typed into other programs are never assigned.
  CControlUI* focus = m_pm.GetFocus();
  if (focus == nullptr || focus->GetName() != _T("keyset_keyboard_text_edit")) return;
  if (::GetActiveWindow() != m_hWnd) return;

  const int r = FindKeyboardKeyByScanCode(key->scanCode, key->flags & LLKHF_EXTENDED);
  if (r < 0 || r >= kKeyboardKeyCount) return;
  const KeyFunction& row = KeyboardKeyTable[r];
  if (row.type != KeyFunctionType::Key) return;

  if (CKeySetControlUI* page = KeySetPageOf(GetCurrentDevice())) {
    BYTE modifier = 0;
    if (r < 8) {
      // A modifier alone: option 1 Ctrl, 2 Shift, 3 Alt, 4 Win for either side.
      page->SelectModifierOption((r + 1) % 5 + (r + 1) / 5);
      page->ReadKeyFunction();
      page->ShowKeyName(L"");
      modifier = row.p1;
    } else {
      if (page->GetModifierOption() == -1) {
        page->SelectModifierOption(0);
      } else {
        modifier = page->ReadKeyFunction().current.p1;
      }
      page->ShowKeyName(KeyNameAt(kKeyNameKeyboardBase + r));
    }
    // The page's key code and reserved byte stay.
    KeyFunction record = page->GetCurrentKeyFunction();
    record.type = KeyFunctionType::Key;
    record.p1 = modifier;
    record.p2 = r < 8 ? 0 : row.p2;
    page->SetCurrentKeyFunction(record);
  }
  ApplyKeyFunction();
}

// --- Macro page.

void CMainWnd::OnHookKbMacro(WPARAM wParam, LPARAM lParam) {
  if (CMacroControlUI* page = MacroPageOf(GetCurrentDevice()))
    page->AppendKeyEvent(wParam, reinterpret_cast<const KBDLLHOOKSTRUCT*>(lParam));
}
void CMainWnd::OnHookKbMacroPrevious(WPARAM wParam, LPARAM lParam) {
  if (CMacroControlUI* page = MacroPageOf(GetCurrentDevice()))
    page->InsertKeyEventBefore(wParam, reinterpret_cast<const KBDLLHOOKSTRUCT*>(lParam));
}
void CMainWnd::OnHookKbMacroLater(WPARAM wParam, LPARAM lParam) {
  if (CMacroControlUI* page = MacroPageOf(GetCurrentDevice()))
    page->InsertKeyEventAfter(wParam, reinterpret_cast<const KBDLLHOOKSTRUCT*>(lParam));
}
void CMainWnd::OnHookKbMacroSingle(WPARAM wParam, LPARAM lParam) {
  if (CMacroControlUI* page = MacroPageOf(GetCurrentDevice()))
    page->ReplaceWithKeyEvent(wParam, reinterpret_cast<const KBDLLHOOKSTRUCT*>(lParam));
}
void CMainWnd::OnHookMsMacro(WPARAM wParam, LPARAM lParam) {
  if (CMacroControlUI* page = MacroPageOf(GetCurrentDevice()))
    page->AppendMouseEvent(wParam, reinterpret_cast<const MSLLHOOKSTRUCT*>(lParam));
}
void CMainWnd::OnHookMsMacroPrevious(WPARAM wParam, LPARAM lParam) {
  if (CMacroControlUI* page = MacroPageOf(GetCurrentDevice()))
    page->InsertMouseEventBefore(wParam, reinterpret_cast<const MSLLHOOKSTRUCT*>(lParam));
}
void CMainWnd::OnHookMsMacroLater(WPARAM wParam, LPARAM lParam) {
  if (CMacroControlUI* page = MacroPageOf(GetCurrentDevice()))
    page->InsertMouseEventAfter(wParam, reinterpret_cast<const MSLLHOOKSTRUCT*>(lParam));
}
void CMainWnd::OnHookMsMacroSingle(WPARAM wParam, LPARAM lParam) {
  if (CMacroControlUI* page = MacroPageOf(GetCurrentDevice()))
    page->ReplaceWithMouseEvent(wParam, reinterpret_cast<const MSLLHOOKSTRUCT*>(lParam));
}

void CMainWnd::InsertLeftButtonDown() {
  if (CMacroControlUI* page = MacroPageOf(GetCurrentDevice())) page->InsertLeftButtonDown();
}
void CMainWnd::InsertLeftButtonUp() {
  if (CMacroControlUI* page = MacroPageOf(GetCurrentDevice())) page->InsertLeftButtonUp();
}
void CMainWnd::InsertRightButtonDown() {
  if (CMacroControlUI* page = MacroPageOf(GetCurrentDevice())) page->InsertRightButtonDown();
}
void CMainWnd::InsertRightButtonUp() {
  if (CMacroControlUI* page = MacroPageOf(GetCurrentDevice())) page->InsertRightButtonUp();
}
void CMainWnd::InsertMiddleButtonDown() {
  if (CMacroControlUI* page = MacroPageOf(GetCurrentDevice())) page->InsertMiddleButtonDown();
}
void CMainWnd::InsertMiddleButtonUp() {
  if (CMacroControlUI* page = MacroPageOf(GetCurrentDevice())) page->InsertMiddleButtonUp();
}
void CMainWnd::InsertForwardButtonDown() {
  if (CMacroControlUI* page = MacroPageOf(GetCurrentDevice())) page->InsertForwardButtonDown();
}
void CMainWnd::InsertForwardButtonUp() {
  if (CMacroControlUI* page = MacroPageOf(GetCurrentDevice())) page->InsertForwardButtonUp();
}
void CMainWnd::InsertBackButtonDown() {
  if (CMacroControlUI* page = MacroPageOf(GetCurrentDevice())) page->InsertBackButtonDown();
}
void CMainWnd::InsertBackButtonUp() {
  if (CMacroControlUI* page = MacroPageOf(GetCurrentDevice())) page->InsertBackButtonUp();
}
void CMainWnd::InsertMacroHorizontalMove(int left) {
  if (CMacroControlUI* page = MacroPageOf(GetCurrentDevice())) page->InsertHorizontalMove(left != 0);
}
void CMainWnd::InsertMacroVerticalMove(int up) {
  if (CMacroControlUI* page = MacroPageOf(GetCurrentDevice())) page->InsertVerticalMove(up != 0);
}

void CMainWnd::SaveMacro() {
  if (CMacroControlUI* page = MacroPageOf(GetCurrentDevice())) page->Save();
}
void CMainWnd::CancelMacroEdit() {
  if (CMacroControlUI* page = MacroPageOf(GetCurrentDevice())) page->Cancel();
}
void CMainWnd::ShowSelectedMacro() {
  if (CMacroControlUI* page = MacroPageOf(GetCurrentDevice())) page->ShowSelectedMacro();
}

namespace {

// The page's edit, then the save; nothing without a macro page.
void EditAndSave(CMainWnd& window, CMacroControlUI* page, void (CMacroControlUI::*edit)()) {
  if (page == nullptr) return;
  (page->*edit)();
  window.SaveMacro();
}

}  // namespace

void CMainWnd::MoveMacroEventUp() { EditAndSave(*this, MacroPageOf(GetCurrentDevice()), &CMacroControlUI::MoveEventUp); }
void CMainWnd::MoveMacroEventDown() {
  EditAndSave(*this, MacroPageOf(GetCurrentDevice()), &CMacroControlUI::MoveEventDown);
}
void CMainWnd::MoveMacroEventToTop() {
  EditAndSave(*this, MacroPageOf(GetCurrentDevice()), &CMacroControlUI::MoveEventToTop);
}
void CMainWnd::MoveMacroEventToBottom() {
  EditAndSave(*this, MacroPageOf(GetCurrentDevice()), &CMacroControlUI::MoveEventToBottom);
}
void CMainWnd::DeleteMacroEvent() {
  EditAndSave(*this, MacroPageOf(GetCurrentDevice()), &CMacroControlUI::DeleteSelectedEvent);
}
void CMainWnd::DeleteAllMacroEvents() {
  EditAndSave(*this, MacroPageOf(GetCurrentDevice()), &CMacroControlUI::DeleteAllEvents);
}

void CMainWnd::OnMacroFixedTimeChanged() {
  COstrelUSBDevice* d = GetCurrentDevice();
  if (d == nullptr || !IsKeyboardKind(d->GetKind())) return;
  if (CMacroControlUI* page = MacroPageOf(d)) page->OnFixedTimeChanged();
}

void CMainWnd::OnMacroFollowMouseChanged() {
  COstrelUSBDevice* d = GetCurrentDevice();
  if (d == nullptr || !IsKeyboardKind(d->GetKind())) return;
  if (CMacroControlUI* page = MacroPageOf(d)) page->OnFollowMouseChanged();
}

bool CMainWnd::IsMacroFixedTimeChecked(COstrelUSBDevice* device) {
  CMacroControlUI* page = MacroPageOf(device);
  return page != nullptr && page->IsFixedTimeChecked();
}

// --- Recording.

bool CMainWnd::SetHookInstalled(int hookMode, int on, int keyboard, int mouse) {
  bool installed = false;
  if (on != 0) {
    installed = m_hook.SetHooks(0, hookMode, m_hWnd, keyboard, mouse) == 1;
  } else {
    m_hook.Unhook();
  }
  // While a hook is installed the device selector and the profile bar are locked.
  EnableDeviceSwitching(1, installed ? 0 : 1);
  return on == 0 || installed;
}

bool CMainWnd::StartMacroRecording(int recordMode, int hookMode) {
  // The hooks go in only for a page that records: with no page nothing could stop them.
  CMacroControlUI* page = MacroPageOf(GetCurrentDevice());
  if (page == nullptr || page->StartRecord(recordMode) == 0) return false;
  if (!SetHookInstalled(hookMode, 1, 1, 1)) {
    // Without the hooks nothing would be recorded: the page stops and the devices stay switchable.
    page->StopRecord();
    return false;
  }
  m_macroRecording = 1;
  return true;
}

bool CMainWnd::OnMacroRecordStart() {
  const int recordMode = IsMacroFixedTimeChecked(GetCurrentDevice()) ? 2 : 1;
  return StartMacroRecording(recordMode, HOOK_MODE_MACRO);
}

void CMainWnd::StopMacroRecording() {
  ::KillTimer(m_hWnd, TIMER_MACRO_REFRESH);
  if (CMacroControlUI* page = MacroPageOf(GetCurrentDevice())) page->StopRecord();
  SetHookInstalled(HOOK_MODE_MACRO, 0, 1, 1);
  m_macroRecording = 0;
  SaveMacro();
}

// --- Macro list.

void CMainWnd::AddMacro() {
  if (ShowBox(L"message_text_29", 1) != 1) return;
  COstrelUSBDevice* d = GetCurrentDevice();
  CMacroControlUI* page = MacroPageOf(d);
  if (page == nullptr) return;
  const CDuiString name = page->AddMacro();
  if (name.IsEmpty()) return;
  if (CKeySetControlUI* keys = KeySetPageOf(d)) keys->AddMacroComboItem(name);
  d->LoadLists();
}

void CMainWnd::DeleteMacro() {
  COstrelUSBDevice* d = GetCurrentDevice();
  if (d == nullptr) return;
  if (ShowBox(L"message_text_4", 1) == 0) return;
  CMacroControlUI* page = MacroPageOf(d);
  CBasicProfiledata* profile = ProfileObjectOf(d);
  if (page == nullptr || profile == nullptr) return;
  const int m = page->GetSelectedMacroIndex();
  if (m < 0) return;

  const std::vector<std::wstring> others = OtherProfilePaths(d);
  bool usedElsewhere = false;
  for (const std::wstring& path : others) {
    profile->LoadOtherProfileSection(path);
    if (NamesMacro(profile->ReadOtherProfileKeyList(), m)) {
      usedElsewhere = true;
      break;
    }
  }
  const bool usedHere = NamesMacro(KeyAssignmentsOf(d), m);
  if ((usedHere || usedElsewhere) && ShowBox(L"message_text_2", 1) == 0) return;

  // The macro goes first: the references are renumbered only once the list no longer holds it.
  const int deleted = page->DeleteSelectedMacro();
  if (deleted != m) return;
  if (CKeySetControlUI* keys = KeySetPageOf(d)) keys->RemoveMacroComboItem(deleted);
  d->LoadLists();

  // The loaded profile follows, also when it only names a later macro.
  std::vector<KeyListEntry> list = KeyAssignmentsOf(d);
  const bool changedHere = RenumberAfterDeletion(list, m);
  if (changedHere) {
    if (auto* keyboard = AsKeyboard(d)) {
      keyboard->SetKeyAssignments(list);
    } else if (auto* mouse = AsMouse(d)) {
      mouse->SetKeyAssignments(list);
    }
    RefreshKeyTexts(d);
  }
  // Every other profile follows, also one that only names a later macro.
  for (const std::wstring& path : others) {
    profile->LoadOtherProfileSection(path);
    std::vector<KeyListEntry> other = profile->ReadOtherProfileKeyList();
    if (!RenumberAfterDeletion(other, m)) continue;
    if (auto* keyboard = AsKeyboard(d)) {
      keyboard->SetSecondKeyAssignments(other);
    } else if (auto* mouse = AsMouse(d)) {
      mouse->SetOtherProfileKeyAssignments(other);
    }
    profile->SaveOtherProfileSection(path);
  }
  if (changedHere) {
    // Saved at once: the upload below does not save when the macros do not fit.
    d->SaveProfile();
    WriteKeysAndMacros();
  }
}

void CMainWnd::RenameMacro() {
  COstrelUSBDevice* d = GetCurrentDevice();
  CMacroControlUI* page = MacroPageOf(d);
  if (page == nullptr) return;
  int index = -1;
  const CDuiString result = page->RenameSelectedMacro(index);
  if (index == -1) return;
  // A refusal comes with index -2 or with the selected row, whose name the page then leaves as
  // it was; a macro may itself be called like a refusal text, so the answer is the new name when
  // the row now shows it.
  auto* names = pages::FindPageControl<CListUI>(page, L"macro_name_list");
  auto* row = names != nullptr && index >= 0 ? dynamic_cast<CListTextElementUI*>(names->GetItemAt(index)) : nullptr;
  const LPCTSTR shown = row != nullptr ? row->GetText(0) : nullptr;
  if (shown == nullptr || result.str() != shown) {
    LPCTSTR box = nullptr;
    if (result == _T("IsEmpty")) box = _T("message_text_5_1");
    else if (result == _T("message_text_5")) box = _T("message_text_5");
    else if (result == _T("message_text_5_2")) box = _T("message_text_5_2");
    else if (result == _T("message_text_5_3")) box = _T("message_text_5_3");
    else if (result == kRenameNotStored) box = kRenameNotStored;
    if (box == nullptr) return;
    ShowBox(box, 0);
    page->RestoreMacroNameEdit();
    return;
  }
  if (CKeySetControlUI* keys = KeySetPageOf(d)) keys->RenameMacroComboItem(index, result);
  d->LoadLists();
  RefreshKeyTexts(d);
}

void CMainWnd::ImportMacro() {
  CDuiString path;
  if (!OpenFileDialog(kMacroFilter, m_hWnd, path) || path.IsEmpty()) return;
  const std::wstring& full = path.str();
  const std::size_t slash = full.find_last_of(L"/\\");
  const std::wstring fileName = slash == std::wstring::npos ? full : full.substr(slash + 1);
  if (static_cast<int>(fileName.size()) >= kMacroFileNameLimit ||
      m_lastFileBaseName.GetLength() >= kMacroBaseNameLimit) {
    ShowBox(L"message_text_34", 0);
    return;
  }
  COstrelUSBDevice* d = GetCurrentDevice();
  CMacroControlUI* page = MacroPageOf(d);
  if (page == nullptr) return;
  const CDuiString name = page->ImportMacro(path);
  if (name.IsEmpty()) return;
  if (CKeySetControlUI* keys = KeySetPageOf(d)) keys->AddMacroComboItem(name);
  d->LoadLists();
}

void CMainWnd::ExportMacro() {
  CMacroControlUI* page = MacroPageOf(GetCurrentDevice());
  if (page == nullptr || page->GetSelectedMacroIndex() == -1) return;
  CDuiString path;
  if (!SaveFileDialog(kMacroFilter, m_hWnd, path) || path.IsEmpty()) return;
  page->ExportMacro(path);
}

// --- Gun page.

void CMainWnd::OnGunSelected(int i) {
  if (CShootControlUI* page = ShootPageOf(GetCurrentDevice())) {
    page->SelectGun(i);
    page->ShowSelectedBullet();
  }
}
void CMainWnd::OnBulletSelected(int i) {
  if (CShootControlUI* page = ShootPageOf(GetCurrentDevice())) page->SelectBullet(i);
}
void CMainWnd::SelectAdjacentBullet(int next) {
  if (CShootControlUI* page = ShootPageOf(GetCurrentDevice())) {
    if (next != 0) page->SelectNextBullet();
    else page->SelectPrevBullet();
  }
}
void CMainWnd::SaveSelectedBullet() {
  if (CShootControlUI* page = ShootPageOf(GetCurrentDevice())) page->SaveSelectedBullet();
}
void CMainWnd::UpdateBulletXText() {
  if (CShootControlUI* page = ShootPageOf(GetCurrentDevice())) page->UpdateXDirectionText();
}
void CMainWnd::UpdateBulletYText() {
  if (CShootControlUI* page = ShootPageOf(GetCurrentDevice())) page->UpdateYDirectionText();
}
void CMainWnd::WriteShootData() {
  // The result is not examined: a failed transfer leaves the files as they are.
  if (auto* mouse = AsMouse(GetCurrentDevice())) mouse->WriteShootData();
}
void CMainWnd::ResetSelectedGun() {
  if (CShootControlUI* page = ShootPageOf(GetCurrentDevice())) page->ResetSelectedGun();
}
void CMainWnd::ImportShootData() {
  CShootControlUI* page = ShootPageOf(GetCurrentDevice());
  if (page == nullptr) return;
  CDuiString path;
  if (OpenFileDialog(kShootFilter, m_hWnd, path) && !path.IsEmpty()) page->ImportGunFile(path);
}
void CMainWnd::ExportShootData() {
  CShootControlUI* page = ShootPageOf(GetCurrentDevice());
  if (page == nullptr) return;
  CDuiString path;
  if (SaveFileDialog(kShootFilter, m_hWnd, path) && !path.IsEmpty()) page->ExportGunFile(path);
}
