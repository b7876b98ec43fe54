/*
 * Loads one device's section of a JSON profile, turns its members into the light, music-light and
 * key structures and back, and stores the section in its file again. The device index and the
 * paths must be set first, then a section loaded, because the readers and writers work on the
 * section held in memory. Writers change only that copy; a save call puts it on disk, while
 * loading writes to disk only to add a section the file lacks. A second section, for another
 * profile, goes through the same helpers with the same device index.
 */
#include "device_core/profile_data.h"

#include "device_core/json_access.h"
#include "device_core/json_file.h"
#include "device_core/text_helpers.h"
#include "platform/win/winshell.h"

namespace {

// "LightInfo": one member per stored byte (8 to 10 are not stored).
constexpr JsonKey<LightInfo, BYTE> kLightInfoKeys[] = {
    {"SelectItem", &LightInfo::SelectItem}, {"Light", &LightInfo::Light},
    {"Speed", &LightInfo::Speed},           {"Fx", &LightInfo::Fx},
    {"MultiColor", &LightInfo::MultiColor}, {"Red", &LightInfo::Red},
    {"Green", &LightInfo::Green},           {"Blue", &LightInfo::Blue},
    {"ZZCCLedMode", &LightInfo::ZZCCLedMode}, {"CustomGroup", &LightInfo::CustomGroup},
    {"OldLedmode", &LightInfo::OldLedmode},
};

// "AudioLightInfo": one member per byte.
constexpr JsonKey<AudioLightInfo, BYTE> kAudioLightInfoKeys[] = {
    {"AudioMode", &AudioLightInfo::AudioMode},     {"BkColorR", &AudioLightInfo::BkColorR},
    {"BkColorG", &AudioLightInfo::BkColorG},       {"BkColorB", &AudioLightInfo::BkColorB},
    {"FgColorR", &AudioLightInfo::FgColorR},       {"FgColorG", &AudioLightInfo::FgColorG},
    {"FgColorB", &AudioLightInfo::FgColorB},       {"7ColorFlags", &AudioLightInfo::SevenColorFlags},
    {"ColorTypeFlags", &AudioLightInfo::ColorTypeFlags},
};

// "Device"[index] of a document when it is an object; null for anything else.
Json::Value SectionOf(const Json::Value& document, int index) {
  // Returned as a copy, so the caller may pass a temporary document, as LoadSection does with the
  // default profile.
  const Json::Value& section = JsonItem(JsonMember(document, "Device"), std::int64_t{index});
  return section.isObject() ? section : Json::Value();
}

// The position in the array is the key index, so the order of "KeyList" carries meaning. A section
// without such a list gives an empty one.
std::vector<KeyListEntry> KeyListOf(const Json::Value& section) {
  std::vector<KeyListEntry> list;
  const Json::Value& keys = JsonMember(section, "KeyList");
  const Json::ArrayIndex count = JsonArraySize(keys);
  list.reserve(count);
  for (Json::ArrayIndex i = 0; i < count; ++i) {
    // Each assignment packs three bytes into one number: type, code1, code2 from high to low. For
    // example 131332 is 0x020104, which gives type 2, code1 1 and code2 4; bits above the lowest
    // 24 are dropped.
    const auto a = static_cast<DWORD>(JsonInt64(JsonMember(keys[i], "Assignment")));
    const auto d = static_cast<DWORD>(JsonInt64(JsonMember(keys[i], "DefaultAssignment")));
    KeyListEntry entry;
    entry.keyIndex = static_cast<WORD>(i);
    entry.type = static_cast<BYTE>(a >> 16);
    entry.code1 = static_cast<BYTE>(a >> 8);
    entry.code2 = static_cast<BYTE>(a);
    entry.defaultKeyIndex = static_cast<WORD>(i);
    entry.defaultType = static_cast<BYTE>(d >> 16);
    entry.defaultCode1 = static_cast<BYTE>(d >> 8);
    entry.defaultCode2 = static_cast<BYTE>(d);
    list.push_back(entry);
  }
  return list;
}

// Writes by position in the list, not by the entry's keyIndex, so the list must be in the order
// KeyListOf gave it. Only "Assignment" is set: "DefaultAssignment" keeps its stored value whatever
// the entry's default fields hold.
void WriteAssignments(Json::Value& section, const std::vector<KeyListEntry>& list) {
  for (std::size_t i = 0; i < list.size(); ++i) {
    Json::Value& item = JsonArrayItem(JsonObjectMember(section, "KeyList"), static_cast<Json::ArrayIndex>(i));
    JsonObjectMember(item, "Assignment") = static_cast<int>(list[i].Assignment());
  }
}

// Stores section as "Device"[index] of document (read from path) and writes it to path. A file
// with content that is no profile document (unparsable, another root, a "Device" that is no
// array) is kept as "<name>.damaged" before it is replaced; when it cannot be kept, nothing is
// written.
int StoreSection(Json::Value document, const std::wstring& path, int index, const Json::Value& section) {
  // Refused before the cast below, which would turn -1 into the array position 4294967295.
  if (index < 0) {
    return -1;
  }
  const Json::Value& devices = JsonMember(document, "Device");
  if (!document.isObject() || (!devices.isNull() && !devices.isArray())) {
    if (!KeepDamagedFile(path)) {
      return -1;
    }
  }
  // Only this index is replaced; the sections of the other devices go back to the file as they
  // were read.
  JsonArrayItem(JsonObjectMember(document, "Device"), static_cast<Json::ArrayIndex>(index)) = section;
  return WriteJsonFile(path, document);
}

}  // namespace

CBasicProfiledata::CBasicProfiledata() = default;

// An empty path is ignored and the former one stays, as for the default profile path;
// SetLightConfigPath, in contrast, accepts an empty path.
void CBasicProfiledata::SetProfilePath(const std::wstring& path) {
  if (!path.empty()) {
    m_profilePath = path;
  }
}

std::wstring CBasicProfiledata::GetProfilePath() const {
  return m_profilePath;
}

void CBasicProfiledata::SetDefaultProfilePath(const std::wstring& path) {
  if (!path.empty()) {
    m_defaultProfilePath = path;
  }
}

void CBasicProfiledata::SetLightConfigPath(const std::wstring& path) {
  m_lightConfigPath = path;
}

std::wstring CBasicProfiledata::GetLightConfigPath() const {
  return m_lightConfigPath;
}

void CBasicProfiledata::SetDeviceIndex(int index) {
  m_deviceIndex = index;
}

// Falls back to the default profile's section at the same index when the file has none, and adds
// it to the file. The result of that store is not used, so the defaults are in force even when the
// file cannot be written. The section goes both to target, on which later reads and writes work,
// and to the caller as a separate copy.
Json::Value CBasicProfiledata::LoadSection(const std::wstring& path, Json::Value& target) {
  const Json::Value document = ReadJsonFile(path);
  Json::Value section = SectionOf(document, m_deviceIndex);
  if (section.isNull()) {
    section = SectionOf(ReadJsonFile(m_defaultProfilePath), m_deviceIndex);
    StoreSection(document, path, m_deviceIndex, section);
  }
  target = section;
  return section;
}

Json::Value CBasicProfiledata::LoadDeviceSection(const std::wstring& path) {
  return LoadSection(path, m_section);
}

Json::Value CBasicProfiledata::LoadOtherProfileSection(const std::wstring& path) {
  return LoadSection(path, m_otherSection);
}

int CBasicProfiledata::Save() {
  return SaveSection(Json::Value(m_section), m_profilePath);
}

// Reads the file again right before writing, so what was stored for other devices since the load
// is kept.
int CBasicProfiledata::SaveSection(const Json::Value& section, const std::wstring& path) {
  return StoreSection(ReadJsonFile(path), path, m_deviceIndex, section);
}

int CBasicProfiledata::SaveOtherProfileSection(const std::wstring& path) {
  return SaveSection(Json::Value(m_otherSection), path);
}

// Writes the document as the whole content of the file, without the merge and the keeping of a
// damaged file that StoreSection does.
int CBasicProfiledata::WriteDocument(const Json::Value& document, const std::wstring& path) {
  return WriteJsonFile(path, document);
}

// Also sets m_lightInfo, whose SelectItem ReadCustomLightEffect uses, so this or WriteLightInfo
// has to run before it.
LightInfo CBasicProfiledata::ReadLightInfo() {
  const Json::Value& stored = JsonMember(m_section, "LightInfo");
  LightInfo info = m_defaultLightInfo;
  if (stored.isObject()) {
    // A stored object starts from a fresh LightInfo, so the defaults are used whole or not at all
    // and never mixed with stored values.
    info = LightInfo{};
    ReadJsonKeys(stored, kLightInfoKeys, info);
    // Replaces the value the key table has just read for this member with its reading as a flag,
    // so this must follow ReadJsonKeys.
    info.MultiColor = JsonFlagOf(stored, "MultiColor");
  }
  m_lightInfo = info;
  return info;
}

void CBasicProfiledata::WriteLightInfo(LightInfo info) {
  m_lightInfo = info;
  Json::Value stored(Json::objectValue);  // replaces the old object whole
  WriteJsonKeys(stored, kLightInfoKeys, info);
  JsonObjectMember(m_section, "LightInfo") = stored;
}

// Without a stored object the result is a default-constructed setting, and the forced colour-type
// flag below does not apply to it.
AudioLightInfo CBasicProfiledata::ReadAudioLightInfo() {
  const Json::Value& stored = JsonMember(m_section, "AudioLightInfo");
  AudioLightInfo info;
  if (stored.isObject()) {
    ReadJsonKeys(stored, kAudioLightInfoKeys, info);
    info.SevenColorFlags = JsonFlagOf(stored, "7ColorFlags");
    // Whatever the file holds: a stored music-light setting always has its colour-type flag.
    info.ColorTypeFlags = 1;
  }
  m_audioLightInfo = info;
  return info;
}

void CBasicProfiledata::WriteAudioLightInfo(AudioLightInfo info) {
  m_audioLightInfo = info;
  Json::Value stored(Json::objectValue);
  WriteJsonKeys(stored, kAudioLightInfoKeys, info);
  JsonObjectMember(m_section, "AudioLightInfo") = stored;
}

// The list gets one item per stored array element, so its length follows the file and not the
// device's LED count.
std::vector<LightInfo> CBasicProfiledata::ReadLightList() {
  const Json::Value& stored = JsonMember(m_section, "LightList");
  std::vector<LightInfo> list(JsonArraySize(stored));
  ReadLightListItems(stored, list.data(), list.size());
  m_lightList = list;
  return list;
}

Json::Value CBasicProfiledata::LoadLightConfig(const std::wstring& path) {
  m_lightConfig = ReadJsonFile(path);
  return m_lightConfig;
}

// Finds the steps of the custom mode chosen in m_lightInfo: its entry in the light configuration
// names a ".light" file in the program folder, which holds them. LoadLightConfig must have run,
// otherwise the result is empty.
std::vector<LedEffectStep> CBasicProfiledata::ReadCustomLightEffect() {
  std::vector<LedEffectStep> steps;
  const int mode = m_lightInfo.SelectItem;
  // Modes below the built-in count have no entry, and the check keeps the index below from going
  // negative. With 20 built-in modes, for example, mode 22 takes entry 2 of this device's list.
  if (!m_lightConfig.isNull() && mode >= m_builtInModeCount) {
    const Json::Value& entry = JsonItem(JsonItem(JsonMember(m_lightConfig, "LightInfo"), std::int64_t{m_deviceIndex}),
                                        std::int64_t{mode - m_builtInModeCount});
    const std::string guid = JsonText(JsonMember(entry, "Guid"));
    // The name comes from a file the program does not write: it must not reach another folder.
    if (IsPlainFileName(guid)) {
      const Json::Value effect = ReadJsonFile(platform::ProgramFolder() + Utf8ToWide(guid.c_str()) + L".light");
      const Json::Value& items = JsonMember(effect, "LEDEffectList");
      const Json::ArrayIndex count = JsonArraySize(items);
      steps.reserve(count);
      for (Json::ArrayIndex i = 0; i < count; ++i) {
        steps.push_back(ReadLedEffectStep(items[i]));
      }
    }
  }
  // Stored even when nothing was found, so the steps of a formerly chosen mode do not linger.
  m_customEffectSteps = steps;
  return steps;
}

std::vector<KeyListEntry> CBasicProfiledata::ReadKeyList() {
  m_keyList = KeyListOf(m_section);
  return m_keyList;
}

std::vector<KeyListEntry> CBasicProfiledata::ReadOtherProfileKeyList() {
  m_otherKeyList = KeyListOf(m_otherSection);
  return m_otherKeyList;
}

// Updates the cached list and the section together; the file changes only with Save.
void CBasicProfiledata::WriteKeyList(const std::vector<KeyListEntry>& list) {
  m_keyList = list;
  WriteAssignments(m_section, list);
}

// The counterpart for the other profile: SaveOtherProfileSection writes it, and needs the path
// again because none is remembered for that profile.
void CBasicProfiledata::WriteOtherProfileKeyList(const std::vector<KeyListEntry>& list) {
  m_otherKeyList = list;
  WriteAssignments(m_otherSection, list);
}
