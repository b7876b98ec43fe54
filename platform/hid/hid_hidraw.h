// Internal to the hidraw backend; tests use it to point the backend at a fake sysfs tree and to
// drive the transfer code over a socket pair.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/hid/backend.h"

namespace platform::hid::hidraw {

// What sysfs says of one hidraw node.
struct NodeInfo {
  std::string node;       // "hidraw3"
  std::string hidName;    // the HID device's sysfs name, "0003:7A3C:22AB.0007": unique per plug-in
  std::uint16_t bus = 0, vendor = 0, product = 0, version = 0;
  int interfaceNumber = -1;  // USB interface number; -1 for a non-composite or non-USB device
  std::vector<std::uint8_t> descriptor;
};

// Reads <sysRoot>/class/hidraw/<node>/device: uevent (HID_ID), report_descriptor, and the
// USB interface and device above it (bInterfaceNumber, bNumInterfaces, bcdDevice). False when
// the node is gone or its files are unreadable or malformed.
bool ReadNode(const std::string& sysRoot, const std::string& node, NodeInfo* info, std::string* error);

// The instance part of the paths of a node ("0003_7a3c_22ab.0007&hidraw3") and back.
std::wstring InstanceOf(const NodeInfo& info);
bool NodeOfInstance(const std::wstring& instance, std::string* node, std::string* hidName);

// The sysfs and device-node folders the backend reads ("/sys", "/dev"). With a sysfs root other
// than "/sys" the nodes are listed from <sysRoot>/class/hidraw instead of through udev.
void SetRootsForTesting(const std::string& sysRoot, const std::string& devRoot);

// The listing cache: with a source of news about hidraw nodes (a udev monitor on the real
// sysfs; changed() in tests), a listing or a probe (an open with access 0) with no news since
// the last listing answers from that listing and reads no sysfs. changed() is asked on every
// listing and probe and says whether anything changed since it was last asked; an empty
// function puts the monitor back (none for a fake tree: every call reads it).
void SetChangeSourceForTesting(std::function<bool()> changed);
// Listings read from sysfs since the process started.
std::uint64_t SysfsListings();
// A source of news guards the listing (the monitor is made at the first listing of /sys).
bool ListingMonitored();

// A connection over an open device node (or anything that behaves like one, such as one end of
// a SOCK_SEQPACKET socket pair). Takes ownership of fd. Null (fd closed) when the eventfd that
// aborts its transfers cannot be made.
std::shared_ptr<Connection> MakeConnection(int fd, bool usesReportIds);

}  // namespace platform::hid::hidraw
