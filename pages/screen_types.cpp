#include "pages/screen_types.h"

#include <cstdlib>
#include <cstring>

int ScreenUndoIndex = 0;
HWND g_hMainWnd = nullptr;

void ScreenHistory::Free::operator()(ScreenSnapshot* block) const { std::free(block); }

bool ScreenHistory::Reserve() {
  if (!Empty()) return true;
  // calloc, not new[]: a block this large comes from fresh zero pages that nothing has to write.
  // ScreenSnapshot is an aggregate of bytes and ints, so zeroed memory is its constructed state.
  auto* block = static_cast<ScreenSnapshot*>(std::calloc(kScreenHistorySize, sizeof(ScreenSnapshot)));
  if (block == nullptr) return false;
  m_block.reset(block);
  for (int k = 0; k < kScreenHistorySize; ++k) m_slot[k] = static_cast<std::uint16_t>(k);
  return true;
}

ScreenSnapshot* ScreenHistory::At(int k) {
  if (Empty() || k < 0 || k >= kScreenHistorySize) return nullptr;
  return m_block.get() + m_slot[k];
}

const ScreenSnapshot* ScreenHistory::At(int k) const {
  if (Empty() || k < 0 || k >= kScreenHistorySize) return nullptr;
  return m_block.get() + m_slot[k];
}

void ScreenHistory::ShiftOut() {
  if (Empty()) return;
  // The base state's slot is reused for the new stroke; snapshot 2's slot becomes the base.
  const std::uint16_t freed = m_slot[1];
  const int baseFlag = At(1)->valid;
  std::memmove(&m_slot[1], &m_slot[2], (kScreenHistorySize - 2) * sizeof(m_slot[0]));
  m_slot[kScreenHistorySize - 1] = freed;
  At(1)->valid = baseFlag;
}
