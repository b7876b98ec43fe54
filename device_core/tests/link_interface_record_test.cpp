// Device path parsing and interface record identity.
#include <gtest/gtest.h>

#include "device_core/interface_record.h"

namespace {

TEST(DevicePath, ParsesIdentifyingNumbersFromTable) {
  struct Case {
    const wchar_t* path;
    WORD vid, pid, mi, col;
  } cases[] = {
      {L"\\\\?\\hid#vid_7a3c&pid_22ab&mi_01&col04#7&1a2b3c&0&0003#{4d1e55b2-f16f-11cf-88cb-001111000030}",
       0x7A3C, 0x22AB, 1, 4},
      // Single-collection interface: no "&col".
      {L"\\\\?\\hid#vid_7a3c&pid_22ab&mi_02#7&1a2b&0&0000#{4d1e55b2}", 0x7A3C, 0x22AB, 2, 0},
      // Device without interfaces: no "&mi_".
      {L"\\\\?\\hid#vid_7a3c&pid_0101#6&abc&0&0000#{4d1e55b2}", 0x7A3C, 0x0101, 0, 0},
      // Markers in capitals are found.
      {L"\\\\?\\HID#VID_7A3C&PID_22AB&MI_01&COL0A#X", 0x7A3C, 0x22AB, 1, 0x0A},
      // A marker followed by a non-hex character gives 0.
      {L"hid#vid_zz&pid_g1&mi_&col#", 0, 0, 0, 0},
      // strtoul-style reading: white space, sign and "0x" accepted; only the low 16 bits kept.
      {L"vid_ 0x7a3c&pid_+22ab&mi_-1&col12345", 0x7A3C, 0x22AB, 0xFFFF, 0x2345},
      {L"", 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::wstring(c.path)));
    EXPECT_EQ(ParseDevicePathVid(c.path), c.vid);
    EXPECT_EQ(ParseDevicePathPid(c.path), c.pid);
    EXPECT_EQ(ParseDevicePathInterface(c.path), c.mi);
    EXPECT_EQ(ParseDevicePathCollection(c.path), c.col);
  }
  EXPECT_EQ(ParseDevicePathVid(nullptr), 0);
  // The 32-bit reader saturates like a 32-bit wcstoul.
  EXPECT_EQ(ParseDevicePathNumber(L"&col123456789", L"&col"), 0xFFFFFFFFu);
  // It skips what wcstoul skips: white space, a sign (negating) and "0x".
  EXPECT_EQ(ParseDevicePathNumber(L"&col -0x10", L"&col"), 0xFFFFFFF0u);
  EXPECT_EQ(ParseDevicePathNumber(L"&col\t+1f", L"&col"), 0x1Fu);
}

TEST(HidInterfaceRecord, IsSameComparesIdentityOnly) {
  HidInterfaceRecord base;
  base.m_vendorId = 0x7A3C;
  base.m_productId = 0x22AB;
  base.m_interfaceNumber = 1;
  base.m_collectionNumber = 4;
  base.m_kind = 1;
  base.m_usagePage = 0xFF1C;
  base.m_usage = 0x92;

  HidInterfaceRecord fresh;
  EXPECT_EQ(fresh.m_vendorId | fresh.m_partnerIndex | fresh.m_usage, 0);
  EXPECT_TRUE(fresh.m_devicePath.empty());

  struct Case {
    const char* change;
    void (*apply)(HidInterfaceRecord&);
    bool same;
  } cases[] = {
      {"connected", [](HidInterfaceRecord& r) { r.m_connected = 1; }, true},
      {"has partner", [](HidInterfaceRecord& r) { r.m_hasPartner = 1; }, true},
      {"partner index", [](HidInterfaceRecord& r) { r.m_partnerIndex = 7; }, true},
      {"path", [](HidInterfaceRecord& r) { r.m_devicePath = L"\\\\?\\hid#x"; }, true},
      {"vendor", [](HidInterfaceRecord& r) { r.m_vendorId = 0x1234; }, false},
      {"product", [](HidInterfaceRecord& r) { r.m_productId = 0x22AC; }, false},
      {"interface", [](HidInterfaceRecord& r) { r.m_interfaceNumber = 2; }, false},
      {"collection", [](HidInterfaceRecord& r) { r.m_collectionNumber = 1; }, false},
      {"kind", [](HidInterfaceRecord& r) { r.m_kind = 9; }, false},
      {"link role", [](HidInterfaceRecord& r) { r.m_linkRole = kLinkRoleInput; }, false},
      {"usage page", [](HidInterfaceRecord& r) { r.m_usagePage = 0x0C; }, false},
      {"usage", [](HidInterfaceRecord& r) { r.m_usage = 1; }, false},
  };
  for (const Case& c : cases) {
    HidInterfaceRecord other = base;  // copies every field, the path included
    c.apply(other);
    EXPECT_EQ(base.IsSame(other), c.same) << c.change;
    EXPECT_EQ(other.IsSame(base), c.same) << c.change;
  }
  HidInterfaceRecord copy;
  copy = base;
  copy.m_devicePath = L"p";
  HidInterfaceRecord copy2(copy);
  EXPECT_EQ(copy2.m_devicePath, L"p");
  EXPECT_TRUE(copy2.IsSame(base));
}

}  // namespace
