/*
 * Holds the writes that hand the lighting state from one thread to another: filling and sizing the
 * frame, passing the light setting as two atomic words, and replacing the light list on a new LED
 * count. Notifications go out last, so a woken thread finds the new data.
 */
#include "device_core/light_engine.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

namespace lighting {

void LedFrame::SetLedCount(int count) {
  count = std::clamp(count, 0, kMaxLeds);
  m_count.store(count, std::memory_order_relaxed);
  for (auto& word : m_words) word.store(0, std::memory_order_relaxed);
}

void LedFrame::Fill(LedColor colour) {
  const DWORD word = PackLedColor(colour);
  const int count = GetLedCount();
  for (int led = 0; led < count; ++led) m_words[led].store(word, std::memory_order_relaxed);
}

void SharedLightInfo::Store(const LightInfo& info) {
  const auto bytes = std::bit_cast<std::array<BYTE, sizeof(LightInfo)>>(info);
  std::uint64_t effectBytes = 0;
  std::uint64_t otherBytes = 0;
  std::memcpy(&effectBytes, bytes.data(), 8);
  std::memcpy(&otherBytes, bytes.data() + 8, bytes.size() - 8);
  m_otherBytes.store(otherBytes, std::memory_order_relaxed);
  // Stored last with release order: a Load that sees these new bytes also sees other bytes at
  // least as new.
  m_effectBytes.store(effectBytes, std::memory_order_release);
  if (m_changes != nullptr) m_changes->Notify();
}

LightInfo SharedLightInfo::Load() const {
  const std::uint64_t effectBytes = m_effectBytes.load(std::memory_order_acquire);
  const std::uint64_t otherBytes = m_otherBytes.load(std::memory_order_relaxed);
  std::array<BYTE, sizeof(LightInfo)> bytes{};
  std::memcpy(bytes.data(), &effectBytes, 8);
  std::memcpy(bytes.data() + 8, &otherBytes, bytes.size() - 8);
  return std::bit_cast<LightInfo>(bytes);
}

void SetLedCount(LightEngineState& engine, int count) {
  count = std::clamp(count, 0, kMaxLeds);
  engine.m_frame.SetLedCount(count);
  // Built before the lock is taken and, holding the old list after the swap, freed after its
  // release, so the lock covers no allocation.
  std::vector<LightInfo> cleared(static_cast<std::size_t>(count));
  {
    CSingleLock lock(&engine.m_frameLock, TRUE);
    engine.m_lightList.swap(cleared);
  }
  engine.m_changes.Notify();
}

}  // namespace lighting
