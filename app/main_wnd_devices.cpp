// The found-device list, the hot-plug thread, the device tabs, attach and detach.
//
// Everything but the thread procedure runs on the user-interface thread. The handlers of the
// hot-plug messages run while the thread waits in its SendMessageW; they read a copy of the
// found-device list taken under its lock (the thread alone writes the list).
#include <algorithm>
#include <string>

#include "app/hotplug.h"
#include "app/main_wnd.h"
#include "app/main_wnd_kinds.h"
#include "device_core/text_helpers.h"
#include "device_core/trace_log.h"
#include "devices/headset_device.h"
#include "devices/keyboard_device.h"
#include "devices/mouse_device.h"
#include "devices/mouse_pad_device.h"
#include "pages/device_option_ui.h"
#include "pages/mp_device_power_ui.h"
#include "pages/msg_wnd.h"
#include "pages/screen_wnd.h"
#include "platform/win/winclock.h"

using namespace DuiLib;

namespace {

// Pads and headsets have no receiver kind, so the partner and receiver branches further down never
// apply to them.
bool IsReceiverKind(int kind) { return kind == kDeviceKindMouseReceiver || kind == kDeviceKindKeyboardReceiver; }

// The tabs of "device_select_layout" by position (null where an item is not a device tab).
CContainerUI* TabLayout(CPaintManagerUI& pm) {
  // The layout is looked up by name on each call and no pointer is kept. The cast gives null both
  // for a missing control and for one of another class.
  return dynamic_cast<CContainerUI*>(pm.FindControl(_T("device_select_layout")));
}

CDeviceOptionUI* TabAt(CPaintManagerUI& pm, int index) {
  CContainerUI* layout = TabLayout(pm);
  // Callers may pass an unchecked index: -1 from TabIndexOf, or a position past the end, comes
  // back as null.
  if (!layout || index < 0 || index >= layout->GetCount()) return nullptr;
  return dynamic_cast<CDeviceOptionUI*>(layout->GetItemAt(index));
}

int TabCount(CPaintManagerUI& pm) {
  CContainerUI* layout = TabLayout(pm);
  // A missing layout counts as zero tabs, so the loops over TabCount simply do not run.
  return layout ? layout->GetCount() : 0;
}

// The position of the device's tab, -1 when no tab holds it.
int TabIndexOf(CPaintManagerUI& pm, const COstrelUSBDevice* device) {
  // The match is by object identity, not by record, so two devices with equal ids still find their
  // own tabs.
  for (int i = 0; i < TabCount(pm); ++i)
    if (CDeviceOptionUI* tab = TabAt(pm, i); tab && tab->GetDevice() == device) return i;
  return -1;
}

// The input interface of a kind (wired or receiver) is open on the device.
bool IsInputOpen(COstrelUSBDevice* device, int kind) {
  // A mouse answers for itself. A keyboard has a separate interface for cable and receiver, and
  // the kind picks one of the two. A pad or headset has one input link, so the kind is ignored for
  // it.
  if (auto* mouse = dynamic_cast<COstrelMouseDevice*>(device)) return mouse->IsInputOpen(kind);
  CDeviceLink& input = device->GetInputLink();
  if (dynamic_cast<COstrelKeyboardDevice*>(device))
    return (kind == kDeviceKindKeyboardReceiver ? input.GetReceiverInterface() : input.GetWiredInterface()).IsOpen();
  return input.IsOpen() != 0;
}

void OpenInput(COstrelUSBDevice* device, const std::wstring& path, int kind, bool reopen) {
  // The runtime type of the device picks the call, since each class opens its second interface
  // through its own method. A pad or headset ignores both kind and reopen, and an object of
  // another type is left alone.
  if (auto* keyboard = dynamic_cast<COstrelKeyboardDevice*>(device)) {
    if (reopen) keyboard->ReopenInputInterface(path.c_str(), kind);
    else keyboard->OpenInputInterface(path.c_str(), kind);
  } else if (auto* mouse = dynamic_cast<COstrelMouseDevice*>(device)) {
    if (reopen) mouse->ReopenInputInterface(CDuiString(path.c_str()), kind);
    else mouse->OpenInputInterface(CDuiString(path.c_str()), kind);
  } else if (auto* pad = dynamic_cast<COstrelMousePadDevice*>(device)) {
    pad->OpenInputInterface(path.c_str());
  } else if (auto* headset = dynamic_cast<COstrelHS6533Device*>(device)) {
    headset->OpenSyncChannel(path.c_str());
  }
}

void CloseInput(COstrelUSBDevice* device, int kind) {
  // The counterpart of OpenInput, with the same choice by runtime type. A keyboard or mouse closes
  // only the interface of the given kind, so its other one stays open.
  if (auto* keyboard = dynamic_cast<COstrelKeyboardDevice*>(device)) keyboard->CloseInputInterface(kind);
  else if (auto* mouse = dynamic_cast<COstrelMouseDevice*>(device)) mouse->CloseInputInterface(kind);
  else if (auto* pad = dynamic_cast<COstrelMousePadDevice*>(device)) pad->CloseInputInterface();
  else if (auto* headset = dynamic_cast<COstrelHS6533Device*>(device)) headset->CloseSyncChannel();
}

// The device's command link closed: nothing is sent any more, every pending transfer ended, and
// no exchange begun before still runs when this returns (it held the I/O lock).
void CloseCommandLink(COstrelUSBDevice* device, bool withReceiver) {
  CDeviceLink& link = device->GetCommandLink();
  // The order matters: the link is marked closed first, then the interfaces are closed, and only
  // then is the I/O lock taken. Taking the lock first would mean waiting for a running exchange
  // while its transfer is still pending.
  link.SetOpen(FALSE);
  link.GetWiredInterface().Close();
  if (withReceiver) link.GetReceiverInterface().Close();
  // The constructor blocks until the lock is free and the destructor gives it back at the closing
  // brace. The object guards no statement; the wait itself is its purpose.
  CSingleLock wait(&link.GetIoLock(), TRUE);
}

// An entry of a link role 0xFF belongs to a record (a device's) when PID, VID and kind are equal.
bool BelongsTo(const HidInterfaceRecord& entry, const HidInterfaceRecord& own) {
  // Link role and path are left out of the comparison on purpose: the second interface of a device
  // differs from its command interface in exactly these, so IsSame is not used here.
  return entry.m_productId == own.m_productId && entry.m_vendorId == own.m_vendorId && entry.m_kind == own.m_kind;
}
bool BelongsTo(const HidInterfaceRecord& entry, const COstrelUSBDevice* device) {
  return BelongsTo(entry, device->GetInterfaceRecord());
}

std::string NarrowText(const std::wstring& text) { return WideToUtf8(text); }

}  // namespace

// --- The found-device list ---------------------------------------------------------------------

void CMainWnd::InitFoundDevices() {
  std::lock_guard lock(m_foundDevicesMutex);
  // The list is filled under the lock, as the hot-plug thread and the window's handlers share it.
  m_foundDevices = MakeFoundDeviceList();
}

bool CMainWnd::AllEntriesClaimed() const {
  std::lock_guard lock(m_foundDevicesMutex);
  // The leading :: is needed here and in the wrappers below. Without it the name would find the
  // member function itself, which takes other arguments.
  return ::AllEntriesClaimed(m_foundDevices);
}

bool CMainWnd::MatchFoundDevice(const HidInterfaceRecord& record) const {
  std::lock_guard lock(m_foundDevicesMutex);
  return ::MatchFoundDevice(m_foundDevices, record);
}

bool CMainWnd::ClaimFoundDevice(HidInterfaceRecord& record, int& index) {
  std::lock_guard lock(m_foundDevicesMutex);
  // The lock covers the whole search and claim, so no reader can copy the list halfway through a
  // claim.
  return ::ClaimFoundDevice(m_foundDevices, record, &index);
}

int CMainWnd::FindHidInterfaceRow(int vendorId, int productId, int kind, int linkRole) {
  // No lock is taken, since the search is handed only the ids and not the found-device list.
  return ::FindHidInterfaceRow(vendorId, productId, kind, linkRole);
}

int CMainWnd::FindDeviceTabTemplate(int vendorId, int productId, int kind, int subKind) {
  return ::FindDeviceTabTemplate(vendorId, productId, kind, subKind);
}

bool CMainWnd::IsPartnerConnected(int index) const {
  std::lock_guard lock(m_foundDevicesMutex);
  // For callers that hold no copy of the list. The attach and detach code calls the free function
  // on its own copy instead, so that one call works from a single state of the list.
  return ::IsPartnerConnected(m_foundDevices, index);
}

bool CMainWnd::IsDeviceAttached(int index) {
  // Working on a copy means the lock is not held while the tabs are walked and the device objects
  // are asked.
  const std::vector<HidInterfaceRecord> entries = CopyFoundDevices();
  const HidInterfaceRecord* record = AttachedRecordOf(entries, index);
  // An entry without an attached record counts as not attached, and OnDeviceArrived then tries to
  // create a tab for it.
  if (!record) return false;
  for (int i = 0; i < TabCount(m_pm); ++i) {
    CDeviceOptionUI* tab = TabAt(m_pm, i);
    // The layout may hold items that are no device tabs, and a tab may have no device yet. Both
    // are passed over before the record is read.
    if (!tab || CDuiString(tab->GetClass()) != _T("DeviceOption") || !tab->GetDevice()) continue;
    if (tab->GetDevice()->GetInterfaceRecord().IsSame(*record)) return true;
  }
  return false;
}

// --- The hot-plug thread -------------------------------------------------------------------------

unsigned CMainWnd::DeviceCaptureThreadProc(void* param) {
  auto* p = static_cast<ThreadParam*>(param);
  SetCurrentThreadName(L"hot-plug");
  ::ResetEvent(p->stopEvent);
  // The window handle is passed as a function that reads the global at each call, so the thread
  // does not depend on the value the handle had when it started. The list and its mutex are the
  // window's own members, so the window must outlive this thread.
  CDeviceCapture capture(p->window->m_foundDevices, p->window->m_foundDevicesMutex, [] { return g_hMainWnd; },
                         {UWM_DEVICE_ARRIVED, UWM_DEVICE_REMOVED, UWM_SHOW_INSTANCE_MSG});
  // Run's result becomes the exit code of the thread.
  return capture.Run(p->stopEvent);
}

void CMainWnd::OnDeviceAccessDenied() {
  ShowMessageBoxModeless(m_hWnd, nullptr, kAccessDeniedTextKey, m_dpi, 1, 0);
}

// --- Arrival and removal -------------------------------------------------------------------------

LRESULT CMainWnd::OnDeviceArrived(WPARAM wParam, LPARAM) {
  const std::vector<HidInterfaceRecord> entries = CopyFoundDevices();
  // wParam is the position in the found-device list. It is unsigned, so this single comparison
  // also refuses a negative value cast into it.
  if (wParam >= entries.size()) return 0;
  const int index = static_cast<int>(wParam);
  const HidInterfaceRecord& entry = entries[wParam];
  // The lookup asks for the command role whatever role the entry itself has, because a tab is
  // built from the command row. A second interface that arrives first therefore still leads to the
  // right tab.
  const int row = FindHidInterfaceRow(entry.m_vendorId, entry.m_productId, entry.m_kind, kLinkRoleCommand);
  // Asked before a tab is created: a device that returns after being unplugged keeps its tab and
  // page, and no second set is built for it.
  const bool attached = IsDeviceAttached(index);
  DeviceType type;
  switch (entry.m_kind) {
    case kDeviceKindKeyboard:
    case kDeviceKindKeyboardReceiver:
      DebugTrace(L"device arrived: keyboard\n");
      type = DeviceType::Keyboard;
      break;
    case kDeviceKindMouse:
    case kDeviceKindMouseReceiver:
      DebugTrace(L"device arrived: mouse\n");
      type = DeviceType::Mouse;
      break;
    case kDeviceKindMousePad:
      DebugTrace(L"device arrived: mouse pad\n");
      type = DeviceType::MousePad;
      break;
    case kDeviceKindHeadset:
      DebugTrace(L"device arrived: headset\n");
      type = DeviceType::Headset;
      break;
    default:
      // An unknown kind ends here, so type is set on each path that goes on.
      return 0;
  }
  // A row of -1 is harmless, as CreateDeviceTab refuses it. The tab must exist before the attach,
  // which looks the device up in the list that CreateDeviceTab fills.
  if (!attached) CreateDeviceTab(type, row, 0);
  AttachDeviceOfType(type, index);
  BringToFront();
  return 0;
}

LRESULT CMainWnd::OnDeviceRemoved(WPARAM wParam, LPARAM) {
  const std::vector<HidInterfaceRecord> entries = CopyFoundDevices();
  if (wParam >= entries.size()) return 0;
  const int index = static_cast<int>(wParam);
  // Only the kind is looked at here. Whether the entry is a command or an input interface is
  // decided by its link role in DetachDeviceOfType.
  switch (entries[wParam].m_kind) {
    case kDeviceKindKeyboard:
    case kDeviceKindKeyboardReceiver:
      DebugTrace(L"device removed: keyboard\n");
      DetachKeyboard(index);
      break;
    case kDeviceKindMouse:
    case kDeviceKindMouseReceiver:
      DebugTrace(L"device removed: mouse\n");
      DetachMouse(index);
      break;
    case kDeviceKindMousePad:
      DebugTrace(L"device removed: mouse pad\n");
      DetachMousePad(index);
      break;
    case kDeviceKindHeadset:
      DebugTrace(L"device removed: headset\n");
      DetachHeadset(index);
      break;
    default:
      break;
  }
  return 0;
}

// --- Tab creation --------------------------------------------------------------------------------

void CMainWnd::CreateDefaultDeviceTabs() {
  // The mouse comes first, which gives the order OnDeviceTabSelected counts on when it subtracts
  // the number of mice from a tab's position.
  CreateMouseTab(kMouseRow, 0);
  CreateKeyboardTab(kKeyboardRow, 0);
}

std::vector<COstrelUSBDevice*>& CMainWnd::DeviceListOf(DeviceType type) {
  // The member vector itself is returned by reference, so a device added through the result lands
  // in the window's list. A type other than the first three gets the headset list.
  switch (type) {
    case DeviceType::Mouse: return m_mouseDevices;
    case DeviceType::Keyboard: return m_keyboardDevices;
    case DeviceType::MousePad: return m_padDevices;
    default: return m_headsetDevices;
  }
}

int CMainWnd::CreateMouseTab(int row, int subKind) { return CreateDeviceTab(DeviceType::Mouse, row, subKind); }
int CMainWnd::CreateKeyboardTab(int row, int subKind) { return CreateDeviceTab(DeviceType::Keyboard, row, subKind); }
int CMainWnd::CreateMousePadTab(int row, int subKind) { return CreateDeviceTab(DeviceType::MousePad, row, subKind); }
int CMainWnd::CreateHeadsetTab(int row, int subKind) { return CreateDeviceTab(DeviceType::Headset, row, subKind); }

int CMainWnd::CreateDeviceTab(DeviceType type, int row, int subKind) {
  // Returns 1 when the whole set was built and 0 when nothing was added. The row is checked here
  // because the lookups that supply it may return -1.
  if (row < 0 || row >= kHidInterfaceRowCount) return 0;
  const HidInterfaceRecord& tableRow = HidInterfaceTable[static_cast<std::size_t>(row)];
  int tabKind = tableRow.m_kind;
  int vendorId = tableRow.m_vendorId;
  int productId = tableRow.m_productId;
  // A mouse through its receiver gets the wired mouse's tab.
  if (type == DeviceType::Mouse && tabKind == kDeviceKindMouseReceiver) {
    tabKind = kDeviceKindMouse;
    // The tab template is looked up by the wired mouse's ids. If a receiver row has partner index
    // 2, vendor and product id come from row 2 of the table. Without a valid partner the
    // receiver's own ids are kept.
    if (tableRow.m_hasPartner && tableRow.m_partnerIndex < kHidInterfaceRowCount) {
      vendorId = HidInterfaceTable[tableRow.m_partnerIndex].m_vendorId;
      productId = HidInterfaceTable[tableRow.m_partnerIndex].m_productId;
    }
  }
  const int templ = FindDeviceTabTemplate(vendorId, productId, tabKind, subKind);
  if (templ < 0) return 0;
  // Both template tables are read with the same index, so a row added to one needs its counterpart
  // at the same position in the other.
  const DeviceTabTemplateRow& tabRow = DeviceTabTemplate[static_cast<std::size_t>(templ)];
  const DevicePageTemplateRow& pageRow = DevicePageTemplate[static_cast<std::size_t>(templ)];

  auto* powerSwitch = dynamic_cast<CContainerUI*>(m_pm.FindControl(tabRow.powerSwitchName));
  auto* deviceSwitch = dynamic_cast<CContainerUI*>(m_pm.FindControl(_T("device_switch")));
  CContainerUI* tabLayout = TabLayout(m_pm);
  // The three containers are checked before anything is built, so this return has no controls to
  // free.
  if (!powerSwitch || !deviceSwitch || !tabLayout) return 0;

  auto build = [this](LPCTSTR xml) {
    CDialogBuilder builder;
    return builder.Create(STRINGorID(xml), nullptr, this, &m_pm, nullptr);
  };
  // The plain control pointers are kept beside the cast ones. When a layout builds but its root is
  // of another class, the cast is null and the control can still be deleted.
  CControlUI* powerBuilt = build(kDevicePowerXml);
  CControlUI* tabBuilt = build(tabRow.optionXml);
  CControlUI* deviceBuilt = build(pageRow.pageXml);
  auto* power = dynamic_cast<CMpDevicePowerUI*>(powerBuilt);
  auto* tab = dynamic_cast<CDeviceOptionUI*>(tabBuilt);
  auto* device = dynamic_cast<COstrelUSBDevice*>(deviceBuilt);
  if (!power || !tab || !device) {
    // Nothing of a half-built set is kept: it belongs to no container.
    WriteLog("device tab " + NarrowText(tabRow.typeName) + ": a layout could not be built");
    delete powerBuilt;
    delete tabBuilt;
    delete deviceBuilt;
    return 0;
  }

  // From here on nothing can fail. The container takes the control in, and the window's own list
  // keeps a second pointer to it for later use.
  powerSwitch->Add(power);
  power->SetDeviceInfo(tabKind, subKind);
  m_powerControls.push_back(power);

  // The table row is the fallback. The found-device list runs parallel to the table, so entry
  // number row is the live record of the same interface. The lock covers only this copy, not the
  // calls on the device that follow.
  HidInterfaceRecord record = tableRow;
  {
    std::lock_guard lock(m_foundDevicesMutex);
    if (static_cast<std::size_t>(row) < m_foundDevices.size()) record = m_foundDevices[static_cast<std::size_t>(row)];
  }
  device->SetManager(&m_pm, nullptr, false);
  device->SetPageXmlPath(pageRow.pageXml);
  device->SetOwnerWindow(m_hWnd);
  device->SetKeyCount(pageRow.keyCount);
  device->SetLedCount(pageRow.ledCount);
  if (type != DeviceType::Headset) device->SetTemplateIndex(templ);
  device->SetHasBattery(pageRow.hasBattery);
  if (auto* mouse = dynamic_cast<COstrelMouseDevice*>(device)) mouse->SetLogoLedIndex(pageRow.logoLedIndex);
  device->SetProfileId(m_profileId);
  device->SetDeviceName(tabRow.typeName);
  device->SetPowerControl(power);
  device->SetInterfaceRecord(record);
  device->SetDeviceIndex(tabRow.deviceIndex);
  device->SetLightConfigName(pageRow.lightConfigName);
  // Page set-up comes after all the setters above, so the counts, names, record and power control
  // are in place whatever it reads.
  device->InitPage();

  deviceSwitch->Add(device);
  // AttachDeviceOfType and the second-interface code find devices only through these lists, so a
  // device left out of them could never be opened.
  AddToDeviceList(DeviceListOf(type), device);

  tabLayout->Add(tab);
  tab->ShowSynchroOption(false);
  tab->SetOptionGroup(tabRow.optionGroup);
  // The page was just added, so it is the last one: with three pages before, GetCount is now 4 and
  // the tab is bound to page 3. The power switch index is found the same way, and it holds only
  // while no other control is added in between.
  tab->BindTab(_T("device_switch"), deviceSwitch->GetCount() - 1);
  tab->SetPowerSwitch(tabRow.powerSwitchName, powerSwitch->GetCount() - 1);
  tab->SetDeviceKind(tabRow.kind, tabRow.subKind);
  // A new tab stays hidden. ShowDeviceTab reveals it once the device is attached, or once a link
  // check finds a wireless device online.
  tab->SetVisible(false);
  tab->SetNameText(tabRow.typeName);
  tab->AttachDevice(device);
  tab->SetPreviewControl(device->GetPicturePanel());
  return 1;
}

// --- Attach and detach ---------------------------------------------------------------------------

void CMainWnd::AttachMouse(int index) { AttachDeviceOfType(DeviceType::Mouse, index); }
void CMainWnd::AttachKeyboard(int index) { AttachDeviceOfType(DeviceType::Keyboard, index); }
void CMainWnd::AttachMousePad(int index) { AttachDeviceOfType(DeviceType::MousePad, index); }
void CMainWnd::AttachHeadset(int index) { AttachDeviceOfType(DeviceType::Headset, index); }
void CMainWnd::DetachMouse(int index) { DetachDeviceOfType(DeviceType::Mouse, index); }
void CMainWnd::DetachKeyboard(int index) { DetachDeviceOfType(DeviceType::Keyboard, index); }
void CMainWnd::DetachMousePad(int index) { DetachDeviceOfType(DeviceType::MousePad, index); }
void CMainWnd::DetachHeadset(int index) { DetachDeviceOfType(DeviceType::Headset, index); }

namespace {

// The record the device object of entry i keeps: for a receiver entry with a partner, the
// partner's (the wired interface's); else the entry's own.
const HidInterfaceRecord& RecordToLookFor(const std::vector<HidInterfaceRecord>& entries, int index, bool partners) {
  const HidInterfaceRecord& entry = entries[static_cast<std::size_t>(index)];
  // For example, a receiver entry whose partner index is 2 yields entries[2]. A partner index
  // outside the list falls back to the entry itself. The result refers into the caller's vector,
  // which must outlive it.
  if (partners && IsReceiverKind(entry.m_kind) && entry.m_hasPartner && entry.m_partnerIndex < entries.size())
    return entries[entry.m_partnerIndex];
  return entry;
}

COstrelUSBDevice* FindByRecord(const std::vector<COstrelUSBDevice*>& list, const HidInterfaceRecord& record) {
  // Null slots are skipped and the first match wins. Null comes back when no device keeps this
  // record.
  for (COstrelUSBDevice* d : list)
    if (d && d->GetInterfaceRecord().IsSame(record)) return d;
  return nullptr;
}

}  // namespace

void CMainWnd::AttachDeviceOfType(DeviceType type, int index) {
  // One copy serves the whole call, and entry and lookFor below are references into it.
  const std::vector<HidInterfaceRecord> entries = CopyFoundDevices();
  if (index < 0 || static_cast<std::size_t>(index) >= entries.size()) return;
  const HidInterfaceRecord& entry = entries[static_cast<std::size_t>(index)];
  // An input interface only feeds a device that has its command interface elsewhere, so it neither
  // opens a command link nor shows a tab.
  if (entry.m_linkRole == kLinkRoleInput) {
    AttachSecondaryInterface(index, entry.m_kind);
    return;
  }
  // Only mice and keyboards come as a cable and receiver pair. For pads and headsets the partner
  // fields are ignored.
  const bool partners = type == DeviceType::Mouse || type == DeviceType::Keyboard;
  const bool receiver = IsReceiverKind(entry.m_kind);
  if (partners && ::IsPartnerConnected(entries, index)) {
    // The same device on its other link: a cable plugged in moves the link to it; a receiver
    // arriving while the cable is in changes nothing.
    if (!receiver) SwitchLinkInterface(index);
    return;
  }
  const HidInterfaceRecord& lookFor = RecordToLookFor(entries, index, partners);
  COstrelUSBDevice* device = FindByRecord(DeviceListOf(type), lookFor);
  if (!device) return;
  CDeviceLink& link = device->GetCommandLink();
  // A repeated arrival of an open device stops here, before its interface, selection or link check
  // is touched.
  if (link.IsOpen()) return;
  {
    // The I/O lock is held over open and set-up, so no exchange runs on an interface that is only
    // half prepared.
    CSingleLock lock(&link.GetIoLock(), TRUE);
    CHidDevice& hid = receiver ? link.GetReceiverInterface() : link.GetWiredInterface();
    if (hid.Open(entry.m_devicePath.c_str(), TRUE, TRUE, TRUE, FALSE)) {
      link.SetOpen(TRUE);
      if (partners) link.SetLinkType(receiver ? kLinkTypeReceiver : kLinkTypeWired);
      // The object keeps the wired partner's record even when it was opened through the receiver,
      // so a later arrival or removal on either link finds it again.
      device->SetInterfaceRecord(lookFor);
    } else {
      // The tab is still shown and its link check finds the link closed.
      WriteLog("attach: the command interface " + NarrowText(entry.m_devicePath) + " cannot be opened (error " +
               std::to_string(GetLastError()) + ")");
    }
  }
  int first = -1, shown = 0;
  // The count must be taken before the tab is shown. With none shown the result is false and the
  // new tab is selected; with one or more shown, the user's current tab keeps the selection.
  const bool select = !CountShownDeviceTabs(first, shown);
  const int tabIndex = TabIndexOf(m_pm, device);
  if (tabIndex < 0) return;
  // A device through its receiver is shown when its tab's link check finds it online.
  if (!receiver) ShowDeviceTab(tabIndex, true, select);
  if (CDeviceOptionUI* tab = TabAt(m_pm, tabIndex)) tab->StartLinkCheck();
}

void CMainWnd::DetachDeviceOfType(DeviceType type, int index) {
  const std::vector<HidInterfaceRecord> entries = CopyFoundDevices();
  if (index < 0 || static_cast<std::size_t>(index) >= entries.size()) return;
  const HidInterfaceRecord& entry = entries[static_cast<std::size_t>(index)];
  if (entry.m_linkRole == kLinkRoleInput) {
    DetachSecondaryInterface(index, entry.m_kind);
    return;
  }
  const bool partners = type == DeviceType::Mouse || type == DeviceType::Keyboard;
  if (partners) {
    DebugTrace(type == DeviceType::Mouse ? L"the mouse is lost\n" : L"the keyboard is lost\n");
    // A receiver pulled while the cable is in leaves link and tab as they are: it returns without
    // a switch.
    if (::IsPartnerConnected(entries, index)) {
      // The cable pulled while the receiver is in: the device goes back to its receiver.
      if (!IsReceiverKind(entry.m_kind)) SwitchLinkInterface(index);
      return;
    }
  }
  COstrelUSBDevice* device = FindByRecord(DeviceListOf(type), RecordToLookFor(entries, index, partners));
  if (!device) return;
  // A device without a tab passes through without special handling: TabIndexOf gives -1, TabAt
  // gives null, boundPage becomes -1 and HideDeviceTab(-1) returns at once. Its command link is
  // closed all the same.
  CDeviceOptionUI* tab = TabAt(m_pm, TabIndexOf(m_pm, device));
  const int boundPage = tab ? tab->GetBindTabIndex() : -1;
  CloseCommandLink(device, partners);
  HideDeviceTab(boundPage);
}

// Called for the wired entry both when the cable comes and when it goes. The direction is
// therefore not taken from the arguments but from the link the device is on at the moment.
void CMainWnd::SwitchLinkInterface(int index) {
  const std::vector<HidInterfaceRecord> entries = CopyFoundDevices();
  if (index < 0 || static_cast<std::size_t>(index) >= entries.size()) return;
  const HidInterfaceRecord& entry = entries[static_cast<std::size_t>(index)];
  if (!entry.m_hasPartner || entry.m_partnerIndex >= entries.size()) return;
  const HidInterfaceRecord& partner = entries[entry.m_partnerIndex];
  COstrelUSBDevice* device = nullptr;
  CDeviceOptionUI* tab = nullptr;
  for (int i = 0; i < TabCount(m_pm) && !device; ++i) {
    CDeviceOptionUI* t = TabAt(m_pm, i);
    if (!t || !t->GetDevice()) continue;
    const HidInterfaceRecord own = t->GetDevice()->GetInterfaceRecord();
    // The device may keep the record of either side, so both are compared. The loop ends at the
    // first hit, and tab and device are set together.
    if (own.IsSame(entry) || own.IsSame(partner)) {
      device = t->GetDevice();
      tab = t;
    }
  }
  if (!device) return;
  CDeviceLink& link = device->GetCommandLink();
  // On the receiver now: the cable was plugged in, the link moves to the wired entry's path.
  // On the cable now: the cable was pulled, the link moves to the receiver's path.
  const bool toWired = link.IsWireless() != 0;
  const std::wstring& path = toWired ? entry.m_devicePath : partner.m_devicePath;
  bool opened = false;
  {
    CSingleLock lock(&link.GetIoLock(), TRUE);
    // The link counts as closed while the interface is exchanged. If the open below fails, this
    // state stays, and the link type and the wireless flag keep their former values.
    link.SetOpen(FALSE);
    CHidDevice& hid = toWired ? link.GetWiredInterface() : link.GetReceiverInterface();
    // A handle left from an earlier connection is dropped before the new path is opened on the
    // same interface object.
    hid.Close();
    opened = hid.Open(path.c_str(), TRUE, TRUE, TRUE, FALSE);
  }
  if (!opened) {
    WriteLog("link switch: " + NarrowText(path) + " cannot be opened (error " + std::to_string(GetLastError()) + ")");
    return;
  }
  link.SetOpen(TRUE);
  link.SetWireless(toWired ? FALSE : TRUE);
  if (!toWired) {
    link.SetLinkType(kLinkTypeReceiver);
    bool online = true;
    // A device without a battery is taken as online without being asked. One with a battery has to
    // answer first, as it may be asleep or switched off although its receiver is plugged in.
    if (device->HasBattery()) {
      online = false;
      constexpr int kAttempts = 11;
      // The loop blocks the user-interface thread while it runs. If no query succeeds, all 11
      // attempts are followed by a 50 ms sleep, 550 ms in sum plus the time of the queries; the
      // first success leaves at once.
      for (int attempt = 0; attempt < kAttempts && !online; ++attempt) {
        online = link.IsDeviceOnline();
        if (online) break;
        if (attempt + 1 < kAttempts) DebugTrace(L"获取2.4G模式失败\n");
        ::Sleep(50);
      }
      device->PollPowerStatus();
    }
    if (!online) {
      // Not online yet: the repeated check takes over, and OnConnected is not called on this path.
      tab->StartOnlineCheck(2000);
      return;
    }
    tab->RestartKeepAlive();
    tab->StartOnlineCheck(2000);
    device->OnConnected();
    // SendMessageW returns only after the settings window has handled the close. That window was
    // opened for the state before the switch.
    if (m_hSetWnd) ::SendMessageW(m_hSetWnd, WM_CLOSE, 0, 0);
    return;
  }
  // The way back to the cable needs no online query. The link check is started and the result is
  // sent to the window itself with lParam 1, which OnWirelessModeResult handles as a device that
  // is there.
  link.SetLinkType(kLinkTypeWired);
  tab->StartLinkCheck();
  ::SendMessageW(m_hWnd, UWM_WIRELESS_MODE_RESULT, static_cast<WPARAM>(device->GetTemplateIndex()), 1);
  if (m_hSetWnd) ::SendMessageW(m_hSetWnd, WM_CLOSE, 0, 0);
  if (device->HasBattery()) device->PollPowerStatus();
}

namespace {

// Entry i of the found-device list, and the record a second interface is compared by: for a
// receiver kind with a partner, the partner (the wired second interface); else the entry.
bool SecondaryEntry(const std::vector<HidInterfaceRecord>& entries, int index, int kind, HidInterfaceRecord* entry,
                    HidInterfaceRecord* compared) {
  // On false neither output is written, so callers must leave without using them.
  if (index < 0 || static_cast<std::size_t>(index) >= entries.size()) return false;
  *entry = entries[static_cast<std::size_t>(index)];
  // If receiver entry 7 has partner 4, entry becomes entries[7], whose path is opened, and
  // compared becomes entries[4], whose ids are matched against the device.
  const bool byPartner = IsReceiverKind(kind) && entry->m_hasPartner && entry->m_partnerIndex < entries.size();
  *compared = byPartner ? entries[entry->m_partnerIndex] : *entry;
  return true;
}

}  // namespace

CMainWnd::DeviceType CMainWnd::DeviceTypeOfKind(int kind) {
  // Cable and receiver kinds of one device share a type, so both lead to the same device list.
  switch (kind) {
    case kDeviceKindKeyboard:
    case kDeviceKindKeyboardReceiver: return DeviceType::Keyboard;
    case kDeviceKindMouse:
    case kDeviceKindMouseReceiver: return DeviceType::Mouse;
    case kDeviceKindMousePad: return DeviceType::MousePad;
    default: return DeviceType::Headset;
  }
}

void CMainWnd::AttachSecondaryInterface(int index, int kind) {
  const std::vector<HidInterfaceRecord> entries = CopyFoundDevices();
  HidInterfaceRecord entry, compared;
  if (!SecondaryEntry(entries, index, kind, &entry, &compared)) return;
  for (COstrelUSBDevice* d : DeviceListOf(DeviceTypeOfKind(kind))) {
    // A wired second interface is matched by its own ids. There is no break in this branch, so
    // each object with equal ids gets the interface.
    if (kind == kDeviceKindMouse || kind == kDeviceKindKeyboard) {
      if (!IsInputOpen(d, kind)) {
        if (BelongsTo(entry, d)) OpenInput(d, entry.m_devicePath, kind, false);
        continue;
      }
      // Open already: the entry is the second interface of the device's partner.
      const HidInterfaceRecord own = d->GetInterfaceRecord();
      // The device's input is open already, so its record's partner is tried. When the entry
      // carries the partner's ids, the interface is reopened on the new path; otherwise it is left
      // as it was.
      if (own.m_hasPartner && own.m_partnerIndex < entries.size() && BelongsTo(entry, entries[own.m_partnerIndex]))
        OpenInput(d, entry.m_devicePath, kind, true);
    } else if (!IsInputOpen(d, kind) && BelongsTo(compared, d)) {
      // For a receiver, the ids matched were the wired partner's, which the device object keeps,
      // while the path opened is the receiver entry's own.
      OpenInput(d, entry.m_devicePath, kind, false);
      // A pad's or headset's interface goes to one object only.
      if (kind == kDeviceKindMousePad || kind == kDeviceKindHeadset) break;
    }
  }
}

void CMainWnd::DetachSecondaryInterface(int index, int kind) {
  const std::vector<HidInterfaceRecord> entries = CopyFoundDevices();
  HidInterfaceRecord entry, compared;
  if (!SecondaryEntry(entries, index, kind, &entry, &compared)) return;
  for (COstrelUSBDevice* d : DeviceListOf(DeviceTypeOfKind(kind))) {
    // Devices without this interface open are passed over, so a removal reported twice does
    // nothing the second time.
    if (!IsInputOpen(d, kind) || !BelongsTo(compared, d)) continue;
    CloseInput(d, kind);
    if (kind == kDeviceKindMousePad || kind == kDeviceKindHeadset) break;
  }
}

void CMainWnd::DetachAllDevices() {
  // For each device the input interfaces are closed and the light threads stopped before the
  // command link goes. The objects, pages and tabs stay; only interfaces and threads end.
  for (COstrelUSBDevice* d : m_keyboardDevices) {
    if (auto* keyboard = dynamic_cast<COstrelKeyboardDevice*>(d)) {
      keyboard->CloseInputInterface(kDeviceKindKeyboard);
      keyboard->CloseInputInterface(kDeviceKindKeyboardReceiver);
      keyboard->StopLightThreads();
    }
    // The cast above is null for a null slot as well as for another class, so the pointer is
    // tested again by itself.
    if (d) CloseCommandLink(d, true);
  }
  for (COstrelUSBDevice* d : m_mouseDevices) {
    if (auto* mouse = dynamic_cast<COstrelMouseDevice*>(d)) {
      mouse->CloseInputInterface(kDeviceKindMouse);
      mouse->CloseInputInterface(kDeviceKindMouseReceiver);
      mouse->StopLightThread();
    }
    if (d) CloseCommandLink(d, true);
  }
  for (COstrelUSBDevice* d : m_padDevices) {
    if (auto* pad = dynamic_cast<COstrelMousePadDevice*>(d)) {
      pad->CloseInputInterface();
      pad->StopLightThread();
    }
    // Pads and headsets are never opened through a receiver here, hence false: only the wired
    // interface is closed.
    if (d) CloseCommandLink(d, false);
  }
  for (COstrelUSBDevice* d : m_headsetDevices) {
    if (auto* headset = dynamic_cast<COstrelHS6533Device*>(d)) {
      headset->CloseSyncChannel();
      headset->StopLightThread();
    }
    if (d) CloseCommandLink(d, false);
  }
}

// --- Tabs ----------------------------------------------------------------------------------------

COstrelUSBDevice* CMainWnd::GetCurrentDevice() {
  for (int i = 0; i < TabCount(m_pm); ++i) {
    CDeviceOptionUI* tab = TabAt(m_pm, i);
    // Both conditions are needed, as a hidden tab may still be marked selected. Callers must be
    // ready for null when no device is shown.
    if (tab && tab->IsShown() && tab->IsDeviceSelected()) return tab->GetDevice();
  }
  return nullptr;
}

int CMainWnd::CountShownDeviceTabs() {
  int first = -1, count = 0;
  CountShownDeviceTabs(first, count);
  return count;
}

bool CMainWnd::CountShownDeviceTabs(int& first, int& count) {
  // Both outputs are reset first, so the caller's old values never leak in. With tabs 1 and 3
  // shown the result is first 1, count 2 and true; with none it is -1, 0 and false.
  first = -1;
  count = 0;
  for (int i = 0; i < TabCount(m_pm); ++i) {
    CDeviceOptionUI* tab = TabAt(m_pm, i);
    if (!tab || !tab->IsShown()) continue;
    if (first < 0) first = i;
    ++count;
  }
  return count > 0;
}

void CMainWnd::ShowDeviceTab(int index, bool show, bool select) {
  // An index without a tab skips this block, but the counts and the page area below are still
  // brought up to date.
  if (CDeviceOptionUI* tab = TabAt(m_pm, index)) {
    tab->SetVisible(show);
    if (select) {
      const CDuiString boundName = tab->GetBindTabLayoutName();
      const int boundPage = tab->GetBindTabIndex();
      const CDuiString powerName = tab->GetPowerSwitchName();
      if (boundName.IsEmpty() || boundPage < 0 || powerName.IsEmpty()) return;
      auto* bound = dynamic_cast<CTabLayoutUI*>(m_pm.FindControl(boundName));
      auto* power = dynamic_cast<CTabLayoutUI*>(m_pm.FindControl(powerName));
      if (!bound || !power) return;
      bound->SelectItem(boundPage);
      // A negative index means the device has no power display, so the whole power layout is
      // hidden rather than left showing another device's.
      if (tab->GetPowerSwitchIndex() < 0) {
        power->SetVisible(false);
      } else {
        power->SetVisible(true);
        power->SelectItem(tab->GetPowerSwitchIndex());
      }
    }
    // With select false this also clears the tab's own selection mark, which is what a tab being
    // hidden needs.
    tab->SelectDevice(select);
  }
  // Everything below follows from a fresh count over all tabs, not from the change just made, so
  // it comes out the same whichever caller showed or hid a tab.
  int shown = 0, synchro = 0;
  for (int i = 0; i < TabCount(m_pm); ++i) {
    CDeviceOptionUI* tab = TabAt(m_pm, i);
    if (!tab || !tab->IsShown()) continue;
    ++shown;
    if (tab->IsSynchroSelected()) ++synchro;
  }
  // Whole-program measurements and the screenshot script wait for this line (PELLIX_TRACE=1).
  DebugTrace(L"device tabs shown: " + std::to_wstring(shown) + L"\n");
  CControlUI* noDevice = m_pm.FindControl(_T("No_device_Link"));
  CControlUI* pages = m_pm.FindControl(_T("device_switch"));
  if (shown > 0) {
    if (noDevice) noDevice->SetVisible(false);
    // The page area holds the device pages only while a tab is shown.
    if (pages) pages->SetVisible(true);
    for (ScreenWnd* editor : OpenScreenEditors()) ::ShowWindow(editor->GetHWND(), SW_SHOW);
  } else {
    // With no device left, both layouts go back to their first item, so no page of a removed
    // device stays chosen, and the sub-windows that could act on one are closed.
    if (noDevice) noDevice->SetVisible(true);
    if (pages) pages->SetVisible(false);
    if (auto* power = dynamic_cast<CTabLayoutUI*>(m_pm.FindControl(_T("device_power_switch")))) power->SelectItem(0);
    if (auto* tabs = dynamic_cast<CTabLayoutUI*>(pages)) tabs->SelectItem(0);
    CloseSubWindows();
    for (ScreenWnd* editor : OpenScreenEditors()) ::ShowWindow(editor->GetHWND(), SW_HIDE);
  }
  EnableLightSyncAll(shown >= 2);
  // Synchronising needs two partners. If two shown tabs are ticked and one is hidden, the count
  // drops to 1 and the ticks are cleared on all tabs, the hidden one included.
  if (synchro < 2) {
    for (int i = 0; i < TabCount(m_pm); ++i)
      if (CDeviceOptionUI* tab = TabAt(m_pm, i)) tab->SetSynchroSelected(false);
  }
}

void CMainWnd::HideDeviceTab(int index) {
  CDeviceOptionUI* tab = TabAt(m_pm, index);
  if (!tab) return;
  // Read before the tab is hidden, since ShowDeviceTab clears both the visibility and the
  // selection it depends on.
  const bool wasCurrent = tab->IsShown() && tab->IsDeviceSelected();
  if (wasCurrent) {
    CloseSubWindows();
    // The hooks serve the page of the device that goes (its key edit from the edit's focus on,
    // or a recording): they go with it, whether or not a key was captured yet.
    ::SendMessageW(m_hWnd, UWM_HOOK_SWITCH, 0, 0);
    // A key capture or a recording holds device switching off: a recording ends and switching
    // comes back.
    if (!IsDeviceSwitchingEnabled()) {
      if (m_macroRecording) StopMacroRecording();
      EnableDeviceSwitching(1, 1);
    }
  }
  // The replacement is the first other shown tab from the left, not the nearest: with 0, 2 and 3
  // shown, hiding 3 moves to 0.
  int other = -1;
  for (int i = 0; i < TabCount(m_pm) && other < 0; ++i) {
    CDeviceOptionUI* t = TabAt(m_pm, i);
    if (i != index && t && t->IsShown()) other = i;
  }
  // The tab is hidden first and its replacement selected second. The replacement already counts as
  // shown in the first call, so the no-device notice does not appear in between. A tab that was
  // not current leaves the selection alone.
  ShowDeviceTab(index, false, false);
  if (wasCurrent && other >= 0) ShowDeviceTab(other, true, true);
}

void CMainWnd::SelectPreviousDeviceTab() {
  int selected = -1;
  for (int i = 0; i < TabCount(m_pm) && selected < 0; ++i)
    if (CDeviceOptionUI* t = TabAt(m_pm, i); t && t->IsDeviceSelected()) selected = i;
  // Hidden tabs are skipped and there is no wrap-around: from tab 3 with tab 2 hidden it goes to
  // 1, and from the first shown tab nothing happens. With nothing selected the loop starts at -2
  // and never runs.
  for (int i = selected - 1; i >= 0; --i) {
    if (CDeviceOptionUI* t = TabAt(m_pm, i); t && t->IsShown()) {
      ShowDeviceTab(i, true, true);
      return;
    }
  }
}

void CMainWnd::SelectNextDeviceTab() {
  int selected = -1;
  for (int i = 0; i < TabCount(m_pm) && selected < 0; ++i)
    if (CDeviceOptionUI* t = TabAt(m_pm, i); t && t->IsDeviceSelected()) selected = i;
  // Unlike in the backward search, this test is needed: with -1 the loop below would start at 0
  // and select the first shown tab.
  if (selected < 0) return;
  for (int i = selected + 1; i < TabCount(m_pm); ++i) {
    if (CDeviceOptionUI* t = TabAt(m_pm, i); t && t->IsShown()) {
      ShowDeviceTab(i, true, true);
      return;
    }
  }
}

void CMainWnd::OnDeviceTabSelected() {
  for (int i = 0; i < TabCount(m_pm); ++i) {
    CDeviceOptionUI* tab = TabAt(m_pm, i);
    // The first selected tab is handled and the function returns from inside the loop. With none
    // selected, the stored indexes keep their values.
    if (!tab || !tab->IsDeviceSelected()) continue;
    m_selectedTab = i;
    // The keyboard list's index of the tab, only when it is one (-1 with the mouse tab selected).
    const int keyboard = i - static_cast<int>(m_mouseDevices.size());
    // With two mice and two keyboards, tab 3 gives keyboard 1, tab 1 gives -1, and tab 4 gives 2,
    // which is past the list and becomes -1 too.
    m_currentKeyboard = keyboard >= 0 && keyboard < static_cast<int>(m_keyboardDevices.size()) ? keyboard : -1;
    const CDuiString powerName = tab->GetPowerSwitchName();
    // An empty name skips the lookup and gives a null pointer, for which the power layout is left
    // as it is.
    if (auto* power = dynamic_cast<CTabLayoutUI*>(powerName.IsEmpty() ? nullptr : m_pm.FindControl(powerName))) {
      if (tab->GetPowerSwitchIndex() < 0) {
        power->SetVisible(false);
      } else {
        power->SetVisible(true);
        power->SelectItem(tab->GetPowerSwitchIndex());
      }
    }
    // A preview that went to sleep while this page was hidden coloured none of its buttons (it
    // colours only those shown): the page now shown needs a tick.
    if (COstrelUSBDevice* device = tab->GetDevice()) device->WakePreview();
    // Runs after the selection has changed, because it asks GetCurrentDevice which keyboard's
    // editor may be visible.
    FollowScreenEditors();
    return;
  }
}

namespace {
constexpr int kScreenFunctionPage = 9;  // the keyboard's screen page
}  // namespace

void CMainWnd::FollowScreenEditors() {
  // A keyboard's screen editor belongs to that keyboard's screen page: it is hidden while another
  // device's page is shown and shown again when its keyboard comes back with the screen page still
  // chosen (never while the main window itself is hidden or minimised).
  const bool windowShown = ::IsWindowVisible(m_hWnd) && !::IsIconic(m_hWnd);
  // Null when no tab is shown and selected. No keyboard equals it then, so each open editor is
  // hidden.
  COstrelUSBDevice* current = GetCurrentDevice();
  for (COstrelUSBDevice* device : m_keyboardDevices) {
    auto* keyboard = AsKeyboard(device);
    // Keyboards that never opened an editor are passed over, so this function only shows or hides
    // existing windows and creates none.
    if (keyboard == nullptr || !keyboard->HasScreenWnd()) continue;
    if (device == current && windowShown && keyboard->GetFunctionPage() == kScreenFunctionPage)
      keyboard->ShowScreenWnd();
    else
      keyboard->HideScreenWnd();
  }
}

LRESULT CMainWnd::OnWirelessModeResult(WPARAM wParam, LPARAM lParam) {
  const int index = static_cast<int>(wParam);
  // 0 means offline and 1 online; other values are ignored.
  if (lParam == 0) {
    HideDeviceTab(index);
    DebugTrace(L"wireless device offline: tab " + std::to_wstring(index) + L" hidden\n");
  } else if (lParam == 1) {
    int first = -1, shown = 0;
    const bool noneShown = !CountShownDeviceTabs(first, shown);
    // A tab already shown is left alone, since showing it again with noneShown false would take
    // its selection away. A tab that appears is selected only when it is the first one.
    if (CDeviceOptionUI* tab = TabAt(m_pm, index); tab && !tab->IsShown()) ShowDeviceTab(index, true, noneShown);
  }
  return 0;
}
