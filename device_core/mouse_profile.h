// The mouse's section of a profile file.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "device_core/profile_data.h"

// One DPI stage, named like the members of a "StageDPIs" item. Its first 9 bytes are the stage as
// the mouse takes it: enabled flag, X/Y flag, X and Y resolution (little-endian), red, green, blue;
// sizeof adds one byte of padding, so a device copies 9 bytes per stage, never a whole array.
struct DpiStage {
  BYTE StageActive = 0;  // stage enabled
  BYTE StageXY = 0;      // separate X and Y resolutions
  WORD StageDPIX = 0;
  WORD StageDPIY = 0;
  BYTE StageColorR = 0;
  BYTE StageColorG = 0;
  BYTE StageColorB = 0;

  friend constexpr bool operator==(const DpiStage&, const DpiStage&) = default;
};
static_assert(offsetof(DpiStage, StageDPIX) == 2 && offsetof(DpiStage, StageDPIY) == 4 &&
                  offsetof(DpiStage, StageColorR) == 6 && offsetof(DpiStage, StageColorB) == 8,
              "a DPI stage's device form is its first 9 bytes");

// The mouse's pointer and wheel options and its report-rate stage. Devices pass them as three
// 32-bit words of two values each (the earlier value in the low half): the struct's memory holds
// exactly those words.
struct MouseSystemStages {
  WORD DoubleClickTime = 0;
  WORD MouseSpeed = 0;
  WORD PointerPrecision = 0;
  WORD ScorllPage = 0;
  WORD WheelScorlllinse = 0;
  WORD ReportStage = 0;  // "ReportStages"."StageActive"

  static constexpr MouseSystemStages FromWords(DWORD w1, DWORD w2, DWORD w3) {
    return MouseSystemStages{LOWORD(w1), HIWORD(w1), LOWORD(w2), HIWORD(w2), LOWORD(w3), HIWORD(w3)};
  }
  // Word 0 to 2 of the passed form.
  constexpr DWORD Word(int i) const {
    return i == 0 ? MAKELONG(DoubleClickTime, MouseSpeed)
                  : i == 1 ? MAKELONG(PointerPrecision, ScorllPage) : MAKELONG(WheelScorlllinse, ReportStage);
  }

  friend constexpr bool operator==(const MouseSystemStages&, const MouseSystemStages&) = default;
};
static_assert(sizeof(MouseSystemStages) == 12, "three 32-bit words");

// One read-only "CorrectInfo" entry of the default profiles.
struct CorrectInfoEntry {
  BYTE CorrectPixThresh = 0;
  BYTE CorrectMinSq = 0;
  BYTE CorrectSelect = 0;
  std::wstring CorrectName;

  friend bool operator==(const CorrectInfoEntry&, const CorrectInfoEntry&) = default;
};

class CMouseProfiledata : public CBasicProfiledata {
 public:
  CMouseProfiledata();

  // Merges the section's "DPIStages"."StageDPIs" into the kept list (stage j replaces kept stage
  // j or is appended; kept stages past the section's stay: the list never shrinks) and sets the
  // current stage from "DPIStages"."StageActive". An absent "DPIStages" changes neither. Returns a
  // copy of the kept list.
  std::vector<DpiStage> ReadDpiStages();
  // Keeps the list and sets the members of "StageDPIs"[i] for each stage i; items past the list
  // stay.
  void WriteDpiStages(const std::vector<DpiStage>& stages);
  // The kept current stage: 0 until ReadDpiStages or SetCurrentDpiStage set it.
  int GetCurrentDpiStage() const;
  void SetCurrentDpiStage(int stage);

  // "SystemStages" and "ReportStages"."StageActive". Reads all zeros when "SystemStages" is
  // absent; the report-rate stage reads 0 when "ReportStages" is absent. Also kept.
  void WriteSystemStages(MouseSystemStages stages);
  MouseSystemStages ReadSystemStages();

  // "CorrectInfo" (read only; the default profiles supply it); empty when absent. Replaces the
  // kept list.
  std::vector<CorrectInfoEntry> ReadCorrectInfo();

 protected:
  std::vector<DpiStage> m_dpiStages;
  int m_currentDpiStage = 0;
  MouseSystemStages m_systemStages;
  std::vector<CorrectInfoEntry> m_correctInfo;
};
