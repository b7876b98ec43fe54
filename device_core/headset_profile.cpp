/*
 * Moves the headset's settings between typed values and the JSON in m_section. The stage settings
 * pass through one key table in both directions, while equaliser bands pass through WriteBands and
 * ReadBands after the public methods have turned a preset or index into a slot. Reading can change
 * the section: asking for the bands of a slot that is not there fills that slot with zeros. The
 * methods take no lock, so callers on several threads must keep them apart themselves.
 */
#include "device_core/headset_profile.h"

#include <algorithm>

#include "device_core/json_access.h"
#include "device_core/text_helpers.h"

namespace {

// Used for both writing and reading, so a member added here is handled in both directions. The
// strings are the stored member names: changing a spelling cuts off the values in existing
// profiles.
constexpr JsonKey<HeadsetSystemSetStages, INT> kSystemSetStageKeys[] = {
    {"MagicEnable", &HeadsetSystemSetStages::MagicEnable},
    {"MagicType", &HeadsetSystemSetStages::MagicType},
    {"EqType", &HeadsetSystemSetStages::EqType},
    {"CustomEqSeletIndex", &HeadsetSystemSetStages::CustomEqSeletIndex},
    {"MicInSelect", &HeadsetSystemSetStages::MicInSelect},
    {"MicInValue", &HeadsetSystemSetStages::MicInValue},
    {"MicMoniterSelect", &HeadsetSystemSetStages::MicMoniterSelect},
    {"MicMoniterValue", &HeadsetSystemSetStages::MicMoniterValue},
};

constexpr Json::ArrayIndex kBands = CHs6533Profiledata::kEqBandCount;

// Bands of one preset: table[slot][b]."value".
void WriteBands(Json::Value& table, int slot, const std::vector<int>& bands) {
  // Extra values are dropped, and a short list leaves the remaining bands as stored: three values
  // change bands 0 to 2 and leave 3 to 9.
  const std::size_t count = std::min<std::size_t>(bands.size(), kBands);
  for (std::size_t b = 0; b < count; ++b) {
    Json::Value& band = JsonArrayItem(JsonArrayItem(table, static_cast<Json::ArrayIndex>(slot)),
                                      static_cast<Json::ArrayIndex>(b));
    JsonObjectMember(band, "value") = bands[b];
  }
}

std::vector<int> ReadBands(Json::Value& section, const char* key, int slot) {
  std::vector<int> values;
  const Json::Value& stored = JsonItem(JsonMember(section, key), std::int64_t{slot});
  // A slot that exists is never filled up in the section, even if it holds fewer than ten bands;
  // only the returned list is complete.
  if (!stored.isArray()) {
    // A missing slot is stored with zero bands, so that a later save holds it whole.
    values.assign(kBands, 0);
    WriteBands(JsonObjectMember(section, key), slot, values);
    return values;
  }
  for (Json::ArrayIndex b = 0; b < kBands; ++b) {
    values.push_back(JsonInt(JsonMember(JsonItem(stored, b), "value")));
  }
  return values;
}

bool IsCustomPreset(int index) {
  return index >= 0 && index < CHs6533Profiledata::kCustomEqPresetLimit;
}

}  // namespace

CHs6533Profiledata::CHs6533Profiledata() = default;

void CHs6533Profiledata::WriteSystemSetStages(const HeadsetSystemSetStages& stages) {
  WriteJsonKeys(JsonObjectMember(m_section, "SystemSetStages"), kSystemSetStageKeys, stages);
  m_systemSetStages = stages;
}

HeadsetSystemSetStages CHs6533Profiledata::ReadSystemSetStages() {
  HeadsetSystemSetStages stages;
  ReadJsonKeys(JsonMember(m_section, "SystemSetStages"), kSystemSetStageKeys, stages);
  // The member follows the last read or write, including the zeros read from an absent object.
  m_systemSetStages = stages;
  return stages;
}

int CHs6533Profiledata::EqSlot(int preset) {
  // Tested before the range check, which would otherwise send 13 to slot 1 and let the custom
  // choice overwrite the first built-in preset.
  if (preset == kCustomEqType) {
    return -1;
  }
  return preset >= 1 && preset <= 12 ? preset : 1;
}

void CHs6533Profiledata::WriteEqBands(int preset, const std::vector<int>& bands) {
  const int slot = EqSlot(preset);
  if (slot < 0) {
    return;
  }
  WriteBands(JsonObjectMember(m_section, "EQHzValueInfo"), slot, bands);
}

std::vector<int> CHs6533Profiledata::ReadEqBands(int preset) {
  const int slot = EqSlot(preset);
  if (slot < 0) {
    return {};
  }
  return ReadBands(m_section, "EQHzValueInfo", slot);
}

void CHs6533Profiledata::WriteCustomEqNames(const std::vector<std::wstring>& names) {
  Json::Value list;  // stays null for no names
  for (std::size_t i = 0; i < names.size(); ++i) {
    list[static_cast<Json::ArrayIndex>(i)]["Name"] = WideToUtf8(names[i]);
  }
  // Assigned as a whole, so names beyond the end of a shorter new list do not survive.
  JsonObjectMember(m_section, "CustomEQNameInfo") = list;
}

std::vector<std::wstring> CHs6533Profiledata::ReadCustomEqNames() {
  std::vector<std::wstring> names;
  const Json::Value& list = JsonMember(m_section, "CustomEQNameInfo");
  const Json::ArrayIndex count = JsonArraySize(list);
  for (Json::ArrayIndex i = 0; i < count; ++i) {
    names.push_back(Utf8ToWide(JsonText(JsonMember(list[i], "Name")).c_str()));
  }
  return names;
}

void CHs6533Profiledata::WriteCustomEqBands(int index, const std::vector<int>& bands) {
  if (!IsCustomPreset(index)) {
    return;
  }
  WriteBands(JsonObjectMember(m_section, "CustomEQHzValueInfo"), index, bands);
}

std::vector<int> CHs6533Profiledata::ReadCustomEqBands(int index) {
  if (!IsCustomPreset(index)) {
    // Unlike a missing slot in range, an index such as -1 or 20 gets its zeros without anything
    // being stored.
    return std::vector<int>(kBands, 0);
  }
  return ReadBands(m_section, "CustomEQHzValueInfo", index);
}
