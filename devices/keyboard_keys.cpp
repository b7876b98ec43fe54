// The keyboard's key-assignment and macro areas: the upload of the macros the keys use and of the
// key area with its renumbered references, and the read-back on connect that imports the
// keyboard's macros into the macro files.
#include <algorithm>
#include <string>

#include "device_core/json_access.h"
#include "device_core/json_file.h"
#include "device_core/text_helpers.h"
#include "device_core/trace_log.h"
#include "devices/keyboard_device.h"
#include "pages/key_set_control_ui.h"
#include "pages/macro_control_ui.h"
#include "pages/macro_file.h"

using namespace DuiLib;

namespace {

// Moves key assignments and macros between the program and the keyboard, which number macros
// differently. WriteMacro encodes the events of the given macros into one area, and WriteMacros
// sends the key area built from the assignments. On reading, ReadKeyAssignments takes the key area
// first and calls ReadMacroArea if a macro reference turned up; that imports each readable macro
// and renumbers the references to local indexes. m_keysFromDevice carries the flags between these
// two steps and is cleared afterwards. Link writes run between BeginCommand and EndCommand.
constexpr char kUnnamedMacro[] = "Unnamed Macro_";

}  // namespace

// The result is indexed by key position, and positions without a map entry hold kNoIndex. Values
// are limited to a byte, so 300 becomes 255 instead of wrapping to 44.
keyboard::KeyIndexes COstrelKeyboardDevice::DeviceKeyIndexes() const {
  keyboard::KeyIndexes keys;
  keys.fill(keyboard::kNoIndex);
  for (const auto& [position, key] : m_keyIndexMap)
    if (position >= 0 && position < keyboard::kKeyPositions) keys[position] = static_cast<BYTE>(std::clamp(key, 0, 255));
  return keys;
}

void COstrelKeyboardDevice::RefreshDeviceInfo() {
  if (!m_commandLink.IsOpen()) return;
  // The read goes into a scratch buffer, so a failed read or a missing magic leaves the last good
  // info in place.
  BYTE scratch[kDeviceInfoBytes] = {};
  if (m_commandLink.ReadDeviceInfo(scratch) != 1 || !keyboard::DecodeDeviceInfo(scratch).HasMagic()) return;
  // The key count is limited before the info is stored, because WriteMacros sizes the key area by
  // it.
  keyboard::ClampInfoKeyCount(scratch);
  std::copy(std::begin(scratch), std::end(scratch), m_deviceInfo);
}

// Works from the info read last, which is why WriteMacro refreshes it before asking for the limit.
std::size_t COstrelKeyboardDevice::MacroAreaLimit() const {
  return keyboard::DecodeDeviceInfo(m_deviceInfo).macroSpace * keyboard::macro_area::kUnitBytes;
}

int COstrelKeyboardDevice::MacroCount() const {
  return static_cast<int>(macro_file::ReadMacroList(GetUserDataFolder().str()).size());
}

std::vector<int> COstrelKeyboardDevice::GetMacroList() {
  const Json::Value config = ReadJsonFile(macro_file::MacroConfigPath(GetUserDataFolder().str()));
  if (config.isNull()) return {};
  return keyboard::UsedMacroList(m_keyAssignments, DeviceKeyIndexes(), static_cast<int>(macro_file::MacroListOf(config).size()));
}

// Returns 0 when the area was written or there was nothing to write, -1 when the link failed, and
// a positive number of events to remove when the macros do not fit.
int COstrelKeyboardDevice::WriteMacro(const std::vector<int>& macros) {
  RefreshDeviceInfo();
  const std::wstring folder = GetUserDataFolder().str();
  const Json::Value config = ReadJsonFile(macro_file::MacroConfigPath(folder));
  if (config.isNull() || macros.empty()) return 0;
  const std::vector<macro_file::MacroInfo> entries = macro_file::MacroListOf(config);
  std::vector<std::vector<MacroEvent>> events;
  for (int number : macros) {
    // A number outside the list still gets an empty entry, so the macros after it keep their
    // places in the area.
    const bool listed = number >= 0 && static_cast<std::size_t>(number) < entries.size();
    events.push_back(listed ? macro_file::ReadMacroEvents(folder, entries[number].guid) : std::vector<MacroEvent>());
  }
  const std::size_t total = keyboard::MacroAreaSize(events);
  const std::size_t limit = MacroAreaLimit();
  // The overflow is turned into events and rounded up past it: less than one event size over gives
  // 1, exactly one event size gives 2. Nothing has been sent at this point.
  if (total > limit) return static_cast<int>((total - limit) / keyboard::macro_area::kEventSize + 1);
  const std::vector<BYTE> area = keyboard::EncodeMacroArea(events);
  if (!m_commandLink.IsOpen()) return -1;
  // The area is written only if BeginCommand answered 1, while EndCommand runs either way.
  const bool written = m_commandLink.BeginCommand() == 1 &&
                       m_commandLink.WriteMacroArea(area.data(), static_cast<DWORD>(area.size())) == 1;
  m_commandLink.EndCommand();
  return written ? 0 : -1;
}

// Sends the key area for the current assignments; the macro events themselves go through
// WriteMacro.
int COstrelKeyboardDevice::SyncMacros(int page) { return WriteMacros(page, m_keyAssignments); }

// The list is taken by value, so m_keyAssignments keeps its local macro numbers whatever is done
// to build the area.
int COstrelKeyboardDevice::WriteMacros(int page, std::vector<KeyListEntry> keys) {
  if (!m_commandLink.IsOpen()) return 0;
  RefreshDeviceInfo();
  const int keyCount = keyboard::DecodeDeviceInfo(m_deviceInfo).keyCount;
  const keyboard::KeyAreaUpload up = keyboard::BuildKeyArea(m_keyCodes.data(), keyCount, keys, DeviceKeyIndexes(), MacroCount());
  const bool written = m_commandLink.BeginCommand() == 1 && m_commandLink.WriteKeyMap(up.bytes.data(), page) == 1;
  m_commandLink.EndCommand();
  return written ? 1 : 0;
}

int COstrelKeyboardDevice::ReadKeyAssignments(int page) {
  if (!m_commandLink.IsOpen()) return 0;
  keyboard::KeyAreaBytes area{};
  std::copy(m_keyCodes.begin(), m_keyCodes.end(), area.begin());
  if (m_commandLink.ReadKeyMap(area.data(), page) != 1) return 0;
  const keyboard::KeyAreaRead read = keyboard::ApplyKeyArea(area, m_keyAssignments, DeviceKeyIndexes());
  // Both members must be in place before ReadMacroArea runs, since it renumbers the assignments
  // with the help of these flags.
  m_keyAssignments = read.list;
  m_keysFromDevice = read.fromDevice;
  if (read.macroSeen) ReadMacroArea();
  // Cleared here as well, because ReadMacroArea may not run or may return before its own clearing.
  m_keysFromDevice.clear();
  // Written after the renumbering, so the profile stores local macro indexes and not the
  // keyboard's.
  m_profile.WriteKeyList(m_keyAssignments);
  // The macro page and the key page's macro combo list what the import may have added.
  if (m_macroControl != nullptr) {
    // The config is loaded first; the names handed to the combo come from it.
    m_macroControl->LoadMacroConfig();
    if (m_keySetControl != nullptr) m_keySetControl->FillMacroCombo(m_macroControl->GetMacroNames());
  }
  return 1;
}

int COstrelKeyboardDevice::ReadMacroArea() {
  using namespace keyboard::macro_area;
  if (!m_commandLink.IsOpen()) return -1;
  const std::size_t limit = MacroAreaLimit();
  BYTE header[kHeaderSize] = {};
  // The header is read alone to learn the total size; the second read then fetches the whole area
  // from its start, header included.
  if (m_commandLink.ReadMacroArea(header, kHeaderSize) != 1) return -1;
  const keyboard::MacroAreaHeader h = keyboard::DecodeMacroAreaHeader(header);
  if (!h.HasMagic()) return -1;
  // The count and total come from the device, so they are checked before memory is reserved. 0
  // means there is nothing to import, and the references are left as they are.
  if (h.count == 0 || h.total > limit || h.total <= kHeaderSize) return 0;
  std::vector<BYTE> area(h.total);
  if (m_commandLink.ReadMacroArea(area.data(), h.total) != 1) return -1;

  const std::vector<keyboard::DeviceMacro> macros = keyboard::DecodeMacroArea(area, h.count);
  // Entry i holds the local index of device macro i, or -1. If macro 1 of three is unreadable, the
  // result may be 4, -1, 5; the -1 keeps the later entries aligned.
  std::vector<int> localIndex;
  for (std::size_t i = 0; i < macros.size(); ++i) {
    if (!macros[i].readable) {
      DebugTrace(L"macro area: device macro " + std::to_wstring(i) + L" passes the area's " + std::to_wstring(h.total) +
                 L" bytes; not imported, its keys back on their defaults\n");
      localIndex.push_back(-1);
      continue;
    }
    localIndex.push_back(ImportDeviceMacro(macros[i].events));
  }
  std::vector<bool> fromDevice = m_keysFromDevice;
  // Padded to one flag per assignment; assignments without a flag count as not coming from the
  // device.
  fromDevice.resize(m_keyAssignments.size(), false);
  keyboard::RenumberMacroReferences(m_keyAssignments, fromDevice, localIndex);
  m_keysFromDevice.clear();  // renumbered once
  return 1;
}

// A macro with the same events as a local one reuses its index, so connecting again does not add
// the same macros twice.
int COstrelKeyboardDevice::ImportDeviceMacro(const std::vector<MacroEvent>& events) {
  const std::wstring folder = GetUserDataFolder().str();
  const std::vector<macro_file::MacroInfo> entries = macro_file::ReadMacroList(folder);
  for (std::size_t i = 0; i < entries.size(); ++i)
    if (macro_file::ReadMacroEvents(folder, entries[i].guid) == events) return static_cast<int>(i);
  return AddImportedMacro(events);
}

int COstrelKeyboardDevice::AddImportedMacro(const std::vector<MacroEvent>& events) {
  const std::wstring folder = GetUserDataFolder().str();
  const std::wstring path = macro_file::MacroConfigPath(folder);
  Json::Value config = ReadJsonFile(path);
  if (!config.isObject()) {
    // Unreadable or of another shape: kept aside before the new list replaces it.
    if (!KeepDamagedFile(path)) {
      DebugTrace(L"macro.config: cannot keep the damaged file, the device macro is not imported\n");
      return -1;
    }
    config = Json::Value(Json::objectValue);
  }
  const std::vector<macro_file::MacroInfo> entries = macro_file::MacroListOf(config);
  std::string name;
  // Takes the lowest free number: with 1 and 3 in use, the new name ends in 2.
  for (int n = 1;; ++n) {
    name = kUnnamedMacro + std::to_string(n);
    if (std::none_of(entries.begin(), entries.end(), [&](const macro_file::MacroInfo& e) { return e.name == name; })) break;
  }
  const std::string guid = MakeNewFileTimeStampId(folder, L".mac");
  const int index = macro_file::AppendMacroInfo(config, name, guid);
  // The list is written before the event file, so a failure here leaves no event file without an
  // entry.
  if (WriteJsonFile(path, config) != 0) return -1;
  // A macro without events gets its list entry but no event file.
  if (!events.empty()) {
    Json::Value macro(Json::objectValue);
    Json::Value& items = macro["Events"] = Json::Value(Json::arrayValue);
    for (const MacroEvent& e : events) {
      Json::Value item(Json::objectValue);
      WriteMacroEvent(e, item);
      items.append(item);
    }
    WriteJsonFile(macro_file::MacroFilePath(folder, guid), macro);
  }
  return index;
}
