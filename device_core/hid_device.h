// One HID interface (one top-level collection): listing the interface paths present, opening one,
// its attributes, capabilities and decoded controls, and report reads and writes that end at a
// time-out or as soon as the object is closed from another thread.
#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/hid/hid.h"
#include "platform/win/wintypes.h"

// One decoded control of a report: a button capability, or one usage of a value capability.
struct HidDataItem {
  BYTE isButton = 0;  // 1 button capability, 0 value usage
  BYTE reserved = 0;
  USHORT usagePage = 0;
  ULONG status = HIDP_STATUS_SUCCESS;  // last status of the HID parser for this item
  ULONG reportId = 0;
  BYTE isSet = 0;  // set by UnpackReport when decoded from a report, never cleared
  struct {
    ULONG usageMin = 0;
    ULONG usageMax = 0;       // equal to usageMin for a single-usage capability
    // The usages the capability can report at once: one per usage of its range (1 for a single
    // usage). Sized by the item itself, not by the whole page, so that a descriptor with many
    // button capabilities on one page cannot multiply the tables.
    ULONG maxUsageCount = 0;
    // maxUsageCount entries (at least one, so usages[0] is always readable), owned by the item
    // table: the usages down in the last decoded report, 0 after the last one unless full.
    USAGE* usages = nullptr;
  } button;
  struct {
    USAGE usage = 0;
    USHORT reserved = 0;
    ULONG value = 0;       // raw value of the last decoded report
    LONG scaledValue = 0;  // physical value of the last decoded report
  } value;
};

// Decodes a report into the items whose report id is the report's first byte. Button items get
// the usages down within their range; value items their raw and scaled value. Returns false when
// a value cannot be read (items decoded before it keep their new contents; that item and the
// later ones keep their is-set flags) or when there is no report; else true.
bool UnpackReport(const BYTE* report, USHORT reportLength, HIDP_REPORT_TYPE reportType, HidDataItem* items,
                  ULONG itemCount, PHIDP_PREPARSED_DATA preparsedData);

// The event of an input report just unpacked: the first usage of the first item of that report
// (its id is the report's first byte), a button item's first usage down or a value item's usage.
// Items of other reports keep what their own last report said and are not looked at, so a reply
// on a shared interface is not taken for the event before it. 0 when no item belongs to the report.
ULONG FirstUsageOfReport(const BYTE* report, const HidDataItem* items, ULONG itemCount);

class CHidDevice {
 public:
  CHidDevice();
  ~CHidDevice();  // closes the interface (ending any pending transfer) and frees the path list
  CHidDevice(const CHidDevice&) = delete;
  CHidDevice& operator=(const CHidDevice&) = delete;

  // Lists the HID interface paths present now. True when the list was built (possibly empty);
  // the cursor starts again at the first path.
  bool Enumerate();
  // The next path of the list (owned by the object, valid until the list is rebuilt or freed),
  // or null when the list is empty or used up.
  const wchar_t* NextPath();
  void FreePathList();

  // Opens an interface path (closing any interface open before). True when it is open and its
  // capabilities are loaded; else the object is closed. A path of 260 or more characters is
  // refused, and so is an interface whose item tables would take more than 64 MiB (traced).
  // exclusive: share for reading only.
  bool Open(const wchar_t* path, BOOL readAccess, BOOL writeAccess, BOOL overlapped, BOOL exclusive);
  // Releases the interface: any read or write pending on another thread returns false at once,
  // and the buffers and tables are released only after it has returned. Harmless when closed.
  void Close();
  bool IsOpen() const;
  // Makes every read and write pending on the open interface, and every later one, return false
  // at once, and releases nothing: an owner stops the thread that reads and decodes the reports
  // (stop event, AbortTransfers, join) before Close frees the tables that thread decodes into.
  // Lasts until Close or the next Open. Harmless when closed.
  void AbortTransfers();

  // One report transfer with a time-out in milliseconds (INFINITE: no limit). True when a report
  // was read (written); bytes (may be null) receives the bytes transferred, 0 on failure. False
  // on a closed object, a refused start, an abort (Close from another thread), a time-out or a
  // failed transfer. One read and one write may run at the same time.
  bool ReadReport(void* buffer, DWORD length, DWORD* bytesRead, DWORD timeoutMs);
  bool WriteReport(const void* buffer, DWORD length, DWORD* bytesWritten, DWORD timeoutMs);
  // Sends an output report through the control pipe (HidD_SetOutputReport): a synchronous
  // transfer that a Close from another thread waits for. False on a closed object, an abort or a
  // report the interface did not take.
  bool SetOutputReport(void* buffer, DWORD length);
  // Discards the input reports queued on the open interface and not read yet, without waiting
  // (HidD_FlushQueue). False on a closed object or when the interface refuses.
  bool FlushQueue();

  // What the callers read of an open interface.
  const HIDD_ATTRIBUTES& GetAttributes() const { return m_attributes; }
  const HIDP_CAPS& GetCaps() const { return m_caps; }
  PHIDP_PREPARSED_DATA GetPreparsedData() const { return m_preparsed; }
  const wchar_t* GetDevicePath() const { return m_devicePath; }
  ULONG GetInterfaceNumber() const { return m_interfaceNumber; }
  ULONG GetCollectionNumber() const { return m_collectionNumber; }
  // Report buffers (zeroed at open, of the caps' report lengths) and item tables per report type;
  // null and 0 while closed.
  BYTE* GetReportBuffer(HIDP_REPORT_TYPE type) { return Tables(type).buffer.empty() ? nullptr : Tables(type).buffer.data(); }
  HidDataItem* GetItems(HIDP_REPORT_TYPE type) { return Tables(type).items.empty() ? nullptr : Tables(type).items.data(); }
  ULONG GetItemCount(HIDP_REPORT_TYPE type) const { return static_cast<ULONG>(Tables(type).items.size()); }
  const std::vector<HIDP_BUTTON_CAPS>& GetButtonCaps(HIDP_REPORT_TYPE type) const { return Tables(type).buttonCaps; }
  const std::vector<HIDP_VALUE_CAPS>& GetValueCaps(HIDP_REPORT_TYPE type) const { return Tables(type).valueCaps; }
  BYTE* GetInputReportBuffer() { return GetReportBuffer(HidP_Input); }
  HidDataItem* GetInputItems() { return GetItems(HidP_Input); }
  ULONG GetInputItemCount() const { return GetItemCount(HidP_Input); }

  // Decodes a report of this interface into its item table of the type.
  bool UnpackReport(const BYTE* report, USHORT reportLength, HIDP_REPORT_TYPE type) {
    return ::UnpackReport(report, reportLength, type, GetItems(type), GetItemCount(type), m_preparsed);
  }
  // The free function under the class's name, for callers that name it so.
  static bool UnpackReport(const BYTE* report, USHORT reportLength, HIDP_REPORT_TYPE type, HidDataItem* items,
                           ULONG itemCount, PHIDP_PREPARSED_DATA preparsedData) {
    return ::UnpackReport(report, reportLength, type, items, itemCount, preparsedData);
  }

  // The open options of the last Open.
  BOOL GetReadAccess() const { return m_readAccess; }
  BOOL GetWriteAccess() const { return m_writeAccess; }
  BOOL GetOverlapped() const { return m_overlapped; }
  BOOL GetExclusive() const { return m_exclusive; }
  bool IsReadPending() const;
  bool IsWritePending() const;

 private:
  struct ReportTables {
    std::vector<BYTE> buffer;
    std::vector<HidDataItem> items;
    std::vector<std::unique_ptr<USAGE[]>> usageArrays;  // the button items' usage lists
    std::vector<HIDP_BUTTON_CAPS> buttonCaps;
    std::vector<HIDP_VALUE_CAPS> valueCaps;
  };
  ReportTables& Tables(HIDP_REPORT_TYPE type) { return m_tables[type >= HidP_Input && type <= HidP_Feature ? type : 0]; }
  const ReportTables& Tables(HIDP_REPORT_TYPE type) const {
    return m_tables[type >= HidP_Input && type <= HidP_Feature ? type : 0];
  }
  bool LoadCapabilities();
  void ReleaseCapabilities();
  // Starts a transfer on the open handle; null when closed. EndTransfer wakes a waiting Close.
  HIDHANDLE BeginTransfer(bool read);
  void EndTransfer(bool read);

  std::vector<std::wstring> m_paths;
  std::size_t m_pathCursor = 0;
  bool m_listed = false;  // m_paths holds the last listing (not failed, not freed)

  BOOL m_readAccess = FALSE;
  BOOL m_writeAccess = FALSE;
  BOOL m_overlapped = FALSE;
  BOOL m_exclusive = FALSE;

  // Guards the handle and the pending flags; Close waits on m_idle for pending transfers.
  mutable std::mutex m_state;
  std::condition_variable m_idle;
  HIDHANDLE m_handle = nullptr;
  int m_readsPending = 0;
  int m_writesPending = 0;

  wchar_t m_devicePath[MAX_PATH] = {};
  PHIDP_PREPARSED_DATA m_preparsed = nullptr;
  HIDP_CAPS m_caps{};
  HIDD_ATTRIBUTES m_attributes{};
  ReportTables m_tables[3];
  ULONG m_interfaceNumber = 0;
  ULONG m_collectionNumber = 0;
};
