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

using namespace DuiLib;

namespace {

constexpr char kUnnamedMacro[] = "Unnamed Macro_";

// The macro files of the user data folder as the keyboard reads them: "macro.config" with its
// "MacroInfo" list and one "<Guid>.mac" per macro. A value of the wrong type reads as absent.
struct MacroEntry {
  std::string name;
  std::string guid;
};

std::wstring ConfigPath(const std::wstring& folder) { return folder + L"macro.config"; }

std::vector<MacroEntry> MacroEntriesOf(const Json::Value& config) {
  std::vector<MacroEntry> entries;
  const Json::Value& list = JsonMember(config, "MacroInfo");
  for (Json::ArrayIndex i = 0; i < JsonArraySize(list); ++i) {
    const Json::Value& item = JsonItem(list, i);
    const Json::Value& name = JsonMember(item, "MacroName");
    const Json::Value& guid = JsonMember(item, "Guid");
    entries.push_back({name.isString() ? name.asString() : std::string(), guid.isString() ? guid.asString() : std::string()});
  }
  return entries;
}

// The events of a macro; none for a missing file or a Guid that is no plain file name.
std::vector<MacroEvent> MacroEventsOf(const std::wstring& folder, const std::string& guid) {
  std::vector<MacroEvent> events;
  if (!IsPlainFileName(guid)) return events;
  const Json::Value macro = ReadJsonFile(folder + Utf8ToWide(guid.c_str()) + L".mac");
  const Json::Value& list = JsonMember(macro, "Events");
  for (Json::ArrayIndex i = 0; i < JsonArraySize(list); ++i) {
    MacroEvent e;
    ReadMacroEvent(JsonItem(list, i), e);
    events.push_back(e);
  }
  return events;
}

}  // namespace

keyboard::KeyIndexes COstrelKeyboardDevice::DeviceKeyIndexes() const {
  keyboard::KeyIndexes keys;
  keys.fill(keyboard::kNoIndex);
  for (const auto& [position, key] : m_keyIndexMap)
    if (position >= 0 && position < keyboard::kKeyPositions) keys[position] = static_cast<BYTE>(std::clamp(key, 0, 255));
  return keys;
}

void COstrelKeyboardDevice::RefreshDeviceInfo() {
  if (!m_commandLink.IsOpen()) return;
  BYTE scratch[kDeviceInfoBytes] = {};
  if (m_commandLink.ReadDeviceInfo(scratch) != 1 || !keyboard::DecodeDeviceInfo(scratch).HasMagic()) return;
  keyboard::ClampInfoKeyCount(scratch);
  std::copy(std::begin(scratch), std::end(scratch), m_deviceInfo);
}

std::size_t COstrelKeyboardDevice::MacroAreaLimit() const {
  return keyboard::DecodeDeviceInfo(m_deviceInfo).macroSpace * keyboard::macro_area::kUnitBytes;
}

int COstrelKeyboardDevice::MacroCount() const {
  return static_cast<int>(MacroEntriesOf(ReadJsonFile(ConfigPath(GetUserDataFolder().str()))).size());
}

std::vector<int> COstrelKeyboardDevice::GetMacroList() {
  const Json::Value config = ReadJsonFile(ConfigPath(GetUserDataFolder().str()));
  if (config.isNull()) return {};
  return keyboard::UsedMacroList(m_keyAssignments, DeviceKeyIndexes(), static_cast<int>(MacroEntriesOf(config).size()));
}

int COstrelKeyboardDevice::WriteMacro(const std::vector<int>& macros) {
  RefreshDeviceInfo();
  const std::wstring folder = GetUserDataFolder().str();
  const Json::Value config = ReadJsonFile(ConfigPath(folder));
  if (config.isNull() || macros.empty()) return 0;
  const std::vector<MacroEntry> entries = MacroEntriesOf(config);
  std::vector<std::vector<MacroEvent>> events;
  for (int number : macros) {
    const bool listed = number >= 0 && static_cast<std::size_t>(number) < entries.size();
    events.push_back(listed ? MacroEventsOf(folder, entries[number].guid) : std::vector<MacroEvent>());
  }
  const std::size_t total = keyboard::MacroAreaSize(events);
  const std::size_t limit = MacroAreaLimit();
  if (total > limit) return static_cast<int>((total - limit) / keyboard::macro_area::kEventSize + 1);
  const std::vector<BYTE> area = keyboard::EncodeMacroArea(events);
  if (!m_commandLink.IsOpen()) return -1;
  const bool written = m_commandLink.BeginCommand() == 1 &&
                       m_commandLink.WriteMacroArea(area.data(), static_cast<DWORD>(area.size())) == 1;
  m_commandLink.EndCommand();
  return written ? 0 : -1;
}

int COstrelKeyboardDevice::SyncMacros(int page) { return WriteMacros(page, m_keyAssignments); }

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
  m_keyAssignments = read.list;
  m_keysFromDevice = read.fromDevice;
  if (read.macroSeen) ReadMacroArea();
  m_keysFromDevice.clear();
  m_profile.WriteKeyList(m_keyAssignments);
  return 1;
}

int COstrelKeyboardDevice::ReadMacroArea() {
  using namespace keyboard::macro_area;
  if (!m_commandLink.IsOpen()) return -1;
  const std::size_t limit = MacroAreaLimit();
  BYTE header[kHeaderSize] = {};
  if (m_commandLink.ReadMacroArea(header, kHeaderSize) != 1) return -1;
  const keyboard::MacroAreaHeader h = keyboard::DecodeMacroAreaHeader(header);
  if (!h.HasMagic()) return -1;
  if (h.count == 0 || h.total > limit || h.total <= kHeaderSize) return 0;
  std::vector<BYTE> area(h.total);
  if (m_commandLink.ReadMacroArea(area.data(), h.total) != 1) return -1;

  const std::vector<keyboard::DeviceMacro> macros = keyboard::DecodeMacroArea(area, h.count);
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
  fromDevice.resize(m_keyAssignments.size(), false);
  keyboard::RenumberMacroReferences(m_keyAssignments, fromDevice, localIndex);
  m_keysFromDevice.clear();  // renumbered once
  return 1;
}

int COstrelKeyboardDevice::ImportDeviceMacro(const std::vector<MacroEvent>& events) {
  const std::wstring folder = GetUserDataFolder().str();
  const std::vector<MacroEntry> entries = MacroEntriesOf(ReadJsonFile(ConfigPath(folder)));
  for (std::size_t i = 0; i < entries.size(); ++i)
    if (MacroEventsOf(folder, entries[i].guid) == events) return static_cast<int>(i);
  return AddImportedMacro(events);
}

int COstrelKeyboardDevice::AddImportedMacro(const std::vector<MacroEvent>& events) {
  const std::wstring folder = GetUserDataFolder().str();
  const std::wstring path = ConfigPath(folder);
  Json::Value config = ReadJsonFile(path);
  if (!config.isObject()) {
    // Unreadable or of another shape: kept aside before the new list replaces it.
    if (!KeepDamagedFile(path)) {
      DebugTrace(L"macro.config: cannot keep the damaged file, the device macro is not imported\n");
      return -1;
    }
    config = Json::Value(Json::objectValue);
  }
  const std::vector<MacroEntry> entries = MacroEntriesOf(config);
  std::string name;
  for (int n = 1;; ++n) {
    name = kUnnamedMacro + std::to_string(n);
    if (std::none_of(entries.begin(), entries.end(), [&](const MacroEntry& e) { return e.name == name; })) break;
  }
  const std::string guid = MakeNewFileTimeStampId(folder, L".mac");
  Json::Value& list = JsonObjectMember(config, "MacroInfo");
  if (!list.isArray()) list = Json::Value(Json::arrayValue);
  Json::Value entry(Json::objectValue);
  entry["MacroName"] = name;
  entry["Guid"] = guid;
  list.append(entry);
  if (WriteJsonFile(path, config) != 0) return -1;
  if (!events.empty()) {
    Json::Value macro(Json::objectValue);
    Json::Value& items = macro["Events"] = Json::Value(Json::arrayValue);
    for (const MacroEvent& e : events) {
      Json::Value item(Json::objectValue);
      WriteMacroEvent(e, item);
      items.append(item);
    }
    WriteJsonFile(folder + Utf8ToWide(guid.c_str()) + L".mac", macro);
  }
  return static_cast<int>(list.size()) - 1;
}
