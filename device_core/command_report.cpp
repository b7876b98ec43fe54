/*
 * Builds and reads the 64-byte report as raw bytes, with no I/O and no state of its own. A request
 * is zeroed by InitCommandRequest, given its length, offset and data, and sealed last, because a
 * later change to bytes 3 to 63 leaves the checksum stale. For a reply, MatchReply looks at byte 3
 * and CheckCommandReply at byte 7.
 */
#include "device_core/command_report.h"

#include <cstring>

WORD CommandChecksum(const BYTE* report) {
  unsigned sum = 0;
  for (std::size_t i = 3; i < kCommandReportSize; ++i) sum += report[i];
  // 61 bytes of at most 255 sum to 15555 at most, so the mask never cuts a bit.
  return static_cast<WORD>(sum & 0xFFFF);
}

void SealCommandReport(BYTE* report) {
  const WORD sum = CommandChecksum(report);
  report[1] = LOBYTE(sum);
  report[2] = HIBYTE(sum);
}

bool IsCommandReportSealed(const BYTE* report) { return MAKEWORD(report[1], report[2]) == CommandChecksum(report); }

void InitCommandRequest(BYTE* report, BYTE command) {
  std::memset(report, 0, kCommandReportSize);
  report[0] = kCommandReportId;
  report[3] = command;
}

void SetCommandChunk(BYTE* report, BYTE length, DWORD offset, bool offset24) {
  report[4] = length;
  report[5] = static_cast<BYTE>(offset & 0xFF);
  report[6] = static_cast<BYTE>((offset >> 8) & 0xFF);
  // Without offset24 byte 7 keeps the 0 from InitCommandRequest. Offset 0x012345 is stored as 45
  // 23 01 with the flag.
  if (offset24) report[7] = static_cast<BYTE>((offset >> 16) & 0xFF);
}

DWORD GetCommandOffset(const BYTE* report, bool offset24) {
  DWORD offset = report[5] | (static_cast<DWORD>(report[6]) << 8);
  if (offset24) offset |= static_cast<DWORD>(report[7]) << 16;
  return offset;
}

LinkResult CheckCommandReply(LinkResult exchangeResult, const BYTE* reply) {
  // Tested first: after a failed exchange the reply may be unfilled or answer another command.
  if (exchangeResult != kLinkSuccess) return exchangeResult;
  if (reply[7] == kReplyStatusError) return kLinkStatusError;
  if (reply[7] == kReplyStatusBusy) return kLinkStatusBusy;
  return kLinkSuccess;
}

ReplyMatch MatchReply(BYTE command, const BYTE* reply, bool throughReceiver) {
  if (reply[3] == command) return ReplyMatch::Echo;
  if (throughReceiver && reply[3] == kReceiverAbsentCommand) return ReplyMatch::ReceiverAbsent;
  return ReplyMatch::Other;
}

std::wstring FormatReportTraceLine(const BYTE* bytes, std::size_t count) {
  if (count > 32) count = 32;
  std::wstring line;
  // 32 bytes take 64 digits, 24 single spaces and 17 in the wider gaps: 105, within the 112
  // reserved.
  line.reserve(count * 3 + 16);
  for (std::size_t i = 0; i < count; ++i) {
    if (i > 0) {
      if (i % 4 != 0) line += L" ";
      else line += (i < 16) ? L"   " : L"  ";
    }
    static constexpr wchar_t kHex[] = L"0123456789abcdef";
    line += kHex[bytes[i] >> 4];
    line += kHex[bytes[i] & 0xF];
  }
  return line;
}
