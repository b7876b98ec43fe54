/*
 * Turns the bytes of a HID report descriptor into collections and fields, and reads field values
 * out of report data. The parser walks the items once, front to back: global items set lasting
 * state, local items gather usages for the next main item, and an input, output, feature or
 * collection item combines the two. Fields are laid end to end per report type and id, so a
 * running bit total gives each field its offset and later each report its byte length.
 */
#include "platform/hid/descriptor.h"

#include <algorithm>
#include <cstdio>

namespace platform::hid {

// Walks the ranges in written order, taking each one's size off the index until it falls inside
// one. With a first range of size 3, index 3 becomes 0 in the second range and gives that range's
// minimum. Past the end, repeatLast lets the last usage stand for all remaining controls;
// otherwise the answer is 0, as it is when there are no usages.
std::uint32_t ReportField::UsageAt(std::uint32_t i, bool repeatLast) const {
  std::uint32_t pos = i;
  for (const UsageRange& r : usages) {
    if (pos < r.Size()) return r.min + pos;
    pos -= r.Size();
  }
  if (repeatLast && !usages.empty()) return usages.back().max;
  return 0;
}

// The bit total is rounded up to whole bytes, plus one for the id byte, which is counted even when
// the reports carry no ids: 12 bits give 1 + 19 / 8 = 3. A result of 0 means the descriptor has no
// such report.
std::uint32_t ReportDescriptor::ReportByteLength(HIDP_REPORT_TYPE type, std::uint8_t id) const {
  auto it = reportBits.find({static_cast<int>(type), id});
  if (it == reportBits.end()) return 0;
  return 1 + (it->second + 7) / 8;
}

namespace {

// Push and Pop copy this struct whole, so a field added here is saved and restored too, as the
// report id already is.
struct GlobalState {
  std::uint16_t usagePage = 0;
  std::int32_t logicalMin = 0, logicalMax = 0;
  // The maximum before sign extension, kept because whether it was meant as unsigned shows only
  // once a field pairs it with its minimum.
  std::uint32_t logicalMaxRaw = 0;
  std::int32_t physicalMin = 0, physicalMax = 0;
  std::uint32_t unitExponent = 0, unit = 0;
  std::uint32_t reportSize = 0;
  std::uint8_t reportId = 0;
  std::uint32_t reportCount = 0;
};

// A local usage as written: a 4-byte usage carries its own page; a shorter one takes the page in
// force when its main item is read, whatever Usage Page comes between.
struct WrittenUsage {
  std::uint32_t raw = 0;
  bool extended = false;
  // Puts the page in the high 16 bits: page 0x01 with usage 0x30 gives 0x00010030.
  std::uint32_t Resolve(std::uint16_t page) const {
    return extended ? raw : (static_cast<std::uint32_t>(page) << 16 | (raw & 0xFFFF));
  }
};

struct LocalState {
  struct Written {
    WrittenUsage min, max;  // equal for a single usage
    bool range = false;
  };
  std::vector<Written> usages;
  bool haveMin = false;
  WrittenUsage pendingMin;
  // Also drops a minimum still waiting for its maximum, so it cannot pair with one after the next
  // main item.
  void Clear() { *this = LocalState{}; }

  std::vector<UsageRange> Resolve(std::uint16_t page) const {
    std::vector<UsageRange> out;
    out.reserve(usages.size());
    for (const Written& w : usages) {
      UsageRange r{w.min.Resolve(page), w.max.Resolve(page)};
      // A range stays on one page; a reversed range is taken as its minimum alone.
      if (w.range && ((r.max >> 16) != (r.min >> 16) || r.max < r.min)) r.max = r.min;
      out.push_back(r);
    }
    return out;
  }
};

// Sign-extends from the width the item was written in: 0xFF is -1 in one byte but 255 in two. An
// item without data has raw 0 and stays 0.
std::int32_t SignedOf(std::uint32_t raw, std::size_t size) {
  switch (size) {
    case 1: return static_cast<std::int8_t>(raw);
    case 2: return static_cast<std::int16_t>(raw);
    default: return static_cast<std::int32_t>(raw);
  }
}

}  // namespace

// On failure *out is left untouched, and error, which may be null, names the reason and the offset
// of the offending item's prefix byte. On success error is cleared. Empty input succeeds with an
// empty descriptor.
bool ParseReportDescriptor(const std::uint8_t* data, std::size_t size, ReportDescriptor* out,
                           std::string* error) {
  auto fail = [&](const std::string& why, std::size_t at) {
    if (error) *error = why + " at byte " + std::to_string(at);
    return false;
  };
  ReportDescriptor desc;
  GlobalState global;
  std::vector<GlobalState> stack;
  LocalState local;
  // Open collections: index of the top-level collection and node indexes from the top.
  std::vector<std::uint16_t> open;
  bool sawId = false;

  std::size_t pos = 0;
  while (pos < size) {
    const std::size_t at = pos;
    const std::uint8_t prefix = data[pos++];
    if (prefix == 0xFE) {  // long item: size byte, tag byte, data; no long items are defined
      if (pos + 2 > size) return fail("truncated long item", at);
      const std::size_t len = data[pos];
      pos += 2;
      if (pos + len > size) return fail("truncated long item", at);
      pos += len;
      continue;
    }
    static constexpr std::size_t kSizes[4] = {0, 1, 2, 4};
    const std::size_t len = kSizes[prefix & 3];
    if (pos + len > size) return fail("truncated item", at);
    std::uint32_t raw = 0;
    // Item data is little-endian. The bytes 26 FF 03 split into length 2, type 1 (global) and tag
    // 2 (logical maximum), with raw = 0x03FF = 1023.
    for (std::size_t i = 0; i < len; ++i) raw |= static_cast<std::uint32_t>(data[pos + i]) << (8 * i);
    pos += len;
    const int type = (prefix >> 2) & 3;
    const int tag = prefix >> 4;

    if (type == 0) {  // main
      switch (tag) {
        case 0x8:    // Input
        case 0x9:    // Output
        case 0xB: {  // Feature
          const HIDP_REPORT_TYPE rt = tag == 0x8 ? HidP_Input : tag == 0x9 ? HidP_Output : HidP_Feature;
          ReportField f;
          f.type = rt;
          f.reportId = global.reportId;
          f.bitSize = global.reportSize;
          f.count = global.reportCount;
          f.flags = raw;
          f.logicalMin = global.logicalMin;
          f.logicalMax = global.logicalMax;
          // A descriptor that writes 255 in one byte means 255, not -1, when the minimum is not
          // negative (a common device fault).
          if (f.logicalMin >= 0 && f.logicalMax < f.logicalMin) f.logicalMax = static_cast<std::int32_t>(global.logicalMaxRaw);
          f.physicalMin = global.physicalMin;
          f.physicalMax = global.physicalMax;
          f.unit = global.unit;
          f.unitExponent = global.unitExponent;
          f.usages = local.Resolve(global.usagePage);
          // Constant fields are exempt because they are only padding; the limit on the whole
          // report still bounds them.
          if (!f.IsConstant() && f.bitSize > kMaxFieldBits) return fail("data field wider than 256 bits", at);
          if (global.reportId) sawId = true;
          // The first field of a type and id creates its total at 0, so offsets count from just
          // after the id byte. Fields of one report may be scattered among other reports and still
          // follow on from each other.
          auto& bits = desc.reportBits[{static_cast<int>(rt), f.reportId}];
          f.bitOffset = bits;
          // Size and count both come from the device, so the product needs 64 bits: 0x10000 times
          // 0x10000 would wrap to 0 in 32 and pass the limit below.
          const std::uint64_t total = static_cast<std::uint64_t>(bits) +
                                      static_cast<std::uint64_t>(f.bitSize) * f.count;
          if (total > kMaxReportBytes * 8ull) return fail("report too long", at);
          bits = static_cast<std::uint32_t>(total);
          // A field that is empty or outside every collection is not recorded, but its bits have
          // already been counted, so the offsets of later fields stay right.
          if (!open.empty() && f.bitSize && f.count) {
            f.linkCollection = open.back();
            desc.collections.back().fields.push_back(std::move(f));
          }
          break;
        }
        case 0xA: {  // Collection
          CollectionNode node;
          // Only the first usage names a collection; with none, page and usage are both 0.
          const std::uint32_t u = local.usages.empty() ? 0 : local.usages.front().min.Resolve(global.usagePage);
          node.usagePage = static_cast<std::uint16_t>(u >> 16);
          node.usage = static_cast<std::uint16_t>(u);
          node.type = static_cast<std::uint8_t>(raw);
          if (open.empty()) {
            TopLevelCollection top;
            top.usagePage = node.usagePage;
            top.usage = node.usage;
            node.parent = 0;
            top.nodes.push_back(node);
            desc.collections.push_back(std::move(top));
            open.push_back(0);
          } else {
            // The last top-level collection is the open one, since a new one starts only when
            // nothing is open. Node indexes, here and in linkCollection, count within it.
            auto& nodes = desc.collections.back().nodes;
            // Keeps every node index within the 16 bits used for parent and linkCollection.
            if (nodes.size() >= 0xFFFF) return fail("too many collections", at);
            node.parent = open.back();
            nodes.push_back(node);
            open.push_back(static_cast<std::uint16_t>(nodes.size() - 1));
          }
          break;
        }
        case 0xC:  // End Collection
          if (open.empty()) return fail("End Collection without Collection", at);
          open.pop_back();
          break;
        default: {
          // Reserved main items (a trailing 0x00 byte is a common one) are skipped, as the
          // kernel's parser does; the descriptor stays usable.
          char note[64];
          std::snprintf(note, sizeof note, "reserved main item 0x%02X ignored at byte %zu", prefix, at);
          desc.notes.emplace_back(note);
          break;
        }
      }
      // Local items apply to one main item only, and a reserved one uses them up as well. Global
      // state carries on.
      local.Clear();
    } else if (type == 1) {  // global
      switch (tag) {
        case 0x0: global.usagePage = static_cast<std::uint16_t>(raw); break;
        case 0x1: global.logicalMin = SignedOf(raw, len); break;
        case 0x2:
          global.logicalMax = SignedOf(raw, len);
          global.logicalMaxRaw = raw;
          break;
        case 0x3: global.physicalMin = SignedOf(raw, len); break;
        case 0x4: global.physicalMax = SignedOf(raw, len); break;
        case 0x5: global.unitExponent = raw; break;
        case 0x6: global.unit = raw; break;
        case 0x7: global.reportSize = raw; break;
        case 0x8:
          if (raw == 0 || raw > 0xFF) return fail("bad report id", at);
          global.reportId = static_cast<std::uint8_t>(raw);
          break;
        case 0x9: global.reportCount = raw; break;
        case 0xA:
          if (stack.size() >= 64) return fail("Push nested too deep", at);
          stack.push_back(global);
          break;
        case 0xB:
          if (stack.empty()) return fail("Pop without Push", at);
          global = stack.back();
          stack.pop_back();
          break;
        // Unlike a reserved main item, an unknown global item rejects the whole descriptor.
        default: return fail("unknown global item", at);
      }
    } else if (type == 2) {  // local
      const WrittenUsage usage{raw, len == 4};
      switch (tag) {
        case 0x0:  // Usage
          // The cap counts entries, not usages: a minimum and maximum pair takes one entry however
          // wide it is.
          if (local.usages.size() >= 4096) return fail("too many usages", at);
          local.usages.push_back({usage, usage, false});
          break;
        case 0x1:  // Usage Minimum
          local.haveMin = true;
          local.pendingMin = usage;
          break;
        case 0x2:  // Usage Maximum
          // A maximum with no minimum before it is ignored. The range takes its place in the list
          // where the maximum stands, which sets its order among the usages.
          if (local.haveMin) {
            if (local.usages.size() >= 4096) return fail("too many usages", at);
            local.usages.push_back({local.pendingMin, usage, true});
            local.haveMin = false;
          }
          break;
        default: break;  // designators, strings, delimiters: not used by the program
      }
    } else {
      return fail("reserved item type", at);
    }
  }
  // Set only when an input, output or feature item was read under a nonzero id; a Report ID item
  // that none follows does not count.
  desc.usesReportIds = sawId;
  *out = std::move(desc);
  if (error) error->clear();
  return true;
}

// Reads a little-endian bit field as unsigned; a caller wanting a signed value must extend it. The
// data must reach the field's last byte, as no length is checked. Offset 12 with 10 bits starts at
// byte 1, shift 4, and spans 2 bytes: A0 3F gives 0x3FA0, shifted to 0x3FA.
std::uint32_t ExtractBits(const std::uint8_t* data, std::uint32_t bitOffset, std::uint32_t bits) {
  bits = std::min<std::uint32_t>(bits, 32);  // a wider field gives its low 32 bits
  // 32 bits at shift 7 span 5 bytes, more than a 32-bit value could gather.
  std::uint64_t v = 0;
  const std::uint32_t first = bitOffset / 8;
  const std::uint32_t shift = bitOffset % 8;
  const std::uint32_t bytes = (shift + bits + 7) / 8;
  for (std::uint32_t i = 0; i < bytes; ++i) v |= static_cast<std::uint64_t>(data[first + i]) << (8 * i);
  v >>= shift;
  // The mask is skipped at 32 bits, where the final cast already cuts off the higher ones.
  if (bits < 32) v &= (1ull << bits) - 1;
  return static_cast<std::uint32_t>(v);
}

}  // namespace platform::hid
