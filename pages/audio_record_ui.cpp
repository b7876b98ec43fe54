/*
 * Draws a row of thin vertical bars over a plain background on each paint, scaling the levels set
 * by the constructor to the control's current height.
 */
#include "pages/audio_record_ui.h"

#include <algorithm>
#include <new>

using namespace DuiLib;

namespace {
constexpr DWORD kBackground = 0xFFFFFFFF;
constexpr DWORD kBar = 0xFF000000;
constexpr int kInitialRamp = 256;  // levels 0..255 start at their own index
}  // namespace

CAudioRecordUI::CAudioRecordUI() {
  for (int i = 0; i < kInitialRamp; ++i) m_levels[i] = i;
}

LPCTSTR CAudioRecordUI::GetClass() const { return L"AudioRecord"; }

void CAudioRecordUI::PaintBkColor(HDC hDC) {
  CRenderEngine::DrawColor(hDC, m_rcItem, GetAdjustColor(kBackground));
  const int width = m_rcItem.right - m_rcItem.left;
  const int height = m_rcItem.bottom - m_rcItem.top;
  for (int n = 0; n < kLevelCount && 2 * n < width; ++n) {
    const int level = std::clamp(m_levels[n], 0, kFullLevel);
    // Multiplied in 64 bits so that a large height cannot overflow. The division rounds down: at a
    // height of 100, level 255 gives 3 pixels and an offset of 97, while level 81 gives 0 and an
    // empty column that is skipped.
    const int offset = height - static_cast<int>(static_cast<long long>(level) * height / kFullLevel);
    const RECT column{m_rcItem.left + 2 * n, m_rcItem.top + offset, m_rcItem.left + 2 * n + 1, m_rcItem.bottom};
    if (!RectEmpty(column)) CRenderEngine::DrawColor(hDC, column, GetAdjustColor(kBar));
  }
}

void CAudioRecordUI::PaintForeImage(HDC) {}

CControlUI* CreateAudioRecordUI() { return new (std::nothrow) CAudioRecordUI; }
