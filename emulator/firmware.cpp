/*
 * Answers 64-byte command reports from a set of byte areas and saves or restores those areas.
 * OnOutputReport checks a report, copies it as the reply and hands both to HandleCommand, which
 * tries a handler, then a write area, then a read area; the reply is resealed and sent. Memory and
 * Restore work on the same areas, and the change counters outlive an erased area, so an erasure
 * also shows up as a change.
 */
#include "emulator/firmware.h"

#include <algorithm>

namespace emulator {

namespace command {

// At most 61 bytes are summed, so the largest total is 61 * 255 = 15555 and the cast to 16 bits
// loses nothing.
std::uint16_t Checksum(const Report& report) {
  std::uint32_t sum = 0;
  for (std::size_t i = kCommand; i < kSize && i < report.size(); ++i) sum += report[i];
  return static_cast<std::uint16_t>(sum);
}

void Seal(Report& report) {
  report.resize(kSize, 0);
  // Bytes 1 and 2 lie outside the summed range, so storing the sum does not change it; 0x0123 is
  // stored as 0x23, 0x01.
  const std::uint16_t sum = Checksum(report);
  report[kChecksum] = static_cast<std::uint8_t>(sum);
  report[kChecksum + 1] = static_cast<std::uint8_t>(sum >> 8);
}

bool IsCommandReport(const Report& report) { return report.size() == kSize && report[0] == kReportId; }

std::uint16_t Offset(const Report& report) {
  return static_cast<std::uint16_t>(report[kOffset] | report[kOffset + 1] << 8);
}

}  // namespace command

bool AreaStore::Write(int area, std::size_t offset, const std::uint8_t* data, std::size_t length) {
  // Subtracting from the limit, rather than adding offset and length, cannot wrap around. At
  // offset 16777210, 6 bytes just fit and 7 are refused.
  if (offset > kMaxAreaSize || length > kMaxAreaSize - offset) return false;
  ++m_changes[area];
  Report& a = m_areas[area];
  if (a.size() < offset + length) a.resize(offset + length, 0);
  std::copy(data, data + length, a.begin() + static_cast<std::ptrdiff_t>(offset));
  return true;
}

Report AreaStore::Read(int area, std::size_t offset, std::size_t length) const {
  Report out(length, 0);
  auto it = m_areas.find(area);
  if (it == m_areas.end() || offset >= it->second.size()) return out;
  // With 10 bytes written, a read of 56 at offset 4 copies 6 and leaves 50 zeros.
  const std::size_t n = std::min(length, it->second.size() - offset);
  std::copy_n(it->second.begin() + static_cast<std::ptrdiff_t>(offset), n, out.begin());
  return out;
}

bool AreaStore::Replace(int area, Report bytes) {
  if (bytes.size() > kMaxAreaSize) return false;
  ++m_changes[area];
  m_areas[area] = std::move(bytes);
  return true;
}

void AreaStore::Clear() {
  for (const auto& [area, bytes] : m_areas) ++m_changes[area];
  m_areas.clear();
}

void AreaStore::Erase(int area) {
  if (m_areas.erase(area) != 0) ++m_changes[area];
}

std::uint64_t AreaStore::Changes(int area) const {
  auto it = m_changes.find(area);
  return it == m_changes.end() ? 0 : it->second;
}

const Report& AreaStore::Area(int area) const {
  static const Report kEmpty;
  auto it = m_areas.find(area);
  return it == m_areas.end() ? kEmpty : it->second;
}

DeviceMemory GenericFirmware::Memory() const {
  DeviceMemory memory;
  for (const auto& [area, exactSize] : m_kept)
    if (m_areas.Has(area)) memory[area] = m_areas.Area(area);
  return memory;
}

bool GenericFirmware::Restore(const DeviceMemory& memory) {
  // Both checking loops finish before an area is touched, so a refused memory changes nothing; the
  // sizes checked here also mean that Replace below cannot refuse.
  for (const auto& [area, bytes] : memory) {
    auto kept = m_kept.find(area);
    if (kept == m_kept.end() || bytes.size() > AreaStore::kMaxAreaSize) return false;
    if (kept->second && bytes.size() != *kept->second) return false;
  }
  for (const auto& [area, exactSize] : m_kept)
    if (exactSize && memory.count(area) == 0) return false;
  for (const auto& [area, exactSize] : m_kept) {
    auto it = memory.find(area);
    if (it == memory.end())
      m_areas.Erase(area);
    else
      m_areas.Replace(area, it->second);
  }
  return true;
}

std::uint64_t GenericFirmware::MemoryChanges() const {
  std::uint64_t changes = 0;
  for (const auto& [area, exactSize] : m_kept) changes += m_areas.Changes(area);
  return changes;
}

void GenericFirmware::OnOutputReport(const Target& target, const Report& report, bool controlPipe,
                                     FirmwarePort& port) {
  if (target.interfaceNumber != m_commandInterface || !command::IsCommandReport(report)) {
    HandleOtherReport(target, report, controlPipe, port);
    return;
  }
  // Dropping 4096 entries at once makes the costly erase at the front rare.
  if (m_commands.size() >= 8192) m_commands.erase(m_commands.begin(), m_commands.begin() + 4096);
  m_commands.push_back(report[command::kCommand]);
  Report reply = report;
  const std::uint16_t sent = static_cast<std::uint16_t>(report[command::kChecksum] | report[command::kChecksum + 1] << 8);
  if (sent != command::Checksum(report) || report[command::kLength] > command::kDataSize) {
    reply[command::kStatus] = command::kStatusError;
  } else {
    reply[command::kStatus] = command::kStatusOk;
    HandleCommand(report, reply);
    // An emptied reply must stop here, because Seal would pad it back to 64 bytes and it would be
    // sent.
    if (reply.empty()) return;
  }
  command::Seal(reply);
  port.SendInputReport(m_commandInterface, std::move(reply));
}

void GenericFirmware::HandleCommand(const Report& request, Report& reply) {
  const std::uint8_t cmd = request[command::kCommand];
  if (auto h = m_handlers.find(cmd); h != m_handlers.end()) {
    h->second(request, reply);
    return;
  }
  const std::size_t length = request[command::kLength];
  const std::size_t offset = command::Offset(request);
  if (auto w = m_writes.find(cmd); w != m_writes.end()) {
    if (!m_areas.Write(w->second, offset, request.data() + command::kData, length))
      reply[command::kStatus] = command::kStatusError;
  } else if (auto r = m_reads.find(cmd); r != m_reads.end()) {
    // OnOutputReport has refused lengths above 56, so the bytes fit after the header. The fill
    // removes request data that a short read would otherwise echo.
    const Report bytes = m_areas.Read(r->second, offset, length);
    std::fill(reply.begin() + command::kData, reply.end(), 0);
    std::copy(bytes.begin(), bytes.end(), reply.begin() + command::kData);
  }
}

}  // namespace emulator
