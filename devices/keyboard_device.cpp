/*
 * Connects the keyboard page to a keyboard on a cable or behind a wireless receiver, and keeps the
 * last settings block, the profile object and the state of the lighting and the page in step. On
 * connect it reads the device information and key tables, loads the profile, lets the keyboard's
 * settings override it, then fills the page and starts the light threads. A write runs the other
 * way: the block is built from the profile on top of the last kept block, so a setting has to be
 * in the profile before WriteSettings is called. One-shot page timers retry a failed connect, send
 * a delayed end command and refresh the page after a profile switch.
 */
#include "devices/keyboard_device.h"

#include <algorithm>
#include <new>

#include "device_core/json_file.h"
#include "device_core/text_helpers.h"
#include "device_core/trace_log.h"
#include "devices/key_pages_setup.h"
#include "devices/light_lists.h"
#include "devices/profile_bar_setup.h"
#include "pages/control_lookup.h"
#include "pages/device_key_button_ui.h"
#include "pages/device_option_ui.h"
#include "pages/device_profile_ui.h"
#include "pages/key_set_control_ui.h"
#include "pages/light_control_ui.h"
#include "pages/macro_control_ui.h"
#include "pages/msg_progress_wnd.h"
#include "platform/win/winclock.h"
#include "platform/win/winmsg.h"

using namespace DuiLib;

namespace {

constexpr int kKeyboardDeviceIndex = 0;
constexpr int kProfileDeviceIndex = 0;
// Index into m_keyButtons, matching the FN row of KeyboardKeyPositionTable; kKeyFn2 matches the
// FN2 row. Renumbering the picture means changing both places.
constexpr BYTE kKeyFn = 110;
constexpr BYTE kKeyFn2 = 112;
constexpr int kDeviceInfoTries = 5;        // wireless information read
constexpr DWORD kWirelessReadPauseMs = 2;  // before each settings read through the receiver
constexpr UINT kFunctionPreviewMs = 50;
// The interval travels as two bytes of the settings block, so the edit's limit must stay within 16
// bits.
constexpr int kFrameIntervalMax = 0xFFFE;
constexpr LPCTSTR kKeyLightContainer = L"keyboard_device_key_light_";
constexpr LPCTSTR kLinkErrorName = L"24g_device_Linkerror";

std::vector<CDuiString> ToDuiStrings(const std::vector<std::wstring>& texts) {
  return std::vector<CDuiString>(texts.begin(), texts.end());
}

CContainerUI* KeyLightContainer(CContainerUI* page, int n) {
  return pages::FindPageControl<CContainerUI>(page, (CDuiString(kKeyLightContainer) + std::to_wstring(n).c_str()).GetData());
}

}  // namespace

// Shared by all keyboard objects, and atomic so that it can be read and set without a lock.
std::atomic<int> COstrelKeyboardDevice::s_keyLightLayout{0};

COstrelKeyboardDevice::COstrelKeyboardDevice() {
  m_kind = kDeviceKindKeyboard;
  SetFrameLoop(m_lightLoop);
  m_profile.SetDeviceIndex(kProfileDeviceIndex);
}

COstrelKeyboardDevice::~COstrelKeyboardDevice() {
  // The threads stop before anything else is torn down, because they work on this object's
  // members. The input threads are stopped for both the cable and the receiver kind.
  StopLightThreads();
  StopInputThread(kDeviceKindKeyboard);
  StopInputThread(kDeviceKindKeyboardReceiver);
  // The editor window is the keyboard's own: a program that ends with the screen page open must
  // not leave it (and its undo history) behind.
  DestroyScreenWnd();
  // The manager holds plain pointers to this control for notifications and timers; one left
  // registered would be called after the object is gone.
  if (m_pManager != nullptr) {
    m_pManager->RemoveNotifier(this);
    m_pManager->KillTimer(this, TIMER_LINK_RETRY);
    m_pManager->KillTimer(this, TIMER_SEND_END);
    m_pManager->KillTimer(this, TIMER_PROFILE_SWITCH);
  }
}

LPCTSTR COstrelKeyboardDevice::GetClass() const { return L"OstrelKeyboardDevice"; }

LPVOID COstrelKeyboardDevice::GetInterface(LPCTSTR pstrName) {
  if (CDuiString(pstrName) == L"OstrelKeyboardDevice") return this;
  return COstrelUSBDevice::GetInterface(pstrName);
}

void COstrelKeyboardDevice::DoEvent(TEventUI& event) {
  // The base class still receives the timer event afterwards, so timers that are not handled here
  // keep working.
  if (event.Type == UIEVENT_TIMER) OnDeviceTimer(static_cast<UINT>(event.wParam));
  CHorizontalLayoutUI::DoEvent(event);
}

// Page timers repeat until killed, so each branch makes its timer one-shot. The kill comes before
// the action: OnConnected may set TIMER_LINK_RETRY again after a failed read, and killing it
// afterwards would cancel that new retry.
void COstrelKeyboardDevice::OnDeviceTimer(UINT id) {
  if (id == TIMER_LINK_RETRY) {
    if (m_pManager != nullptr) m_pManager->KillTimer(this, TIMER_LINK_RETRY);
    OnConnected();
  } else if (id == TIMER_SEND_END) {
    if (m_pManager != nullptr) m_pManager->KillTimer(this, TIMER_SEND_END);
    SendEndCommand();
  } else if (id == TIMER_PROFILE_SWITCH) {
    if (m_pManager != nullptr) m_pManager->KillTimer(this, TIMER_PROFILE_SWITCH);
    RefreshPage(1);
  }
}

void COstrelKeyboardDevice::SetPageTimer(UINT id, UINT elapseMs) {
  if (m_pManager != nullptr) m_pManager->SetTimer(this, id, elapseMs);
}

// --- Page.

void COstrelKeyboardDevice::InitPage() {
  if (m_pManager != nullptr) m_pManager->AddNotifier(this);
  BuildPage();
}

void COstrelKeyboardDevice::BuildPage() {
  // Without a page layout there are no buttons to find, so the counts and button lists are emptied
  // and no page control is looked up.
  if (m_pageXmlPath.IsEmpty()) {
    SetKeyCount(0);
    SetLedCount(0);
    m_keyButtons.clear();
    m_ledButtons.clear();
    return;
  }
  // Container 0 is required: when it is absent, the profile bar, light page and key pages below
  // are not set up either.
  CContainerUI* container = KeyLightContainer(this, 0);
  if (container == nullptr) return;
  CollectPictureButtons(container);
  if (m_picturePanel == nullptr) m_picturePanel = container;
  BuildKeyLightButtons(GetKeyLightLayout());

  // Page controls are looked up once and the pointer is kept, so building the page again reuses
  // it.
  if (m_profileBar == nullptr) m_profileBar = pages::FindPageControl<CDeviceProfileUI>(this, L"DeviceProfileItem");
  if (m_profileBar != nullptr)
    SetProfileId(SetUpProfileBar(*m_profileBar, m_kind, GetUserDataFolder(), GetDefaultProfilePath()));

  if (m_lightControlPage == nullptr) m_lightControlPage = pages::FindPageControl<CLightControlUI>(this, L"LightControlItem");
  if (m_lightControlPage != nullptr) {
    m_lightControlPage->SetDeviceKind(m_kind);
    // The lists have to be loaded before the combo is filled, since the combo takes its names,
    // visibility and codes from them.
    LoadLists();
    m_lightControlPage->FillModeCombo(LightModeList{m_lightModeNames, m_lightModeVisible, m_lightModeCodes, 4, 4});
  }

  SetUpKeyPages(*this, m_kind, m_ownerWindow, m_macroControl, m_keySetControl);

  if (pages::CachedPageControl(this, m_frameIntervalEdit, L"frame_interval_time_edit") != nullptr)
    m_frameIntervalEdit->SetMaxValue(kFrameIntervalMax);
  if (auto* slider = pages::FindPageControl<CSliderUI>(this, L"key_shake_slider")) slider->SetMaxValue(m_keyShakeMax);
  if (auto* edit = pages::FindPageControl<CEditUI>(this, L"key_shake_edit")) {
    edit->SetMinValue(0);
    edit->SetMaxValue(m_keyShakeMax);
  }
}

void COstrelKeyboardDevice::BuildKeyLightButtons(int /*layout*/) {
  CContainerUI* container = KeyLightContainer(this, 0);
  if (container != nullptr) container->SetVisible(true);
  // Only container 0 stays visible. Its buttons are collected again and it becomes the picture
  // panel, replacing whatever panel was set before.
  for (int n = 1; n <= 3; ++n)
    if (CContainerUI* other = KeyLightContainer(this, n)) other->SetVisible(false);
  if (container == nullptr) return;
  CollectPictureButtons(container);
  // The count check guarantees that item 5 exists before it is disabled for function page 2.
  if (GetFunctionPage() == 2 && container->GetCount() > 5) container->GetItemAt(5)->SetEnabled(false);
  m_picturePanel = container;
}

void COstrelKeyboardDevice::SetKeyLightLayout(int layout) { s_keyLightLayout = layout; }
int COstrelKeyboardDevice::GetKeyLightLayout() { return s_keyLightLayout.load(); }

void COstrelKeyboardDevice::ShowFunctionPage(int page) {
  COstrelUSBDevice::ShowFunctionPage(page);
  // FN and FN2 can be clicked on page 1 but not on page 2; other pages leave them as they are. The
  // size check covers a page whose buttons were not collected, where m_keyButtons is empty.
  if (page == 1 || page == 2) {
    for (BYTE key : {kKeyFn, kKeyFn2})
      if (key < m_keyButtons.size() && m_keyButtons[key] != nullptr) m_keyButtons[key]->SetEnabled(page == 1);
  }
  if (CDeviceOptionUI* tab = GetOptionTab(); tab != nullptr && tab->GetManager() != nullptr)
    tab->GetManager()->SetTimer(tab, TIMER_LIGHT_PREVIEW, kFunctionPreviewMs);
}

void COstrelKeyboardDevice::ShowLinkError(bool show) {
  if (m_pManager == nullptr) return;
  if (CControlUI* error = m_pManager->FindControl(kLinkErrorName)) error->SetVisible(show);
}

// --- Lists.

void COstrelKeyboardDevice::LoadLists() {
  const CDuiString userFolder = GetUserDataFolder();
  // The macro names are replaced on every call, whereas the light lists below keep their earlier
  // content when their reader returns false.
  m_macroNames = ToDuiStrings(ReadMacroNames(ReadJsonFile((userFolder + L"macro.config").str())));

  const Json::Value defaultLight = ReadJsonFile((GetDefaultDataFolder() + L"default_light.json").str());
  if (!defaultLight.isNull()) {
    // Each list is replaced whole, never emptied and refilled in place.
    LightModeLists modes;
    if (ReadLightModeLists(defaultLight, m_deviceIndex, modes)) {
      m_lightModeNames = ToDuiStrings(modes.names);
      m_lightModeVisible = std::move(modes.visible);
      m_lightModeCodes = std::move(modes.codes);
      // The light setting itself is unchanged, but the effect number is derived from
      // m_lightModeCodes. Storing it again recomputes that number from the new codes.
      StoreLightInfo(GetLightInfo());
    }
    std::vector<std::wstring> areas;
    if (ReadLightNames(defaultLight, "AreaLightName", m_deviceIndex, areas)) m_areaLightNames = ToDuiStrings(areas);
  }
  std::vector<std::wstring> custom;
  const Json::Value lightConfig = ReadJsonFile((userFolder + m_lightConfigName + L".config").str());
  if (ReadLightNames(lightConfig, "LightInfo", m_deviceIndex, custom)) m_customLightNames = ToDuiStrings(custom);
}

// --- Connect.

void COstrelKeyboardDevice::OnConnected() {
  // A timer that fires inside a modal loop of this sequence must not start it again.
  if (m_connecting) return;
  m_connecting = true;
  // Clears the flag on every way out, including the early returns; a flag left set would block all
  // later connects.
  struct Done {
    bool& flag;
    ~Done() { flag = false; }
  } done{m_connecting};

  // Returns true when the sequence must stop. Only kReadFailed shows the link error and schedules
  // a retry; another result that is not kReadDone ends the attempt quietly.
  auto failed = [this](int result) {
    if (result == kReadFailed) {
      ShowLinkError(true);
      SetPageTimer(TIMER_LINK_RETRY, kLinkRetryMs);
    }
    return result != kReadDone;
  };
  if (failed(ReadDeviceInfo(0))) return;
  // The profile is loaded before the settings are read, because ReadSettings writes the keyboard's
  // values into the loaded profile and saves it. In the opposite order the load would replace the
  // values just read.
  LoadProfile(1);
  int profileIndex = 0;
  if (failed(ReadSettings(&profileIndex))) return;
  m_commandLink.BeginCommand();
  // Needs m_onDeviceProfile, which ReadSettings has just set, to read the keys of the profile
  // active on the keyboard.
  ReadKeyAssignments(m_onDeviceProfile);
  m_commandLink.EndCommand();
  RefreshPage(1);
  ShowLinkError(false);
  // Started last, when the key and LED maps, the light setting and the kept block are all filled.
  StartLightThreads();
  SyncClock();
}

void COstrelKeyboardDevice::SyncFromDevice() {
  // A nonzero m_autoAdded means the selected profile has to be chosen and loaded afresh before the
  // keyboard's settings are merged into it. The page is refreshed below even if that read fails.
  if (m_autoAdded.load() != 0) {
    if (m_profileBar != nullptr) m_profileBar->ResetSelectedProfile();
    LoadProfile(1);
    m_autoAdded = 0;
  }
  int profileIndex = 0;
  ReadSettings(&profileIndex);
  RefreshPage(1);
}

// Fills everything that depends on the keyboard model: key count, key codes, LED table and screen
// size. On failure it returns early, so values set before that point may already be new while
// later ones are still old.
int COstrelKeyboardDevice::ReadDeviceInfo(int page) {
  CHidDevice& wired = m_commandLink.GetWiredInterface();
  if (wired.IsOpen() && wired.GetAttributes().VendorID == kKeyboardVendorId &&
      wired.GetAttributes().ProductID == kKeyboardProductId) {
    // The message is sent synchronously, so the owner window has handled the version report before
    // reading goes on. It is sent only for the wired interface with the matching vendor and
    // product.
    SendMessage(m_ownerWindow, UWM_FIRMWARE_UPDATE_REQUEST, wired.GetAttributes().ProductID,
                wired.GetAttributes().VersionNumber);
  }
  if (!m_commandLink.IsOpen()) return kReadFailed;
  if (m_commandLink.IsWireless()) {
    if (!m_commandLink.IsDeviceOnline()) return kReadFailed;
    m_commandLink.BeginCommand();
    int tries = 0;
    // Makes up to five reads, with tries running from 0 to 4. A result of 0 means no reply and
    // gives up at once, 1 is success, and anything else uses up a try. The wired branch below
    // reads only once.
    for (;; ++tries) {
      if (tries == kDeviceInfoTries) return kReadFailed;
      const LinkResult r = m_commandLink.ReadDeviceInfo(m_deviceInfo);
      if (r == 0) return kReadNoReply;
      if (r == 1) break;
    }
  } else {
    m_commandLink.BeginCommand();
    const LinkResult r = m_commandLink.ReadDeviceInfo(m_deviceInfo);
    if (r == 0) return kReadNoReply;
    if (r != 1) return kReadFailed;
  }
  if (!keyboard::DecodeDeviceInfo(m_deviceInfo).HasMagic()) return kReadFailed;
  // The count is clamped before it is used as a length. At the limit of 170 keys the codes take
  // 170 x 3 = 510 bytes, which still fits the 512-byte buffer; an unclamped 255 would need 765.
  m_deviceKeyCount = keyboard::ClampInfoKeyCount(m_deviceInfo);
  if (!m_commandLink.SetMaxBlockLength(static_cast<WORD>(m_deviceKeyCount * 3))) return kReadFailed;
  if (m_macroControl != nullptr) m_macroControl->LimitMaxEvents(m_deviceInfo[keyboard::info::kMacroSpace]);

  std::array<BYTE, keyboard::kKeyTableBytes> buffer{};
  LinkResult r = m_commandLink.ReadKeyCodes(buffer.data());
  if (r == 0) return kReadNoReply;
  if (r != 1) return kReadFailed;
  // Cleared first so that a keyboard with fewer keys does not keep codes from one read earlier.
  m_keyCodes.fill(0);
  std::copy_n(buffer.begin(), m_deviceKeyCount * 3, m_keyCodes.begin());

  if (m_commandLink.ReadKeyMap(buffer.data(), page) != 1) return kReadFailed;

  // A keyboard that does not answer the LED table leaves its keys without LEDs, not with the
  // bytes of the key map read before.
  buffer.fill(keyboard::kNoIndex);
  m_commandLink.ReadLedMap(buffer.data());
  m_ledTable = buffer;

  const keyboard::KeyboardDeviceInfo info = keyboard::DecodeDeviceInfo(m_deviceInfo);
  m_screenWidth = info.screenWidth;
  m_screenHeight = info.screenHeight;
  m_screenRotation = info.screenRotation;
  // A keyboard without a screen offers no screen page.
  if (m_profileBar != nullptr) m_profileBar->ShowScreenTab(m_screenWidth > 0 && m_screenHeight > 0);
  m_commandLink.EndCommand();
  // Runs last because it combines the key codes, the key count and the LED table read above.
  MapKeyPositions();
  return kReadDone;
}

// Turns picture positions into device indexes. For example, position 0 expects the triple 0x20,
// 0x00, 0x29; if device key 7 reports it, the key index is 7 and the LED index is ledTable[7].
// Positions without a match hold 255, so users of the maps must test for kNoIndex before indexing.
void COstrelKeyboardDevice::MapKeyPositions() {
  const keyboard::KeyPositionMaps maps = keyboard::MapKeyPositions(m_keyCodes.data(), m_deviceKeyCount, m_ledTable.data());
  m_keyIndexMap.clear();
  m_ledIndexMap.clear();
  for (int p = 0; p < keyboard::kKeyPositions; ++p) {
    m_keyIndexMap[p] = maps.keyIndex[p];
    m_ledIndexMap[p] = maps.ledIndex[p];
    m_positionMaps.keyIndex[p] = maps.keyIndex[p];
    m_positionMaps.ledIndex[p] = maps.ledIndex[p];
  }
  m_streamKeyCount = std::clamp(m_deviceKeyCount, 0, keyboard::kKeyPositions);
}

// Reads the active profile's block and makes the keyboard's values win over the page and the
// profile. The first read fetches one byte, the active profile index, and the second fetches 50
// bytes at index x 64, so index 2 reads from offset 128.
int COstrelKeyboardDevice::ReadSettings(int* profileIndex, int, int) {
  m_commandLink.SetSyncFlag(FALSE);
  if (!m_commandLink.IsOpen()) return kReadFailed;
  BYTE index = 0;
  keyboard::KeyboardConfigBlock block{};
  // Wireless: no reply at all is kReadNoReply; wired every failure is kReadFailed.
  auto result = [this](LinkResult r) {
    if (r == 1) return kReadDone;
    return (r == 0 && m_commandLink.IsWireless()) ? kReadNoReply : kReadFailed;
  };
  if (m_commandLink.IsWireless()) {
    // The receiver's read is not framed by the begin and end commands.
    if (!m_commandLink.IsDeviceOnline()) return kReadFailed;
    Sleep(kWirelessReadPauseMs);
    if (int r = result(m_commandLink.ReadConfig(&index, 1, 0)); r != kReadDone) return r;
    Sleep(kWirelessReadPauseMs);
    if (int r = result(m_commandLink.ReadConfig(block.data(), keyboard::config::kSize, index * keyboard::config::kProfileStride));
        r != kReadDone)
      return r;
  } else {
    m_commandLink.BeginCommand();
    if (int r = result(m_commandLink.ReadConfig(&index, 1, 0)); r != kReadDone) return r;
    if (int r = result(m_commandLink.ReadConfig(block.data(), keyboard::config::kSize, index * keyboard::config::kProfileStride));
        r != kReadDone)
      return r;
    m_commandLink.EndCommand();
  }
  // A nonzero first byte rejects the block before any state changes. The byte is then overwritten
  // with the index, so the kept block records which profile it came from.
  if (block[keyboard::config::kProfile] != 0) return kReadFailed;
  block[keyboard::config::kProfile] = index;
  m_onDeviceProfile = index;
  if (profileIndex != nullptr) *profileIndex = index;

  // Taken before KeepBlock replaces the kept block, because the old mode is gone afterwards.
  const bool wasMusic = m_keptBlock[keyboard::config::kMode] == keyboard::kModeMusic;
  // From here on the mode byte holds a position in the mode list. With codes 16, 3, 20, a device
  // mode of 3 becomes 1; a mode missing from the list stays as read.
  block[keyboard::config::kMode] = keyboard::IndexOfDeviceMode(m_lightModeCodes, block[keyboard::config::kMode]);
  block[keyboard::config::kReserved26] = 0;
  KeepBlock(block);
  if (wasMusic && block[keyboard::config::kMode] != keyboard::kModeMusic) SetPageTimer(TIMER_SEND_END, kSendEndMs);

  // Starts from the current setting, so a mode byte of 254 leaves the selected mode alone while
  // brightness, speed and colours still come from the block.
  LightInfo light = GetLightInfo();
  const BYTE oldMode = light.SelectItem;
  if (block[keyboard::config::kMode] != keyboard::kModeKeep) light.SelectItem = block[keyboard::config::kMode];
  keyboard::ApplyBlockToLight(block, light);
  m_working = light;
  StoreLightInfo(light);
  // Restarting seeds the effect's phases again, so an effect whose mode did not change is normally
  // left running. Passing true makes custom colours come from the keyboard rather than from the
  // saved light configuration.
  if (light.SelectItem != oldMode || light.SelectItem == keyboard::kModeCustomColors) RestartEffect(light.SelectItem, true);

  // Updates m_systemStages in place, because the block carries no Repeat or RepeatDelay and those
  // must keep their values.
  keyboard::ApplyBlockToStages(block, m_systemStages);
  m_frameInterval = keyboard::BlockFrameInterval(block);

  // The profile must receive these values too: BuildSettingsBlock takes the stages and light from
  // it, and would otherwise send the older ones back on the next write.
  m_profile.SetFrameIntervalTime(m_frameInterval);
  m_profile.WriteSystemStages(m_systemStages);
  m_profile.WriteLightInfo(light);
  m_profile.Save();
  return kReadDone;
}

// Sends the profile's settings to the slot at page x 64, so page 1 goes to offset 64. The block is
// built before KeepBlock runs, because building it needs the previous block. The block becomes the
// kept one whatever the link answers; the return value tells whether the write succeeded.
int COstrelKeyboardDevice::WriteSettings(int page, int byte0, int, int, int) {
  const keyboard::KeyboardConfigBlock block = BuildSettingsBlock(byte0);
  const LinkResult r = SendSettingsBlock(block, page);
  KeepBlock(block);
  return r == 1 ? 1 : 0;
}

LinkResult COstrelKeyboardDevice::SendSettingsBlock(const keyboard::KeyboardConfigBlock& block, int page) {
  if (m_commandLink.IsOpen()) m_commandLink.BeginCommand();
  const LinkResult r = m_commandLink.WriteConfig(block.data(), keyboard::config::kSize,
                                                 static_cast<DWORD>(page) * keyboard::config::kProfileStride);
  m_commandLink.EndCommand();
  return r;
}

// Bytes that ConfigWrite does not cover, such as the frame count at byte 35, are carried over from
// m_keptBlock. Stages and light come from the profile object, but the frame interval comes from
// m_frameInterval.
keyboard::KeyboardConfigBlock COstrelKeyboardDevice::BuildSettingsBlock(int byte0) {
  keyboard::ConfigWrite w;
  w.stages = m_profile.ReadSystemStages();
  w.light = m_profile.ReadLightInfo();
  w.deviceMode = keyboard::DeviceModeOfIndex(m_lightModeCodes, w.light.SelectItem);
  w.frameInterval = static_cast<WORD>(m_frameInterval);
  w.profileByte = static_cast<BYTE>(byte0);
  // Every settings write carries the current local time, which is how the keyboard's clock gets
  // set.
  GetLocalTime(&w.now);
  const keyboard::KeyboardConfigBlock block = keyboard::EncodeConfigBlock(m_keptBlock, w);
  // Leaving music mode needs an end command, sent later by timer so that it follows the settings
  // write. Going from music to screen colour sends none, since the program goes on streaming.
  if (w.deviceMode != keyboard::kModeMusic && w.deviceMode != keyboard::kModeScreenColor &&
      m_keptBlock[keyboard::config::kMode] == keyboard::kModeMusic)
    SetPageTimer(TIMER_SEND_END, kSendEndMs);
  return block;
}

void COstrelKeyboardDevice::KeepBlock(const keyboard::KeyboardConfigBlock& block) {
  m_keptBlock = block;
  // These single values are refreshed together with the block and before the notification, so that
  // whoever it wakes finds the new ones. Change m_keptBlock through this method to keep them in
  // agreement.
  m_blockMode = block[keyboard::config::kMode];
  m_blockSpeed = block[keyboard::config::kSpeed];
  m_blockLightOn = block[keyboard::config::kLightOff] == 0 ? 1 : 0;
  m_streamChanges.Notify();
  WakePreview();  // the preview shows the light switch
}

void COstrelKeyboardDevice::StoreLightInfo(const LightInfo& info) {
  // Set before the store, because the store wakes the light thread, which should find the matching
  // effect number.
  m_effectNumber = keyboard::DeviceModeOfIndex(m_lightModeCodes, info.SelectItem);
  m_light.m_lightInfo.Store(info);  // tells the light thread
}

// Takes a list index, not a device mode, and translates it to choose the seeding. For custom
// colours, fromDevice selects between the colours held by the keyboard and those of the saved
// configuration; other modes ignore it.
void COstrelKeyboardDevice::RestartEffect(BYTE mode, bool fromDevice) {
  EffectWave();
  switch (keyboard::DeviceModeOfIndex(m_lightModeCodes, mode)) {
    case 11: SeedCenterBar(); break;
    case 12: SeedDiagonalPhases(); break;
    case 13: SeedRainPhases(); break;
    case 14: SeedBounceBar(); break;
    case keyboard::kModeCustomColors:
      if (fromDevice) {
        ReadCustomKeyColors();
      } else {
        LoadCustomLightColors();
        SeedKeyRainbow();
      }
      break;
    default: SeedKeyRainbow(); break;
  }
}

// Sends nothing itself: the time travels inside the settings block built by BuildSettingsBlock.
int COstrelKeyboardDevice::SyncClock() {
  DebugTrace(L"keyboard: clock sync\n");
  return 1;
}
void COstrelKeyboardDevice::PollPowerStatus() {}
void COstrelKeyboardDevice::ReadPowerStatus() {}
void COstrelKeyboardDevice::SendEndCommand() { m_commandLink.EndCommand(); }

int COstrelKeyboardDevice::IsOnline() {
  // Gives 1 only for a keyboard reached through the receiver; one on a cable gives 0 even while
  // its link is open.
  return m_commandLink.IsOpen() && m_commandLink.IsWireless() && m_commandLink.IsDeviceOnline() ? 1 : 0;
}

// --- Profile.

void COstrelKeyboardDevice::SetProfilePaths() { SetProfileObjectPaths(m_profile); }

CDuiString COstrelKeyboardDevice::GetProfilePath() { return CDuiString(m_profile.GetProfilePath()); }

void COstrelKeyboardDevice::SaveProfile() { m_profile.Save(); }

void COstrelKeyboardDevice::SetDeviceIndex(int index) {
  COstrelUSBDevice::SetDeviceIndex(index);
  // The profile object stays on section 0 whatever index the base class is given.
  m_profile.SetDeviceIndex(kProfileDeviceIndex);
}

// Updates the running effect and the profile object. This override neither saves the profile nor
// writes to the keyboard; callers do that with SaveProfile and WriteSettings.
void COstrelKeyboardDevice::SetLightInfo(LightInfo info) {
  COstrelUSBDevice::SetLightInfo(info);
  StoreLightInfo(info);
  m_profile.WriteLightInfo(GetLightInfo());
}

void COstrelKeyboardDevice::SetAudioLightInfo(AudioLightInfo info) {
  COstrelUSBDevice::SetAudioLightInfo(info);
  PublishAudioLightInfo();
  m_profile.WriteAudioLightInfo(m_audioLightInfo);
}

AudioLightInfo COstrelKeyboardDevice::GetAudioLightInfo(int readColour) {
  COstrelUSBDevice::GetAudioLightInfo(readColour);
  PublishAudioLightInfo();
  return m_audioLightInfo;
}

void COstrelKeyboardDevice::SetSystemSettings(KeyboardSystemStages stages) {
  m_systemStages = stages;
  m_profile.WriteSystemStages(stages);
}

// The section must be loaded before ApplyProfile, which reads from the profile object. A flag of 0
// keeps the current frame interval instead of taking the profile's.
int COstrelKeyboardDevice::LoadProfile(int flag) {
  SetProfilePaths();
  m_profile.LoadDeviceSection(m_profile.GetProfilePath());
  m_keyAssignments = m_profile.ReadKeyList();
  ApplyProfile();
  m_systemStages = m_profile.ReadSystemStages();
  if (flag != 0) m_frameInterval = m_profile.GetFrameIntervalTime();
  return 1;
}

int COstrelKeyboardDevice::ApplyProfile() {
  // Read before m_working is overwritten below, so that a change of mode can be detected.
  const BYTE oldMode = m_working.SelectItem;
  const LightInfo light = m_profile.ReadLightInfo();
  StoreLightInfo(light);
  m_audioLightInfo = m_profile.ReadAudioLightInfo();
  PublishAudioLightInfo();
  m_working.SelectItem = light.SelectItem;
  m_working.Light = light.Light;
  m_working.Speed = light.Speed;
  m_working.MultiColor = light.MultiColor;
  m_working.Red = light.Red;
  m_working.Green = light.Green;
  m_working.Blue = light.Blue;
  m_working.CustomGroup = light.CustomGroup;
  if (light.SelectItem != oldMode || light.SelectItem == keyboard::kModeCustomColors) RestartEffect(light.SelectItem, false);
  {
    // The new layers are assigned and prepared under the frame lock, so a frame is not drawn from
    // a half-replaced list. The braces release it before the sequence lock is taken, so the two
    // are never held together here.
    CSingleLock lock(&m_light.m_frameLock, TRUE);
    m_light.m_lightList = m_profile.ReadLightList();
    ApplyLayerBreath(m_light.m_lightList, 1);
    ApplyLayerBlink(m_light.m_lightList, 1);
    ApplyLayerSpectrum(m_light.m_lightList, 1);
  }
  if (light.SelectItem == keyboard::kModeScanLine)
    for (auto& wheel : m_light.m_effect.m_ledWheelIndex) wheel = 0;
  m_effectCounterReset = true;
  m_profile.LoadLightConfig(m_profile.GetLightConfigPath());
  {
    // Sequence, step count and step index change as one. Were the index left at 9 when a sequence
    // of 3 steps arrives, it would point past the end.
    CSingleLock lock(&m_light.m_sequenceLock, TRUE);
    m_light.m_sequence = m_profile.ReadCustomLightEffect();
    m_light.m_stepCount = static_cast<int>(m_light.m_sequence.size());
    m_light.m_stepIndex = 0;
  }
  NoteLightChange();
  return 1;
}

void COstrelKeyboardDevice::RefreshPage(int flag) {
  // Comes first because the captions and the light page below show names from these lists.
  LoadLists();
  RefreshKeyCaptions();
  if (m_lightControlPage != nullptr) {
    m_lightControlPage->SetLightInfo(GetLightInfo());
    // Calls the base version explicitly: this class's override would also write the values back to
    // the profile, which a mere refresh should not do.
    COstrelUSBDevice::SetAudioLightInfo(m_audioLightInfo);
  }
  SelectCustomLightSlot(GetLightInfo().CustomGroup);
  const KeyboardSystemStages& s = m_systemStages;
  SetWinLockOption(s.WinFlag != 0);
  SetWFlagOption(s.WFlag != 0);
  SetKey6FlagOption(s.Key6Flag != 0);
  SetRepeatRate(s.Repeat);
  SetRepeatDelayOption(s.RepeatDelay);
  ClearRepeatTest();
  ShowRepeatTestTip();
  SetPollingRateOption(s.PollingRate);
  SetFrameInterval(m_frameInterval, flag);
  SetKeyShake(s.KeyShake);
  ShowLightOnOff(s.LightOnOff);
  DeselectPictureKeys();
}

void COstrelKeyboardDevice::SetKeyAssignments(const std::vector<KeyListEntry>& list) {
  // Changes the member and the profile object together; writing the file is left to SaveProfile.
  m_keyAssignments = list;
  m_profile.WriteKeyList(list);
}

void COstrelKeyboardDevice::RefreshKeyList() {
  LoadLists();
  const std::size_t macros = m_macroNames.size();
  // Works on a copy, so the profile is rewritten only when an entry really changed.
  std::vector<KeyListEntry> list = m_keyAssignments;
  bool changed = false;
  for (KeyListEntry& e : list) {
    // code1 is a zero-based index into the macro list. With three macros 0 to 2 are valid and 3
    // falls back to the key's default; with no macros every macro reference falls back.
    if (keyboard::IsMacroReference(e.type) && e.code1 >= macros) {
      keyboard::FallBackToDefault(e);
      changed = true;
    }
  }
  if (changed) SetKeyAssignments(list);
  LoadLists();
  if (changed) RefreshKeyCaptions();
}

// Follows the steps of LoadProfile with the default profile as the source, then saves and shows
// the result. The frame interval is not taken from the defaults here.
void COstrelKeyboardDevice::RestoreDefaults() {
  SetProfilePaths();
  m_profile.LoadDeviceSection(GetDefaultProfilePath().str());
  m_keyAssignments = m_profile.ReadKeyList();
  ApplyProfile();
  m_systemStages = m_profile.ReadSystemStages();
  SaveProfile();
  RefreshPage(1);
}

int ShowModalProgress(HWND parent, int, LPCTSTR text, int dpi, int isResourceText, int buttonType,
                      const std::function<void()>& start) {
  CMsgProgressWnd* box = CMsgProgressWnd::Open(parent);
  // Without a box the start routine is not run, so a result of 0 can also mean that the work never
  // began.
  if (box == nullptr) return 0;
  box->SetTitle(text, isResourceText);
  box->SetDpi(dpi);
  box->SetButtonType(buttonType);
  box->CenterWindow();
  // The box exists and its handle is published: what the start routine's thread posts from now
  // on waits in the queue for the modal loop below.
  if (start) start();
  // Blocks until the box closes. Only a modal result of 1 counts as success; every other way of
  // closing gives 0.
  return box->ShowModal() == 1 ? 1 : 0;
}

// Gives null instead of throwing when memory for the object runs out, so the caller must check the
// result.
CControlUI* CreateOstrelKeyboardDevice() { return new (std::nothrow) COstrelKeyboardDevice; }
