/*
 * Moves the keyboard's settings between typed values and the JSON tree in m_section; nothing here
 * reads or writes a file. Writers reach their target through JsonObjectMember and JsonArrayItem,
 * readers through JsonMember and JsonItem. The stages, the custom colours and the group index are
 * also kept in members, which each read refreshes from the section. Reading custom colours is the
 * one read that can change the section.
 */
#include "device_core/keyboard_profile.h"

#include "device_core/json_access.h"

namespace {

// Writing and reading both run over this one table, so a member's JSON name cannot differ between
// the two. A stage without a row here would be neither saved nor loaded.
constexpr JsonKey<KeyboardSystemStages, WORD> kSystemStageKeys[] = {
    {"Repeat", &KeyboardSystemStages::Repeat},           {"RepeatDelay", &KeyboardSystemStages::RepeatDelay},
    {"Key6Flag", &KeyboardSystemStages::Key6Flag},       {"PollingRate", &KeyboardSystemStages::PollingRate},
    {"WFlag", &KeyboardSystemStages::WFlag},             {"WinFlag", &KeyboardSystemStages::WinFlag},
    {"KeyShake", &KeyboardSystemStages::KeyShake},       {"LightOnOff", &KeyboardSystemStages::LightOnOff},
    {"FosMode", &KeyboardSystemStages::FosMode},
};

void SetColorItem(Json::Value& item, const LedColor& color) {
  JsonObjectMember(item, "Red") = color.red;
  JsonObjectMember(item, "Green") = color.green;
  JsonObjectMember(item, "Blue") = color.blue;
  JsonObjectMember(item, "Alpha") = color.alpha;
}

// The wide parameter takes the writer's int and the reader's DWORD without changing their value:
// -1 stays negative and 0xFFFFFFFF stays 4294967295, and both are refused.
bool IsCustomGroup(long long group) {
  return group >= 0 && group < CKeyboardProfiledata::kCustomGroupCount;
}

}  // namespace

CKeyboardProfiledata::CKeyboardProfiledata() = default;

void CKeyboardProfiledata::WriteSystemStages(KeyboardSystemStages stages) {
  m_systemStages = stages;
  WriteJsonKeys(JsonObjectMember(m_section, "SystemStages"), kSystemStageKeys, stages);
}

KeyboardSystemStages CKeyboardProfiledata::ReadSystemStages() {
  KeyboardSystemStages stages;
  ReadJsonKeys(JsonMember(m_section, "SystemStages"), kSystemStageKeys, stages);
  m_systemStages = stages;
  return stages;
}

void CKeyboardProfiledata::SetFrameIntervalTime(int interval) {
  JsonObjectMember(m_section, "FrameIntervalTime") = interval;
}

int CKeyboardProfiledata::GetFrameIntervalTime() {
  return JsonInt(JsonMember(m_section, "FrameIntervalTime"));
}

void CKeyboardProfiledata::SetDefaultMainPage(int page) {
  JsonObjectMember(m_section, "Default_Main_page") = page;
}

void CKeyboardProfiledata::WriteCustomLightColors(const std::vector<LedColor>& colors, int group) {
  // The list is kept before the group is checked, so after a call with group 300 this member holds
  // colours that the section does not.
  m_customLightColors = colors;
  // Leaving on an empty list here also keeps "CustomLightMode" and "LightColorInfo" from being
  // created for nothing.
  if (!IsCustomGroup(group) || colors.empty()) {
    return;
  }
  Json::Value& groups = JsonObjectMember(JsonObjectMember(m_section, "CustomLightMode"), "LightColorInfo");
  Json::Value& items = JsonArrayItem(groups, static_cast<Json::ArrayIndex>(group));
  for (std::size_t i = 0; i < colors.size(); ++i) {
    SetColorItem(JsonArrayItem(items, static_cast<Json::ArrayIndex>(i)), colors[i]);
  }
}

std::vector<LedColor> CKeyboardProfiledata::ReadCustomLightColors(DWORD group, int count) {
  std::vector<LedColor> colors;
  if (count > 0) {
    // The new entries are zero colours, so a refused group or a skipped item needs no further work
    // to read as zeros.
    colors.resize(static_cast<std::size_t>(count));
  }
  if (count > 0 && IsCustomGroup(group)) {
    const auto index = static_cast<Json::ArrayIndex>(group);
    // Items that are missing (or not colour objects) become zero items. The group is looked up
    // for writing only then, which may replace values of the wrong type on its way.
    auto storeZeroItem = [this, index](int i) {
      Json::Value& groups = JsonObjectMember(JsonObjectMember(m_section, "CustomLightMode"), "LightColorInfo");
      SetColorItem(JsonArrayItem(JsonArrayItem(groups, index), static_cast<Json::ArrayIndex>(i)), LedColor{});
    };
    for (int i = 0; i < count; ++i) {
      // Looked up from m_section again for every item, because storeZeroItem may replace values
      // along this path and a reference held from an earlier pass could then dangle.
      const Json::Value& item = JsonItem(
          JsonItem(JsonMember(JsonMember(m_section, "CustomLightMode"), "LightColorInfo"), std::int64_t{group}),
          std::int64_t{i});
      if (!item.isObject()) {
        storeZeroItem(i);
        continue;
      }
      // The casts keep the low eight bits: a stored 300 reads as 44 and -1 as 255. The section
      // keeps its original number.
      colors[static_cast<std::size_t>(i)] = LedColor{static_cast<BYTE>(JsonInt64(JsonMember(item, "Red"))),
                                                     static_cast<BYTE>(JsonInt64(JsonMember(item, "Green"))),
                                                     static_cast<BYTE>(JsonInt64(JsonMember(item, "Blue"))),
                                                     static_cast<BYTE>(JsonInt64(JsonMember(item, "Alpha")))};
    }
  }
  m_customLightColors = colors;
  return colors;
}

void CKeyboardProfiledata::SetCustomLightGroupIndex(int index) {
  m_customLightGroupIndex = index;
  JsonObjectMember(JsonObjectMember(m_section, "CustomLightMode"), "CustomLightModeGroupIndex") = index;
}

int CKeyboardProfiledata::GetCustomLightGroupIndex() {
  // The section's value replaces the kept one, so an index kept earlier does not outlive a changed
  // section.
  m_customLightGroupIndex = JsonInt(JsonMember(JsonMember(m_section, "CustomLightMode"), "CustomLightModeGroupIndex"));
  return m_customLightGroupIndex;
}
