// The 64-byte command report that carries every command and reply of the device protocol, the
// results of the link, and the pure functions that build, seal and read reports.
#pragma once

#include <cstddef>
#include <string>

#include "platform/win/wintypes.h"

// The integer result of every exchange and command operation of a link.
using LinkResult = int;
inline constexpr LinkResult kLinkSuccess = 1;
inline constexpr LinkResult kLinkNoReply = 0;          // not sent (closed, restricted, bad argument) or no reply
inline constexpr LinkResult kLinkWriteFailed = -1;     // the request was not written
inline constexpr LinkResult kLinkDeviceAbsent = -101;  // the receiver answered 0xAA: wireless device absent
inline constexpr LinkResult kLinkStatusError = -102;   // reply status 0xFF
inline constexpr LinkResult kLinkStatusBusy = -103;    // reply status 0xFE
inline constexpr LinkResult kLinkPageOutOfRange = -201;

inline constexpr std::size_t kCommandReportSize = 64;
inline constexpr BYTE kCommandReportId = 0x04;
inline constexpr std::size_t kCommandDataOffset = 8;
inline constexpr std::size_t kCommandDataSize = 56;
// Reply status bytes that report a failure of the command.
inline constexpr BYTE kReplyStatusError = 0xFF;
inline constexpr BYTE kReplyStatusBusy = 0xFE;
// Reply command byte of the receiver when the wireless device behind it does not answer.
inline constexpr BYTE kReceiverAbsentCommand = 0xAA;

// Requests and replies alike.
#pragma pack(push, 1)
struct CommandReport {
  BYTE reportId;     // always kCommandReportId
  BYTE checksum[2];  // little-endian low 16 bits of the sum of bytes 3 to 63
  BYTE command;      // echoed by the reply
  BYTE length;       // data bytes in this report
  BYTE offset[2];    // little-endian offset of the data in the device's area
  BYTE status;       // request: 0, or the offset's high byte of a 24-bit offset; reply: status
  BYTE data[kCommandDataSize];
};
#pragma pack(pop)
static_assert(sizeof(CommandReport) == kCommandReportSize);
static_assert(offsetof(CommandReport, data) == kCommandDataOffset);

// The checksum of a 64-byte report: the low 16 bits of the sum of bytes 3 to 63 as unsigned bytes.
WORD CommandChecksum(const BYTE* report);
// Stores the checksum of bytes 3 to 63 in bytes 1 and 2. Last step of building a request.
void SealCommandReport(BYTE* report);
// True when bytes 1 and 2 hold the checksum of bytes 3 to 63.
bool IsCommandReportSealed(const BYTE* report);

// Zeroes the 64-byte report and sets the report id and the command byte.
void InitCommandRequest(BYTE* report, BYTE command);
// Sets the data length (byte 4) and the offset: the low 16 bits in bytes 5 and 6, or with
// offset24 the low 24 bits in bytes 5 to 7. Does not touch the data or the checksum.
void SetCommandChunk(BYTE* report, BYTE length, DWORD offset, bool offset24 = false);
// The offset of a report: 16 bits, or 24 bits with offset24.
DWORD GetCommandOffset(const BYTE* report, bool offset24 = false);

// The status check every command makes after an exchange: an exchange result other than
// kLinkSuccess is returned unchanged; then status 0xFF gives kLinkStatusError and 0xFE
// kLinkStatusBusy; else kLinkSuccess. reply: at least 8 bytes.
LinkResult CheckCommandReply(LinkResult exchangeResult, const BYTE* reply);

// How a reply read answers a request with the given command byte.
enum class ReplyMatch {
  Echo,            // byte 3 echoes the command
  ReceiverAbsent,  // through the receiver, byte 3 is 0xAA (for another command)
  Other,           // a reply to something else: read again
};
ReplyMatch MatchReply(BYTE command, const BYTE* reply, bool throughReceiver);

// One trace line of up to 32 report bytes: "%02x" per byte, three spaces between the first four
// groups of four, two spaces between the later ones. 32 bytes give exactly
// "xx xx xx xx   xx xx xx xx   xx xx xx xx   xx xx xx xx  xx xx xx xx  ...  xx xx xx xx".
std::wstring FormatReportTraceLine(const BYTE* bytes, std::size_t count);
