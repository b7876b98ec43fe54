/*
 * Lists HID interfaces, opens one, and turns its raw reports into usages and values. Open takes a
 * path from NextPath, and LoadCapabilities sizes the item tables from the device's capabilities;
 * UnpackReport later fills those tables from each report. Transfers run between BeginTransfer and
 * EndTransfer, whose counters under m_state let Close abort them and wait before it releases
 * anything. Decoding is not counted that way, so a thread that decodes into the tables must have
 * stopped before Close.
 */
#include "device_core/hid_device.h"

#include <algorithm>
#include <cstring>

#include "device_core/interface_record.h"
#include "device_core/trace_log.h"

namespace {

// The most the item tables of one interface may take. The brand's devices need a few KiB; a
// descriptor that asks for more (thousands of report ids and array slots) is refused rather than
// allowed to exhaust memory.
constexpr std::uint64_t kMaxTableBytes = 64ull << 20;

// A range of 0x30 to 0x32 gives 3. Without the order check, a backwards range would wrap to a huge
// unsigned count.
ULONG ValueUsageCount(const HIDP_VALUE_CAPS& cap) {
  if (!cap.IsRange) return 1;
  // A range written backwards by a damaged descriptor names no usage.
  return cap.Range.UsageMax >= cap.Range.UsageMin ? ULONG(cap.Range.UsageMax) - cap.Range.UsageMin + 1 : 0;
}

// The usages one button capability can report at once: one per usage of its range.
ULONG ButtonUsageCount(const HIDP_BUTTON_CAPS& cap) {
  // A backwards range gives 1 here, not 0 as for values, because each button capability gets an
  // item whose first usage must be readable.
  if (!cap.IsRange || cap.Range.UsageMax < cap.Range.UsageMin) return 1;
  return ULONG(cap.Range.UsageMax) - cap.Range.UsageMin + 1;
}

// Decodes the usages of a button item: the usages of its page that are down in the report, of
// which those in the item's range are kept, zero-terminated unless the list is full.
NTSTATUS UnpackButtons(HidDataItem& item, HIDP_REPORT_TYPE reportType, PHIDP_PREPARSED_DATA preparsedData,
                       PCHAR report, USHORT reportLength) {
  const ULONG capacity = item.button.maxUsageCount;
  USAGE* list = item.button.usages;
  ULONG count = capacity;
  // The call reports the whole page, not just this item's range, so the result can exceed the
  // item's own list. Example: range 1 to 3 with usages 1, 2, 4, 7 and 8 down needs five entries
  // but has room for three; the second call fetches all five and the filter leaves 1, 2 and a
  // closing 0.
  NTSTATUS status = HidP_GetUsages(reportType, item.usagePage, 0, list, &count, preparsedData, report, reportLength);
  const USAGE* found = list;
  std::vector<USAGE> all;
  if (status == HIDP_STATUS_BUFFER_TOO_SMALL && count > capacity) {
    // Other buttons of the page are down in the same report: take every usage (count says how
    // many), then keep this item's.
    all.resize(count);
    ULONG room = count;
    status = HidP_GetUsages(reportType, item.usagePage, 0, all.data(), &room, preparsedData, report, reportLength);
    found = all.data();
    count = std::min<ULONG>(room, static_cast<ULONG>(all.size()));
  }
  // On any other failure nothing is kept, so the list ends up starting with 0 instead of showing
  // the buttons of an earlier report.
  if (status != HIDP_STATUS_SUCCESS && status != HIDP_STATUS_BUFFER_TOO_SMALL) count = 0;
  if (found == list) count = std::min(count, capacity);
  ULONG kept = 0;
  for (ULONG u = 0; u < count && kept < capacity; ++u) {
    const USAGE usage = found[u];
    // Filtering in place works when found is list itself, since kept never runs ahead of u.
    if (usage >= item.button.usageMin && usage <= item.button.usageMax) list[kept++] = usage;
  }
  // A full list has no closing zero, so readers must also stop at maxUsageCount. With a capacity
  // of 0 the first entry is still written and must exist.
  if (kept < capacity || capacity == 0) list[kept] = 0;
  return status;
}

}  // namespace

bool UnpackReport(const BYTE* report, USHORT reportLength, HIDP_REPORT_TYPE reportType, HidDataItem* items,
                  ULONG itemCount, PHIDP_PREPARSED_DATA preparsedData) {
  if (!report || reportLength == 0) return false;
  const ULONG reportId = report[0];
  // The HidP calls take a writable report pointer but only read it.
  auto* reportBytes = reinterpret_cast<PCHAR>(const_cast<BYTE*>(report));
  for (ULONG i = 0; i < itemCount; ++i) {
    HidDataItem& item = items[i];
    // Windows puts the report id in the first byte, or 0 when the device uses no ids, which
    // matches a capability whose ReportID is 0.
    if (item.reportId != reportId) continue;
    if (item.isButton) {
      // A button failure is only recorded in the item's status and decoding goes on, whereas an
      // unreadable raw value below ends the whole call.
      item.status = static_cast<ULONG>(UnpackButtons(item, reportType, preparsedData, reportBytes, reportLength));
    } else {
      NTSTATUS status = HidP_GetUsageValue(reportType, item.usagePage, 0, item.value.usage, &item.value.value,
                                           preparsedData, reportBytes, reportLength);
      item.status = static_cast<ULONG>(status);
      if (status != HIDP_STATUS_SUCCESS) return false;
      // Scaling can fail although the raw value was read, for instance when the value lies outside
      // its logical range. The item then still counts as set, so check status before using
      // scaledValue.
      status = HidP_GetScaledUsageValue(reportType, item.usagePage, 0, item.value.usage, &item.value.scaledValue,
                                        preparsedData, reportBytes, reportLength);
      item.status = static_cast<ULONG>(status);
    }
    item.isSet = 1;
  }
  return true;
}

ULONG FirstUsageOfReport(const BYTE* report, const HidDataItem* items, ULONG itemCount) {
  if (report == nullptr || items == nullptr) return 0;
  for (ULONG i = 0; i < itemCount; ++i) {
    const HidDataItem& item = items[i];
    if (item.reportId != report[0]) continue;
    // LoadCapabilities places button items ahead of value items, so a report that has both is
    // judged by its first button item alone. If none of that item's buttons is down the result is
    // 0, even if a later item has something to say.
    return item.isButton ? item.button.usages[0] : item.value.usage;
  }
  return 0;
}

CHidDevice::CHidDevice() = default;

CHidDevice::~CHidDevice() {
  Close();
  FreePathList();
}

bool CHidDevice::Enumerate() {
  m_pathCursor = 0;
  // Written over the last list: paths listed again reuse their strings.
  m_listed = HidEnumerateInterfacePaths(&m_paths) != FALSE;
  return m_listed;
}

const wchar_t* CHidDevice::NextPath() {
  // m_listed has to be tested as well as the cursor, because m_paths keeps its strings after
  // FreePathList and may hold leftovers after a failed listing.
  if (!m_listed || m_pathCursor >= m_paths.size()) return nullptr;
  return m_paths[m_pathCursor++].c_str();
}

void CHidDevice::FreePathList() {
  // The strings stay for the next listing (the hot-plug scan lists ten times a second).
  m_listed = false;
  m_pathCursor = 0;
}

bool CHidDevice::Open(const wchar_t* path, BOOL readAccess, BOOL writeAccess, BOOL overlapped, BOOL exclusive) {
  // The options are stored before anything can fail, so the getters show the last attempt, not
  // necessarily a successful one.
  m_readAccess = readAccess;
  m_writeAccess = writeAccess;
  m_overlapped = overlapped;
  m_exclusive = exclusive;
  Close();
  if (!path) return false;
  const std::size_t length = std::char_traits<wchar_t>::length(path);
  // The buffer holds MAX_PATH characters with the terminator: 259 characters fit, 260 do not.
  if (length >= MAX_PATH) return false;
  std::memcpy(m_devicePath, path, (length + 1) * sizeof(wchar_t));

  const DWORD access = (readAccess ? GENERIC_READ : 0) | (writeAccess ? GENERIC_WRITE : 0);
  const DWORD share = exclusive ? FILE_SHARE_READ : (FILE_SHARE_READ | FILE_SHARE_WRITE);
  HIDHANDLE handle = HidOpenInterface(m_devicePath, access, share);
  if (!handle) return false;
  {
    std::lock_guard<std::mutex> lock(m_state);
    // Set before the capabilities are loaded because LoadCapabilities queries the device through
    // m_handle. If that fails, Close undoes both the handle and whatever was loaded so far.
    m_handle = handle;
  }
  if (!LoadCapabilities()) {
    Close();
    return false;
  }
  return true;
}

// Works in two passes: the first fetches the capabilities and adds up what the tables would take,
// the second allocates and fills them. A false return may leave partial results behind, which the
// caller clears with Close.
bool CHidDevice::LoadCapabilities() {
  if (!HidD_GetPreparsedData(m_handle, &m_preparsed)) {
    // Keeps ReleaseCapabilities from freeing a pointer that was never validly obtained.
    m_preparsed = nullptr;
    return false;
  }
  if (!HidD_GetAttributes(m_handle, &m_attributes)) return false;
  if (HidP_GetCaps(m_preparsed, &m_caps) != HIDP_STATUS_SUCCESS) return false;

  const struct {
    HIDP_REPORT_TYPE type;
    USHORT length, buttons, values;
  } kinds[] = {
      {HidP_Input, m_caps.InputReportByteLength, m_caps.NumberInputButtonCaps, m_caps.NumberInputValueCaps},
      {HidP_Output, m_caps.OutputReportByteLength, m_caps.NumberOutputButtonCaps, m_caps.NumberOutputValueCaps},
      {HidP_Feature, m_caps.FeatureReportByteLength, m_caps.NumberFeatureButtonCaps,
       m_caps.NumberFeatureValueCaps},
  };
  // The capabilities first (their counts are 16-bit), then the size of the tables they make.
  std::uint64_t tableBytes = 0;
  for (const auto& kind : kinds) {
    ReportTables& t = Tables(kind.type);
    USHORT count = kind.buttons;
    t.buttonCaps.resize(count);
    // The three zeros mean no filter on usage page, link collection or usage. count goes in as the
    // room available and comes back as the number filled, so the second resize trims the unused
    // entries; on failure the list becomes empty and opening continues.
    if (count > 0 && HidP_GetSpecificButtonCaps(kind.type, 0, 0, 0, t.buttonCaps.data(), &count, m_preparsed) !=
                         HIDP_STATUS_SUCCESS)
      count = 0;
    t.buttonCaps.resize(count);
    count = kind.values;
    t.valueCaps.resize(count);
    if (count > 0 && HidP_GetSpecificValueCaps(kind.type, 0, 0, 0, t.valueCaps.data(), &count, m_preparsed) !=
                         HIDP_STATUS_SUCCESS)
      count = 0;
    t.valueCaps.resize(count);

    // Must count the same way as the allocations in the second pass. A button range of 1 to 8 adds
    // one item and eight usages of two bytes each; a value range of four usages adds four items.
    tableBytes += kind.length + sizeof(HidDataItem) * t.buttonCaps.size();
    for (const HIDP_BUTTON_CAPS& cap : t.buttonCaps) tableBytes += sizeof(USAGE) * ButtonUsageCount(cap);
    for (const HIDP_VALUE_CAPS& cap : t.valueCaps) tableBytes += sizeof(HidDataItem) * ValueUsageCount(cap);
  }
  if (tableBytes > kMaxTableBytes) {
    DebugTrace(L"HID interface " + std::wstring(m_devicePath) + L": its report descriptor needs " +
               std::to_wstring(tableBytes >> 20) + L" MiB of item tables, more than the " +
               std::to_wstring(kMaxTableBytes >> 20) + L" MiB allowed; not opened\n");
    return false;
  }

  for (const auto& kind : kinds) {
    ReportTables& t = Tables(kind.type);
    t.buffer.assign(kind.length, 0);

    std::size_t items = t.buttonCaps.size();
    for (const HIDP_VALUE_CAPS& cap : t.valueCaps) items += ValueUsageCount(cap);
    // Sized once to its final length, one item per button capability and one per value usage, so
    // pointers from GetItems stay valid until the tables are released.
    t.items.assign(items, HidDataItem{});

    std::size_t next = 0;
    for (const HIDP_BUTTON_CAPS& cap : t.buttonCaps) {
      HidDataItem& item = t.items[next++];
      item.isButton = 1;
      item.usagePage = cap.UsagePage;
      item.reportId = cap.ReportID;
      item.button.usageMin = cap.IsRange ? cap.Range.UsageMin : cap.NotRange.Usage;
      item.button.usageMax = cap.IsRange ? cap.Range.UsageMax : cap.NotRange.Usage;
      item.button.maxUsageCount = ButtonUsageCount(cap);
      // The trailing parentheses zero the list, so it reads as no button down before the first
      // report. Growth of usageArrays moves only the owning pointers, not the arrays, so the raw
      // pointer taken next stays valid.
      t.usageArrays.emplace_back(new USAGE[item.button.maxUsageCount]());
      item.button.usages = t.usageArrays.back().get();
    }
    for (const HIDP_VALUE_CAPS& cap : t.valueCaps) {
      const ULONG usages = ValueUsageCount(cap);
      const USAGE first = cap.IsRange ? cap.Range.UsageMin : cap.NotRange.Usage;
      for (ULONG u = 0; u < usages && next < items; ++u) {
        HidDataItem& item = t.items[next++];
        item.usagePage = cap.UsagePage;
        item.reportId = cap.ReportID;
        // Each usage of a range gets its own item: 0x30 to 0x32 becomes 0x30, 0x31 and 0x32, all
        // with the same page and report id.
        item.value.usage = static_cast<USAGE>(first + u);
      }
    }
  }

  m_interfaceNumber = ParseDevicePathNumber(m_devicePath, L"&mi_");
  m_collectionNumber = ParseDevicePathNumber(m_devicePath, L"&col");
  return true;
}

// Resets each value after releasing it, so a repeated call does nothing more. m_devicePath is left
// as it was.
void CHidDevice::ReleaseCapabilities() {
  for (ReportTables& t : m_tables) t = ReportTables{};
  if (m_preparsed) HidD_FreePreparsedData(m_preparsed);
  m_preparsed = nullptr;
  m_caps = HIDP_CAPS{};
  m_attributes = HIDD_ATTRIBUTES{};
  m_interfaceNumber = 0;
  m_collectionNumber = 0;
}

void CHidDevice::Close() {
  HIDHANDLE handle;
  {
    std::unique_lock<std::mutex> lock(m_state);
    handle = m_handle;
    if (handle && (m_readsPending > 0 || m_writesPending > 0)) {
      // The abort holds for every transfer on the handle until it is closed, so a transfer that
      // starts while this waits fails at once as well.
      HidAbortTransfers(handle);
      // Waiting gives up m_state, which EndTransfer needs in order to lower the counts.
      m_idle.wait(lock, [this] { return m_readsPending == 0 && m_writesPending == 0; });
    }
    // Cleared under the same lock that saw both counts at zero, so no transfer can slip in
    // between: a later BeginTransfer finds null.
    m_handle = nullptr;
  }
  ReleaseCapabilities();
  if (handle) HidCloseInterface(handle);
}

void CHidDevice::AbortTransfers() {
  // Holding the lock across the abort keeps Close from clearing and closing this handle in the
  // meantime.
  std::lock_guard<std::mutex> lock(m_state);
  if (m_handle) HidAbortTransfers(m_handle);
}

bool CHidDevice::IsOpen() const {
  std::lock_guard<std::mutex> lock(m_state);
  return m_handle != nullptr;
}

bool CHidDevice::IsReadPending() const {
  std::lock_guard<std::mutex> lock(m_state);
  return m_readsPending > 0;
}

bool CHidDevice::IsWritePending() const {
  std::lock_guard<std::mutex> lock(m_state);
  return m_writesPending > 0;
}

// Checking the handle and raising the count under one lock means Close either sees this transfer
// and waits, or has already cleared the handle. Each non-null result needs one EndTransfer with
// the same flag, or Close would wait forever.
HIDHANDLE CHidDevice::BeginTransfer(bool read) {
  std::lock_guard<std::mutex> lock(m_state);
  if (!m_handle) return nullptr;
  ++(read ? m_readsPending : m_writesPending);
  return m_handle;
}

void CHidDevice::EndTransfer(bool read) {
  std::lock_guard<std::mutex> lock(m_state);
  --(read ? m_readsPending : m_writesPending);
  // Sent at each end, even if others are still pending; Close then checks both counts again and
  // goes on waiting.
  m_idle.notify_all();
}

bool CHidDevice::ReadReport(void* buffer, DWORD length, DWORD* bytesRead, DWORD timeoutMs) {
  if (bytesRead) *bytesRead = 0;
  HIDHANDLE handle = BeginTransfer(true);
  if (!handle) return false;
  DWORD transferred = 0;
  // Runs without m_state held, so a blocking read does not hold up a write, a state query or an
  // abort.
  const bool ok = HidReadReport(handle, buffer, length, &transferred, timeoutMs) != FALSE;
  if (bytesRead) *bytesRead = transferred;
  // Comes after the last use of the handle, since a waiting Close may close it as soon as the
  // count drops.
  EndTransfer(true);
  return ok;
}

bool CHidDevice::WriteReport(const void* buffer, DWORD length, DWORD* bytesWritten, DWORD timeoutMs) {
  if (bytesWritten) *bytesWritten = 0;
  HIDHANDLE handle = BeginTransfer(false);
  if (!handle) return false;
  DWORD transferred = 0;
  const bool ok = HidWriteReport(handle, buffer, length, &transferred, timeoutMs) != FALSE;
  if (bytesWritten) *bytesWritten = transferred;
  EndTransfer(false);
  return ok;
}

bool CHidDevice::SetOutputReport(void* buffer, DWORD length) {
  // Counted as a write, so IsWritePending is true while the control transfer runs.
  HIDHANDLE handle = BeginTransfer(false);
  if (!handle) return false;
  const bool ok = HidD_SetOutputReport(handle, buffer, length) != FALSE;
  EndTransfer(false);
  return ok;
}

bool CHidDevice::FlushQueue() {
  // Like a transfer, so that a Close meanwhile waits for it; it never blocks.
  HIDHANDLE handle = BeginTransfer(true);
  if (!handle) return false;
  const bool ok = HidD_FlushQueue(handle) != FALSE;
  EndTransfer(true);
  return ok;
}
