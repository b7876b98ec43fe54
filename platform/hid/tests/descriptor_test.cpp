// The descriptor parser and the HidP calls, on descriptors shaped like real devices'.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/hid/descriptor.h"

namespace platform::hid {
namespace {

using Bytes = std::vector<std::uint8_t>;

// A gaming keyboard's second interface: keyboard bitmap (id 1), consumer control (id 3) and the
// vendor command collection (id 4, 63 bytes each way).
const Bytes kKeyboardInterface = {
    0x05, 0x01, 0x09, 0x06, 0xA1, 0x01, 0x85, 0x01,  // Keyboard, report 1
    0x05, 0x07, 0x19, 0xE0, 0x29, 0xE7, 0x15, 0x00, 0x25, 0x01, 0x75, 0x01, 0x95, 0x08, 0x81, 0x02,
    0x19, 0x00, 0x29, 0x77, 0x95, 0x78, 0x81, 0x02, 0xC0,
    0x05, 0x0C, 0x09, 0x01, 0xA1, 0x01, 0x85, 0x03,  // Consumer Control, report 3
    0x15, 0x00, 0x27, 0xFF, 0xFF, 0x00, 0x00, 0x19, 0x00, 0x2A, 0xFF, 0xFF, 0x75, 0x10, 0x95, 0x01, 0x81, 0x00,
    0xC0,
    0x06, 0x1C, 0xFF, 0x09, 0x92, 0xA1, 0x01, 0x85, 0x04,  // vendor 0xFF1C/0x92, report 4
    0x15, 0x00, 0x26, 0xFF, 0x00, 0x75, 0x08, 0x95, 0x3F, 0x09, 0x01, 0x81, 0x02, 0x09, 0x02, 0x91, 0x02, 0xC0,
};

// A mouse without report ids: 5 buttons and padding, X and Y (16-bit signed), wheel, inside a
// physical collection.
const Bytes kMouse = {
    0x05, 0x01, 0x09, 0x02, 0xA1, 0x01, 0x09, 0x01, 0xA1, 0x00, 0x05, 0x09, 0x19, 0x01, 0x29, 0x05,
    0x15, 0x00, 0x25, 0x01, 0x95, 0x05, 0x75, 0x01, 0x81, 0x02, 0x95, 0x01, 0x75, 0x03, 0x81, 0x01,
    0x05, 0x01, 0x16, 0x01, 0x80, 0x26, 0xFF, 0x7F, 0x75, 0x10, 0x95, 0x02, 0x09, 0x30, 0x09, 0x31, 0x81, 0x06,
    0x15, 0x81, 0x25, 0x7F, 0x75, 0x08, 0x95, 0x01, 0x09, 0x38, 0x81, 0x06, 0xC0, 0xC0,
};

// A battery gauge: feature report 7 with a percentage scaled to 0..1000 (physical), and a value
// with a null state.
const Bytes kGauge = {
    0x05, 0x01, 0x09, 0x00, 0xA1, 0x01, 0x85, 0x07,
    0x15, 0x00, 0x25, 0x64, 0x35, 0x00, 0x46, 0xE8, 0x03, 0x75, 0x08, 0x95, 0x01, 0x09, 0x30, 0xB1, 0x02,
    0x15, 0x01, 0x25, 0x0A, 0x45, 0x00, 0x09, 0x31, 0xB1, 0x42,  // 1..10, null state
    0xC0,
};

struct Collections {
  std::shared_ptr<ReportDescriptor> descriptor;
  std::vector<PHIDP_PREPARSED_DATA> preparsed;
  explicit Collections(const Bytes& bytes) : descriptor(std::make_shared<ReportDescriptor>()) {
    std::string error;
    EXPECT_TRUE(ParseReportDescriptor(bytes.data(), bytes.size(), descriptor.get(), &error)) << error;
    for (std::size_t c = 0; c < descriptor->collections.size(); ++c)
      preparsed.push_back(NewPreparsedData(BuildCollectionCaps(descriptor, c)));
  }
  ~Collections() {
    for (auto p : preparsed) HidD_FreePreparsedData(p);
  }
};

TEST(HidDescriptor, CapsOfRealWorldShapedDescriptors) {
  struct Row {
    const char* name;
    const Bytes* descriptor;
    std::size_t collection;
    USAGE usagePage, usage;
    USHORT input, output, feature;  // report byte lengths
    USHORT inButtons, inValues, outValues, featureValues, nodes;
  };
  const Row rows[] = {
      {"keyboard bitmap", &kKeyboardInterface, 0, 0x01, 0x06, 17, 0, 0, 2, 0, 0, 0, 1},
      {"consumer control", &kKeyboardInterface, 1, 0x0C, 0x01, 3, 0, 0, 1, 0, 0, 0, 1},
      {"vendor command", &kKeyboardInterface, 2, 0xFF1C, 0x92, 64, 64, 0, 0, 1, 1, 0, 1},
      {"mouse", &kMouse, 0, 0x01, 0x02, 7, 0, 0, 1, 3, 0, 0, 2},
      {"gauge", &kGauge, 0, 0x01, 0x00, 0, 0, 3, 0, 0, 0, 2, 1},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    Collections c(*r.descriptor);
    ASSERT_LT(r.collection, c.preparsed.size());
    HIDP_CAPS caps;
    ASSERT_EQ(HidP_GetCaps(c.preparsed[r.collection], &caps), HIDP_STATUS_SUCCESS);
    EXPECT_EQ(caps.UsagePage, r.usagePage);
    EXPECT_EQ(caps.Usage, r.usage);
    EXPECT_EQ(caps.InputReportByteLength, r.input);
    EXPECT_EQ(caps.OutputReportByteLength, r.output);
    EXPECT_EQ(caps.FeatureReportByteLength, r.feature);
    EXPECT_EQ(caps.NumberInputButtonCaps, r.inButtons);
    EXPECT_EQ(caps.NumberInputValueCaps, r.inValues);
    EXPECT_EQ(caps.NumberOutputValueCaps, r.outValues);
    EXPECT_EQ(caps.NumberFeatureValueCaps, r.featureValues);
    EXPECT_EQ(caps.NumberLinkCollectionNodes, r.nodes);
  }
}

TEST(HidDescriptor, CapabilityTablesDescribeEachItem) {
  Collections kb(kKeyboardInterface);
  HIDP_BUTTON_CAPS buttons[4];
  USHORT n = 4;
  ASSERT_EQ(HidP_GetSpecificButtonCaps(HidP_Input, 0, 0, 0, buttons, &n, kb.preparsed[0]), HIDP_STATUS_SUCCESS);
  ASSERT_EQ(n, 2);
  EXPECT_EQ(buttons[0].UsagePage, 0x07);
  EXPECT_EQ(buttons[0].ReportID, 1);
  EXPECT_TRUE(buttons[0].IsRange);
  EXPECT_EQ(buttons[0].Range.UsageMin, 0xE0);
  EXPECT_EQ(buttons[0].Range.UsageMax, 0xE7);
  EXPECT_EQ(buttons[1].Range.UsageMin, 0x00);
  EXPECT_EQ(buttons[1].Range.UsageMax, 0x77);
  // Usage 0 is "no event" and is not counted.
  EXPECT_EQ(HidP_MaxUsageListLength(HidP_Input, 0x07, kb.preparsed[0]), 8u + 119u);
  EXPECT_EQ(HidP_MaxUsageListLength(HidP_Input, 0x0C, kb.preparsed[1]), 1u);  // one array slot

  // A filter by usage finds the capability whose range holds it; a room of 0 is too small.
  n = 4;
  EXPECT_EQ(HidP_GetSpecificButtonCaps(HidP_Input, 0x07, 0, 0xE3, buttons, &n, kb.preparsed[0]), HIDP_STATUS_SUCCESS);
  EXPECT_EQ(n, 1);
  EXPECT_EQ(buttons[0].Range.UsageMin, 0xE0);
  n = 0;
  EXPECT_EQ(HidP_GetSpecificButtonCaps(HidP_Input, 0, 0, 0, buttons, &n, kb.preparsed[0]), HIDP_STATUS_BUFFER_TOO_SMALL);
  n = 4;
  EXPECT_EQ(HidP_GetSpecificButtonCaps(HidP_Input, 0x09, 0, 0, buttons, &n, kb.preparsed[0]), HIDP_STATUS_USAGE_NOT_FOUND);
  EXPECT_EQ(n, 0);

  // The vendor collection's 63 bytes are one value array on each side.
  HIDP_VALUE_CAPS values[2];
  n = 2;
  ASSERT_EQ(HidP_GetSpecificValueCaps(HidP_Output, 0, 0, 0, values, &n, kb.preparsed[2]), HIDP_STATUS_SUCCESS);
  ASSERT_EQ(n, 1);
  EXPECT_EQ(values[0].UsagePage, 0xFF1C);
  EXPECT_EQ(values[0].NotRange.Usage, 0x02);
  EXPECT_EQ(values[0].ReportID, 4);
  EXPECT_EQ(values[0].BitSize, 8);
  EXPECT_EQ(values[0].ReportCount, 63);
  EXPECT_EQ(values[0].LogicalMax, 255);

  // A value range gives one capability over its usages, each usage its own field.
  const Bytes range = {0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01, 0x15, 0x00, 0x26, 0xFF, 0x00, 0x75, 0x08,
                       0x95, 0x03, 0x19, 0x01, 0x29, 0x03, 0x81, 0x02, 0xC0};
  Collections ranged(range);
  n = 2;
  ASSERT_EQ(HidP_GetSpecificValueCaps(HidP_Input, 0, 0, 0, values, &n, ranged.preparsed[0]), HIDP_STATUS_SUCCESS);
  ASSERT_EQ(n, 1);
  EXPECT_TRUE(values[0].IsRange);
  EXPECT_EQ(values[0].Range.UsageMin, 1);
  EXPECT_EQ(values[0].Range.UsageMax, 3);
  std::vector<std::uint8_t> three = {0x00, 10, 20, 30};
  ULONG second = 0;
  ASSERT_EQ(HidP_GetUsageValue(HidP_Input, 0xFF00, 0, 2, &second, ranged.preparsed[0],
                               reinterpret_cast<PCHAR>(three.data()), 4),
            HIDP_STATUS_SUCCESS);
  EXPECT_EQ(second, 20u);

  // The mouse's buttons sit in the physical collection (node 1) under the application one.
  Collections mouse(kMouse);
  n = 4;
  ASSERT_EQ(HidP_GetSpecificButtonCaps(HidP_Input, 0x09, 0, 0, buttons, &n, mouse.preparsed[0]), HIDP_STATUS_SUCCESS);
  EXPECT_EQ(buttons[0].LinkCollection, 1);
  EXPECT_EQ(buttons[0].LinkUsage, 0x01);
  EXPECT_EQ(buttons[0].ReportID, 0);
  n = 2;
  ASSERT_EQ(HidP_GetSpecificValueCaps(HidP_Input, 0x01, 0, 0x38, values, &n, mouse.preparsed[0]), HIDP_STATUS_SUCCESS);
  EXPECT_EQ(values[0].LogicalMin, -127);
  EXPECT_FALSE(values[0].IsAbsolute);
}

TEST(HidDescriptor, DecodesSampleReports) {
  Collections kb(kKeyboardInterface);
  Collections mouse(kMouse);
  USAGE usages[8];

  struct UsageRow {
    const char* name;
    PHIDP_PREPARSED_DATA preparsed;
    USAGE page;
    std::vector<std::uint8_t> report;
    std::vector<USAGE> expected;
  };
  std::vector<std::uint8_t> keys(17, 0);
  keys[0] = 1;
  keys[1] = 0x02;  // left shift (E1)
  keys[2] = 0x10;  // key 0x04 ('a'): bit 12 of the data
  const UsageRow rows[] = {
      {"shift and a", kb.preparsed[0], 0x07, keys, {0xE1, 0x04}},
      {"consumer event 0x401", kb.preparsed[1], 0x0C, {0x03, 0x01, 0x04}, {0x401}},
      {"consumer sync request", kb.preparsed[1], 0x0C, {0x03, 0x01, 0xA4}, {0xA401}},
      {"consumer release: nothing", kb.preparsed[1], 0x0C, {0x03, 0x00, 0x00}, {}},
      {"mouse buttons 1 and 3", mouse.preparsed[0], 0x09, {0x00, 0x05, 0, 0, 0, 0, 0}, {1, 3}},
  };
  for (const UsageRow& r : rows) {
    SCOPED_TRACE(r.name);
    ULONG n = 8;
    std::vector<std::uint8_t> report = r.report;
    ASSERT_EQ(HidP_GetUsages(HidP_Input, r.page, 0, usages, &n, r.preparsed, reinterpret_cast<PCHAR>(report.data()),
                             static_cast<ULONG>(report.size())),
              HIDP_STATUS_SUCCESS);
    EXPECT_EQ(std::vector<USAGE>(usages, usages + n), r.expected);
  }

  // Values: raw is the field's bits, scaled is signed and in the physical range.
  std::vector<std::uint8_t> m = {0x00, 0x00, 0xFE, 0xFF, 0x2C, 0x01, 0xFF};  // X -2, Y 300, wheel -1
  auto* rep = reinterpret_cast<PCHAR>(m.data());
  ULONG raw = 0;
  LONG scaled = 0;
  ASSERT_EQ(HidP_GetUsageValue(HidP_Input, 0x01, 0, 0x30, &raw, mouse.preparsed[0], rep, 7), HIDP_STATUS_SUCCESS);
  EXPECT_EQ(raw, 0xFFFEu);
  ASSERT_EQ(HidP_GetScaledUsageValue(HidP_Input, 0x01, 0, 0x30, &scaled, mouse.preparsed[0], rep, 7), HIDP_STATUS_SUCCESS);
  EXPECT_EQ(scaled, -2);
  ASSERT_EQ(HidP_GetScaledUsageValue(HidP_Input, 0x01, 0, 0x31, &scaled, mouse.preparsed[0], rep, 7), HIDP_STATUS_SUCCESS);
  EXPECT_EQ(scaled, 300);
  ASSERT_EQ(HidP_GetScaledUsageValue(HidP_Input, 0x01, 0, 0x38, &scaled, mouse.preparsed[0], rep, 7), HIDP_STATUS_SUCCESS);
  EXPECT_EQ(scaled, -1);

  std::vector<std::uint8_t> cmd(64, 0);
  cmd[0] = 4;
  cmd[1] = 0x9A;
  ASSERT_EQ(HidP_GetUsageValue(HidP_Input, 0xFF1C, 0, 0x01, &raw, kb.preparsed[2], reinterpret_cast<PCHAR>(cmd.data()), 64),
            HIDP_STATUS_SUCCESS);
  EXPECT_EQ(raw, 0x9Au);

  Collections gauge(kGauge);
  std::vector<std::uint8_t> g = {0x07, 50, 0};  // 50 % → 500; second value 0 is its null state
  auto* gr = reinterpret_cast<PCHAR>(g.data());
  ASSERT_EQ(HidP_GetScaledUsageValue(HidP_Feature, 0x01, 0, 0x30, &scaled, gauge.preparsed[0], gr, 3), HIDP_STATUS_SUCCESS);
  EXPECT_EQ(scaled, 500);
  EXPECT_EQ(HidP_GetScaledUsageValue(HidP_Feature, 0x01, 0, 0x31, &scaled, gauge.preparsed[0], gr, 3), HIDP_STATUS_NULL);
  g[1] = 101;
  EXPECT_EQ(HidP_GetScaledUsageValue(HidP_Feature, 0x01, 0, 0x30, &scaled, gauge.preparsed[0], gr, 3),
            HIDP_STATUS_VALUE_OUT_OF_RANGE);

  // A 32-bit field whose logical and physical ranges both span the whole of int32 scales to the
  // ends of the physical range: the scaling may not overflow on the way.
  const Bytes wide = {0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01, 0x17, 0x00, 0x00, 0x00, 0x80,
                      0x27, 0xFF, 0xFF, 0xFF, 0x7F, 0x37, 0x00, 0x00, 0x00, 0x80, 0x47, 0xFF,
                      0xFF, 0xFF, 0x7F, 0x75, 0x20, 0x95, 0x01, 0x09, 0x01, 0x81, 0x02, 0xC0};
  Collections full(wide);
  struct WideRow {
    std::vector<std::uint8_t> report;
    LONG expected;
  };
  const WideRow wideRows[] = {{{0x00, 0xFF, 0xFF, 0xFF, 0x7F}, 2147483647},
                              {{0x00, 0x00, 0x00, 0x00, 0x80}, -2147483647 - 1},
                              {{0x00, 0x00, 0x00, 0x00, 0x00}, 0}};
  for (const WideRow& r : wideRows) {
    std::vector<std::uint8_t> report = r.report;
    ASSERT_EQ(HidP_GetScaledUsageValue(HidP_Input, 0xFF00, 0, 0x01, &scaled, full.preparsed[0],
                                       reinterpret_cast<PCHAR>(report.data()), 5),
              HIDP_STATUS_SUCCESS);
    EXPECT_EQ(scaled, r.expected);
  }
}

TEST(HidDescriptor, RefusesQuestionsItCannotAnswer) {
  Collections kb(kKeyboardInterface);
  USAGE usages[1];
  std::vector<std::uint8_t> keys(17, 0);
  keys[0] = 1;
  keys[1] = 0x03;  // two modifiers
  auto* rep = reinterpret_cast<PCHAR>(keys.data());
  struct Row {
    const char* name;
    PHIDP_PREPARSED_DATA preparsed;
    HIDP_REPORT_TYPE type;
    USAGE page;
    ULONG length;
    NTSTATUS expected;
  };
  std::uint64_t junk[8] = {};
  PHIDP_PREPARSED_DATA garbage = reinterpret_cast<PHIDP_PREPARSED_DATA>(junk);
  const Row rows[] = {
      {"room for one of two usages", kb.preparsed[0], HidP_Input, 0x07, 17, HIDP_STATUS_BUFFER_TOO_SMALL},
      {"report shorter than its id's report", kb.preparsed[0], HidP_Input, 0x07, 16, HIDP_STATUS_INVALID_REPORT_LENGTH},
      {"page with no buttons", kb.preparsed[0], HidP_Input, 0x09, 17, HIDP_STATUS_USAGE_NOT_FOUND},
      {"report id of another collection", kb.preparsed[1], HidP_Input, 0x0C, 17, HIDP_STATUS_INCOMPATIBLE_REPORT_ID},
      {"bad report type", kb.preparsed[0], static_cast<HIDP_REPORT_TYPE>(5), 0x07, 17, HIDP_STATUS_INVALID_REPORT_TYPE},
      {"not preparsed data", garbage, HidP_Input, 0x07, 17, HIDP_STATUS_INVALID_PREPARSED_DATA},
      {"null preparsed data", nullptr, HidP_Input, 0x07, 17, HIDP_STATUS_INVALID_PREPARSED_DATA},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    ULONG n = 1;
    EXPECT_EQ(HidP_GetUsages(r.type, r.page, 0, usages, &n, r.preparsed, rep, r.length), r.expected);
  }
  ULONG n = 1;
  HidP_GetUsages(HidP_Input, 0x07, 0, usages, &n, kb.preparsed[0], rep, 17);
  EXPECT_EQ(n, 2u);  // the room needed
  ULONG value;
  EXPECT_EQ(HidP_GetUsageValue(HidP_Input, 0xFF1C, 0, 0x05, &value, kb.preparsed[2], rep, 64), HIDP_STATUS_USAGE_NOT_FOUND);
}

// What descriptors of real devices hold and stricter parsers stumble on.
TEST(HidDescriptor, ReadsWhatRealDevicesWrite) {
  // A trailing 0x00 byte (a reserved main item) after an otherwise ordinary mouse.
  Bytes trailingZero = kMouse;
  trailingZero.push_back(0x00);
  // A pen: a 64-bit transducer serial number, then an 8-bit tip pressure.
  const Bytes pen = {0x05, 0x0D, 0x09, 0x02, 0xA1, 0x01, 0x85, 0x02,
                     0x09, 0x5B, 0x75, 0x40, 0x95, 0x01, 0x81, 0x02,
                     0x09, 0x30, 0x15, 0x00, 0x26, 0xFF, 0x00, 0x75, 0x08, 0x95, 0x01, 0x81, 0x02, 0xC0};
  // A key array whose Usage Page comes after its usage range; then a 4-byte usage (consumer
  // page, Volume Up) followed by a page change that must not move it.
  const Bytes keys = {0x05, 0x01, 0x09, 0x06, 0xA1, 0x01,
                      0x19, 0x00, 0x29, 0x65, 0x05, 0x07, 0x15, 0x00, 0x25, 0x65, 0x75, 0x08, 0x95, 0x06, 0x81, 0x00,
                      0x0B, 0xE9, 0x00, 0x0C, 0x00, 0x05, 0x08, 0x25, 0x01, 0x75, 0x01, 0x95, 0x01, 0x81, 0x02,
                      0x95, 0x07, 0x81, 0x03, 0xC0};
  // A headset: constant but variable items that name a usage (a bit and a byte) are
  // capabilities; the constant padding without a usage is not.
  const Bytes headset = {0x05, 0x0C, 0x09, 0x01, 0xA1, 0x01, 0x85, 0x01,
                         0x15, 0x00, 0x25, 0x01, 0x75, 0x01, 0x95, 0x01, 0x09, 0xE9, 0x81, 0x03,
                         0x95, 0x07, 0x81, 0x03,
                         0x09, 0xE0, 0x26, 0xFF, 0x00, 0x75, 0x08, 0x95, 0x01, 0x81, 0x03, 0xC0};
  struct Row {
    const char* name;
    const Bytes* descriptor;
    USHORT input, inButtons, inValues;
    std::size_t notes;
  };
  const Row rows[] = {
      {"trailing zero byte", &trailingZero, 7, 1, 3, 1},
      {"64-bit field", &pen, 10, 0, 2, 0},
      {"usage page after the usages", &keys, 8, 2, 0, 0},
      {"constant variable items with usages", &headset, 3, 1, 1, 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    Collections c(*r.descriptor);
    if (c.preparsed.size() != 1) {
      ADD_FAILURE() << "refused or split: " << c.preparsed.size() << " collections";
      continue;
    }
    EXPECT_EQ(c.descriptor->notes.size(), r.notes);
    HIDP_CAPS caps;
    ASSERT_EQ(HidP_GetCaps(c.preparsed[0], &caps), HIDP_STATUS_SUCCESS);
    EXPECT_EQ(caps.InputReportByteLength, r.input);
    EXPECT_EQ(caps.NumberInputButtonCaps, r.inButtons);
    EXPECT_EQ(caps.NumberInputValueCaps, r.inValues);
  }

  // The 64-bit field reads as its low 32 bits and takes its 8 bytes: the pressure after it is right.
  Collections penCaps(pen);
  std::vector<std::uint8_t> penReport = {0x02, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x40};
  auto* rep = reinterpret_cast<PCHAR>(penReport.data());
  HIDP_VALUE_CAPS serialCaps[1];
  USHORT n = 1;
  ASSERT_EQ(HidP_GetSpecificValueCaps(HidP_Input, 0x0D, 0, 0x5B, serialCaps, &n, penCaps.preparsed[0]),
            HIDP_STATUS_SUCCESS);
  EXPECT_EQ(serialCaps[0].BitSize, 64);
  ULONG raw = 0;
  ASSERT_EQ(HidP_GetUsageValue(HidP_Input, 0x0D, 0, 0x5B, &raw, penCaps.preparsed[0], rep, 10), HIDP_STATUS_SUCCESS);
  EXPECT_EQ(raw, 0x44332211u);
  LONG scaled = 0;
  EXPECT_EQ(HidP_GetScaledUsageValue(HidP_Input, 0x0D, 0, 0x5B, &scaled, penCaps.preparsed[0], rep, 10),
            HIDP_STATUS_BUFFER_TOO_SMALL);
  ASSERT_EQ(HidP_GetUsageValue(HidP_Input, 0x0D, 0, 0x30, &raw, penCaps.preparsed[0], rep, 10), HIDP_STATUS_SUCCESS);
  EXPECT_EQ(raw, 0x40u);

  // The key array is on the keyboard page, the 4-byte usage stays on the consumer page.
  Collections keyCaps(keys);
  HIDP_BUTTON_CAPS buttons[2];
  n = 2;
  ASSERT_EQ(HidP_GetSpecificButtonCaps(HidP_Input, 0, 0, 0, buttons, &n, keyCaps.preparsed[0]), HIDP_STATUS_SUCCESS);
  ASSERT_EQ(n, 2);
  EXPECT_EQ(buttons[0].UsagePage, 0x07);
  EXPECT_EQ(buttons[0].Range.UsageMax, 0x65);
  EXPECT_EQ(buttons[1].UsagePage, 0x0C);
  EXPECT_EQ(buttons[1].NotRange.Usage, 0xE9);
  std::vector<std::uint8_t> keyReport = {0x00, 0x04, 0, 0, 0, 0, 0, 0x01};  // 'a' and Volume Up
  USAGE usages[4];
  ULONG count = 4;
  ASSERT_EQ(HidP_GetUsages(HidP_Input, 0x07, 0, usages, &count, keyCaps.preparsed[0],
                           reinterpret_cast<PCHAR>(keyReport.data()), 8),
            HIDP_STATUS_SUCCESS);
  EXPECT_EQ(std::vector<USAGE>(usages, usages + count), std::vector<USAGE>{0x04});
  count = 4;
  ASSERT_EQ(HidP_GetUsages(HidP_Input, 0x0C, 0, usages, &count, keyCaps.preparsed[0],
                           reinterpret_cast<PCHAR>(keyReport.data()), 8),
            HIDP_STATUS_SUCCESS);
  EXPECT_EQ(std::vector<USAGE>(usages, usages + count), std::vector<USAGE>{0xE9});

  // The headset's constant byte is listed and read like any value.
  Collections headsetCaps(headset);
  std::vector<std::uint8_t> headsetReport = {0x01, 0x01, 0x2A};
  ASSERT_EQ(HidP_GetUsageValue(HidP_Input, 0x0C, 0, 0xE0, &raw, headsetCaps.preparsed[0],
                               reinterpret_cast<PCHAR>(headsetReport.data()), 3),
            HIDP_STATUS_SUCCESS);
  EXPECT_EQ(raw, 0x2Au);
  n = 2;
  ASSERT_EQ(HidP_GetSpecificButtonCaps(HidP_Input, 0, 0, 0, buttons, &n, headsetCaps.preparsed[0]),
            HIDP_STATUS_SUCCESS);
  EXPECT_EQ(buttons[0].NotRange.Usage, 0xE9);
  EXPECT_EQ(buttons[0].BitField & 0x03, 0x03);  // constant, variable
}

TEST(HidDescriptor, RefusesMalformedDescriptors) {
  struct Row {
    const char* name;
    Bytes bytes;
  };
  const Row rows[] = {
      {"item cut short", {0x05, 0x01, 0x09}},
      {"long item cut short", {0xFE, 0x10, 0x00, 0x01}},
      {"report id 0", {0x85, 0x00}},
      {"end collection first", {0xC0}},
      {"pop without push", {0xB4}},
      {"report longer than 4096 bytes", {0xA1, 0x01, 0x75, 0x08, 0x96, 0x01, 0x10, 0x81, 0x02, 0xC0}},
      {"data field of 257 bits", {0xA1, 0x01, 0x76, 0x01, 0x01, 0x95, 0x01, 0x81, 0x02, 0xC0}},
      {"reserved item type", {0x0C}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    ReportDescriptor d;
    std::string error;
    EXPECT_FALSE(ParseReportDescriptor(r.bytes.data(), r.bytes.size(), &d, &error));
    EXPECT_FALSE(error.empty());
  }
  // A one-byte logical maximum of 0xFF over a minimum of 0 means 255, as devices intend.
  const Bytes quirk = {0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01, 0x15, 0x00, 0x25, 0xFF,
                       0x75, 0x08, 0x95, 0x02, 0x09, 0x01, 0x81, 0x02, 0xC0};
  ReportDescriptor d;
  ASSERT_TRUE(ParseReportDescriptor(quirk.data(), quirk.size(), &d, nullptr));
  EXPECT_EQ(d.collections[0].fields[0].logicalMax, 255);
  EXPECT_FALSE(d.usesReportIds);
}

}  // namespace
}  // namespace platform::hid
