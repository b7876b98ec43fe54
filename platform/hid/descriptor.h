// Our HID report-descriptor parser, and the per-collection capability tables built from it that
// answer the HidP_* calls. Used by both backends; tests drive it directly.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/hid/hid.h"

namespace platform::hid {

inline constexpr int kReportTypes = 3;  // indexed by HIDP_REPORT_TYPE
// Longest report we accept (bytes of data after the id byte); longer descriptors are refused.
inline constexpr std::uint32_t kMaxReportBytes = 4096;
// Widest data field we accept (the kernel's limit). A field wider than 32 bits (a digitiser's
// 64-bit serial number) takes its room in the report; its value reads as its low 32 bits.
inline constexpr std::uint32_t kMaxFieldBits = 256;

// A usage or usage range with its page: page << 16 | id. For a single usage min == max.
struct UsageRange {
  std::uint32_t min = 0;
  std::uint32_t max = 0;
  std::uint32_t Size() const { return max - min + 1; }
};

// One main item (Input, Output or Feature) with the state it was declared in.
struct ReportField {
  HIDP_REPORT_TYPE type = HidP_Input;
  std::uint8_t reportId = 0;
  std::uint32_t bitOffset = 0;  // of the first element, from the first data byte (after the id byte)
  std::uint32_t bitSize = 0;
  std::uint32_t count = 0;
  std::uint32_t flags = 0;  // main item data: bit 0 constant, bit 1 variable, bit 6 null state
  std::int32_t logicalMin = 0, logicalMax = 0;
  std::int32_t physicalMin = 0, physicalMax = 0;
  std::uint32_t unit = 0, unitExponent = 0;
  std::vector<UsageRange> usages;  // local usages in declaration order
  std::uint16_t linkCollection = 0;  // node index inside its top-level collection

  bool IsConstant() const { return flags & 0x01; }
  bool IsVariable() const { return flags & 0x02; }
  bool HasNull() const { return flags & 0x40; }
  // Buttons: arrays of any size, and 1-bit variable fields. Everything else is a value.
  bool IsButton() const { return !IsVariable() || bitSize == 1; }
  // The usage of element i of a variable field (the last usage repeats for surplus elements),
  // or of array index i (0 when the index names no usage).
  std::uint32_t UsageAt(std::uint32_t i, bool repeatLast) const;
};

struct CollectionNode {
  std::uint16_t usagePage = 0;
  std::uint16_t usage = 0;
  std::uint8_t type = 0;       // 1: application
  std::uint16_t parent = 0;    // node index; the top node is its own parent
};

struct TopLevelCollection {
  std::uint16_t usagePage = 0;
  std::uint16_t usage = 0;
  std::vector<CollectionNode> nodes;  // node 0 is the top-level collection itself
  std::vector<ReportField> fields;    // constant fields included (they take room in reports)
};

struct ReportDescriptor {
  bool usesReportIds = false;
  std::vector<TopLevelCollection> collections;
  // Bits of data per report (type, id) across the whole descriptor.
  std::map<std::pair<int, std::uint8_t>, std::uint32_t> reportBits;
  // What the parser skipped in a descriptor it accepted (reserved main items), one line each.
  std::vector<std::string> notes;

  // Bytes of the report with its id byte; 0 when there is no such report.
  std::uint32_t ReportByteLength(HIDP_REPORT_TYPE type, std::uint8_t id) const;
};

// Parses a report descriptor. On a malformed one (truncated item, report id 0, a report longer
// than kMaxReportBytes, End Collection without Collection, Pop without Push, a size above
// kMaxFieldBits on a data field, a reserved item type) returns false and says why in *error.
// Reserved main items are skipped with a line in notes. A usage of one or two bytes is on the
// Usage Page in force when its main item is read, even when that page is given after it.
bool ParseReportDescriptor(const std::uint8_t* data, std::size_t size, ReportDescriptor* out,
                           std::string* error);

// The capability tables of one top-level collection, as the HidP_* calls report them.
struct CollectionCaps {
  std::shared_ptr<const ReportDescriptor> descriptor;
  std::size_t collection = 0;
  HIDP_CAPS caps{};
  struct Button {
    HIDP_BUTTON_CAPS caps;
    std::size_t field = 0;        // index into the collection's fields
    std::uint32_t firstIndex = 0;  // element (variable) or array index of the range's first usage
  };
  struct Value {
    HIDP_VALUE_CAPS caps;
    std::size_t field = 0;
    std::uint32_t firstElement = 0;
  };
  std::array<std::vector<Button>, kReportTypes> buttons;
  std::array<std::vector<Value>, kReportTypes> values;
  std::array<std::vector<std::uint8_t>, kReportTypes> reportIds;  // ids of this collection, ascending

  const TopLevelCollection& Collection() const { return descriptor->collections[collection]; }
  const ReportField& FieldOf(std::size_t index) const { return Collection().fields[index]; }
};

std::shared_ptr<const CollectionCaps> BuildCollectionCaps(std::shared_ptr<const ReportDescriptor> descriptor,
                                                          std::size_t collection);

// Wraps caps into a new preparsed-data block (freed with HidD_FreePreparsedData).
PHIDP_PREPARSED_DATA NewPreparsedData(std::shared_ptr<const CollectionCaps> caps);
// The caps behind a preparsed-data block, or null when it is not one of ours.
const CollectionCaps* CapsOf(PHIDP_PREPARSED_DATA preparsedData);

// Reads `bits` bits at `bitOffset` of `data`, HID bit order (little-endian); of a field wider
// than 32 bits, its low 32 bits.
std::uint32_t ExtractBits(const std::uint8_t* data, std::uint32_t bitOffset, std::uint32_t bits);

}  // namespace platform::hid
