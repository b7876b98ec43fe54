// HID access: the HidD_* and HidP_* calls the program makes, the listing of HID interface paths,
// and opening an interface for report reads and writes with a time-out and an abort.
//
// Two backends stand behind this header, chosen at start: hidraw (real devices through
// /dev/hidraw* and sysfs) and emulated (an in-process bus of virtual devices, see emulator/).
// PELLIX_HID=emulated selects the emulated bus; tests call platform::hid::SelectBackend.
//
// Interface paths have the Windows form, one path per top-level collection of an interface:
//   \\?\hid#vid_7a3c&pid_22ab&mi_01&col04#<instance>#{4d1e55b2-f16f-11cf-88cb-001111000030}
// "&mi_NN" is present for an interface of a composite USB device, "&colNN" only when the
// interface has more than one top-level collection; collections are numbered from 01 in the
// order of the report descriptor, two hexadecimal digits. The instance part never holds
// "vid_", "pid_", "&mi_" or "&col", so a search for the first marker finds the right one.
//
// Report buffers are as on Windows: byte 0 is the report id (0 when the interface numbers no
// reports), and a collection's report lengths count that byte.
#pragma once

#include <string>
#include <vector>

#include "platform/win/wintypes.h"

// ---------------------------------------------------------------------------------------------
// Status codes of the HidP_* calls (NTSTATUS values) and of HidD_* (BOOLEAN results).

using NTSTATUS = LONG;
using BOOLEAN = UCHAR;
using USAGE = USHORT;
using PUSAGE = USAGE*;
using PVOID = void*;
using PCHAR = CHAR*;
using PUSHORT = USHORT*;
using PULONG = ULONG*;
using PLONG = LONG*;

inline constexpr NTSTATUS HIDP_STATUS_SUCCESS = 0x00110000;
inline constexpr NTSTATUS HIDP_STATUS_NULL = static_cast<NTSTATUS>(0x80110001);
inline constexpr NTSTATUS HIDP_STATUS_INVALID_PREPARSED_DATA = static_cast<NTSTATUS>(0xC0110001);
inline constexpr NTSTATUS HIDP_STATUS_INVALID_REPORT_TYPE = static_cast<NTSTATUS>(0xC0110002);
inline constexpr NTSTATUS HIDP_STATUS_INVALID_REPORT_LENGTH = static_cast<NTSTATUS>(0xC0110003);
inline constexpr NTSTATUS HIDP_STATUS_USAGE_NOT_FOUND = static_cast<NTSTATUS>(0xC0110004);
inline constexpr NTSTATUS HIDP_STATUS_VALUE_OUT_OF_RANGE = static_cast<NTSTATUS>(0xC0110005);
inline constexpr NTSTATUS HIDP_STATUS_BAD_LOG_PHY_VALUES = static_cast<NTSTATUS>(0xC0110006);
inline constexpr NTSTATUS HIDP_STATUS_BUFFER_TOO_SMALL = static_cast<NTSTATUS>(0xC0110007);
inline constexpr NTSTATUS HIDP_STATUS_INTERNAL_ERROR = static_cast<NTSTATUS>(0xC0110008);
inline constexpr NTSTATUS HIDP_STATUS_INCOMPATIBLE_REPORT_ID = static_cast<NTSTATUS>(0xC011000A);

// A fixed underlying type: a caller may pass any number, which the calls then refuse.
enum HIDP_REPORT_TYPE : int { HidP_Input = 0, HidP_Output = 1, HidP_Feature = 2 };

// LinkCollection arguments: 0 matches every collection of the interface.
inline constexpr USHORT HIDP_LINK_COLLECTION_UNSPECIFIED = 0;

// ---------------------------------------------------------------------------------------------
// Structures. Members that the program reads keep their Windows names.

struct HIDD_ATTRIBUTES {
  ULONG Size = sizeof(HIDD_ATTRIBUTES);
  USHORT VendorID = 0;
  USHORT ProductID = 0;
  USHORT VersionNumber = 0;  // USB release number (bcdDevice)
};
using PHIDD_ATTRIBUTES = HIDD_ATTRIBUTES*;

struct HIDP_CAPS {
  USAGE Usage = 0;      // of the top-level collection
  USAGE UsagePage = 0;  // of the top-level collection
  USHORT InputReportByteLength = 0;  // longest input report of the collection + 1 id byte; 0: none
  USHORT OutputReportByteLength = 0;
  USHORT FeatureReportByteLength = 0;
  USHORT Reserved[17] = {};
  USHORT NumberLinkCollectionNodes = 0;
  USHORT NumberInputButtonCaps = 0;
  USHORT NumberInputValueCaps = 0;
  USHORT NumberInputDataIndices = 0;
  USHORT NumberOutputButtonCaps = 0;
  USHORT NumberOutputValueCaps = 0;
  USHORT NumberOutputDataIndices = 0;
  USHORT NumberFeatureButtonCaps = 0;
  USHORT NumberFeatureValueCaps = 0;
  USHORT NumberFeatureDataIndices = 0;
};
using PHIDP_CAPS = HIDP_CAPS*;

// A usage range or a single usage of a capability.
struct HIDP_CAPS_RANGE {
  USAGE UsageMin, UsageMax;
  USHORT StringMin, StringMax;
  USHORT DesignatorMin, DesignatorMax;
  USHORT DataIndexMin, DataIndexMax;
};
struct HIDP_CAPS_NOT_RANGE {
  USAGE Usage, Reserved1;
  USHORT StringIndex, Reserved2;
  USHORT DesignatorIndex, Reserved3;
  USHORT DataIndex, Reserved4;
};

// A button capability: a 1-bit field per usage, or an array whose slots hold usage indexes.
struct HIDP_BUTTON_CAPS {
  USAGE UsagePage = 0;
  UCHAR ReportID = 0;
  BOOLEAN IsAlias = 0;
  USHORT BitField = 0;        // the main item's flags (bit 1 set: variable, clear: array)
  USHORT LinkCollection = 0;  // index of the innermost collection (0: the top-level one)
  USAGE LinkUsage = 0;
  USAGE LinkUsagePage = 0;
  BOOLEAN IsRange = 0;
  BOOLEAN IsStringRange = 0;
  BOOLEAN IsDesignatorRange = 0;
  BOOLEAN IsAbsolute = 0;
  ULONG Reserved[10] = {};
  union {
    HIDP_CAPS_RANGE Range;
    HIDP_CAPS_NOT_RANGE NotRange;
  };
  HIDP_BUTTON_CAPS() : Range{} {}
};
using PHIDP_BUTTON_CAPS = HIDP_BUTTON_CAPS*;

// A value capability: one field per usage (ReportCount > 1 with a single usage: a value array).
struct HIDP_VALUE_CAPS {
  USAGE UsagePage = 0;
  UCHAR ReportID = 0;
  BOOLEAN IsAlias = 0;
  USHORT BitField = 0;
  USHORT LinkCollection = 0;
  USAGE LinkUsage = 0;
  USAGE LinkUsagePage = 0;
  BOOLEAN IsRange = 0;
  BOOLEAN IsStringRange = 0;
  BOOLEAN IsDesignatorRange = 0;
  BOOLEAN IsAbsolute = 0;
  BOOLEAN HasNull = 0;
  UCHAR Reserved = 0;
  USHORT BitSize = 0;
  USHORT ReportCount = 0;
  USHORT Reserved2[5] = {};
  ULONG UnitsExp = 0;
  ULONG Units = 0;
  LONG LogicalMin = 0, LogicalMax = 0;
  LONG PhysicalMin = 0, PhysicalMax = 0;
  union {
    HIDP_CAPS_RANGE Range;
    HIDP_CAPS_NOT_RANGE NotRange;
  };
  HIDP_VALUE_CAPS() : Range{} {}
};
using PHIDP_VALUE_CAPS = HIDP_VALUE_CAPS*;

// The parsed report descriptor of one top-level collection. Opaque; HidD_GetPreparsedData
// allocates it and HidD_FreePreparsedData frees it (it stays valid after the handle closes).
struct HidpPreparsedData;
using PHIDP_PREPARSED_DATA = HidpPreparsedData*;

// ---------------------------------------------------------------------------------------------
// Interface handles.

// An open interface (one top-level collection). Handles are entries of a table: a closed or
// unknown handle is refused with ERROR_INVALID_HANDLE, never dereferenced.
struct HidHandleTag;
using HIDHANDLE = HidHandleTag*;

// Access and share flags, as CreateFileW takes them.
inline constexpr DWORD GENERIC_READ = 0x80000000;
inline constexpr DWORD GENERIC_WRITE = 0x40000000;
inline constexpr DWORD FILE_SHARE_READ = 0x00000001;
inline constexpr DWORD FILE_SHARE_WRITE = 0x00000002;
inline constexpr DWORD FILE_FLAG_OVERLAPPED = 0x40000000;
inline constexpr DWORD OPEN_EXISTING = 3;

// Lists the HID interface paths present now: one per top-level collection of every interface,
// ordered by device and collection. TRUE with an empty list when there is none; FALSE (list
// empty, GetLastError set) only when the listing itself failed.
BOOL HidEnumerateInterfacePaths(std::vector<std::wstring>* paths);

// Whether an interface path is present now: TRUE where HidOpenInterface with access 0 would open
// it, FALSE with its error where it would not; no handle is made (the hot-plug scan asks this of
// every claimed interface ten times a second).
BOOL HidInterfacePresent(LPCWSTR path);

// Opens an interface path. access: GENERIC_READ and/or GENERIC_WRITE, or 0 to only ask whether
// the interface is still there (as CreateFileW with access 0 does; such a handle answers
// HidD_GetAttributes and HidD_GetPreparsedData but no transfer). shareMode is accepted for the
// callers' sake; interfaces are not locked against other openers.
// Returns null on failure with GetLastError: ERROR_FILE_NOT_FOUND (no such interface, or it has
// gone), ERROR_ACCESS_DENIED (the device node may not be opened), ERROR_INVALID_PARAMETER,
// ERROR_GEN_FAILURE (anything else, such as no file descriptor left). A new handle starts without a pending abort.
HIDHANDLE HidOpenInterface(LPCWSTR path, DWORD access, DWORD shareMode);

// Closes a handle. Any transfer still blocked on it (another thread) returns at once with
// ERROR_OPERATION_ABORTED; the handle value is invalid afterwards. FALSE for an unknown handle.
BOOL HidCloseInterface(HIDHANDLE handle);

// Reads one input report of the handle's collection. Reports of the interface's other
// collections are never seen through this handle. length must be at least the collection's
// InputReportByteLength; the report comes with its id in byte 0, zero-padded to that length,
// which is what *bytesRead receives (it is 0 on failure; bytesRead may be null).
// timeoutMs: INFINITE waits without limit; 0 takes only a report already queued. On the emulated
// backend the time-out runs on the program clock (platform::Clock, manual mode in tests).
// Returns TRUE with a report, else FALSE with GetLastError:
//   ERROR_TIMEOUT               nothing came in time (nothing is left pending)
//   ERROR_OPERATION_ABORTED     HidAbortTransfers or HidCloseInterface ran, before or during it
//   ERROR_DEVICE_NOT_CONNECTED  the device has gone (hang-up); later transfers fail at once so
//   ERROR_ACCESS_DENIED         the handle was opened without GENERIC_READ
//   ERROR_INVALID_PARAMETER     null buffer, buffer too short, or no input reports here
//   ERROR_INVALID_HANDLE        not an open handle
//   ERROR_GEN_FAILURE           any other failure of the device node
BOOL HidReadReport(HIDHANDLE handle, void* buffer, DWORD length, DWORD* bytesRead, DWORD timeoutMs);

// Writes one output report. buffer[0] must be an output report id of the handle's collection
// (0 when the interface numbers no reports); a buffer shorter than the report is padded with
// zeros, a longer one is refused. *bytesWritten receives the collection's OutputReportByteLength
// on success, else 0. Time-out and errors as for HidReadReport; ERROR_TIMEOUT here means the
// device did not take the report in time, and then it has not been sent.
BOOL HidWriteReport(HIDHANDLE handle, const void* buffer, DWORD length, DWORD* bytesWritten,
                    DWORD timeoutMs);

// Any thread: makes every transfer in progress on the handle, and every later one, fail at once
// with ERROR_OPERATION_ABORTED, until the handle is closed. This is what ends a read that waits
// without limit when its owner closes the interface. FALSE for an unknown handle.
BOOL HidAbortTransfers(HIDHANDLE handle);

// The text of the last failure on the handle: of its reads (forReads TRUE) or of everything
// else (FALSE), so a reading thread and a writing thread never overwrite each other's text.
// Empty when nothing failed yet or the handle is unknown.
std::wstring HidGetLastErrorText(HIDHANDLE handle, BOOL forReads);

// ---------------------------------------------------------------------------------------------
// HidD_*: calls on an open handle. FALSE with GetLastError on failure.

BOOLEAN HidD_GetAttributes(HIDHANDLE handle, PHIDD_ATTRIBUTES attributes);
// Allocates the collection's parsed descriptor; the caller frees it with HidD_FreePreparsedData.
BOOLEAN HidD_GetPreparsedData(HIDHANDLE handle, PHIDP_PREPARSED_DATA* preparsedData);
BOOLEAN HidD_FreePreparsedData(PHIDP_PREPARSED_DATA preparsedData);
// Discards the input reports queued on the handle and not read yet, without waiting: a report
// that comes in afterwards is read as usual (and on the emulated bus, a delayed report that is
// not due yet has not come in). Other handles of the interface keep their reports. FALSE with
// GetLastError: ERROR_INVALID_HANDLE, ERROR_ACCESS_DENIED (opened without GENERIC_READ),
// ERROR_OPERATION_ABORTED, ERROR_DEVICE_NOT_CONNECTED, ERROR_GEN_FAILURE.
BOOLEAN HidD_FlushQueue(HIDHANDLE handle);
// Sends an output report through the control pipe (a synchronous SET_REPORT), not the interrupt
// pipe of HidWriteReport. Same buffer rules as HidWriteReport.
BOOLEAN HidD_SetOutputReport(HIDHANDLE handle, PVOID reportBuffer, ULONG reportBufferLength);

// ---------------------------------------------------------------------------------------------
// HidP_*: questions to a collection's parsed descriptor, and decoding of reports.
// usagePage 0, linkCollection 0 and usage 0 mean "any". Reports start with their id byte and
// must be at least as long as that report (else HIDP_STATUS_INVALID_REPORT_LENGTH).

NTSTATUS HidP_GetCaps(PHIDP_PREPARSED_DATA preparsedData, PHIDP_CAPS capabilities);

// Fill up to *length capabilities that match, set *length to the number written.
// HIDP_STATUS_USAGE_NOT_FOUND when none matches (then *length is 0); HIDP_STATUS_BUFFER_TOO_SMALL
// when more match than fit (the ones that fit are written).
NTSTATUS HidP_GetSpecificButtonCaps(HIDP_REPORT_TYPE reportType, USAGE usagePage, USHORT linkCollection,
                                    USAGE usage, PHIDP_BUTTON_CAPS buttonCaps, PUSHORT buttonCapsLength,
                                    PHIDP_PREPARSED_DATA preparsedData);
NTSTATUS HidP_GetSpecificValueCaps(HIDP_REPORT_TYPE reportType, USAGE usagePage, USHORT linkCollection,
                                   USAGE usage, PHIDP_VALUE_CAPS valueCaps, PUSHORT valueCapsLength,
                                   PHIDP_PREPARSED_DATA preparsedData);

// The most usages HidP_GetUsages can return for the report type and usage page (0: any page),
// 0 for bad arguments.
ULONG HidP_MaxUsageListLength(HIDP_REPORT_TYPE reportType, USAGE usagePage,
                              PHIDP_PREPARSED_DATA preparsedData);

// The button usages of usagePage that are "on" in the report: set 1-bit fields, and the usages
// named by array slots (slots outside the logical range, and usage 0, name nothing). On entry
// *usageLength is the room of usageList; on return the number written (with
// HIDP_STATUS_BUFFER_TOO_SMALL: the number needed, the list holding what fit).
// HIDP_STATUS_INCOMPATIBLE_REPORT_ID: the page has buttons, but not in this report.
NTSTATUS HidP_GetUsages(HIDP_REPORT_TYPE reportType, USAGE usagePage, USHORT linkCollection, PUSAGE usageList,
                        PULONG usageLength, PHIDP_PREPARSED_DATA preparsedData, PCHAR report,
                        ULONG reportLength);

// The raw (unsigned, not sign-extended) value of a value usage; for a value array its first
// field; of a field wider than 32 bits, its low 32 bits.
NTSTATUS HidP_GetUsageValue(HIDP_REPORT_TYPE reportType, USAGE usagePage, USHORT linkCollection, USAGE usage,
                            PULONG usageValue, PHIDP_PREPARSED_DATA preparsedData, PCHAR report,
                            ULONG reportLength);

// The value scaled from the logical to the physical range (a physical range of 0..0 is the
// logical range). HIDP_STATUS_NULL for a value outside the logical range of a field with a null
// state, HIDP_STATUS_VALUE_OUT_OF_RANGE for one without; HIDP_STATUS_BAD_LOG_PHY_VALUES when the
// ranges cannot scale; HIDP_STATUS_BUFFER_TOO_SMALL for a field wider than 32 bits.
NTSTATUS HidP_GetScaledUsageValue(HIDP_REPORT_TYPE reportType, USAGE usagePage, USHORT linkCollection,
                                  USAGE usage, PLONG usageValue, PHIDP_PREPARSED_DATA preparsedData,
                                  PCHAR report, ULONG reportLength);

// ---------------------------------------------------------------------------------------------
// Backend choice.

namespace platform::hid {

enum class Backend { Hidraw, Emulated };

// The backend of the process. Until a choice is made: Emulated when the environment variable
// PELLIX_HID is "emulated", else Hidraw. Handles already open keep their backend until closed.
Backend CurrentBackend();
void SelectBackend(Backend backend);

}  // namespace platform::hid
