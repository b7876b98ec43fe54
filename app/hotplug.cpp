/*
 * Watches for supported HID interfaces being plugged in and removed, and tells a window about each
 * change. A fixed table lists the known interfaces, and a list copied from it records which are
 * connected and by which path. A background loop lists the system's paths while an entry is free,
 * claims matching entries, then probes the claimed ones and frees those that have gone. The list
 * is shared, so it is touched only under its mutex, which is released before device access and
 * before messages are sent. Message parameters are indexes into the list, so its order has to stay
 * that of the table.
 */
#include "app/hotplug.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "device_core/ostrel_usb_device.h"
#include "device_core/text_helpers.h"
#include "device_core/trace_log.h"
#include "platform/win/winsync.h"

namespace {

constexpr WORD kVendor = 0x7A3C;
constexpr WORD kVendorPage = 0xFF1C;  // the command collection
constexpr WORD kVendorUsage = 0x92;
constexpr WORD kConsumerPage = 0x000C;  // the consumer-control collection, input reports
constexpr WORD kConsumerUsage = 0x01;

HidInterfaceRecord Row(WORD pid, WORD mi, WORD col, WORD kind, WORD role, WORD page, WORD usage, WORD hasPartner,
                       WORD partner, WORD vid = kVendor) {
  HidInterfaceRecord r;
  r.m_vendorId = vid;
  r.m_productId = pid;
  r.m_interfaceNumber = mi;
  r.m_collectionNumber = col;
  r.m_kind = kind;
  r.m_linkRole = role;
  r.m_usagePage = page;
  r.m_usage = usage;
  r.m_hasPartner = hasPartner;
  r.m_partnerIndex = partner;
  return r;
}

// Free and claimed are not opposites: an entry that has a path but is not connected, or the
// reverse, is neither. Both fields therefore have to change together.
bool IsFree(const HidInterfaceRecord& e) { return e.m_connected == 0 && e.m_devicePath.empty(); }
bool IsClaimed(const HidInterfaceRecord& e) { return e.m_connected != 0 && !e.m_devicePath.empty(); }

// Compares just the four numbers a path can supply, so it works before the device is opened. The
// usage page and usage that SameSixValues adds are known only after opening.
bool SamePathNumbers(const HidInterfaceRecord& a, const HidInterfaceRecord& b) {
  return a.m_vendorId == b.m_vendorId && a.m_productId == b.m_productId &&
         a.m_collectionNumber == b.m_collectionNumber && a.m_interfaceNumber == b.m_interfaceNumber;
}

bool SameSixValues(const HidInterfaceRecord& a, const HidInterfaceRecord& b) {
  return SamePathNumbers(a, b) && a.m_usagePage == b.m_usagePage && a.m_usage == b.m_usage;
}

std::string Narrow(const std::wstring& text) { return WideToUtf8(text); }

}  // namespace

// Stored numbers: the kinds and roles are what profiles and device objects carry.
const std::array<HidInterfaceRecord, kHidInterfaceRowCount> HidInterfaceTable = {
    Row(0x22AB, 1, 4, kDeviceKindKeyboard, kLinkRoleCommand, kVendorPage, kVendorUsage, 1, 2),           // 0 keyboard, wired
    Row(0x22AB, 1, 3, kDeviceKindKeyboard, kLinkRoleInput, kConsumerPage, kConsumerUsage, 1, 3),         // 1 its input
    Row(0x22AA, 1, 4, kDeviceKindKeyboardReceiver, kLinkRoleCommand, kVendorPage, kVendorUsage, 1, 0),   // 2 keyboard receiver
    Row(0x22AA, 1, 3, kDeviceKindKeyboardReceiver, kLinkRoleInput, kConsumerPage, kConsumerUsage, 1, 1), // 3 its input
    Row(0x221C, 1, 4, kDeviceKindMouse, kLinkRoleCommand, kVendorPage, kVendorUsage, 1, 6),              // 4 mouse, wired
    Row(0x221C, 1, 3, kDeviceKindMouse, kLinkRoleInput, kConsumerPage, kConsumerUsage, 1, 7),            // 5 its input
    Row(0x221D, 1, 4, kDeviceKindMouseReceiver, kLinkRoleCommand, kVendorPage, kVendorUsage, 1, 4),      // 6 mouse receiver
    Row(0x221D, 1, 3, kDeviceKindMouseReceiver, kLinkRoleInput, kConsumerPage, kConsumerUsage, 1, 5),    // 7 its input
    Row(0x1004, 1, 4, kDeviceKindMousePad, kLinkRoleCommand, kVendorPage, kVendorUsage, 0, 0),           // 8 mouse pad
    Row(0x1004, 1, 3, kDeviceKindMousePad, kLinkRoleInput, kConsumerPage, kConsumerUsage, 0, 0),         // 9 its input
    // 10 headset: no vendor or product in its path (a real headset is not found through hidraw);
    // interface 3 with its one consumer-control collection.
    Row(0x0000, 3, 0, kDeviceKindHeadset, kLinkRoleCommand, kConsumerPage, kConsumerUsage, 0, 0, 0x0000),
};

// Rows are in the same order as DevicePageTemplate, so an index from FindDeviceTabTemplate serves
// both; reorder them together.
const std::array<DeviceTabTemplateRow, kDeviceTabTemplateCount> DeviceTabTemplate = {{
    {L"XML/CustomControlXML/DeviceOption.xml", L"tab_header_device", L"device_power_switch", L"mouse", 1, kVendor,
     0x221C, kDeviceKindMouse, 0},
    {L"XML/CustomControlXML/DeviceOption.xml", L"tab_header_device", L"device_power_switch", L"keyboard", 0, kVendor,
     0x22AB, kDeviceKindKeyboard, 0},
    {L"XML/CustomControlXML/DeviceOption.xml", L"tab_header_device", L"device_power_switch", L"MousePad", 2, kVendor,
     0x1004, kDeviceKindMousePad, 0},
    {L"XML/CustomControlXML/DeviceOption.xml", L"tab_header_device", L"device_power_switch", L"HD", 3, 0x0000, 0x0000,
     kDeviceKindHeadset, 0},
}};

const std::array<DevicePageTemplateRow, kDeviceTabTemplateCount> DevicePageTemplate = {{
    {15, 11, 1, -1, L"XML/DeviceXml/mousedevice.xml", L"morvel_light"},
    {170, 170, 1, -1, L"XML/DeviceXml/keyboarddevice.xml", L"morvel_light"},
    {15, 0, 0, -1, L"XML/DeviceXml/mousepaddevice.xml", L"morvel_light"},
    {13, 0, 0, -1, L"XML/DeviceXml/hs6533device.xml", L"morvel_light"},
}};

// Copies the rows in table order, because partner indexes are positions: entry 4, the wired mouse,
// names entry 6, its receiver.
std::vector<HidInterfaceRecord> MakeFoundDeviceList() {
  return std::vector<HidInterfaceRecord>(HidInterfaceTable.begin(), HidInterfaceTable.end());
}

bool AllEntriesClaimed(const std::vector<HidInterfaceRecord>& list) {
  for (const auto& e : list)
    if (IsFree(e)) return false;
  return true;
}

// A cheap filter to decide whether a path is worth opening. A second device with the same numbers
// finds its entry already taken and is turned down here, so it is not opened on each pass.
bool MatchFoundDevice(const std::vector<HidInterfaceRecord>& list, const HidInterfaceRecord& record) {
  bool rowMatches = false;
  for (const auto& row : HidInterfaceTable) rowMatches = rowMatches || SamePathNumbers(row, record);
  if (!rowMatches) return false;
  for (const auto& e : list)
    if (IsFree(e) && SamePathNumbers(e, record)) return true;
  return false;
}

// Finds the table row by all six values, copies its kind and role into the record, then takes the
// first free entry with the same values. The kind and role are filled in even when no entry is
// free; the index is written only on success. The caller must hold the list's mutex.
bool ClaimFoundDevice(std::vector<HidInterfaceRecord>& list, HidInterfaceRecord& record, int* index) {
  const HidInterfaceRecord* row = nullptr;
  for (const auto& r : HidInterfaceTable) {
    if (SameSixValues(r, record)) {
      row = &r;
      break;
    }
  }
  if (!row) return false;
  record.m_kind = row->m_kind;
  record.m_linkRole = row->m_linkRole;
  for (std::size_t i = 0; i < list.size(); ++i) {
    HidInterfaceRecord& e = list[i];
    if (!IsFree(e) || !SameSixValues(e, record)) continue;
    e.m_connected = 1;
    e.m_devicePath = record.m_devicePath;
    if (index) *index = static_cast<int>(i);
    return true;
  }
  return false;
}

int FindHidInterfaceRow(int vendorId, int productId, int kind, int linkRole) {
  for (int i = 0; i < kHidInterfaceRowCount; ++i) {
    const auto& r = HidInterfaceTable[static_cast<std::size_t>(i)];
    if (r.m_vendorId == vendorId && r.m_productId == productId && r.m_kind == kind && r.m_linkRole == linkRole)
      return i;
  }
  return -1;
}

// All four values have to match. A receiver has no row of its own, so 0x221D gives -1;
// AttachedRecordOf first leads from it to the wired record 0x221C, which has one.
int FindDeviceTabTemplate(int vendorId, int productId, int kind, int subKind) {
  for (int i = 0; i < kDeviceTabTemplateCount; ++i) {
    const auto& t = DeviceTabTemplate[static_cast<std::size_t>(i)];
    if (t.vendorId == vendorId && t.productId == productId && t.kind == kind && t.subKind == subKind) return i;
  }
  return -1;
}

bool IsPartnerConnected(const std::vector<HidInterfaceRecord>& list, int index) {
  if (index < 0 || static_cast<std::size_t>(index) >= list.size()) return false;
  const HidInterfaceRecord& e = list[static_cast<std::size_t>(index)];
  // The flag is needed because a partner index of 0 is also a real position: the mouse pad stores
  // 0 without being paired with the keyboard.
  if (!e.m_hasPartner || e.m_partnerIndex >= list.size()) return false;
  const HidInterfaceRecord& p = list[e.m_partnerIndex];
  // The link must hold in both directions: entry 2 names 0 and entry 0 names 2, so the pair counts
  // once the other side is claimed.
  return p.m_partnerIndex == index && IsClaimed(p);
}

// Leads from any entry to the record that stands for the device itself. Index 7, the mouse
// receiver's input, goes to command entry 6 and then to its partner 4, the wired mouse; index 5
// goes to 4, and 8 stays 8. Whether the entries are connected plays no part. The result points
// into the list, so it must not be kept beyond a change of the list's size.
const HidInterfaceRecord* AttachedRecordOf(const std::vector<HidInterfaceRecord>& list, int index) {
  if (index < 0 || static_cast<std::size_t>(index) >= list.size()) return nullptr;
  const auto isReceiver = [](WORD kind) {
    return kind == kDeviceKindMouseReceiver || kind == kDeviceKindKeyboardReceiver;
  };
  const auto partnerOf = [&](const HidInterfaceRecord& e) -> const HidInterfaceRecord* {
    return e.m_hasPartner && e.m_partnerIndex < list.size() ? &list[e.m_partnerIndex] : nullptr;
  };
  const HidInterfaceRecord* chosen = &list[static_cast<std::size_t>(index)];
  if (chosen->m_linkRole == kLinkRoleInput) {
    for (const auto& e : list) {
      if (e.m_productId == chosen->m_productId && e.m_vendorId == chosen->m_vendorId && e.m_kind == chosen->m_kind &&
          e.m_linkRole == kLinkRoleCommand) {
        chosen = &e;
        if (isReceiver(e.m_kind))
          if (const auto* p = partnerOf(e)) chosen = p;
        break;
      }
    }
    return chosen;
  }
  if (chosen->m_linkRole == kLinkRoleCommand && isReceiver(chosen->m_kind))
    if (const auto* p = partnerOf(*chosen); p && p->m_partnerIndex == index) chosen = p;
  return chosen;
}

// --- The hot-plug scan.

CDeviceCapture::CDeviceCapture(std::vector<HidInterfaceRecord>& list, std::mutex& listMutex,
                               std::function<HWND()> target, Messages messages)
    : m_list(list), m_listMutex(listMutex), m_target(std::move(target)), m_messages(messages) {}

unsigned CDeviceCapture::Run(HANDLE stopEvent) {
  for (;;) {
    // A zero wait only tests the event, so a stop set before the start runs no pass. Any result
    // but a timeout ends the loop, including a failed wait, which would otherwise spin without a
    // pause.
    if (::WaitForSingleObject(stopEvent, 0) != WAIT_TIMEOUT) break;
    RunPass();
    // The pause is a wait on the stop event: a stop ends the thread at once.
    if (::WaitForSingleObject(stopEvent, kPassIntervalMs) != WAIT_TIMEOUT) break;
  }
  DebugTrace(L"抓取设备线程设定退出\n");
  return 0;
}

void CDeviceCapture::RunPass() {
  bool someFree = false;
  {
    std::lock_guard lock(m_listMutex);
    someFree = !AllEntriesClaimed(m_list);
  }
  // Called after the lock is released, because ListAndClaim takes the same non-recursive mutex
  // itself.
  if (someFree) ListAndClaim();
  // Comes after the first listing: arrivals are sent and handled one by one, so the window has
  // dealt with the devices already attached when it receives this message. It is posted even when
  // that listing failed.
  if (m_firstPass) {
    m_firstPass = false;
    ::PostMessageW(m_target(), m_messages.show, 0, 0);
  }
  ProbeClaimed();
  ++m_counters.passes;
}

void CDeviceCapture::ListAndClaim() {
  ++m_counters.listings;
  if (!m_hid.Enumerate()) {
    // The pass is skipped; the next one lists again.
    ++m_counters.failedListings;
    const std::string line = "hot-plug: listing the HID interfaces failed (error " + std::to_string(GetLastError()) + ")";
    WriteLog(line);
    DebugTrace(Utf8ToWide(line.c_str()) + L"\n");
    return;
  }
  std::size_t listed = 0;
  while (const wchar_t* path = m_hid.NextPath()) {
    // The reference points into a vector that the next call may reallocate, so the numbers are
    // copied into the record before the loop goes on.
    const PathNumbers& numbers = NumbersOf(path, listed++);
    HidInterfaceRecord record;
    record.m_vendorId = numbers.vendorId;
    record.m_productId = numbers.productId;
    record.m_collectionNumber = numbers.collection;
    record.m_interfaceNumber = numbers.interfaceNumber;
    {
      std::lock_guard lock(m_listMutex);
      if (!MatchFoundDevice(m_list, record)) continue;
    }
    record.m_devicePath = path;
    ++m_counters.opens;
    // The path's own copy: NextPath's text lives in the list that Open leaves alone, but the
    // record is what is compared and claimed.
    if (!m_hid.Open(record.m_devicePath.c_str(), TRUE, FALSE, TRUE, FALSE)) {
      // The error code is read straight after the failed open, before another call can replace it.
      if (GetLastError() == ERROR_ACCESS_DENIED) NoteAccessDenied(record.m_devicePath.c_str());
      continue;
    }
    // From here the device's own numbers replace those parsed from the path, so the claim rests on
    // what the device reports.
    record.m_vendorId = m_hid.GetAttributes().VendorID;
    record.m_productId = m_hid.GetAttributes().ProductID;
    record.m_usagePage = m_hid.GetCaps().UsagePage;
    record.m_usage = m_hid.GetCaps().Usage;
    int index = -1;
    bool claimed = false;
    {
      std::lock_guard lock(m_listMutex);
      // The lock was released during the open, so the claim looks for a free entry again and does
      // not rely on the earlier match.
      claimed = ClaimFoundDevice(m_list, record, &index);
    }
    m_hid.Close();
    // SendMessage waits for the window's handler, so it runs without the lock: a handler that
    // reads the list would otherwise block for ever. The device is closed by then, which leaves
    // the handler free to open it.
    if (claimed) ::SendMessageW(m_target(), m_messages.arrived, static_cast<WPARAM>(index), 0);
  }
  // Freed only after the loop, since the path text being read belongs to that list.
  m_hid.FreePathList();
  // Paths no longer listed are forgotten.
  std::erase_if(m_pathNumbers, [](const PathNumbers& n) { return !n.listed; });
  // Cleared after the erase, not before, or every remembered path would be dropped. Each entry
  // starts the next listing unmarked.
  for (PathNumbers& n : m_pathNumbers) n.listed = false;
}

// Remembers the parsed numbers so that a path is parsed once while it stays listed. The position
// in the listing is tried first, as an unchanged order finds each path with one comparison;
// otherwise the whole cache is searched. Entries already marked in this listing do not match, so a
// path listed twice gets two entries.
const CDeviceCapture::PathNumbers& CDeviceCapture::NumbersOf(const wchar_t* path, std::size_t index) {
  const std::wstring_view wanted(path);
  auto known = [&](const PathNumbers& n) { return !n.listed && n.path == wanted; };
  PathNumbers* found = index < m_pathNumbers.size() && known(m_pathNumbers[index]) ? &m_pathNumbers[index] : nullptr;
  if (!found) {
    const auto it = std::find_if(m_pathNumbers.begin(), m_pathNumbers.end(), known);
    if (it != m_pathNumbers.end()) found = &*it;
  }
  if (!found) {
    PathNumbers n;
    n.path = path;
    n.vendorId = ParseDevicePathVid(path);
    n.productId = ParseDevicePathPid(path);
    n.collection = ParseDevicePathCollection(path);
    n.interfaceNumber = ParseDevicePathInterface(path);
    found = &m_pathNumbers.emplace_back(std::move(n));
  }
  found->listed = true;
  return *found;
}

void CDeviceCapture::ProbeClaimed() {
  std::size_t count = 0;
  {
    std::lock_guard lock(m_listMutex);
    count = m_list.size();
  }
  for (std::size_t i = 0; i < count; ++i) {
    {
      std::lock_guard lock(m_listMutex);
      if (i >= m_list.size() || !m_list[i].m_connected) continue;
      // The path is copied so that the probe can run without the lock; assigning to a member
      // reuses its buffer from pass to pass.
      m_probePath.assign(m_list[i].m_devicePath);
    }
    ++m_counters.probes;
    // As an open with access 0 answers, which opens no device node: a present device the user
    // may not open is not "removed".
    if (HidInterfacePresent(m_probePath.c_str())) continue;
    {
      std::lock_guard lock(m_listMutex);
      if (i >= m_list.size()) continue;
      // Both fields are reset because IsFree tests both; with only one cleared, the entry could
      // not be claimed when the device returns.
      m_list[i].m_connected = 0;
      m_list[i].m_devicePath.clear();
    }
    ::SendMessageW(m_target(), m_messages.removed, static_cast<WPARAM>(i), 0);
  }
}

void CDeviceCapture::NoteAccessDenied(const wchar_t* path) {
  // Passes repeat, so a path is logged only when it is newly inserted. The limit of 256 bounds the
  // set's memory; paths beyond it are no longer logged.
  if (m_deniedPaths.size() < 256 && m_deniedPaths.insert(path).second) {
    const std::string line = "hot-plug: no access to " + Narrow(path) + " (see the README's udev rule)";
    WriteLog(line);
    DebugTrace(Utf8ToWide(line.c_str()) + L"\n");
  }
  // The window is told once per capture object, however many paths are denied; posting keeps the
  // scan from waiting for it.
  if (m_accessNoted) return;
  m_accessNoted = true;
  ::PostMessageW(m_target(), UWM_DEVICE_ACCESS_DENIED, 0, 0);
}
