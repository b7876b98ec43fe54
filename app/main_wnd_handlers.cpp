// The page handlers: every "click", "selectchanged", "valuechanged", "movevaluechanged",
// "itemselect", "colorchanged", "killfocus", "setfocus", "itemactivate" and "windowsize" of the
// main window and its device pages is matched here by the sender's name (without regard to case,
// except five buttons) and turned into a forwarder call (main_wnd_forwarders.cpp), a command of
// the profile, key, macro and gun pages, or a small job done here. Every device action needs a
// current device, and the kind its table names.
#include <algorithm>
#include <cwchar>
#include <string>

#include "app/main_wnd.h"
#include "app/main_wnd_kinds.h"
#include "app/skin_frame.h"
#include "device_core/device_link.h"
#include "device_core/text_helpers.h"
#include "device_core/trace_log.h"
#include "devices/keyboard_codec.h"
#include "pages/control_lookup.h"
#include "pages/device_option_ui.h"
#include "pages/key_set_control_ui.h"
#include "pages/msg_progress_wnd.h"
#include "pages/msg_wnd.h"
#include "pages/screen_wnd.h"
#include "platform/win/winsession.h"
#include "platform/win/winshell.h"

using namespace DuiLib;

namespace {

MainMessageBoxFn& TestMessageBox() {
  static MainMessageBoxFn fn;
  return fn;
}

bool Is(const CDuiString& name, LPCTSTR text) { return name.CompareNoCase(text) == 0; }

// Indexed names: the prefix (without regard to case) and the number after it. Negative numbers
// are never an index.
struct IndexedName {
  std::wstring prefix;
  int index = -1;
  bool valid = false;
  bool Has(LPCTSTR p) const { return valid && CDuiString(prefix.c_str()).CompareNoCase(p) == 0; }
};

IndexedName Split(const CDuiString& name) {
  IndexedName n;
  n.valid = SplitNameIndex(name.str(), n.prefix, n.index) && n.index >= 0;
  return n;
}

// DPI stages a mouse keeps.
constexpr int kDpiStages = 5;
// Picture keys of the key page.
constexpr int kPictureKeys = 126;
// The value range of the manual DPI edits.
constexpr int kManualDpiMin = 200;
constexpr int kManualDpiMax = 6500;
// The keyboard's key debounce steps.
constexpr int kKeyShakeMax = 4;

// The mouse's DPI stage list with stage i present (lengthened with empty stages), i within 0..4.
std::vector<DpiStage> StagesWith(COstrelMouseDevice& mouse, int i) {
  std::vector<DpiStage> stages = mouse.GetDpiStages();
  if (static_cast<int>(stages.size()) < i + 1) stages.resize(static_cast<std::size_t>(i) + 1);
  return stages;
}

// Stage i's DPI from its slider position: shown on the page, kept in the stage list and saved in
// the profile (the caller sends the settings block).
void StoreDpiStage(COstrelMouseDevice& mouse, int i, int position) {
  mouse.SetDpiStageValue(i, position);
  std::vector<DpiStage> stages = StagesWith(mouse, i);
  stages[static_cast<std::size_t>(i)].StageDPIX = static_cast<WORD>(position);
  mouse.SetDpiStages(stages);
  mouse.SaveProfile();
}

// The mouse's system stages changed by change, handed to the mouse as its three words and saved in
// the profile.
template <class Change>
void StoreMouseStages(COstrelMouseDevice& mouse, Change change) {
  MouseSystemStages s = mouse.GetSystemStages();
  change(s);
  mouse.SetSystemStages(s.Word(0), s.Word(1), s.Word(2));
  mouse.SaveProfile();
}

// One field of the keyboard's system settings set and saved in the profile (the caller sends the
// settings block where the field travels in it).
void StoreKeyboardSetting(COstrelKeyboardDevice& keyboard, WORD KeyboardSystemStages::*field, int value) {
  KeyboardSystemStages s = keyboard.GetSystemSettings();
  s.*field = static_cast<WORD>(value);
  keyboard.SetSystemSettings(s);
  keyboard.SaveProfile();
}

// The keyboard's three flag options, each kept in its field of the settings block.
struct KeyboardFlagOption {
  const wchar_t* name;
  WORD KeyboardSystemStages::*field;
  bool (COstrelKeyboardDevice::*selected)();
};
constexpr KeyboardFlagOption kKeyboardFlagOptions[] = {
    {L"winlockflag_option", &KeyboardSystemStages::WinFlag, &COstrelKeyboardDevice::GetWinLockOption},
    {L"wflag_option", &KeyboardSystemStages::WFlag, &COstrelKeyboardDevice::GetWFlagOption},
    {L"6flag_option", &KeyboardSystemStages::Key6Flag, &COstrelKeyboardDevice::GetKey6FlagOption},
};

// The key-set page of a keyboard or mouse page.
CKeySetControlUI* KeySetPage(COstrelUSBDevice* device) {
  return device ? pages::FindPageControl<CKeySetControlUI>(device, L"KeySetControlItem") : nullptr;
}

// The second stages: a choice in one of these combos, or leaving one of these edits, writes the
// key function at once.
constexpr const wchar_t* kKeyFunctionCombos[] = {
    L"keyset_function_combo",  L"keyset_mousekey_combo", L"keyset_mouseswing_combo", L"keyset_mousewheel_combo",
    L"keyset_mousedpi_combo",  L"keyset_media_combo",    L"keyset_system_combo",     L"keyset_macro_combo",
    L"keyset_macro_over_combo", L"keyset_gunkey_combo",  L"keyset_combokey_combo"};
constexpr const wchar_t* kKeyFunctionEdits[] = {
    L"keyset_mouseswing_num_edit",     L"keyset_mouseswing_delay_edit", L"keyset_mouseswing_speed_edit",
    L"keyset_mousewheel_num_edit",     L"keyset_mousewheel_delay_edit", L"keyset_mousewheel_speed_edit",
    L"keyset_mousefire_interval_edit", L"keyset_mousefire_num_edit",    L"keyset_macro_cycle_edit"};

template <std::size_t N>
bool IsOneOf(const CDuiString& name, const wchar_t* const (&names)[N]) {
  return std::any_of(std::begin(names), std::end(names), [&](const wchar_t* n) { return Is(name, n); });
}

}  // namespace

void SetMainMessageBoxForTesting(MainMessageBoxFn fn) { TestMessageBox() = std::move(fn); }

UINT CMainWnd::AskUser(LPCTSTR text, int isResourceText, int buttons, LPCTSTR title) {
  if (TestMessageBox()) return TestMessageBox()(title, text, isResourceText, buttons);
  return ShowMessageBox(m_hWnd, title, text, m_dpi, isResourceText, buttons);
}

void CMainWnd::OnWindowSize(TNotifyUI& msg) {
  if (!msg.pSender || !Is(msg.pSender->GetName(), _T("root"))) return;
  if (m_displayChanged) {
    // Placed again once after a display change.
    m_displayChanged = 0;
    RestoreWindow();
  }
}

void CMainWnd::OnColorChanged(TNotifyUI& msg) {
  if (!msg.pSender) return;
  const CDuiString& name = msg.pSender->GetName();
  if (Is(name, _T("deng_Color_Pallet"))) {
    OnLightPalletColorChanged();
  } else if (Is(name, _T("deng_audioColor_Pallet"))) {
    OnAudioPalletColorChanged();
  }
}

// --- Clicks ---------------------------------------------------------------------------------

void CMainWnd::OnControlClick(TNotifyUI& msg) {
  CControlUI* sender = msg.pSender;
  if (!sender) return;
  const CDuiString name = sender->GetName();

  // Stage 1: the window.
  if (Is(name, _T("closebtn"))) {
    CloseToTrayOrExit();
    return;
  }
  if (Is(name, _T("nodevice_ok_btn"))) {
    ::ShowWindow(m_hWnd, SW_HIDE);
  } else if (Is(name, _T("control_light_status"))) {
    m_lightControl = m_lightControl ? 0 : 1;
    DWORD recipients = BSM_APPLICATIONS;
    BroadcastSystemMessageW(BSF_POSTMESSAGE, &recipients, UWM_LIGHT_CONTROL_STATE_MSG, 1, m_lightControl);
    sender->SetText(m_lightControl ? L"控制灯光" : L"不控制灯光");
    SetLightControlAll(m_lightControl);
  } else if (sender == m_minBtn) {
    ::SendMessageW(m_hWnd, WM_SYSCOMMAND, SC_MINIMIZE, 0);
    HideScreenEditors();
    return;
  } else if (sender == m_maxBtn) {
    ::SendMessageW(m_hWnd, WM_SYSCOMMAND, SC_MAXIMIZE, 0);
    return;
  } else if (sender == m_restoreBtn) {
    ::SendMessageW(m_hWnd, WM_SYSCOMMAND, SC_RESTORE, 0);
    return;
  } else if (sender == m_skinBtn) {
    ShowSkinFrame();
  } else if (sender == m_setBtn) {
    ShowSetWnd(0);
  }

  // Stage 2: indexed names.
  const IndexedName indexed = Split(name);
  if (indexed.Has(_T("key_"))) {
    ValidateKeyAssignment(indexed.index);
  } else if (indexed.Has(_T("color_option_"))) {
    OnPresetColorClicked(indexed.index);
  } else if (indexed.Has(_T("audiocolor_option_"))) {
    OnAudioPresetColorClicked(indexed.index);
  } else if (indexed.Has(_T("windowdeviceset_"))) {
    const std::uintptr_t thread = _beginthreadex(nullptr, 0, &CMainWnd::OpenMouseControlPanelThreadProc,
                                                 reinterpret_cast<void*>(static_cast<std::intptr_t>(indexed.index)),
                                                 0, nullptr);
    if (thread) ::CloseHandle(reinterpret_cast<HANDLE>(thread));  // detached
  } else if (indexed.Has(_T("DPI_color_option_"))) {
    ShowDpiColorPicker(indexed.index);
  }

  // Stage 3: whole names; the first match acts. kb: only with a keyboard as current device.
  COstrelUSBDevice* current = GetCurrentDevice();
  COstrelKeyboardDevice* kb = AsKeyboard(current);
  struct Action {
    const wchar_t* name;
    bool exact;  // compared with letter case
    bool keyboard;
    std::function<void()> run;
  };
  const Action actions[] = {
      {L"default_btn", false, false, [&] { RestoreDefaults(); }},
      {L"reset_repeat_btn", false, true, [&] { kb->ClearRepeatTest(); }},
      {L"device_add_btn", false, false, [&] { NewProfile(); }},
      {L"device_sub_btn", false, false, [&] { DeleteProfile(); }},
      {L"device_export_btn", false, false, [&] { ExportProfile(); }},
      {L"device_import_btn", false, false, [&] { ImportProfile(); }},
      {L"device_copy_btn", false, false, [&] { CopyProfile(); }},
      {L"device_reset_btn", false, false, [&] { ResetProfile(); }},
      {L"device_profile_edit_save_btn", false, false, [&] { RenameProfile(); }},
      {L"key_butt_keysave", false, false, [&] { ApplyKeyFunction(); }},
      {L"key_butt_keydefalut", false, false, [&] { ShowDefaultKeyFunction(); }},
      {L"key_butt_keycancel", false, false, [&] { CancelKeyFunction(); }},
      {L"key_butt_prosave", false, false, [&] { WriteKeysAndMacros(); }},
      // The record command marks m_macroRecording itself, only when a recording really started.
      {L"macro_btn_starredio", false, false, [&] { OnMacroRecordStart(); }},
      {L"macro_btn_stopredio", false, false,
       [&] {
         StopMacroRecording();
         m_macroRecording = 0;
       }},
      {L"macro_btn_name_add", false, false, [&] { AddMacro(); }},
      {L"macro_btn_name_sub", false, false, [&] { DeleteMacro(); }},
      {L"macro_btn_name_edit", false, false, [&] { RenameMacro(); }},
      {L"macro_btn_save", false, false, [&] { SaveMacro(); }},
      {L"macro_btn_cancel", false, false, [&] { CancelMacroEdit(); }},
      {L"macro_btn_export", false, false, [&] { ExportMacro(); }},
      {L"macro_btn_import", false, false, [&] { ImportMacro(); }},
      {L"macro_btn_up", false, false, [&] { MoveMacroEventUp(); }},
      {L"macro_btn_down", false, false, [&] { MoveMacroEventDown(); }},
      {L"macro_btn_uptop", false, false, [&] { MoveMacroEventToTop(); }},
      {L"macro_btn_downbottom", false, false, [&] { MoveMacroEventToBottom(); }},
      {L"macro_btn_delete", false, false, [&] { DeleteMacroEvent(); }},
      {L"macro_btn_deleteall", false, false, [&] { DeleteAllMacroEvents(); }},
      {L"shootdate_save_btn", false, false, [&] { WriteShootData(); }},
      {L"shootdate_reset_btn", false, false, [&] { ResetSelectedGun(); }},
      {L"shootdate_import_btn", false, false, [&] { ImportShootData(); }},
      {L"shootdate_export_btn", false, false, [&] { ExportShootData(); }},
      {L"bullet_selected_prev", false, false, [&] { SelectAdjacentBullet(0); }},
      {L"bullet_selected_next", false, false, [&] { SelectAdjacentBullet(1); }},
      {L"custom_bright_color_btn", false, false, [&] { FillCustomLightColors(1); }},
      {L"custom_off_color_btn", false, false, [&] { FillCustomLightColors(0); }},
      {L"deng_same_mode", false, false, [&] { ApplyLightToAllDevices(); }},
      {L"hs_EQ_btn_save", false, false, [&] { SaveEqPreset(); }},
      {L"hs_EQ_btn_delete", false, false, [&] { DeleteEqPreset(); }},
      {L"profile_fun_spread_btn", true, false, [&] { ToggleProfileMenu(); }},
      {L"macro_inset_moveleftkey_btn", true, false,
       [&] {
         InsertMacroHorizontalMove(1);
         SaveMacro();
       }},
      {L"macro_inset_moverightkey_btn", true, false,
       [&] {
         InsertMacroHorizontalMove(0);
         SaveMacro();
       }},
      {L"macro_inset_moveupkey_btn", true, false,
       [&] {
         InsertMacroVerticalMove(1);
         SaveMacro();
       }},
      {L"macro_inset_movedownkey_btn", true, false,
       [&] {
         InsertMacroVerticalMove(0);
         SaveMacro();
       }},
      {L"device_select_prev", false, false, [&] { SelectPreviousDeviceTab(); }},
      {L"device_select_next", false, false, [&] { SelectNextDeviceTab(); }},
      {L"Close_bkColor_btn", false, false, [&] { ClearAudioBackground(); }},
      {L"music_setting_btn", false, false, [&] { ShowMusicWnd(); }},
      {L"uploading_frame_btn", false, true,
       [&] {
         if (kb->StartFrameUpload() == keyboard::kUploadRefused) AskUser(_T("upload_erro_text"), 1, 1);
       }},
      {L"uploading_all_frame_btn", false, true, [&] { UploadAnimation(kb); }},
      {L"add_frame_btn", false, true,
       [&] {
         if (kb->AddScreenFrame() == -1) AskUser(_T("message_erro_over_text"), 1, 0);
       }},
      {L"import_pictrue_btn", false, false, [&] { ImportScreenImage(); }},
      {L"import_gif_btn", false, false, [&] { ImportScreenVideo(); }},
      {L"reversal_frame_btn", false, true, [&] { kb->InvertCanvas(); }},
      {L"reversal_all_frame_btn", false, true, [&] { kb->InvertAllFrames(); }},
      {L"delete_frame_btn", false, true,
       [&] {
         if (kb->DeleteScreenFrame() == -1) AskUser(_T("delete_erro_text"), 1, 1);
       }},
      {L"clear_frame_btn", false, true, [&] { kb->ClearCanvas(); }},
      {L"clear_all_frame_btn", false, true,
       [&] {
         // The keyboard clears the frames and their file and closes its editor; a fresh one
         // shows the empty frame.
         kb->ClearAllFrames();
         g_screenFramesChanged = 0;
         ShowScreenEditor();
       }},
      {L"save_frame_btn", false, true, [&] { SaveScreenFrames(kb, false); }},
      {L"save_all_frame_btn", false, true, [&] { SaveScreenFrames(kb, true); }},
      {L"screen_undo_btn", false, true, [&] { kb->UndoCanvas(); }},
      // The screen tab clicked while its page is shown (no selection change): an editor closed
      // from its title bar comes back.
      {L"screen_Op_tab", false, true,
       [&] {
         if (g_screenPageShown != 0) ShowScreenEditor();
       }},
      {L"save_to_bin", false, true, [&] { kb->DumpFrameHex(); }},
      {L"save_pictrue_btn", false, false, [&] { ExportScreenImage(); }},
      {L"save_gif_btn", false, false, [&] { ExportScreenVideo(); }},
      {L"Pen_Color_Opation", false, false, [&] { ChoosePenColor(); }},
      {L"Bkground_Color_Opation", false, false, [&] { ChooseBackgroundColor(); }},
  };
  for (const Action& action : actions) {
    const bool match = action.exact ? name.str() == action.name : Is(name, action.name);
    if (!match) continue;
    if (!action.keyboard || kb) action.run();
    return;
  }
}

void CMainWnd::SaveScreenFrames(COstrelKeyboardDevice* keyboard, bool all) {
  const bool written = all ? keyboard->SaveAllFrames() : keyboard->SaveCurrentFrame();
  const keyboard::ScreenEditorState& state = keyboard->GetScreenState();
  // Only the list of all frames is refused past the mode's limit; one frame is saved whatever
  // the count.
  if (all && state.frameCount > state.frameLimit) {
    AskUser(_T("message_erro_over_text"), 1, 0);
  } else if (!written) {
    AskUser(_T("save_erro_text"), 1, 0);
  } else {
    // Only what is on disk counts as saved: the changed flag stays after a refusal or a failure.
    AskUser(_T("save_succeed"), 1, 1);
    g_screenFramesChanged = 0;
  }
}

void CMainWnd::UploadAnimation(COstrelKeyboardDevice* keyboard) {
  const int result = keyboard->StartAnimationUpload();
  if (result == keyboard::kUploadRefused) {
    AskUser(_T("upload_erro_text"), 1, 1);
  } else if (result == keyboard::kUploadOverCapacity) {
    const int capacity = keyboard::DecodeDeviceInfo(keyboard->GetDeviceInfo()).screenCapacity;
    AskUser(FormatLanguageText(_T("upload_erro_over_text"), capacity), 0, 0);
  } else if (result == keyboard::kUploadNeedsConfirm) {
    if (AskUser(_T("message_wait_text"), 1, 1)) {
      LongUploadFlag = 1;
      keyboard->StartAnimationUpload();  // its progress box is modal: the upload has ended here
    }
  }
  LongUploadFlag = 0;
}

// --- Selections -----------------------------------------------------------------------------

void CMainWnd::OnItemSelect(TNotifyUI& msg) {
  if (!msg.pSender) return;
  const CDuiString name = msg.pSender->GetName();
  COstrelUSBDevice* current = GetCurrentDevice();
  if (!current) return;
  COstrelKeyboardDevice* kb = AsKeyboard(current);
  if (Is(name, _T("device_profile_combo"))) {
    ::SetTimer(m_hWnd, TIMER_APPLY_PROFILE, 400, nullptr);
  } else if (Is(name, _T("light_combo_modeSelect"))) {
    OnLightModeSelected();
  } else if (Is(name, _T("light_combo_custommodeSelect"))) {
    OnCustomLightSlotSelected();
  } else if (Is(name, _T("keyset_function_combo"))) {
    OnKeyFunctionSelected();
  } else if (Is(name, _T("keyset_macro_over_combo"))) {
    OnMacroRunModeSelected();
  } else if (Is(name, _T("macro_name_list"))) {
    ShowSelectedMacro();
  } else if (Is(name, _T("custom_eq_name_combo"))) {
    ApplySelectedEqPreset();
  } else if (Is(name, _T("light_combo_ZZCCmodeSelect"))) {
    OnSecondaryLightModeSelected();
  } else if (Is(name, _T("light_combo_audiomodeSelect"))) {
    OnAudioLightModeChanged();
  } else if (Is(name, _T("Screen_tool_combo_Select"))) {
    if (kb) kb->OnScreenToolSelect();
  } else if (Is(name, _T("Pixel_size_combo_Select"))) {
    if (kb) kb->OnPixelSizeSelect();
  } else if (Is(name, _T("screen_mode_combo_Select"))) {
    if (kb) kb->OnScreenModeSelect();
  }
  if (IsOneOf(name, kKeyFunctionCombos)) ApplyKeyFunction();
}

void CMainWnd::SwitchFunctionPageGuarded(int page) {
  static constexpr const char* kLogLines[] = {
      "kDeviceDengOptionControlName>isFirst = true", "kDeviceKeyOptionControlName>isFirst = true",
      "kDeviceMacroOptionControlName>isFirst = true", "kDeviceSystemOptionControlName>isFirst = true"};
  if (page < 1 || page > 4) return;
  if (g_screenFramesChanged || ScreenUndoIndex) {
    if (!AskUser(_T("message_text_33"), 1, 1)) {
      ShowFunctionPage(9);  // the screen page stays in front
      return;
    }
    g_screenFramesChanged = 0;
    ScreenUndoIndex = 0;
  }
  isFirst = 1;
  WriteLog(kLogLines[page - 1]);
  g_screenPageShown = 0;
  ShowFunctionPage(page);
  CloseScreenEditor();
}

void CMainWnd::OnSelectChanged(TNotifyUI& msg) {
  if (!msg.pSender) return;
  const CDuiString name = msg.pSender->GetName();
  COstrelUSBDevice* current = GetCurrentDevice();
  COstrelKeyboardDevice* kb = AsKeyboard(current);
  COstrelMouseDevice* ms = AsMouse(current);

  // S3 first among the whole names: the device tab works with or without a current device.
  if (Is(name, _T("device_select"))) {
    OnDeviceTabSelected();
    return;
  }
  if (!current) return;

  // S1: indexed names.
  const IndexedName indexed = Split(name);
  const int i = indexed.index;
  const bool stage = indexed.valid && i < kDpiStages;
  if (indexed.Has(_T("DPI_enable_check_"))) {
    if (ms && stage) {
      const bool enabled = ms->IsDpiStageEnabled(i);
      ms->SetDpiStageEnabled(i, enabled);
      std::vector<DpiStage> stages = StagesWith(*ms, i);
      stages[static_cast<std::size_t>(i)].StageActive = enabled ? 1 : 0;
      ms->SetDpiStages(stages);
      ms->SaveProfile();
      WriteCurrentSettings(ms);
    }
  } else if (indexed.Has(_T("DPI_select_check_"))) {
    if (ms && stage) {
      ms->SelectDpiStage(i);
      std::vector<DpiStage> stages = StagesWith(*ms, kDpiStages - 1);
      for (int k = 0; k < kDpiStages; ++k) {
        const int position = ms->GetDpiStageValue(k);
        ms->SetDpiStageValue(k, position);  // redrawn, the selected stage marked
        stages[static_cast<std::size_t>(k)].StageDPIX = static_cast<WORD>(position);
      }
      ms->SetDpiStages(stages);
      ms->SaveProfile();
      WriteCurrentSettings(ms);
    }
  } else if (indexed.Has(_T("polling_rate_option_"))) {
    if (ms) {
      ms->SelectPollingRate(i);
      StoreMouseStages(*ms, [&](MouseSystemStages& s) { s.ReportStage = static_cast<WORD>(i); });
      WriteCurrentSettings(ms);
    } else if (kb) {
      kb->SetPollingRateOption(i);
      StoreKeyboardSetting(*kb, &KeyboardSystemStages::PollingRate, i);
      WriteCurrentSettings(kb);
    }
  } else if (indexed.Has(_T("repeat_delay_check_"))) {
    if (kb) {
      kb->SetRepeatDelayOption(i);
      StoreKeyboardSetting(*kb, &KeyboardSystemStages::RepeatDelay, i);  // host-side: nothing is sent
    }
  } else if (indexed.Has(_T("mouse_device_seting_option_"))) {
    ShowMouseSettingsTab(i);
  } else if (indexed.Has(_T("shoot_gun_op_"))) {
    OnGunSelected(i);
  } else if (indexed.Has(_T("bullet_op_"))) {
    OnBulletSelected(i);
  } else if (indexed.Has(_T("magic_option_"))) {
    SelectMagicVoice(i);
  } else if (indexed.Has(_T("6533_eq_option_"))) {
    SelectEqPreset(i);
  } else if (indexed.Has(_T("key_ComBox_check_"))) {
    OnModifierOptionSelected(i);
  } else if (indexed.Has(_T("frame_option_"))) {
    if (kb) kb->SelectScreenFrame(i);
  }

  // S2: host-side options (the keyboard's three flags travel in its settings block).
  if (Is(name, _T("pointer_precision_check"))) {
    if (ms) {
      StoreMouseStages(*ms, [&](MouseSystemStages& s) { s.PointerPrecision = ms->IsPointerPrecision() ? 1 : 0; });
    }
  } else if (Is(name, _T("scrolls_page_check"))) {
    if (ms) {
      const int speed = ms->GetScrollSpeed();
      const bool byPage = ms->IsScrollByPage();
      ms->SetScrollSettings(byPage, speed);
      StoreMouseStages(*ms, [&](MouseSystemStages& s) {
        s.WheelScorlllinse = static_cast<WORD>(speed);
        s.ScorllPage = byPage ? 1 : 0;
      });
    }
  } else if (kb) {
    for (const KeyboardFlagOption& flag : kKeyboardFlagOptions) {
      if (!Is(name, flag.name)) continue;
      StoreKeyboardSetting(*kb, flag.field, (kb->*flag.selected)() ? 1 : 0);
      WriteCurrentSettings(kb);
      break;
    }
  }

  // S3: the device page and its function tabs.
  if (Is(name, _T("deng_Op_tab"))) {
    SwitchFunctionPageGuarded(1);
  } else if (Is(name, _T("key_Op_tab"))) {
    SwitchFunctionPageGuarded(2);
  } else if (Is(name, _T("macro_Op_tab"))) {
    SwitchFunctionPageGuarded(3);
  } else if (Is(name, _T("system_Op_tab"))) {
    SwitchFunctionPageGuarded(4);
  } else if (Is(name, _T("cursor_Op_tab")) || Is(name, _T("6533_voice_Op_tab")) || Is(name, _T("magic_Op_tab"))) {
    g_screenPageShown = 0;
    ShowFunctionPage(Is(name, _T("cursor_Op_tab")) ? 5 : Is(name, _T("6533_voice_Op_tab")) ? 6 : 7);
    CloseScreenEditor();
  } else if (Is(name, _T("Virtual7.1_Op_tab"))) {
    ShowFunctionPage(8);
    CloseScreenEditor();
  } else if (Is(name, _T("screen_Op_tab"))) {
    isFirst = 0;
    WriteLog("kDeviceViewScreenOptionControlName>isFirst = false;");
    g_screenPageShown = 1;
    ShowFunctionPage(9);
    ShowScreenEditor();
    ShowScreenFunctionPage();
  } else if (Is(name, _T("frame_option"))) {
    SelectScreenFunction(0);
  } else if (Is(name, _T("uploading_option"))) {
    SelectScreenFunction(1);
  } else if (Is(name, _T("deng_FXL_check"))) {
    OnLightDirectionChanged(1);
  } else if (Is(name, _T("deng_FXR_check"))) {
    OnLightDirectionChanged(0);
  } else if (Is(name, _T("deng_7color_check"))) {
    OnSevenColorChanged();
  } else if (Is(name, _T("bullet_x_check"))) {
    UpdateBulletXText();
  } else if (Is(name, _T("bullet_y_check"))) {
    UpdateBulletYText();
  } else if (Is(name, _T("magic_enable_option"))) {
    ToggleMagicVoice();
  } else if (Is(name, _T("6533_MicIn_option"))) {
    ToggleMicMute();
  } else if (Is(name, _T("6533_MicMoniter_option"))) {
    ToggleMonitorMute();
  } else if (Is(name, _T("deng_7audiocolor_check"))) {
    OnAudioLightModeChanged();
  } else if (Is(name, _T("check_light_on_off"))) {
    ToggleKeyboardLight();
  } else if (Is(name, _T("audio_BkColor_check")) || Is(name, _T("audio_FgColor_check"))) {
    OnAudioColorTargetChanged();
  } else if (Is(name, _T("macro_check_time"))) {
    OnMacroFixedTimeChanged();
  } else if (Is(name, _T("macro_follow_mouse"))) {
    OnMacroFollowMouseChanged();
  }

  // S4: picture keys "keyboard_key_0" to "keyboard_key_125", the number as "%d" writes it.
  if (indexed.Has(_T("keyboard_key_")) && i < kPictureKeys &&
      name.CompareNoCase((L"keyboard_key_" + std::to_wstring(i)).c_str()) == 0) {
    if (kb || ms) {
      if (CKeySetControlUI* page = KeySetPage(current)) page->SelectPictureKey(i);
    }
    ApplyKeyFunction();
  }
}

// --- Values ---------------------------------------------------------------------------------

void CMainWnd::OnValueChanged(TNotifyUI& msg) {
  if (!msg.pSender) return;
  CControlUI* sender = msg.pSender;
  const CDuiString name = sender->GetName();
  COstrelUSBDevice* current = GetCurrentDevice();
  if (!current) return;
  COstrelKeyboardDevice* kb = AsKeyboard(current);
  COstrelMouseDevice* ms = AsMouse(current);
  const IndexedName indexed = Split(name);
  const int i = indexed.index;

  if (indexed.Has(_T("DPI_slider_"))) {
    if (ms && i < kDpiStages) {
      StoreDpiStage(*ms, i, ms->GetDpiStageValue(i));
      WriteCurrentSettings(ms);
    }
  } else if (indexed.Has(_T("6533_eq_hz_slider_"))) {
    SetEqBand(i);
  } else if (Is(name, _T("pointer_speed_slider")) || Is(name, _T("scroll_speed_slider")) ||
             Is(name, _T("double_click_slider"))) {
    if (!ms) return;
    StoreMouseStages(*ms, [&](MouseSystemStages& s) {
      if (Is(name, _T("pointer_speed_slider"))) {
        s.MouseSpeed = static_cast<WORD>(ms->GetPointerSpeed());
      } else if (Is(name, _T("scroll_speed_slider"))) {
        // Moving the slider turns scrolling by page off.
        const int speed = ms->GetScrollSpeed();
        ms->SetScrollSettings(false, speed);
        s.WheelScorlllinse = static_cast<WORD>(speed);
        s.ScorllPage = 0;
      } else {
        s.DoubleClickTime = static_cast<WORD>(ms->GetDoubleClickSpeed());
      }
    });
  } else if (Is(name, _T("repeat_rate_slider"))) {
    if (kb) StoreKeyboardSetting(*kb, &KeyboardSystemStages::Repeat, kb->GetRepeatRate());
  } else if (Is(name, _T("deng_light_slider"))) {
    OnLightBrightnessChanged();
  } else if (Is(name, _T("deng_speed_slider"))) {
    OnLightSpeedChanged();
  } else if (Is(name, _T("6533_MicIn_slider"))) {
    SetMicVolume();
  } else if (Is(name, _T("6533_MicMoniter_slider"))) {
    SetMonitorVolume();
  } else if (Is(name, _T("R_light_slider")) || Is(name, _T("G_light_slider")) || Is(name, _T("B_light_slider"))) {
    const wchar_t letter = static_cast<wchar_t>(std::towupper(name.GetData()[0]));
    const std::wstring label = std::wstring(1, letter) + L"_light_label";
    if (CControlUI* target = m_pm.FindControl(label.c_str())) {
      const auto* slider = dynamic_cast<CSliderUI*>(sender);
      const int value = slider ? slider->GetValue() : 0;
      target->SetText((std::wstring(1, letter) + L" " + std::to_wstring(value)).c_str());
    }
  } else if (Is(name, _T("key_shake_slider"))) {
    OnKeyShakeChanged();
  }
}

void CMainWnd::OnMoveValueChanged(TNotifyUI& msg) {
  if (!msg.pSender) return;
  const CDuiString name = msg.pSender->GetName();
  COstrelUSBDevice* current = GetCurrentDevice();
  if (!current) return;
  const IndexedName indexed = Split(name);
  if (indexed.Has(_T("morvel_DPI_slider_"))) {
    const auto* slider = dynamic_cast<CSliderUI*>(msg.pSender);
    const std::wstring edit = L"morvel_DPI_edit_" + std::to_wstring(indexed.index);
    if (CControlUI* target = m_pm.FindControl(edit.c_str()); target && slider)
      target->SetText(std::to_wstring(slider->GetValue()).c_str());
  } else if (indexed.Has(_T("DPI_slider_"))) {
    // The edit follows the slider while it is dragged; nothing is stored.
    if (COstrelMouseDevice* ms = AsMouse(current); ms && indexed.index < kDpiStages)
      ms->SetDpiStageValue(indexed.index, ms->GetDpiStageValue(indexed.index));
  }
}

// --- Focus ----------------------------------------------------------------------------------

void CMainWnd::OnControlKillFocus(TNotifyUI& msg) {
  if (!msg.pSender) return;
  CControlUI* sender = msg.pSender;
  const CDuiString name = sender->GetName();
  // The key edit's capture hooks stay while the focus left the whole window (wParam 1).
  if (Is(name, _T("keyset_keyboard_text_edit"))) {
    if (msg.wParam == 0) ::SendMessageW(m_hWnd, UWM_HOOK_SWITCH, 0, 0);
    return;
  }
  if (Is(name, _T("device_profile_name_edit"))) {
    sender->SetToolTip(sender->GetText());  // a long profile name stays readable
    return;
  }
  COstrelUSBDevice* current = GetCurrentDevice();
  if (!current) return;
  COstrelKeyboardDevice* kb = AsKeyboard(current);
  const IndexedName indexed = Split(name);
  const int i = indexed.index;

  if (indexed.Has(_T("morvel_DPI_edit_"))) {
    const long typed = std::wcstol(sender->GetText().GetData(), nullptr, 10);
    const int value = static_cast<int>(std::clamp<long>(typed, kManualDpiMin, kManualDpiMax));
    sender->SetText(std::to_wstring(value).c_str());
    const std::wstring sliderName = L"morvel_DPI_slider_" + std::to_wstring(i);
    if (auto* slider = dynamic_cast<CSliderUI*>(m_pm.FindControl(sliderName.c_str()))) slider->SetValue(value);
  } else if (indexed.Has(_T("DPI_edit_"))) {
    COstrelMouseDevice* ms = AsMouse(current);
    if (ms && i < kDpiStages) {
      StoreDpiStage(*ms, i, ms->GetDpiStageEditValue(i));
      WriteCurrentSettings(ms);
    }
  } else if (Is(name, _T("deng_edit_R"))) {
    OnLightRedEdited();
  } else if (Is(name, _T("deng_edit_G"))) {
    OnLightGreenEdited();
  } else if (Is(name, _T("deng_edit_B"))) {
    OnLightBlueEdited();
  } else if (Is(name, _T("frame_interval_time_edit"))) {
    if (kb) {
      kb->SetFrameInterval(kb->GetFrameInterval(), 1);
      WriteCurrentSettings(kb);
    }
  } else if (Is(name, _T("key_shake_edit"))) {
    if (kb) {
      const int value = std::clamp(kb->GetKeyShakeEditValue(), 0, kKeyShakeMax);
      kb->SetKeyShake(value);
      StoreKeyboardSetting(*kb, &KeyboardSystemStages::KeyShake, value);
      WriteCurrentSettings(kb);
    }
  } else if (Is(name, _T("deng_audioedit_R"))) {
    OnAudioColorEdited(0);
  } else if (Is(name, _T("deng_audioedit_G"))) {
    OnAudioColorEdited(1);
  } else if (Is(name, _T("deng_audioedit_B"))) {
    OnAudioColorEdited(2);
  } else if (Is(name, _T("bullet_x_eidt")) || Is(name, _T("bullet_y_eidt")) || Is(name, _T("bullet_delay_eidt"))) {
    SaveSelectedBullet();
  } else if (Is(name, _T("macro_delay"))) {
    SaveMacro();
  }
  if (IsOneOf(name, kKeyFunctionEdits)) ApplyKeyFunction();
}

void CMainWnd::OnControlSetFocus(TNotifyUI& msg) {
  if (msg.pSender && Is(msg.pSender->GetName(), _T("keyset_keyboard_text_edit")))
    ::SendMessageW(m_hWnd, UWM_HOOK_SWITCH, 1, 0);
}

void CMainWnd::OnItemActivate(TNotifyUI& msg) {
  // While a recording runs the recorder itself activates every row it adds (to select and show
  // it); only the user's own activation of a row, outside a recording, opens the action menu.
  if (m_macroRecording != 0) return;
  if (msg.pSender && Is(msg.pSender->GetName(), _T("macro_action"))) ShowMacroActionMenu(msg);
}

// "msenter", "msleave", "itemclick" and "textchanged" need nothing.
void CMainWnd::OnControlMouseLeave(TNotifyUI&) {}
void CMainWnd::OnControlMouseEnter(TNotifyUI&) {}
void CMainWnd::OnItemClick(TNotifyUI&) {}
void CMainWnd::OnKeyboardLightSelectionEnd(TNotifyUI&) {}

// The key edit's capture hooks: 1 installs both in key-capture mode with this window as target,
// 0 removes them.
void CMainWnd::OnHookSwitch(WPARAM wParam) {
  if (wParam == 1) {
    m_hook.SetHooks(0, HOOK_MODE_SINGLEKEY, m_hWnd, TRUE, TRUE);
  } else if (wParam == 0) {
    m_hook.Unhook();
  }
}

// The skin popup below its button; it deletes itself.
void CMainWnd::ShowSkinFrame() { CSkinFrame::Open(m_hWnd, m_skinBtn); }

// --- The screen editor's messages and the keep-alive --------------------------------------

// wParam: draw (non-zero) or erase; lParam: the cell, row << 16 | column.
void CMainWnd::OnKeyboardScreenDraw(WPARAM wParam, LPARAM lParam) {
  if (COstrelKeyboardDevice* keyboard = AsKeyboard(GetCurrentDevice()))
    keyboard->SetScreenCell(m_hWnd, static_cast<int>(wParam), static_cast<int>(lParam));
}

// A stroke began in the editor: it can be undone.
void CMainWnd::OnScreenUndoEnable() {
  if (COstrelKeyboardDevice* keyboard = AsKeyboard(GetCurrentDevice())) keyboard->EnableUndoButton(true);
}

// A stroke ended: the canvas goes into the current frame, which the uploads, the saves and a
// frame switch read.
void CMainWnd::OnScreenViewUpdate() {
  if (COstrelKeyboardDevice* keyboard = AsKeyboard(GetCurrentDevice())) keyboard->StoreCanvasInFrame();
}

std::vector<ScreenWnd*> CMainWnd::OpenScreenEditors() {
  std::vector<ScreenWnd*> editors;
  for (COstrelUSBDevice* device : m_keyboardDevices) {
    auto* keyboard = dynamic_cast<COstrelKeyboardDevice*>(device);
    if (keyboard != nullptr && keyboard->HasScreenWnd()) editors.push_back(keyboard->GetScreenState().canvas);
  }
  return editors;
}

void CMainWnd::PlaceScreenEditors() {
  RECT rc{};
  if (!::GetWindowRect(m_hWnd, &rc)) return;
  for (ScreenWnd* editor : OpenScreenEditors()) editor->PlaceNear(rc.left, rc.top, rc.right, rc.bottom);
}

void CMainWnd::DestroyScreenEditors() {
  for (COstrelUSBDevice* device : m_keyboardDevices)
    if (auto* keyboard = dynamic_cast<COstrelKeyboardDevice*>(device)) keyboard->DestroyScreenWnd();
}

// The keyboard's clock every 30 s, never while a screen upload holds its link.
void CMainWnd::KeepAliveCurrentKeyboard() {
  COstrelKeyboardDevice* keyboard = AsKeyboard(GetCurrentDevice());
  if (keyboard != nullptr && keyboard->IsUploading() == 0) keyboard->SyncClock();
}

// --- Firmware offer -------------------------------------------------------------------------

namespace {

// The updaters beside the program, in its "Update" folder.
constexpr wchar_t kKeyboardUpdater[] = L"KeyboardFirmwareUpdate";
constexpr wchar_t kReceiverUpdater[] = L"ReceiverFirmwareUpdate";
constexpr WPARAM kWiredKeyboardPid = 0x22AB;
constexpr WPARAM kKeyboardReceiverPid = 0x22AA;
constexpr LPARAM kWiredKeyboardCurrent = 0x105;
constexpr LPARAM kKeyboardReceiverCurrent = 0x104;

}  // namespace

void CMainWnd::RequestFirmwareUpdate(WPARAM productId, LPARAM version) {
  const wchar_t* updater = nullptr;
  if (productId == kWiredKeyboardPid && version < kWiredKeyboardCurrent) {
    updater = kKeyboardUpdater;
  } else if (productId == kKeyboardReceiverPid && version < kKeyboardReceiverCurrent) {
    updater = kReceiverUpdater;
  }
  // The keyboard offers again on every connect attempt: one box at a time.
  if (!updater || m_firmwareOfferShown) return;
  const std::wstring folder = CPaintManagerUI::GetInstancePath().str() + L"Update/";
  if (CControlUI* noDevice = m_pm.FindControl(_T("No_device_Link"))) noDevice->SetVisible(true);
  m_firmwareOfferShown = true;
  const UINT confirmed = AskUser(_T("message_text_24"), 1, 1, _T("tips_text"));
  m_firmwareOfferShown = false;
  if (!confirmed) {
    // Declined: the program ends as the tray's "exit" ends it (threads stopped, links closed).
    WriteLog("firmware update declined: exit");
    RequestExit();
    return;
  }
  // "On the upgrade" is one argument.
  const HINSTANCE started =
      ::ShellExecuteW(nullptr, L"open", updater, L"\"On the upgrade\"", folder.c_str(), SW_SHOW);
  if (reinterpret_cast<std::uintptr_t>(started) <= 32)
    WriteLog("firmware updater could not start: " + WideToUtf8(folder + updater));
}

HWND CMainWnd::ProgressWindowHandle() { return GetProgressWndHandle(); }
void CMainWnd::CloseMessageBoxes() { CloseAllMessageBoxes(); }

void CMainWnd::ApplyLanguageToDevices(int index, bool writeSettings) {
  // The layout number is every keyboard's (one number for the program): it follows the language
  // whichever device is current.
  COstrelKeyboardDevice::SetKeyLightLayout(index);
  if (COstrelKeyboardDevice* keyboard = AsKeyboard(GetCurrentDevice())) {
    keyboard->BuildKeyLightButtons(index);
    if (CDeviceOptionUI* tab = keyboard->GetOptionTab()) tab->SetPreviewControl(keyboard->GetPicturePanel());
    if (writeSettings) keyboard->WriteSettings(0, 0, 1, g_screenWidth, g_screenHeight);
  }
  for (COstrelUSBDevice* device : m_mouseDevices)
    if (auto* mouse = dynamic_cast<COstrelMouseDevice*>(device)) mouse->RefreshKeyInfoList();
  for (COstrelUSBDevice* device : m_keyboardDevices)
    if (auto* keyboard = dynamic_cast<COstrelKeyboardDevice*>(device)) keyboard->RefreshKeyCaptions();
}
