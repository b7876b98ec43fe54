// The HidP_* calls over the capability tables of one top-level collection.
#include <algorithm>
#include <set>

#include "platform/hid/descriptor.h"

// Answers the HidP_* calls from capability tables that are built once for each top-level
// collection. BuildCollectionCaps flattens the parsed fields into one button table and one value
// table per report type, and NewPreparsedData wraps the result in the handle that callers pass
// back. The calls open that handle through CapsOf. Those that decode a report first gather the
// report ids of the capabilities matching the question, let CheckReport compare them with the
// report's own id and length, and only then read bits. The tables are shared as const, so queries
// never change them, and a handle keeps them alive until HidD_FreePreparsedData.
struct HidpPreparsedData {
  static constexpr std::uint32_t kMagic = 0x48494450;  // "HIDP"
  std::uint32_t magic = kMagic;
  std::shared_ptr<const platform::hid::CollectionCaps> caps;
};

namespace platform::hid {

namespace {

// The type indexes the per-type tables, and a caller can cast any number to the enum, so the calls
// that take one must check it here before the first lookup.
bool ValidType(HIDP_REPORT_TYPE t) { return t == HidP_Input || t == HidP_Output || t == HidP_Feature; }

// Unspecified is 0 and matches every node, which leaves node 0 without a number of its own; 0xFFFF
// stands in for it. With 0 the mouse's buttons in node 1 are found, with 0xFFFF they are not.
bool LinkMatches(USHORT wanted, std::uint16_t node) {
  if (wanted == HIDP_LINK_COLLECTION_UNSPECIFIED) return true;
  if (wanted == 0xFFFF) return node == 0;  // the top-level collection itself
  return wanted == node;
}

// Fills the members that button and value capabilities have under the same names, hence the auto
// parameter. The field's linkCollection must be a valid index into top.nodes.
void FillCommon(auto& c, const ReportField& f, const TopLevelCollection& top) {
  c.ReportID = f.reportId;
  c.BitField = static_cast<USHORT>(f.flags);
  c.LinkCollection = f.linkCollection;
  c.LinkUsage = top.nodes[f.linkCollection].usage;
  c.LinkUsagePage = top.nodes[f.linkCollection].usagePage;
  // Bit 2 of the main item's flags means relative, so the sense is inverted here: the mouse's axes
  // have flags 0x06 and come out as not absolute.
  c.IsAbsolute = (f.flags & 0x04) ? 0 : 1;
}

// A constant field is padding, unless it is a variable one that names a usage: that one is a
// capability whose value never changes, and is listed as one.
bool IsPadding(const ReportField& f) {
  if (!f.IsConstant()) return false;
  if (!f.IsVariable()) return true;
  // Only the low 16 bits, the usage id, count as a name; a page with usage 0 does not. An empty
  // usage list is padding too, since none_of is then true.
  return std::none_of(f.usages.begin(), f.usages.end(), [](const UsageRange& r) { return (r.max & 0xFFFF) != 0; });
}

// The caller may have cut the range short, so the upper bound comes from n and not from r.max.
// Each usage takes one data index, and dataIndex carries on from call to call: the mouse's five
// buttons get 0 to 4, then X, Y and the wheel get 5, 6 and 7.
void SetUsages(auto& c, UsageRange r, std::uint32_t n, USHORT& dataIndex) {
  c.UsagePage = static_cast<USAGE>(r.min >> 16);
  if (n > 1) {
    c.IsRange = 1;
    c.Range.UsageMin = static_cast<USAGE>(r.min);
    c.Range.UsageMax = static_cast<USAGE>(r.min + n - 1);
    c.Range.DataIndexMin = dataIndex;
    c.Range.DataIndexMax = static_cast<USHORT>(dataIndex + n - 1);
    dataIndex = static_cast<USHORT>(dataIndex + n);
  } else {
    c.IsRange = 0;
    c.NotRange.Usage = static_cast<USAGE>(r.min);
    c.NotRange.DataIndex = dataIndex++;
  }
}

}  // namespace

std::shared_ptr<const CollectionCaps> BuildCollectionCaps(std::shared_ptr<const ReportDescriptor> descriptor,
                                                          std::size_t collection) {
  auto out = std::make_shared<CollectionCaps>();
  out->descriptor = std::move(descriptor);
  out->collection = collection;
  const TopLevelCollection& top = out->Collection();
  HIDP_CAPS& caps = out->caps;
  caps.Usage = top.usage;
  caps.UsagePage = top.usagePage;
  caps.NumberLinkCollectionNodes = static_cast<USHORT>(top.nodes.size());

  for (int t = 0; t < kReportTypes; ++t) {
    // Data indices restart for each report type but run on across its buttons and values, in
    // descriptor order.
    USHORT dataIndex = 0;
    std::set<std::uint8_t> ids;
    for (std::size_t fi = 0; fi < top.fields.size(); ++fi) {
      const ReportField& f = top.fields[fi];
      if (f.type != t) continue;
      // The id is noted before padding is skipped, so a report made up of padding alone still
      // counts towards the longest length and the list of ids.
      ids.insert(f.reportId);
      if (IsPadding(f)) continue;
      if (f.IsButton()) {
        std::uint32_t index = 0;
        for (const UsageRange& r : f.usages) {
          // An array keeps its whole range, because each slot picks one usage out of it: a key
          // array over usages 0 to 0x65 has 102 usages although it has only 6 slots.
          std::uint32_t n = r.Size();
          if (f.IsVariable()) {  // one bit per usage: a range covers at most the remaining elements
            if (index >= f.count) break;
            n = std::min(n, f.count - index);
          }
          CollectionCaps::Button b;
          FillCommon(b.caps, f, top);
          SetUsages(b.caps, r, n, dataIndex);
          b.field = fi;
          b.firstIndex = index;
          out->buttons[t].push_back(b);
          index += n;
        }
      } else {
        std::uint32_t element = 0;
        for (const UsageRange& r : f.usages) {
          if (element >= f.count) break;
          // Each usage takes one element, so a range longer than the field is cut to the elements
          // still free.
          const std::uint32_t n = std::min(r.Size(), f.count - element);
          CollectionCaps::Value v;
          FillCommon(v.caps, f, top);
          SetUsages(v.caps, r, n, dataIndex);
          v.caps.ReportCount = static_cast<USHORT>(n);
          v.field = fi;
          v.firstElement = element;
          out->values[t].push_back(v);
          element += n;
        }
        if (f.usages.empty()) {  // a value without usage still has its place in the table
          CollectionCaps::Value v;
          FillCommon(v.caps, f, top);
          SetUsages(v.caps, UsageRange{}, 1, dataIndex);
          // Only a placeholder: a single usage leaves IsRange at 0, so the step after this block
          // replaces it with the element count.
          v.caps.ReportCount = 0;
          v.field = fi;
          out->values[t].push_back(v);
        }
        // Elements left over belong to the last usage: a value array.
        auto& last = out->values[t].back();
        // The vendor collection has one usage for 63 bytes, so its count goes from 1 to 63. A
        // range is left alone, as each of its usages stands for one element.
        if (!last.caps.IsRange) last.caps.ReportCount = static_cast<USHORT>(f.count - last.firstElement);
      }
    }
    for (auto& v : out->values[t]) {
      const ReportField& f = top.fields[v.field];
      v.caps.HasNull = f.HasNull() ? 1 : 0;
      v.caps.BitSize = static_cast<USHORT>(f.bitSize);
      v.caps.UnitsExp = f.unitExponent;
      v.caps.Units = f.unit;
      v.caps.LogicalMin = f.logicalMin;
      v.caps.LogicalMax = f.logicalMax;
      v.caps.PhysicalMin = f.physicalMin;
      v.caps.PhysicalMax = f.physicalMax;
    }
    // Stays 0 when the collection has no report of this type. The length includes the id byte even
    // for a device without report ids: the mouse has 6 data bytes and a length of 7.
    std::uint32_t longest = 0;
    for (std::uint8_t id : ids) longest = std::max(longest, out->descriptor->ReportByteLength(static_cast<HIDP_REPORT_TYPE>(t), id));
    out->reportIds[t].assign(ids.begin(), ids.end());
    const USHORT buttons = static_cast<USHORT>(out->buttons[t].size());
    const USHORT values = static_cast<USHORT>(out->values[t].size());
    switch (t) {
      case HidP_Input:
        caps.InputReportByteLength = static_cast<USHORT>(longest);
        caps.NumberInputButtonCaps = buttons;
        caps.NumberInputValueCaps = values;
        caps.NumberInputDataIndices = dataIndex;
        break;
      case HidP_Output:
        caps.OutputReportByteLength = static_cast<USHORT>(longest);
        caps.NumberOutputButtonCaps = buttons;
        caps.NumberOutputValueCaps = values;
        caps.NumberOutputDataIndices = dataIndex;
        break;
      default:
        caps.FeatureReportByteLength = static_cast<USHORT>(longest);
        caps.NumberFeatureButtonCaps = buttons;
        caps.NumberFeatureValueCaps = values;
        caps.NumberFeatureDataIndices = dataIndex;
        break;
    }
  }
  return out;
}

// The caller owns the handle and gives it back through HidD_FreePreparsedData.
PHIDP_PREPARSED_DATA NewPreparsedData(std::shared_ptr<const CollectionCaps> caps) {
  auto* p = new HidpPreparsedData;
  p->caps = std::move(caps);
  return p;
}

// The magic is read through the pointer, so a handle that is not null must at least point to
// readable memory. The result is borrowed and lives only as long as something holds the tables,
// normally the handle.
const CollectionCaps* CapsOf(PHIDP_PREPARSED_DATA preparsedData) {
  if (!preparsedData || preparsedData->magic != HidpPreparsedData::kMagic) return nullptr;
  return preparsedData->caps.get();
}

namespace {

// Bits are sign-extended only when the logical minimum is negative: 0xFFFE in 16 bits becomes
// 65534 - 65536 = -2, but stays 65534 in a field whose minimum is 0.
std::int64_t Signed(std::uint32_t raw, const ReportField& f) {
  if (f.logicalMin < 0 && f.bitSize > 0 && f.bitSize < 32 && (raw >> (f.bitSize - 1)) & 1)
    return static_cast<std::int64_t>(raw) - (static_cast<std::int64_t>(1) << f.bitSize);
  if (f.logicalMin < 0 && f.bitSize == 32) return static_cast<std::int32_t>(raw);
  return raw;
}

// Checks the report against the caps of the matching report id. usedIds: report ids of the
// capabilities that match the question.
NTSTATUS CheckReport(const CollectionCaps& c, HIDP_REPORT_TYPE type, const std::set<std::uint8_t>& usedIds,
                     PCHAR report, ULONG length, std::uint8_t* id) {
  if (!report || length == 0) return HIDP_STATUS_INVALID_REPORT_LENGTH;
  *id = c.descriptor->usesReportIds ? static_cast<std::uint8_t>(report[0]) : 0;
  // The order of the checks decides the status. No matching capability at all is "not found",
  // whatever the report holds; a match that lives in another report is an incompatible id.
  if (usedIds.empty()) return HIDP_STATUS_USAGE_NOT_FOUND;
  if (!usedIds.count(*id)) return HIDP_STATUS_INCOMPATIBLE_REPORT_ID;
  // Checked last because the length needed depends on the id. A longer buffer is accepted; for the
  // keyboard's report 1, 17 bytes pass and 16 do not.
  if (length < c.descriptor->ReportByteLength(type, *id)) return HIDP_STATUS_INVALID_REPORT_LENGTH;
  return HIDP_STATUS_SUCCESS;
}

// Field bit offsets start after the id byte. That byte is there even when the device uses no
// report ids, and is then ignored.
const std::uint8_t* DataOf(PCHAR report) { return reinterpret_cast<const std::uint8_t*>(report) + 1; }

// Here page and usage must match exactly, with no wildcard for 0 as in CopyMatching; only the link
// collection can be left open.
bool ValueCapMatches(const HIDP_VALUE_CAPS& v, USAGE page, USHORT link, USAGE usage) {
  if (v.UsagePage != page || !LinkMatches(link, v.LinkCollection)) return false;
  return v.IsRange ? usage >= v.Range.UsageMin && usage <= v.Range.UsageMax : usage == v.NotRange.Usage;
}

// Finds the value field of a usage in the report; on success *field and *bitOffset are set.
NTSTATUS FindValue(const CollectionCaps& c, HIDP_REPORT_TYPE type, USAGE page, USHORT link, USAGE usage,
                   PCHAR report, ULONG length, const ReportField** field, std::uint32_t* bitOffset) {
  // The first pass gathers every report id that holds the usage, so that CheckReport can tell an
  // unknown usage from the wrong report. The second takes the first match in this report, in
  // descriptor order.
  std::set<std::uint8_t> ids;
  for (const auto& v : c.values[type])
    if (ValueCapMatches(v.caps, page, link, usage)) ids.insert(v.caps.ReportID);
  std::uint8_t id = 0;
  const NTSTATUS st = CheckReport(c, type, ids, report, length, &id);
  if (st != HIDP_STATUS_SUCCESS) return st;
  for (const auto& v : c.values[type]) {
    if (v.caps.ReportID != id || !ValueCapMatches(v.caps, page, link, usage)) continue;
    const ReportField& f = c.FieldOf(v.field);
    // In a range each usage has its own element: usage 2 of 1 to 3 is element 1, which is bit 8
    // with 8-bit elements. For a value array this is the first element only.
    const std::uint32_t element = v.firstElement + (v.caps.IsRange ? usage - v.caps.Range.UsageMin : 0);
    *field = &f;
    *bitOffset = f.bitOffset + element * f.bitSize;
    return HIDP_STATUS_SUCCESS;
  }
  // Not reached in practice: CheckReport has just found id among the ids of the matches.
  return HIDP_STATUS_USAGE_NOT_FOUND;
}

// A page or usage of 0 matches everything. length holds the room on entry and the number of
// entries copied on return.
template <class Cap>
NTSTATUS CopyMatching(const std::vector<Cap>& all, USAGE page, USHORT link, USAGE usage, auto* out, PUSHORT length) {
  if (!length) return HIDP_STATUS_INTERNAL_ERROR;
  const USHORT room = out ? *length : 0;
  USHORT written = 0;
  bool more = false;
  for (const auto& entry : all) {
    const auto& c = entry.caps;
    if (page && c.UsagePage != page) continue;
    if (!LinkMatches(link, c.LinkCollection)) continue;
    if (usage && !(c.IsRange ? usage >= c.Range.UsageMin && usage <= c.Range.UsageMax : usage == c.NotRange.Usage))
      continue;
    // Two matches with room for one give the first entry, a length of 1 and "buffer too small".
    // The length is not the room needed; the counts in HIDP_CAPS give the size of the whole table.
    if (written < room) out[written++] = c;
    else more = true;
  }
  *length = written;
  if (more) return HIDP_STATUS_BUFFER_TOO_SMALL;
  return written ? HIDP_STATUS_SUCCESS : HIDP_STATUS_USAGE_NOT_FOUND;
}

}  // namespace
}  // namespace platform::hid

using platform::hid::CapsOf;
using platform::hid::CollectionCaps;
using platform::hid::ReportField;

// A null or foreign handle is refused and nothing is freed. Deleting the handle drops only its own
// share of the tables.
BOOLEAN HidD_FreePreparsedData(PHIDP_PREPARSED_DATA preparsedData) {
  if (!CapsOf(preparsedData)) return FALSE;
  preparsedData->magic = 0;
  delete preparsedData;
  return TRUE;
}

NTSTATUS HidP_GetCaps(PHIDP_PREPARSED_DATA preparsedData, PHIDP_CAPS capabilities) {
  const CollectionCaps* c = CapsOf(preparsedData);
  if (!c) return HIDP_STATUS_INVALID_PREPARSED_DATA;
  // A null destination still succeeds, so the call can serve to test a handle.
  if (capabilities) *capabilities = c->caps;
  return HIDP_STATUS_SUCCESS;
}

NTSTATUS HidP_GetSpecificButtonCaps(HIDP_REPORT_TYPE reportType, USAGE usagePage, USHORT linkCollection,
                                    USAGE usage, PHIDP_BUTTON_CAPS buttonCaps, PUSHORT buttonCapsLength,
                                    PHIDP_PREPARSED_DATA preparsedData) {
  const CollectionCaps* c = CapsOf(preparsedData);
  if (!c) return HIDP_STATUS_INVALID_PREPARSED_DATA;
  if (!platform::hid::ValidType(reportType)) return HIDP_STATUS_INVALID_REPORT_TYPE;
  return platform::hid::CopyMatching(c->buttons[reportType], usagePage, linkCollection, usage, buttonCaps,
                                     buttonCapsLength);
}

NTSTATUS HidP_GetSpecificValueCaps(HIDP_REPORT_TYPE reportType, USAGE usagePage, USHORT linkCollection,
                                   USAGE usage, PHIDP_VALUE_CAPS valueCaps, PUSHORT valueCapsLength,
                                   PHIDP_PREPARSED_DATA preparsedData) {
  const CollectionCaps* c = CapsOf(preparsedData);
  if (!c) return HIDP_STATUS_INVALID_PREPARSED_DATA;
  if (!platform::hid::ValidType(reportType)) return HIDP_STATUS_INVALID_REPORT_TYPE;
  return platform::hid::CopyMatching(c->values[reportType], usagePage, linkCollection, usage, valueCaps,
                                     valueCapsLength);
}

// An upper bound for the list HidP_GetUsages fills; a bad handle or type gives 0.
ULONG HidP_MaxUsageListLength(HIDP_REPORT_TYPE reportType, USAGE usagePage, PHIDP_PREPARSED_DATA preparsedData) {
  const CollectionCaps* c = CapsOf(preparsedData);
  if (!c || !platform::hid::ValidType(reportType)) return 0;
  // One field can give several button capabilities; the set makes it count once.
  std::set<std::size_t> fields;
  for (const auto& b : c->buttons[reportType])
    if (!usagePage || b.caps.UsagePage == usagePage) fields.insert(b.field);
  ULONG total = 0;
  for (std::size_t fi : fields) {
    const ReportField& f = c->FieldOf(fi);
    if (!f.IsVariable()) {
      // Each slot of an array reports at most one usage at a time, so the slots count and not the
      // usages they can choose from.
      total += f.count;
      continue;
    }
    for (std::uint32_t e = 0; e < f.count; ++e) {
      const std::uint32_t u = f.UsageAt(e, false);
      if ((u & 0xFFFF) && (!usagePage || (u >> 16) == usagePage)) ++total;
    }
  }
  return total;
}

NTSTATUS HidP_GetUsages(HIDP_REPORT_TYPE reportType, USAGE usagePage, USHORT linkCollection, PUSAGE usageList,
                        PULONG usageLength, PHIDP_PREPARSED_DATA preparsedData, PCHAR report, ULONG reportLength) {
  const CollectionCaps* c = CapsOf(preparsedData);
  if (!c) return HIDP_STATUS_INVALID_PREPARSED_DATA;
  if (!platform::hid::ValidType(reportType)) return HIDP_STATUS_INVALID_REPORT_TYPE;
  if (!usageLength) return HIDP_STATUS_INTERNAL_ERROR;
  std::set<std::uint8_t> ids;
  for (const auto& b : c->buttons[reportType])
    if ((!usagePage || b.caps.UsagePage == usagePage) && platform::hid::LinkMatches(linkCollection, b.caps.LinkCollection))
      ids.insert(b.caps.ReportID);
  std::uint8_t id = 0;
  // The room must be read before the length is cleared. A report that CheckReport refuses
  // therefore leaves a length of 0.
  const ULONG room = usageList ? *usageLength : 0;
  *usageLength = 0;
  const NTSTATUS st = platform::hid::CheckReport(*c, reportType, ids, report, reportLength, &id);
  if (st != HIDP_STATUS_SUCCESS) return st;

  // As a set of indices, it visits a field once even if several of its capabilities match, and
  // yields usages in descriptor order: the modifier 0xE1 comes before key 0x04.
  std::set<std::size_t> fields;
  for (const auto& b : c->buttons[reportType])
    if (b.caps.ReportID == id && (!usagePage || b.caps.UsagePage == usagePage) &&
        platform::hid::LinkMatches(linkCollection, b.caps.LinkCollection))
      fields.insert(b.field);
  const std::uint8_t* data = platform::hid::DataOf(report);
  ULONG needed = 0;
  auto add = [&](std::uint32_t usage) {
    // Usage id 0 means "no event" on every page: it is never reported.
    if (!(usage & 0xFFFF) || (usagePage && (usage >> 16) != usagePage)) return;
    // Counting goes on past the room, so the caller learns the size to retry with. The page is not
    // stored, so with a page of 0 the entries do not say which page they are on.
    if (needed < room) usageList[needed] = static_cast<USAGE>(usage);
    ++needed;
  };
  for (std::size_t fi : fields) {
    const ReportField& f = c->FieldOf(fi);
    for (std::uint32_t e = 0; e < f.count; ++e) {
      const std::uint32_t raw = platform::hid::ExtractBits(data, f.bitOffset + e * f.bitSize, f.bitSize);
      if (f.IsVariable()) {
        if (raw) add(f.UsageAt(e, false));
        continue;
      }
      const std::int64_t v = platform::hid::Signed(raw, f);
      if (v < f.logicalMin || v > f.logicalMax) continue;  // an empty slot
      // A slot holds an index offset by the logical minimum: 4 with a minimum of 0 is the usage at
      // index 4, key 0x04. An idle slot of 0 selects usage 0 there, which add drops. Two slots
      // with the same value list it twice.
      add(f.UsageAt(static_cast<std::uint32_t>(v - f.logicalMin), false));
    }
  }
  *usageLength = needed;
  // With room for one and two modifiers down, the list holds the first and the length says 2.
  return needed > room ? HIDP_STATUS_BUFFER_TOO_SMALL : HIDP_STATUS_SUCCESS;
}

NTSTATUS HidP_GetUsageValue(HIDP_REPORT_TYPE reportType, USAGE usagePage, USHORT linkCollection, USAGE usage,
                            PULONG usageValue, PHIDP_PREPARSED_DATA preparsedData, PCHAR report, ULONG reportLength) {
  const CollectionCaps* c = CapsOf(preparsedData);
  if (!c) return HIDP_STATUS_INVALID_PREPARSED_DATA;
  if (!platform::hid::ValidType(reportType)) return HIDP_STATUS_INVALID_REPORT_TYPE;
  const ReportField* f = nullptr;
  std::uint32_t bit = 0;
  const NTSTATUS st =
      platform::hid::FindValue(*c, reportType, usagePage, linkCollection, usage, report, reportLength, &f, &bit);
  if (st != HIDP_STATUS_SUCCESS) return st;
  // These are the plain bits without sign: an X of -2 reads as 0xFFFE. A field wider than 32 bits
  // gives its low 32 bits.
  if (usageValue) *usageValue = platform::hid::ExtractBits(platform::hid::DataOf(report), bit, f->bitSize);
  return HIDP_STATUS_SUCCESS;
}

NTSTATUS HidP_GetScaledUsageValue(HIDP_REPORT_TYPE reportType, USAGE usagePage, USHORT linkCollection, USAGE usage,
                                  PLONG usageValue, PHIDP_PREPARSED_DATA preparsedData, PCHAR report,
                                  ULONG reportLength) {
  const CollectionCaps* c = CapsOf(preparsedData);
  if (!c) return HIDP_STATUS_INVALID_PREPARSED_DATA;
  if (!platform::hid::ValidType(reportType)) return HIDP_STATUS_INVALID_REPORT_TYPE;
  const ReportField* f = nullptr;
  std::uint32_t bit = 0;
  const NTSTATUS st =
      platform::hid::FindValue(*c, reportType, usagePage, linkCollection, usage, report, reportLength, &f, &bit);
  if (st != HIDP_STATUS_SUCCESS) return st;
  // Only the low 32 bits of a wider field can be read: too few to scale.
  if (f->bitSize > 32) return HIDP_STATUS_BUFFER_TOO_SMALL;
  std::int64_t lmin = f->logicalMin, lmax = f->logicalMax;
  std::int64_t pmin = f->physicalMin, pmax = f->physicalMax;
  // By the HID convention a physical range of 0 to 0 means that none was given, and the logical
  // range serves instead.
  if (pmin == 0 && pmax == 0) {
    pmin = lmin;
    pmax = lmax;
  }
  // An empty logical span would divide by zero below. Equal physical bounds are allowed and scale
  // every value to that one number.
  if (lmax <= lmin || pmax < pmin) return HIDP_STATUS_BAD_LOG_PHY_VALUES;
  const std::int64_t v =
      platform::hid::Signed(platform::hid::ExtractBits(platform::hid::DataOf(report), bit, f->bitSize), *f);
  // Out of range is an answer in itself for a field with a null state: the gauge's second value, 0
  // in a range of 1 to 10, is null, while 101 in the first, with a range of 0 to 100 and no null
  // state, is an error.
  if (v < lmin || v > lmax) return f->HasNull() ? HIDP_STATUS_NULL : HIDP_STATUS_VALUE_OUT_OF_RANGE;
  // Both spans reach 2^32 - 1 for 32-bit fields: their product needs more than 64 bits.
  const __int128 scaled = pmin + static_cast<__int128>(v - lmin) * (pmax - pmin) / (lmax - lmin);
  // For the gauge, 50 in 0 to 100 with a physical range of 0 to 1000 gives 0 + 50 * 1000 / 100 =
  // 500. The division drops any fraction, and since v is within its range the result stays between
  // pmin and pmax.
  if (usageValue) *usageValue = static_cast<LONG>(scaled);
  return HIDP_STATUS_SUCCESS;
}
