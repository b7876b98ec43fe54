// The forwarders: small members that hand one user action on a device page to the current device
// (the device of the selected device tab). Each reads the value from the page, stores it in the
// device and runs the device's chain; without a current device, or with a device of another kind
// than the forwarder needs, nothing happens. The results of the device writes are not examined
// here: the link reports its failures below.
#include <algorithm>
#include <cwchar>
#include <functional>
#include <string>

#include "app/color_select_wnd.h"
#include "app/light_sync.h"
#include "app/main_wnd.h"
#include "device_core/text_helpers.h"
#include "device_core/trace_log.h"
#include "app/main_wnd_kinds.h"
#include "pages/control_lookup.h"
#include "pages/device_option_ui.h"
#include "pages/device_profile_ui.h"
#include "pages/light_control_ui.h"
#include "pages/screen_wnd.h"

using namespace DuiLib;

namespace {

BYTE RedOf(DWORD argb) { return static_cast<BYTE>((argb >> 16) & 0xFF); }
BYTE GreenOf(DWORD argb) { return static_cast<BYTE>((argb >> 8) & 0xFF); }
BYTE BlueOf(DWORD argb) { return static_cast<BYTE>(argb & 0xFF); }
DWORD Argb(BYTE r, BYTE g, BYTE b) {
  return 0xFF000000u | static_cast<DWORD>(r) << 16 | static_cast<DWORD>(g) << 8 | b;
}

// A colour component typed into an edit: the decimal number at its start (0 for an empty or
// non-numeric text), limited to 0..255. clean: the text was exactly a number within 0..255, so
// the edit can stay as typed.
int ParseColourComponent(const CDuiString& text, bool& clean) {
  const wchar_t* begin = text.GetData();
  wchar_t* end = nullptr;
  const long typed = std::wcstol(begin, &end, 10);
  const long value = std::clamp<long>(end == begin ? 0 : typed, 0, 255);
  clean = end != begin && *end == L'\0' && typed == value;
  return static_cast<int>(value);
}

// The sync modes of the light synchronisation (0 breathing, 1 static, 2 blink, 3 colour cycle,
// 4 off) as light-mode list indexes of each device family. Stored in profiles: never renumber.
constexpr int kSyncModes = 5;
constexpr BYTE kKeyboardSyncCodes[kSyncModes] = {4, 5, 23, 3, 16};
constexpr BYTE kMouseSyncCodes[kSyncModes] = {2, 3, 4, 1, 9};
constexpr BYTE kPadHeadsetSyncCodes[kSyncModes] = {2, 3, 4, 1, 8};

// The family row of a device kind; null for a kind without one.
const BYTE* SyncCodesOfKind(int kind) {
  if (IsKeyboardKind(kind)) return kKeyboardSyncCodes;
  if (IsMouseKind(kind)) return kMouseSyncCodes;
  if (kind == kDeviceKindMousePad || kind == kDeviceKindHeadset) return kPadHeadsetSyncCodes;
  return nullptr;
}

// The light chain: the device's light setting changed by change, stored, the profile saved and
// applied; the settings write is the caller's (some show the page first).
void StoreAndApplyLight(COstrelUSBDevice* device, const std::function<void(LightInfo&)>& change) {
  LightInfo info = device->GetLightInfo();
  change(info);
  device->SetLightInfo(info);
  device->SaveProfile();
  device->ApplyProfile();
}

// A colour chosen whole (the palette or a preset): stored with the seven colours off through the
// light chain, then shown in the page's three colour edits with the seven-colour check cleared.
void StoreChosenColour(COstrelUSBDevice* device, CLightControlUI* page, DWORD colour) {
  StoreAndApplyLight(device, [&](LightInfo& info) {
    info.Red = RedOf(colour);
    info.Green = GreenOf(colour);
    info.Blue = BlueOf(colour);
    info.MultiColor = 0;
  });
  page->SetRedText(std::to_wstring(RedOf(colour)).c_str());
  page->SetGreenText(std::to_wstring(GreenOf(colour)).c_str());
  page->SetBlueText(std::to_wstring(BlueOf(colour)).c_str());
  page->SetSevenColor(0);
}

}  // namespace

void CMainWnd::WriteCurrentSettings(COstrelUSBDevice* device) {
  // Profile 0, byte 0 value 0, the mouse's flag byte 1, and the primary screen's size.
  device->WriteSettings(0, 0, 1, g_screenWidth, g_screenHeight);
}

// --- Light page -----------------------------------------------------------------------------

void CMainWnd::OnLightModeSelected() {
  COstrelUSBDevice* device = GetCurrentDevice();
  CLightControlUI* page = device ? device->GetLightControlPage() : nullptr;
  if (!page) return;
  const int mode = page->GetSelectedMode();
  if (mode < 0) return;  // no selection: nothing to store
  device->GetCommandLink().SetSyncFlag(FALSE);
  page->SelectMode(mode);
  StoreAndApplyLight(device, [&](LightInfo& info) { info.SelectItem = static_cast<BYTE>(mode); });
  WriteCurrentSettings(device);
}

void CMainWnd::OnCustomLightSlotSelected() {
  COstrelKeyboardDevice* keyboard = AsKeyboard(GetCurrentDevice());
  CLightControlUI* page = keyboard ? keyboard->GetLightControlPage() : nullptr;
  if (!page) return;
  const int slot = page->GetSelectedCustomMode();
  if (slot < 0) return;
  keyboard->SelectCustomLightSlot(slot);
  LightInfo info = keyboard->GetLightInfo();
  info.CustomGroup = static_cast<BYTE>(slot);
  keyboard->SetLightInfo(info);
  keyboard->SaveProfile();
  WriteCurrentSettings(keyboard);
  keyboard->ReloadCustomLightColors();
}

void CMainWnd::OnLightBrightnessChanged() {
  COstrelUSBDevice* device = GetCurrentDevice();
  CLightControlUI* page = device ? device->GetLightControlPage() : nullptr;
  if (!page) return;
  const int value = page->GetBrightness();
  device->GetCommandLink().SetSyncFlag(FALSE);
  page->SetBrightness(value);
  if (device->GetLightInfo().Light == static_cast<BYTE>(value)) return;  // the slider came back
  StoreAndApplyLight(device, [&](LightInfo& info) { info.Light = static_cast<BYTE>(value); });
  WriteCurrentSettings(device);
}

void CMainWnd::OnLightSpeedChanged() {
  COstrelUSBDevice* device = GetCurrentDevice();
  CLightControlUI* page = device ? device->GetLightControlPage() : nullptr;
  if (!page) return;
  const int value = page->GetSpeed();
  device->GetCommandLink().SetSyncFlag(FALSE);
  page->SetSpeed(value);
  if (device->GetLightInfo().Speed == static_cast<BYTE>(value)) return;
  StoreAndApplyLight(device, [&](LightInfo& info) { info.Speed = static_cast<BYTE>(value); });
  WriteCurrentSettings(device);
}

void CMainWnd::OnSecondaryLightModeSelected() {
  COstrelKeyboardDevice* keyboard = AsKeyboard(GetCurrentDevice());
  CLightControlUI* page = keyboard ? keyboard->GetLightControlPage() : nullptr;
  if (!page) return;
  const int mode = page->GetSelectedZZCCMode();
  if (mode < 0) return;
  page->SelectZZCCMode(mode);
  StoreAndApplyLight(keyboard, [&](LightInfo& info) { info.ZZCCLedMode = static_cast<BYTE>(mode); });
  WriteCurrentSettings(keyboard);
}

void CMainWnd::OnLightPalletColorChanged() {
  COstrelUSBDevice* device = GetCurrentDevice();
  CLightControlUI* page = device ? device->GetLightControlPage() : nullptr;
  if (!page) return;
  const DWORD colour = page->GetPalletColor();
  device->GetCommandLink().SetSyncFlag(FALSE);
  StoreChosenColour(device, page, colour);
  page->SetColorButton(colour);
  WriteCurrentSettings(device);
}

namespace {

// One of the three colour edits of the light page (0 red, 1 green, 2 blue).
struct ColourEdit {
  CDuiString (CLightControlUI::*get)();
  void (CLightControlUI::*set)(LPCTSTR);
  BYTE LightInfo::*byte;
};
constexpr ColourEdit kColourEdits[3] = {
    {&CLightControlUI::GetRedText, &CLightControlUI::SetRedText, &LightInfo::Red},
    {&CLightControlUI::GetGreenText, &CLightControlUI::SetGreenText, &LightInfo::Green},
    {&CLightControlUI::GetBlueText, &CLightControlUI::SetBlueText, &LightInfo::Blue},
};

}  // namespace

// A colour edit lost the focus: its number, limited to 0..255 (an empty, non-numeric or negative
// text reads as 0), is stored and, when it is not what was typed, shown in the edit.
static void OnLightColourEdited(CMainWnd& window, int component) {
  COstrelUSBDevice* device = window.GetCurrentDevice();
  CLightControlUI* page = device ? device->GetLightControlPage() : nullptr;
  if (!page) return;
  const ColourEdit& edit = kColourEdits[component];
  bool clean = false;
  const int value = ParseColourComponent((page->*edit.get)(), clean);
  if (!clean) (page->*edit.set)(std::to_wstring(value).c_str());
  device->GetCommandLink().SetSyncFlag(FALSE);
  LightInfo stored;
  StoreAndApplyLight(device, [&](LightInfo& info) {
    info.*edit.byte = static_cast<BYTE>(value);
    info.MultiColor = 0;
    stored = info;
  });
  page->SetSevenColor(0);
  page->SetPalletColor(Argb(stored.Red, stored.Green, stored.Blue));
  window.WriteCurrentSettings(device);
}

void CMainWnd::OnLightRedEdited() { OnLightColourEdited(*this, 0); }
void CMainWnd::OnLightGreenEdited() { OnLightColourEdited(*this, 1); }
void CMainWnd::OnLightBlueEdited() { OnLightColourEdited(*this, 2); }

void CMainWnd::OnSevenColorChanged() {
  COstrelUSBDevice* device = GetCurrentDevice();
  CLightControlUI* page = device ? device->GetLightControlPage() : nullptr;
  if (!page) return;
  const int value = page->IsSevenColor() ? 1 : 0;
  device->GetCommandLink().SetSyncFlag(FALSE);
  page->SetSevenColor(value);
  StoreAndApplyLight(device, [&](LightInfo& info) { info.MultiColor = static_cast<BYTE>(value); });
  WriteCurrentSettings(device);
}

void CMainWnd::OnPresetColorClicked(int index) {
  COstrelUSBDevice* device = GetCurrentDevice();
  CLightControlUI* page = device ? device->GetLightControlPage() : nullptr;
  if (!page) return;
  const DWORD colour = page->GetPresetColor(index);
  StoreChosenColour(device, page, colour);
  page->SetPalletColor(colour);
  WriteCurrentSettings(device);
}

void CMainWnd::OnLightDirectionChanged(int direction) {
  COstrelUSBDevice* device = GetCurrentDevice();
  if (!device) return;
  if (CLightControlUI* page = device->GetLightControlPage()) page->SetDirection(direction);
  device->GetCommandLink().SetSyncFlag(FALSE);
  StoreAndApplyLight(device, [&](LightInfo& info) { info.Fx = static_cast<BYTE>(direction); });
  WriteCurrentSettings(device);
}

void CMainWnd::FillCustomLightColors(int on) {
  if (COstrelKeyboardDevice* keyboard = AsKeyboard(GetCurrentDevice())) keyboard->FillCustomLightColors(on != 0 ? 1 : 0);
}

void CMainWnd::ToggleKeyboardLight() {
  if (COstrelKeyboardDevice* keyboard = AsKeyboard(GetCurrentDevice())) keyboard->OnLightOnOff();
}

void CMainWnd::ApplyLightToAllDevices() {
  COstrelUSBDevice* current = GetCurrentDevice();
  if (!current) return;
  const LightInfo info = current->GetLightInfo();
  LightSyncSettings settings = LoadLightSyncSettings();
  if (const BYTE* codes = SyncCodesOfKind(current->GetKind())) {
    const BYTE* found = std::find(codes, codes + kSyncModes, info.SelectItem);
    if (found == codes + kSyncModes) return;  // a mode the synchronisation does not know
    settings.mode = static_cast<BYTE>(found - codes);
  }
  settings.brightness = info.Light;
  settings.speed = info.Speed;
  settings.direction = info.Fx;
  settings.colourful = info.MultiColor;
  settings.red = info.Red;
  settings.green = info.Green;
  settings.blue = info.Blue;
  StoreLightSyncSettings(settings);

  struct Family {
    const std::vector<COstrelUSBDevice*>& devices;
    const BYTE* codes;
  };
  const Family families[] = {{m_keyboardDevices, kKeyboardSyncCodes},
                             {m_mouseDevices, kMouseSyncCodes},
                             {m_padDevices, kPadHeadsetSyncCodes},
                             {m_headsetDevices, kPadHeadsetSyncCodes}};
  for (const Family& family : families) {
    LightInfo record = info;
    record.SelectItem = family.codes[settings.mode];
    for (COstrelUSBDevice* device : family.devices) {
      if (!device || !device->GetCommandLink().IsOpen()) continue;
      device->GetCommandLink().SetSyncFlag(TRUE);
      if (CLightControlUI* page = device->GetLightControlPage()) page->SetLightInfo(record);
      device->SetLightInfo(record);
      device->SaveProfile();
      device->ApplyProfile();
      WriteCurrentSettings(device);
    }
  }
}

// --- Music lighting -------------------------------------------------------------------------

namespace {

// The audio chain: the setting read with readColour, changed, stored, the profile saved and
// applied (nothing is written to the device's settings). A lighting page that lacks one of its
// music controls is a fault of the skin: traced, and nothing changes.
void RunAudioChain(COstrelUSBDevice* device, int readColour, const std::function<void(AudioLightInfo&)>& change) {
  try {
    AudioLightInfo info = device->GetAudioLightInfo(readColour);
    change(info);
    device->SetAudioLightInfo(info);
    device->SaveProfile();
    device->ApplyProfile();
  } catch (const CLightControlError& error) {
    DebugTrace(L"music light: " + Utf8ToWide(error.what()) + L"\n");
  }
}

void SetBackground(AudioLightInfo& info, DWORD colour) {
  info.BkColorR = RedOf(colour);
  info.BkColorG = GreenOf(colour);
  info.BkColorB = BlueOf(colour);
}

void SetForeground(AudioLightInfo& info, DWORD colour) {
  info.FgColorR = RedOf(colour);
  info.FgColorG = GreenOf(colour);
  info.FgColorB = BlueOf(colour);
}

}  // namespace

void CMainWnd::OnAudioLightModeChanged() {
  if (COstrelUSBDevice* device = GetCurrentDevice()) RunAudioChain(device, 1, [](AudioLightInfo&) {});
}

void CMainWnd::OnAudioColorTargetChanged() {
  if (COstrelUSBDevice* device = GetCurrentDevice()) RunAudioChain(device, 0, [](AudioLightInfo&) {});
}

void CMainWnd::ClearAudioBackground() {
  if (COstrelUSBDevice* device = GetCurrentDevice())
    RunAudioChain(device, 1, [](AudioLightInfo& info) { SetBackground(info, 0); });
}

void CMainWnd::OnAudioPalletColorChanged() {
  COstrelUSBDevice* device = GetCurrentDevice();
  CLightControlUI* page = device ? device->GetLightControlPage() : nullptr;
  if (!page) return;
  const DWORD colour = page->GetAudioPalletColor();
  RunAudioChain(device, 1, [&](AudioLightInfo& info) {
    if (info.ColorTypeFlags) {
      const AudioLightInfo before = info;
      SetForeground(info, colour);
      if (info.FgColorR != before.FgColorR || info.FgColorG != before.FgColorG || info.FgColorB != before.FgColorB)
        info.SevenColorFlags = 0;
    } else {
      SetBackground(info, colour);
    }
  });
}

void CMainWnd::OnAudioPresetColorClicked(int index) {
  COstrelUSBDevice* device = GetCurrentDevice();
  CLightControlUI* page = device ? device->GetLightControlPage() : nullptr;
  if (!page) return;
  const DWORD colour = page->GetAudioPresetColor(index);
  RunAudioChain(device, 1, [&](AudioLightInfo& info) {
    if (info.ColorTypeFlags) {
      SetForeground(info, colour);
      info.SevenColorFlags = 0;
    } else {
      SetBackground(info, colour);
    }
  });
}

void CMainWnd::OnAudioColorEdited(int component) {
  COstrelUSBDevice* device = GetCurrentDevice();
  CLightControlUI* page = device ? device->GetLightControlPage() : nullptr;
  if (!page || component < 0 || component > 2) return;
  static constexpr const wchar_t* kEdits[3] = {L"deng_audioedit_R", L"deng_audioedit_G", L"deng_audioedit_B"};
  try {
    bool clean = false;
    const int value = ParseColourComponent(page->GetAudioEditText(component), clean);
    if (!clean)
      if (auto* edit = pages::FindPageControl(page, kEdits[component])) edit->SetText(std::to_wstring(value).c_str());
    RunAudioChain(device, 0, [&](AudioLightInfo& info) {
      BYTE* target = info.ColorTypeFlags ? &info.FgColorR : &info.BkColorR;
      target[component] = static_cast<BYTE>(value);
      if (info.ColorTypeFlags) info.SevenColorFlags = 0;
    });
  } catch (const CLightControlError& error) {
    DebugTrace(L"music light: " + Utf8ToWide(error.what()) + L"\n");
  }
}

// --- Keyboard screen editor -----------------------------------------------------------------

void CMainWnd::ShowScreenEditor() {
  COstrelKeyboardDevice* keyboard = AsKeyboard(GetCurrentDevice());
  if (!keyboard) return;
  if (keyboard->GetScreenState().canvas == nullptr) {
    keyboard->CreateScreenWnd(m_hWnd, m_dpi);
    InitScreenEditorFrames();
  } else if (keyboard->HasScreenWnd()) {
    keyboard->ShowScreenWnd();
  } else {
    // Closed from its title bar: a fresh window over the current frame. Its undo history starts
    // anew, so strokes not saved yet are remembered as unsaved frames for the page guard.
    if (ScreenUndoIndex != 0) g_screenFramesChanged = 1;
    keyboard->ReopenScreenWnd(m_hWnd, m_dpi);
  }
}

void CMainWnd::InitScreenEditorFrames() {
  COstrelKeyboardDevice* keyboard = AsKeyboard(GetCurrentDevice());
  if (!keyboard) return;
  keyboard->InitScreenEditor();
  keyboard->LoadFrameIntoCanvas(0);
  keyboard->ResetUndoHistory();
}

void CMainWnd::CloseScreenEditor() {
  if (COstrelKeyboardDevice* keyboard = AsKeyboard(GetCurrentDevice())) keyboard->CloseScreenEditor();
}

void CMainWnd::HideScreenEditors() {
  auto* layout = dynamic_cast<CContainerUI*>(m_pm.FindControl(_T("device_select_layout")));
  if (!layout) return;
  for (int i = 0; i < layout->GetCount(); ++i) {
    auto* tab = dynamic_cast<CDeviceOptionUI*>(layout->GetItemAt(i));
    if (!tab || !tab->IsShown()) continue;
    if (auto* keyboard = dynamic_cast<COstrelKeyboardDevice*>(tab->GetDevice())) {
      keyboard->HideScreenWnd();
      return;
    }
  }
}

void CMainWnd::ShowScreenFunctionPage() {
  if (COstrelKeyboardDevice* keyboard = AsKeyboard(GetCurrentDevice())) keyboard->ShowScreenFunctionPage();
}

void CMainWnd::SelectScreenFunction(int page) {
  if (COstrelKeyboardDevice* keyboard = AsKeyboard(GetCurrentDevice())) keyboard->SelectScreenFunction(page);
}

namespace {

constexpr wchar_t kPictureFilter[] = L"(*.jpg;*.bmp;*.png)\0*.jpg;*.bmp;*.png\0";
constexpr wchar_t kVideoOpenFilter[] = L"Profile Files(*.gif;*.avi)\0*.gif;*.avi\0";
constexpr wchar_t kVideoSaveFilter[] = L"(*.avi)\0*.avi\0";

}  // namespace

void CMainWnd::ImportScreenImage() {
  ImportScreenFile(kPictureFilter, &COstrelKeyboardDevice::ImportImage, _T("import_erro_text"), 1);
}

void CMainWnd::ImportScreenVideo() {
  ImportScreenFile(kVideoOpenFilter, &COstrelKeyboardDevice::ImportVideo, _T("message_erro_over_text"), 0);
}

void CMainWnd::ExportScreenImage() { ExportScreenFile(kPictureFilter, &COstrelKeyboardDevice::ExportImage); }

void CMainWnd::ExportScreenVideo() { ExportScreenFile(kVideoSaveFilter, &COstrelKeyboardDevice::ExportVideo); }

void CMainWnd::ImportScreenFile(LPCTSTR filter, int (COstrelKeyboardDevice::*import)(const std::wstring&),
                                LPCTSTR refusal, int buttons) {
  COstrelKeyboardDevice* keyboard = AsKeyboard(GetCurrentDevice());
  if (!keyboard) return;
  CDuiString path;
  if (!OpenFileDialog(filter, m_hWnd, path) || path.IsEmpty()) return;
  if ((keyboard->*import)(path.str()) == -1) {
    AskUser(refusal, 1, buttons);
    return;
  }
  g_screenFramesChanged = 1;
}

void CMainWnd::ExportScreenFile(LPCTSTR filter, bool (COstrelKeyboardDevice::*write)(const std::wstring&)) {
  COstrelKeyboardDevice* keyboard = AsKeyboard(GetCurrentDevice());
  if (!keyboard) return;
  CDuiString path;
  if (SaveFileDialog(filter, m_hWnd, path) && !path.IsEmpty()) (keyboard->*write)(path.str());
}

bool CMainWnd::PickColor(DWORD& colour) {
  // The picker covers the main window, modal, without its seven-colour choice.
  CColorSelectWnd picker;
  if (!picker.Create(m_hWnd, _T("PalletDialog"), WS_POPUP | WS_VISIBLE, WS_EX_TOOLWINDOW, 0, 0, 800, 572)) return false;
  m_hColorWnd = picker.GetHWND();
  picker.SetDpi(m_dpi);
  picker.SetColor(colour);
  picker.Set7ColorEnabled(false);
  picker.CenterWindow();
  const UINT result = picker.ShowModal();
  m_hColorWnd = nullptr;
  if (result != 1) return false;
  colour = picker.GetColor();
  return true;
}

void CMainWnd::ChoosePenColor() {
  if (m_hColorWnd) return;  // a picker is open already
  COstrelKeyboardDevice* keyboard = AsKeyboard(GetCurrentDevice());
  if (!keyboard) return;
  DWORD colour = keyboard->GetPenColor();
  if (PickColor(colour)) keyboard->SetPenColor(colour);
}

void CMainWnd::ChooseBackgroundColor() {
  if (m_hColorWnd) return;
  COstrelKeyboardDevice* keyboard = AsKeyboard(GetCurrentDevice());
  if (!keyboard) return;
  DWORD colour = keyboard->GetBkColor();
  if (PickColor(colour)) keyboard->SetBkColor(colour);
}

// --- Other forwarders -----------------------------------------------------------------------

void CMainWnd::ShowMouseSettingsTab(int tab) {
  // Only a mouse has these tabs (receivers included).
  if (COstrelMouseDevice* mouse = AsMouse(GetCurrentDevice())) mouse->ShowSettingsTab(tab);
}

void CMainWnd::ToggleProfileMenu() {
  COstrelUSBDevice* device = GetCurrentDevice();
  CDeviceProfileUI* bar = device ? device->GetProfileBar() : nullptr;
  if (bar) bar->ShowProfileMenu(bar->IsProfileMenuVisible() ? 0 : 1);
}

void CMainWnd::OnKeyShakeChanged() {
  COstrelKeyboardDevice* keyboard = AsKeyboard(GetCurrentDevice());
  if (!keyboard) return;
  const int value = keyboard->GetKeyShake();
  keyboard->SetKeyShake(value);
  KeyboardSystemStages stages = keyboard->GetSystemSettings();
  stages.KeyShake = static_cast<WORD>(value);
  keyboard->SetSystemSettings(stages);
  keyboard->SaveProfile();
  WriteCurrentSettings(keyboard);
}
