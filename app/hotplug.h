// The devices the program supports and how it finds them: the table of supported HID
// interfaces, the two templates a device's tab and page are built from, the found-device list's
// rules (free, claimed, partners), and the hot-plug scan that lists the HID interfaces, claims
// the entries of the supported ones and reports arrivals and removals to the main window.
//
// The found-device list holds one entry per table row, in table order, so entry i belongs to
// row i and a partner index is valid in the table and in the list alike. An entry is free while
// its connected flag is 0 and its path empty; claimed while the flag is 1 and the path holds the
// interface's path. Only the hot-plug scan claims and frees entries, under the list's lock; the
// lock is never held while a message is sent.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "device_core/hid_device.h"
#include "device_core/interface_record.h"
#include "platform/win/winmsg.h"
#include "platform/win/wintypes.h"

// Rows of the supported-interface table; every loop over the table uses it.
inline constexpr int kHidInterfaceRowCount = 11;
// The table of supported interfaces: every row unconnected, with an empty path. The partner of a
// wired interface is the same interface of the device reached through its 2.4 GHz receiver, and
// the other way round.
extern const std::array<HidInterfaceRecord, kHidInterfaceRowCount> HidInterfaceTable;
// Rows of the supported-interface table that the main window creates tabs for at start.
inline constexpr int kMouseRow = 4;
inline constexpr int kKeyboardRow = 0;

// How a device type's tab is built: one row per type (mouse, keyboard, mouse pad, headset).
struct DeviceTabTemplateRow {
  LPCWSTR optionXml;         // the tab's layout
  LPCWSTR optionGroup;       // the option group of every tab's "device_select"
  LPCWSTR powerSwitchName;   // the tab layout of the battery controls
  LPCWSTR typeName;          // the device's name (profile folders) and the tab's text
  int deviceIndex;           // keyboard 0, mouse 1, pad 2, headset 3
  int vendorId;
  int productId;
  int kind;
  int subKind;
};
inline constexpr int kDeviceTabTemplateCount = 4;
extern const std::array<DeviceTabTemplateRow, kDeviceTabTemplateCount> DeviceTabTemplate;

// How a device type's page is built, by the same row number as DeviceTabTemplate.
struct DevicePageTemplateRow {
  int ledCount;
  int keyCount;
  int hasBattery;
  int logoLedIndex;  // -1: no logo LED
  LPCWSTR pageXml;
  LPCWSTR lightConfigName;
};
extern const std::array<DevicePageTemplateRow, kDeviceTabTemplateCount> DevicePageTemplate;

// The battery control's layout, built for every tab.
inline constexpr wchar_t kDevicePowerXml[] = L"XML/CustomControlXML/MpDevicePower.xml";

// Posted once per run by the hot-plug scan to the main window the first time an interface of a
// supported model is refused with ERROR_ACCESS_DENIED (the user may not open its device node).
inline constexpr UINT UWM_DEVICE_ACCESS_DENIED = 3095;
// The language key of the message box that answers it.
inline constexpr wchar_t kAccessDeniedTextKey[] = L"message_text_device_access";

// --- The found-device list's rules. The callers hold the list's lock.

// A fresh list: one copy of every table row, in table order.
std::vector<HidInterfaceRecord> MakeFoundDeviceList();
// False as soon as one entry is free; true otherwise (also for an empty list).
bool AllEntriesClaimed(const std::vector<HidInterfaceRecord>& list);
// True when some table row has the record's VID, PID, collection and interface numbers and some
// free entry of the list has them too: the path alone preselects an interface before it is
// opened.
bool MatchFoundDevice(const std::vector<HidInterfaceRecord>& list, const HidInterfaceRecord& record);
// The first table row whose VID, PID, collection, interface, usage page and usage equal the
// record's gives the record its kind and link role; then the first free entry with those six
// values is claimed (connected, the record's path) and its index stored. False when no row or no
// free entry matches (the record's kind and link role may have been set).
bool ClaimFoundDevice(std::vector<HidInterfaceRecord>& list, HidInterfaceRecord& record, int* index);
// The first table row with these four values, or -1.
int FindHidInterfaceRow(int vendorId, int productId, int kind, int linkRole);
// The first tab template row with these four values, or -1.
int FindDeviceTabTemplate(int vendorId, int productId, int kind, int subKind);
// Entry i has a partner whose partner index points back to i and which is claimed with a path.
bool IsPartnerConnected(const std::vector<HidInterfaceRecord>& list, int index);
// The record a device object keeps for entry i (its wired command interface for a mouse or
// keyboard, even through the receiver): the primary interface of a second interface, the
// partner of a receiver entry whose partner points back. Null for an index outside the list.
const HidInterfaceRecord* AttachedRecordOf(const std::vector<HidInterfaceRecord>& list, int index);

// --- The hot-plug scan.

// Reports of the scan, to the window the target function names when the report is made.
// Arrivals and removals are sent (the window has attached or detached before the scan goes on),
// the show message and the access note are posted.
class CDeviceCapture {
 public:
  struct Messages {
    UINT arrived;
    UINT removed;
    UINT show;  // posted once per run after the first pass
  };
  CDeviceCapture(std::vector<HidInterfaceRecord>& list, std::mutex& listMutex, std::function<HWND()> target,
                 Messages messages);

  // The thread's loop: a pass, then a wait of 100 ms on the stop event, until the event is set
  // (checked before every pass). Returns 0.
  unsigned Run(HANDLE stopEvent);
  // One pass: while some entry is free, the listing with its claims and arrivals (a failed
  // listing is logged and skipped); then every claimed entry is probed and a vanished one freed
  // and reported. The first pass posts the show message whatever happened.
  void RunPass();

  // What the scan has done, for tests and the benchmark (any thread).
  struct Counters {
    std::atomic<std::uint64_t> passes{0};
    std::atomic<std::uint64_t> listings{0};         // listings asked for
    std::atomic<std::uint64_t> failedListings{0};
    std::atomic<std::uint64_t> probes{0};
    std::atomic<std::uint64_t> opens{0};            // interfaces opened to read attributes
  };
  const Counters& GetCounters() const { return m_counters; }

  // The pause between passes, in milliseconds of the clock.
  static constexpr DWORD kPassIntervalMs = 100;

 private:
  // The numbers of a listed path as the path parsers read them (a pure function of the path).
  // Most passes list the paths of the last one: their numbers are kept from pass to pass.
  struct PathNumbers {
    std::wstring path;
    WORD vendorId = 0;
    WORD productId = 0;
    WORD collection = 0;
    WORD interfaceNumber = 0;
    bool listed = false;  // listed in the current pass
  };
  // The numbers of the listing's index-th path (the same index of the last pass is looked at
  // first).
  const PathNumbers& NumbersOf(const wchar_t* path, std::size_t index);
  void ListAndClaim();
  void ProbeClaimed();
  // An interface of a supported model that the user may not open: logged once per path, the
  // main window told once per run.
  void NoteAccessDenied(const wchar_t* path);

  std::vector<HidInterfaceRecord>& m_list;
  std::mutex& m_listMutex;
  std::function<HWND()> m_target;
  Messages m_messages;
  CHidDevice m_hid;  // lists the paths and opens an interface briefly; used on the scan's thread only
  bool m_firstPass = true;
  bool m_accessNoted = false;
  std::set<std::wstring> m_deniedPaths;
  std::vector<PathNumbers> m_pathNumbers;  // the paths of the last listing
  std::wstring m_probePath;                // the path probed (its string kept from pass to pass)
  Counters m_counters;
};
