// The keyboard's key-assignment area (commands 0x08 and 0x09) and macro area (0x14 and 0x15) as
// bytes. Plain functions over plain data: the keyboard object (keyboard_device.h) moves the bytes
// over the link and reads and writes the macro files.
//
// Key-assignment area: key count x 3 bytes, bytes 3k..3k+2 the KeyAssignment {type, byte 1,
// byte 2} of device key k. A position p of the key-assignment list is device key keyIndex[p]
// (255 and every value of 170 or more: none).
//
// A key runs a macro when its type is 'p' (0x70) or 'q' (0x71); byte 1 is then a macro number.
// On the PC side the number is an index into "MacroInfo" of "macro.config"; on the keyboard it is
// an index into the keyboard's macro area, whose macros are the used-macro list: the macro
// numbers the list references, each once, in the order of the first reference by position.
//
// Macro area: u16 LE magic 0x55AA, u16 LE total size (header included), u16 LE macro count n,
// ten zero bytes, n u16 LE offsets of the macros from the start of the area, then the macros back
// to back: u16 LE event count m, two zero bytes, m MacroEvents of 4 bytes. On the wire a type byte
// of exactly 3 is sent as 0x83; read back, 0x83 is 3 when the last byte is positive as a signed
// byte.
#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <vector>

#include "device_core/macro_event.h"
#include "device_core/profile_data.h"
#include "devices/keyboard_codec.h"

namespace keyboard {

inline constexpr BYTE kMacroRefType = 0x70;        // 'p': the key runs macro byte 1
inline constexpr BYTE kMacroRepeatRefType = 0x71;  // 'q': the same, repeated
constexpr bool IsMacroReference(BYTE type) { return type == kMacroRefType || type == kMacroRepeatRefType; }

// Position -> device key index (the keyboard's KeyIndexMap as bytes; kNoIndex: none).
using KeyIndexes = std::array<BYTE, kKeyPositions>;

// The key area buffer: the largest key area (170 keys x 3 bytes) fits in it.
using KeyAreaBytes = std::array<BYTE, kKeyTableBytes>;

// The used-macro list of a key-assignment list: for positions 0..169 in order that have a device
// key and an entry, each macro number below macroCount referenced by a 'p' or 'q' entry, once.
std::vector<int> UsedMacroList(const std::vector<KeyListEntry>& list, const KeyIndexes& keyIndex, int macroCount);

struct KeyAreaUpload {
  KeyAreaBytes bytes{};          // the area to send: its first key count x 3 bytes
  std::vector<int> usedMacros;   // the device number of each macro: its place in this list
};
// The key area to upload: the key-code list (keyCount x 3 bytes of keyCodes) with each mapped
// position's entry written over its device key. A macro reference below macroCount carries its
// place in the used-macro list; one at or past macroCount falls back to the entry's default half.
// The list itself is not changed.
KeyAreaUpload BuildKeyArea(const BYTE* keyCodes, int keyCount, const std::vector<KeyListEntry>& list,
                           const KeyIndexes& keyIndex, int macroCount);

struct KeyAreaRead {
  std::vector<KeyListEntry> list;  // the list with the device's assignments (default halves kept)
  std::vector<bool> fromDevice;    // per entry: its current half came from the area
  bool macroSeen = false;          // an entry taken from the area is a macro reference
};
// The list after a read of the key area: every position below the list's size with a device key
// takes bytes 3k..3k+2 of area (kKeyTableBytes bytes).
KeyAreaRead ApplyKeyArea(const KeyAreaBytes& area, const std::vector<KeyListEntry>& list, const KeyIndexes& keyIndex);

// An entry falls back to its default: the default half copied over the current one.
void FallBackToDefault(KeyListEntry& entry);

// --- Macro area.
namespace macro_area {
inline constexpr WORD kMagic = 0x55AA;
inline constexpr std::size_t kHeaderSize = 16;
inline constexpr std::size_t kOffsetSize = 2;
inline constexpr std::size_t kRecordHeaderSize = 4;  // event count, two zero bytes
inline constexpr std::size_t kEventSize = 4;
inline constexpr std::size_t kUnitBytes = 128;  // the information block's macro space unit
inline constexpr BYTE kWireType3 = 0x83;        // how a type byte of 3 travels
}  // namespace macro_area

// 16 + 6 x (number of macros) + 4 x (sum of the event counts).
std::size_t MacroAreaSize(std::span<const std::vector<MacroEvent>> macros);
// The area of these macros in this order (MacroAreaSize bytes). The caller checks the size
// against the keyboard's macro space first: a total above 65535 cannot be described.
std::vector<BYTE> EncodeMacroArea(std::span<const std::vector<MacroEvent>> macros);

struct MacroAreaHeader {
  WORD magic = 0;
  WORD total = 0;
  WORD count = 0;
  bool HasMagic() const { return magic == macro_area::kMagic; }
};
// The first 16 bytes of the area (header holds at least 16 bytes).
MacroAreaHeader DecodeMacroAreaHeader(const BYTE* header);

struct DeviceMacro {
  bool readable = false;            // offset, count and events lie inside the bytes received
  std::vector<MacroEvent> events;   // the events with the 0x83 rule applied
};
// The count macros of a received area. Nothing is read past area's end: a macro whose offset
// entry, record or events pass it is not readable.
std::vector<DeviceMacro> DecodeMacroArea(std::span<const BYTE> area, int count);

// The read-back of the keys after an import: every entry marked in fromDevice that references
// device macro i (i below localIndex's size) takes localIndex[i] as its macro number, once (an
// entry renumbered for one device macro is not renumbered again for a later one); an entry that
// references a device macro whose localIndex is negative (not imported) or no byte falls back to
// its default.
// Returns the number of entries that fell back.
int RenumberMacroReferences(std::vector<KeyListEntry>& list, const std::vector<bool>& fromDevice,
                            const std::vector<int>& localIndex);

}  // namespace keyboard
