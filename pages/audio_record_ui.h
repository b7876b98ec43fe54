// CAudioRecordUI ("AudioRecord"): up to 500 level bars on white, bar n a one-pixel black column at
// x = 2n rising from the bottom by level / 8192 of the height. The levels keep their construction
// values (0, 1, ... 255, then 0): the program gives the control no levels of its own. The fore
// image is not painted.
#pragma once

#include <array>

#include "platform/dui/controls.h"

class CAudioRecordUI : public DuiLib::CLabelUI {
 public:
  static constexpr int kLevelCount = 500;
  static constexpr int kFullLevel = 8192;

  CAudioRecordUI();
  LPCTSTR GetClass() const override;
  void PaintBkColor(HDC hDC) override;
  void PaintForeImage(HDC hDC) override;

 protected:
  // Painted held to 0..kFullLevel.
  std::array<int, kLevelCount> m_levels{};
};

// The control factory registered under "CAudioRecordUI".
DuiLib::CControlUI* CreateAudioRecordUI();
