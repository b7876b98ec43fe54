/*
 * Moves mouse settings between the JSON tree in m_section and typed members. Readers convert the
 * JSON values, refresh the kept copy and return it by value; writers update the kept copy and the
 * tree together, so both agree on what was written. The code here does no file access itself. The
 * current DPI stage is the exception to reading on demand: its getter answers from the kept value
 * alone, so ReadDpiStages has to run before it reflects the section.
 */
#include "device_core/mouse_profile.h"

#include "device_core/json_access.h"
#include "device_core/text_helpers.h"

namespace {

// The five "SystemStages" members; the report-rate stage lives in "ReportStages".
constexpr JsonKey<MouseSystemStages, WORD> kMouseSystemStageKeys[] = {
    {"DoubleClickTime", &MouseSystemStages::DoubleClickTime},
    {"MouseSpeed", &MouseSystemStages::MouseSpeed},
    {"PointerPrecision", &MouseSystemStages::PointerPrecision},
    {"ScorllPage", &MouseSystemStages::ScorllPage},
    {"WheelScorlllinse", &MouseSystemStages::WheelScorlllinse},
};

}  // namespace

CMouseProfiledata::CMouseProfiledata() = default;

std::vector<DpiStage> CMouseProfiledata::ReadDpiStages() {
  const Json::Value& stored = JsonMember(m_section, "DPIStages");
  if (stored.isObject()) {
    // At this level StageActive is the number of the current stage; inside each StageDPIs item the
    // same name is that stage's enabled flag.
    m_currentDpiStage = JsonInt(JsonMember(stored, "StageActive"));
    const Json::Value& items = JsonMember(stored, "StageDPIs");
    const Json::ArrayIndex count = JsonArraySize(items);
    for (Json::ArrayIndex j = 0; j < count; ++j) {
      const Json::Value& item = items[j];
      DpiStage stage;
      stage.StageActive = JsonByteOf(item, "StageActive");
      stage.StageXY = JsonByteOf(item, "StageXY");
      stage.StageDPIX = JsonWordOf(item, "StageDPIX");
      stage.StageDPIY = JsonWordOf(item, "StageDPIY");
      stage.StageColorR = JsonByteOf(item, "StageColorR");
      stage.StageColorG = JsonByteOf(item, "StageColorG");
      stage.StageColorB = JsonByteOf(item, "StageColorB");
      // With five kept stages and three in the section, entries 0 to 2 are overwritten and 3 and 4
      // survive. With an empty kept list all three are appended in order.
      if (j < m_dpiStages.size()) {
        m_dpiStages[j] = stage;
      } else {
        m_dpiStages.push_back(stage);
      }
    }
  }
  return m_dpiStages;
}

// Writing three stages over five stored ones leaves items 3 and 4 in the section, so the next
// ReadDpiStages appends them to the kept list again.
void CMouseProfiledata::WriteDpiStages(const std::vector<DpiStage>& stages) {
  m_dpiStages = stages;
  for (std::size_t i = 0; i < stages.size(); ++i) {
    Json::Value& item = JsonArrayItem(JsonObjectMember(JsonObjectMember(m_section, "DPIStages"), "StageDPIs"),
                                      static_cast<Json::ArrayIndex>(i));
    JsonObjectMember(item, "StageActive") = stages[i].StageActive;
    JsonObjectMember(item, "StageColorB") = stages[i].StageColorB;
    JsonObjectMember(item, "StageColorG") = stages[i].StageColorG;
    JsonObjectMember(item, "StageColorR") = stages[i].StageColorR;
    JsonObjectMember(item, "StageXY") = stages[i].StageXY;
    JsonObjectMember(item, "StageDPIX") = stages[i].StageDPIX;
    JsonObjectMember(item, "StageDPIY") = stages[i].StageDPIY;
  }
}

int CMouseProfiledata::GetCurrentDpiStage() const {
  return m_currentDpiStage;
}

void CMouseProfiledata::SetCurrentDpiStage(int stage) {
  m_currentDpiStage = stage;
  JsonObjectMember(JsonObjectMember(m_section, "DPIStages"), "StageActive") = stage;
}

void CMouseProfiledata::WriteSystemStages(MouseSystemStages stages) {
  m_systemStages = stages;
  WriteJsonKeys(JsonObjectMember(m_section, "SystemStages"), kMouseSystemStageKeys, stages);
  // The report-rate stage has its own JSON object, so the key table cannot carry it and both
  // directions handle it separately.
  JsonObjectMember(JsonObjectMember(m_section, "ReportStages"), "StageActive") = stages.ReportStage;
}

MouseSystemStages CMouseProfiledata::ReadSystemStages() {
  const Json::Value& system = JsonMember(m_section, "SystemStages");
  MouseSystemStages stages;
  if (system.isObject()) {
    ReadJsonKeys(system, kMouseSystemStageKeys, stages);
    // Read only when SystemStages is present; without that object a stored report-rate stage is
    // ignored too.
    stages.ReportStage = JsonWordOf(JsonMember(m_section, "ReportStages"), "StageActive");
  }
  // Unlike the DPI list, the kept values are replaced even when the section has none, and then
  // become zeros.
  m_systemStages = stages;
  return stages;
}

std::vector<CorrectInfoEntry> CMouseProfiledata::ReadCorrectInfo() {
  // Collected in a fresh list, so repeated reads do not pile up entries.
  std::vector<CorrectInfoEntry> list;
  const Json::Value& items = JsonMember(m_section, "CorrectInfo");
  const Json::ArrayIndex count = JsonArraySize(items);
  for (Json::ArrayIndex i = 0; i < count; ++i) {
    const Json::Value& item = items[i];
    CorrectInfoEntry entry;
    entry.CorrectPixThresh = JsonByteOf(item, "CorrectPixThresh");
    entry.CorrectMinSq = JsonByteOf(item, "CorrectMinSq");
    entry.CorrectSelect = JsonByteOf(item, "CorrectSelect");
    entry.CorrectName = Utf8ToWide(JsonText(JsonMember(item, "CorrectName")).c_str());
    list.push_back(entry);
  }
  m_correctInfo = list;
  return list;
}
