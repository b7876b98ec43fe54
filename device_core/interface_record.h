// One supported HID interface: a row of the table of supported interfaces, an entry of the
// found-device list and a device object's copy of its own command interface. Plus the readers of
// the identifying numbers in a device interface path
// ("\\?\hid#vid_7a3c&pid_22ab&mi_01&col04#...").
#pragma once

#include <cstdint>
#include <string>

#include "platform/win/wintypes.h"

// Link roles of a record.
inline constexpr WORD kLinkRoleCommand = 0;   // the device's command interface
inline constexpr WORD kLinkRoleInput = 0xFF;  // the second interface, read by the input-report thread

struct HidInterfaceRecord {
  WORD m_vendorId = 0;
  WORD m_productId = 0;
  WORD m_interfaceNumber = 0;   // the number after "&mi_"
  WORD m_collectionNumber = 0;  // the number after "&col"
  WORD m_kind = 0;              // DeviceKind of the device the interface belongs to
  WORD m_linkRole = 0;          // kLinkRoleCommand or kLinkRoleInput
  WORD m_connected = 0;         // found-device entry: 1 while an interface is claimed by it
  WORD m_usagePage = 0;         // of the top-level collection
  WORD m_usage = 0;
  WORD m_hasPartner = 0;        // 1 when m_partnerIndex names another interface of the device
  WORD m_partnerIndex = 0;      // row of the partner in the table of supported interfaces
  std::wstring m_devicePath;    // empty in table rows and free entries

  // The same interface: vendor, product, interface and collection number, kind, link role, usage
  // page and usage are equal. Connected flag, partner fields and path do not take part.
  bool IsSame(const HidInterfaceRecord& other) const;
};

// The number after a marker of a device path, found ignoring case, read as hexadecimal the way
// wcstoul(text, nullptr, 16) reads it with a 32-bit unsigned long: leading white space skipped,
// optional sign and "0x", reading stops at the first non-digit, no digits give 0, overflow gives
// 0xFFFFFFFF. 0 when the path is null or has no marker.
std::uint32_t ParseDevicePathNumber(const wchar_t* path, const wchar_t* marker);

// The low 16 bits of the number after "vid_", "pid_", "&mi_" and "&col" respectively, however
// many digits it has (a number past 32 bits is not cut to 0xFFFF); 0 when the marker is absent.
WORD ParseDevicePathVid(const wchar_t* path);
WORD ParseDevicePathPid(const wchar_t* path);
WORD ParseDevicePathInterface(const wchar_t* path);
WORD ParseDevicePathCollection(const wchar_t* path);
