/*
 * Converts between key-assignment lists and the keyboard's key area, and between macro event lists
 * and the macro area, working only on data passed in. For an upload, BuildKeyArea yields the key
 * bytes together with the macros they refer to; the macro area must hold those macros in the same
 * order, because the key bytes carry places in that list. For a read, ApplyKeyArea lays the
 * device's bytes over a copy of the list and marks the entries it took. Until
 * RenumberMacroReferences has run on those marks, their macro numbers count in the device's
 * numbering, not the PC's.
 */
#include "devices/keyboard_key_areas.h"

#include <algorithm>

namespace keyboard {

namespace {

WORD ReadWord(const BYTE* p) { return static_cast<WORD>(p[0] | p[1] << 8); }

void PutWord(std::vector<BYTE>& out, std::size_t at, std::size_t value) {
  out[at] = static_cast<BYTE>(value);
  out[at + 1] = static_cast<BYTE>(value >> 8);
}

// The device key of position p when the list has an entry there and the key exists.
bool DeviceKeyOf(const std::vector<KeyListEntry>& list, const KeyIndexes& keyIndex, int p, int* key) {
  // A true result lets the callers index list[p] and the three area bytes at 3 * key without
  // further tests; on false, key is left untouched.
  if (static_cast<std::size_t>(p) >= list.size() || keyIndex[p] >= kMaxDeviceKeys) return false;
  *key = keyIndex[p];
  return true;
}

}  // namespace

void FallBackToDefault(KeyListEntry& entry) {
  entry.keyIndex = entry.defaultKeyIndex;
  entry.type = entry.defaultType;
  entry.code1 = entry.defaultCode1;
  entry.code2 = entry.defaultCode2;
}

std::vector<int> UsedMacroList(const std::vector<KeyListEntry>& list, const KeyIndexes& keyIndex, int macroCount) {
  std::vector<int> used;
  for (int p = 0; p < kKeyPositions; ++p) {
    int key = 0;
    if (!DeviceKeyOf(list, keyIndex, p, &key)) continue;
    const KeyListEntry& e = list[p];
    // With macroCount 5, references 4, 2, 4, 7 give {4, 2}. BuildKeyArea applies the same test in
    // the same position order, so the two must change together or the lists differ.
    if (IsMacroReference(e.type) && e.code1 < macroCount && std::find(used.begin(), used.end(), e.code1) == used.end())
      used.push_back(e.code1);
  }
  return used;
}

KeyAreaUpload BuildKeyArea(const BYTE* keyCodes, int keyCount, const std::vector<KeyListEntry>& list,
                           const KeyIndexes& keyIndex, int macroCount) {
  KeyAreaUpload up;
  // A negative count copies nothing, and bytes past the copied codes stay zero unless a mapped key
  // writes there.
  const int codes = std::clamp(keyCount, 0, kMaxDeviceKeys) * 3;
  std::copy_n(keyCodes, codes, up.bytes.begin());
  for (int p = 0; p < kKeyPositions; ++p) {
    int key = 0;
    if (!DeviceKeyOf(list, keyIndex, p, &key)) continue;
    KeyListEntry e = list[p];
    if (IsMacroReference(e.type)) {
      if (e.code1 < macroCount) {
        auto at = std::find(up.usedMacros.begin(), up.usedMacros.end(), e.code1);
        // The insert returns an iterator to the new element, so the subtraction below works for
        // new and known macros alike: references 9, 4, 9 become 0, 1, 0.
        if (at == up.usedMacros.end()) at = up.usedMacros.insert(at, e.code1);
        e.code1 = static_cast<BYTE>(at - up.usedMacros.begin());
      } else {
        FallBackToDefault(e);
      }
    }
    up.bytes[3 * key] = e.type;
    up.bytes[3 * key + 1] = e.code1;
    up.bytes[3 * key + 2] = e.code2;
  }
  return up;
}

KeyAreaRead ApplyKeyArea(const KeyAreaBytes& area, const std::vector<KeyListEntry>& list, const KeyIndexes& keyIndex) {
  KeyAreaRead read;
  read.list = list;
  read.fromDevice.assign(list.size(), false);
  for (int p = 0; p < kKeyPositions; ++p) {
    int key = 0;
    if (!DeviceKeyOf(list, keyIndex, p, &key)) continue;
    KeyListEntry& e = read.list[p];
    e.type = area[3 * key];
    e.code1 = area[3 * key + 1];
    e.code2 = area[3 * key + 2];
    read.fromDevice[p] = true;
    read.macroSeen = read.macroSeen || IsMacroReference(e.type);
  }
  return read;
}

std::size_t MacroAreaSize(std::span<const std::vector<MacroEvent>> macros) {
  std::size_t size = macro_area::kHeaderSize;
  for (const auto& m : macros)
    size += macro_area::kOffsetSize + macro_area::kRecordHeaderSize + macro_area::kEventSize * m.size();
  return size;
}

std::vector<BYTE> EncodeMacroArea(std::span<const std::vector<MacroEvent>> macros) {
  using namespace macro_area;
  const std::size_t total = MacroAreaSize(macros);
  std::vector<BYTE> out(total, 0);
  PutWord(out, 0, kMagic);
  PutWord(out, 2, total);
  PutWord(out, 4, macros.size());
  // The first record follows the whole offset table. Two macros of 3 and 1 events put it at 20 and
  // the second at 20 + 4 + 12 = 36, ending at the total of 44.
  std::size_t at = kHeaderSize + kOffsetSize * macros.size();
  for (std::size_t i = 0; i < macros.size(); ++i) {
    PutWord(out, kHeaderSize + kOffsetSize * i, at);
    PutWord(out, at, macros[i].size());
    at += kRecordHeaderSize;
    for (const MacroEvent& e : macros[i]) {
      PutWord(out, at, e.delay);
      out[at + 2] = e.type == 3 ? kWireType3 : e.type;
      out[at + 3] = e.button;
      at += kEventSize;
    }
  }
  return out;
}

MacroAreaHeader DecodeMacroAreaHeader(const BYTE* header) {
  return MacroAreaHeader{ReadWord(header), ReadWord(header + 2), ReadWord(header + 4)};
}

std::vector<DeviceMacro> DecodeMacroArea(std::span<const BYTE> area, int count) {
  using namespace macro_area;
  std::vector<DeviceMacro> macros(static_cast<std::size_t>(std::max(count, 0)));
  for (std::size_t i = 0; i < macros.size(); ++i) {
    const std::size_t entry = kHeaderSize + kOffsetSize * i;
    // Skipping leaves the slot unreadable and empty but keeps it in place, so a result's index is
    // still the device's macro number.
    if (entry + kOffsetSize > area.size()) continue;
    const std::size_t offset = ReadWord(&area[entry]);
    if (offset + kRecordHeaderSize > area.size()) continue;
    const std::size_t events = ReadWord(&area[offset]);
    const std::size_t first = offset + kRecordHeaderSize;
    // The count comes from the device, so it is checked before anything is reserved or read; a
    // record ending exactly at the area's end passes.
    if (first + kEventSize * events > area.size()) continue;
    DeviceMacro& m = macros[i];
    m.readable = true;
    m.events.reserve(events);
    for (std::size_t e = 0; e < events; ++e) {
      const BYTE* p = &area[first + kEventSize * e];
      MacroEvent ev{ReadWord(p), p[2], p[3]};
      // Buttons 0x01 to 0x7F bring back 3; with 0, or 0x80 and above, the type stays 0x83.
      if (ev.type == kWireType3 && static_cast<signed char>(ev.button) > 0) ev.type = 3;
      m.events.push_back(ev);
    }
  }
  return macros;
}

int RenumberMacroReferences(std::vector<KeyListEntry>& list, const std::vector<bool>& fromDevice,
                            const std::vector<int>& localIndex) {
  int fellBack = 0;
  for (std::size_t p = 0; p < list.size() && p < fromDevice.size(); ++p) {
    KeyListEntry& e = list[p];
    // Entries not taken from the device already hold PC numbers and must be left alone; references
    // past localIndex also stay unchanged.
    if (!fromDevice[p] || !IsMacroReference(e.type) || e.code1 >= localIndex.size()) continue;
    const int local = localIndex[e.code1];
    // With localIndex {7, -1}, a reference to 0 becomes 7 and a reference to 1 falls back.
    if (local < 0 || local > 0xFF) {
      FallBackToDefault(e);
      ++fellBack;
    } else {
      e.code1 = static_cast<BYTE>(local);
    }
  }
  return fellBack;
}

}  // namespace keyboard
