// The device's command set: one operation per command byte, built on the exchange.
#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>
#include <string>

#include "device_core/device_link.h"
#include "device_core/trace_log.h"
#include "platform/win/winclock.h"

namespace {

// Of these, only kCmdScreenData and kCmdPrepareScreen lie in the range that Exchange lets through
// in restricted mode. kCmdOnline has the same value as kReceiverAbsentCommand, which
// IsDeviceOnline has to allow for.
enum : BYTE {
  kCmdBegin = 0x01,
  kCmdEnd = 0x02,
  kCmdDeviceInfo = 0x03,
  kCmdReadConfig = 0x05,
  kCmdWriteConfig = 0x06,
  kCmdReadKeyCodes = 0x07,
  kCmdReadKeyMap = 0x08,
  kCmdWriteKeyMap = 0x09,
  kCmdReadKeyColors = 0x0A,
  kCmdWriteKeyColors = 0x0B,
  kCmdLightFrame = 0x12,
  kCmdReadMacro = 0x14,
  kCmdWriteMacro = 0x15,
  kCmdShootData = 0x17,
  kCmdReadStatus = 0x1A,
  kCmdReadLedMap = 0x1B,
  kCmdStartLightControl = 0x1C,
  kCmdScreenData = 0x21,
  kCmdPrepareScreen = 0x23,
  kCmdWriteBlock29 = 0x29,
  kCmdOnline = 0xAA,
};

// The key-map area is addressed in pages of this many bytes.
constexpr DWORD kKeyMapPageSize = 512;
constexpr DWORD kScreenFirstChunkPauseMs = 500;
constexpr DWORD kEndCommandPauseMs = 10;

// Progress of screen uploads, kept across uploads for the whole program.
std::atomic<unsigned> g_screenChunkCounter{0};
std::atomic<int> g_screenLastPercent{0};

}  // namespace

// The plan of one RunChunked call. The data pointers are borrowed, so the caller's buffers must
// stay valid until that call returns.
struct CDeviceLink::Chunking {
  BYTE command = 0;
  const BYTE* writeData = nullptr;  // a write: each chunk's bytes go from request byte 8
  BYTE* readData = nullptr;         // a read: reply bytes from 8 go to the chunk's position
  DWORD length = 0;
  DWORD baseOffset = 0;
  // Must be 1 to 56: with 0 the loop in RunChunked would not advance, and more than 56 would run
  // past the report's data area.
  BYTE chunkSize = kChunkSizeWired;
  Lock lock = Lock::Command;
  bool quiet = false;
  bool offset24 = false;        // 0x21: bytes 5 to 7 hold the offset
  bool dropWhileBusy = false;   // the light-frame stream
  // Called after each successful chunk with its position and length.
  std::function<void(DWORD position, DWORD chunk)> afterChunk;
};

CDeviceLink::Chunking CDeviceLink::ReadPlan(BYTE command, BYTE* buffer, DWORD length, DWORD baseOffset) const {
  Chunking plan;
  plan.command = command;
  plan.readData = buffer;
  plan.length = length;
  plan.baseOffset = baseOffset;
  // Copied once, so a SetLinkType during the transfer does not change the step between chunks.
  plan.chunkSize = m_chunkSize;
  return plan;
}

CDeviceLink::Chunking CDeviceLink::WritePlan(BYTE command, const BYTE* data, DWORD length, DWORD baseOffset) const {
  // The null read buffer makes RunChunked ignore the data bytes of the replies; only their status
  // counts.
  Chunking plan = ReadPlan(command, nullptr, length, baseOffset);
  plan.writeData = data;
  return plan;
}

LinkResult CDeviceLink::LockedExchange(Lock lock, bool quiet, const BYTE* request, BYTE* reply) {
  CCriticalSection* section = lock == Lock::Command ? &m_commandLock
                              : lock == Lock::LightStream ? &m_lightStreamLock
                                                           : nullptr;
  // Held until the exchange has returned and then released, so another thread's command can come
  // between two chunks of a long transfer.
  CSingleLock guard(section, TRUE);
  return quiet ? TransactQuiet(request, kCommandReportSize, reply, kCommandReportSize, nullptr)
               : Transact(request, kCommandReportSize, reply, kCommandReportSize, nullptr);
}

LinkResult CDeviceLink::RunChunked(const Chunking& plan) {
  // A length of 0 passes even with null pointers; the loop then does nothing and the result is
  // kLinkSuccess.
  if (plan.length > 0 && !plan.writeData && !plan.readData) return kLinkNoReply;
  BYTE request[kCommandReportSize];
  BYTE reply[kCommandReportSize] = {};
  InitCommandRequest(request, plan.command);
  // The request lives across the chunks: bytes of an earlier, longer chunk stay beyond a shorter
  // last chunk and count in its checksum, as the devices have always received them.
  for (DWORD position = 0; position < plan.length; position += plan.chunkSize) {
    // 130 bytes in chunks of 56 go as 56, 56 and 18, at positions 0, 56 and 112.
    const DWORD chunk = std::min<DWORD>(plan.chunkSize, plan.length - position);
    // Asked before this chunk's own exchange raises the in-flight count, so only other exchanges
    // make the link busy. The loop moves on past a dropped chunk and does not send it later; even
    // a frame with all its chunks dropped ends in kLinkSuccess.
    if (plan.dropWhileBusy && IsBusy()) {
      DebugTrace(L"放弃灯光数据");
      continue;
    }
    // The device sees base offset plus position, while the caller's buffer is indexed by position
    // alone.
    SetCommandChunk(request, static_cast<BYTE>(chunk), plan.baseOffset + position, plan.offset24);
    if (plan.writeData) std::memcpy(request + kCommandDataOffset, plan.writeData + position, chunk);
    // Sealed anew for each chunk, after the length, offset and data, since the checksum covers
    // them all.
    SealCommandReport(request);
    const LinkResult result = CheckCommandReply(LockedExchange(plan.lock, plan.quiet, request, reply), reply);
    // Earlier chunks are not undone: a failed write has already changed part of the device's area,
    // and a failed read has filled the front of the buffer.
    if (result != kLinkSuccess) return result;
    if (plan.readData) std::memcpy(plan.readData + position, reply + kCommandDataOffset, chunk);
    if (plan.afterChunk) plan.afterChunk(position, chunk);
  }
  return kLinkSuccess;
}

// Bytes 4 to 63 stay zero, so the checksum equals the command byte: 0x1C goes out as 04 1C 00 1C
// and then zeros.
LinkResult CDeviceLink::SimpleCommand(BYTE command) {
  BYTE request[kCommandReportSize];
  BYTE reply[kCommandReportSize] = {};
  InitCommandRequest(request, command);
  SealCommandReport(request);
  return CheckCommandReply(LockedExchange(Lock::Command, false, request, reply), reply);
}

LinkResult CDeviceLink::BeginCommand() { return SimpleCommand(kCmdBegin); }

LinkResult CDeviceLink::EndCommand(int) {
  // The wait comes before the command lock is taken, so it holds up no other command.
  Sleep(kEndCommandPauseMs);
  return SimpleCommand(kCmdEnd);
}

LinkResult CDeviceLink::StartLightControl() { return SimpleCommand(kCmdStartLightControl); }

LinkResult CDeviceLink::PrepareScreenUpload() { return SimpleCommand(kCmdPrepareScreen); }

LinkResult CDeviceLink::ReadDeviceInfo(BYTE* info) {
  if (!info) return kLinkNoReply;
  BYTE block[kDeviceInfoSize] = {};
  // 37 bytes are one chunk on a wired link, but 24 and 13 through the receiver, where the second
  // can fail after the first succeeded; hence the local block.
  Chunking plan = ReadPlan(kCmdDeviceInfo, block, kDeviceInfoSize);
  const LinkResult result = RunChunked(plan);
  if (result == kLinkSuccess) std::memcpy(info, block, kDeviceInfoSize);
  return result;
}

LinkResult CDeviceLink::ReadConfig(BYTE* buffer, DWORD length, DWORD baseOffset) {
  return RunChunked(ReadPlan(kCmdReadConfig, buffer, length, baseOffset));
}

LinkResult CDeviceLink::WriteConfig(const BYTE* data, DWORD length, DWORD baseOffset) {
  return RunChunked(WritePlan(kCmdWriteConfig, data, length, baseOffset));
}

LinkResult CDeviceLink::WriteBlock29(const BYTE* data, DWORD length, DWORD baseOffset) {
  return RunChunked(WritePlan(kCmdWriteBlock29, data, length, baseOffset));
}

LinkResult CDeviceLink::ReadKeyCodes(BYTE* buffer) {
  // The buffer must hold GetMaxBlockLength() bytes. At 512 that is 10 wired chunks or 22 through
  // the receiver, the last one of 8 bytes either way.
  return RunChunked(ReadPlan(kCmdReadKeyCodes, buffer, m_maxBlockLength));
}

LinkResult CDeviceLink::ReadKeyMap(BYTE* buffer, int page) {
  if (page != 0) return kLinkPageOutOfRange;
  return RunChunked(ReadPlan(kCmdReadKeyMap, buffer, m_maxBlockLength, static_cast<DWORD>(page) * kKeyMapPageSize));
}

LinkResult CDeviceLink::WriteKeyMap(const BYTE* data, int page) {
  if (page != 0) return kLinkPageOutOfRange;
  return RunChunked(WritePlan(kCmdWriteKeyMap, data, m_maxBlockLength, static_cast<DWORD>(page) * kKeyMapPageSize));
}

LinkResult CDeviceLink::ReadKeyColors(BYTE* buffer, DWORD length, int page, int stride) {
  // The page becomes a base offset: page 1 with a stride of 512 starts at 512, sent as 00 02. Only
  // the low 16 bits of an offset reach the report.
  return RunChunked(ReadPlan(kCmdReadKeyColors, buffer, length, static_cast<DWORD>(page) * static_cast<DWORD>(stride)));
}

LinkResult CDeviceLink::WriteKeyColors(const BYTE* data, DWORD length, int page, int stride) {
  Chunking plan = WritePlan(kCmdWriteKeyColors, data, length, static_cast<DWORD>(page) * static_cast<DWORD>(stride));
  // dropWhileBusy stays off, so unlike a light frame a colour write waits for its turn and is not
  // skipped.
  plan.lock = Lock::LightStream;
  return RunChunked(plan);
}

LinkResult CDeviceLink::StreamLightFrame(const BYTE* data, DWORD length) {
  Chunking plan = WritePlan(kCmdLightFrame, data, length);
  plan.lock = Lock::LightStream;
  plan.quiet = true;
  plan.dropWhileBusy = true;
  return RunChunked(plan);
}

LinkResult CDeviceLink::ReadMacroArea(BYTE* buffer, DWORD length) {
  return RunChunked(ReadPlan(kCmdReadMacro, buffer, length));
}

LinkResult CDeviceLink::WriteMacroArea(const BYTE* data, DWORD length) {
  return RunChunked(WritePlan(kCmdWriteMacro, data, length));
}

LinkResult CDeviceLink::WriteShootData(const BYTE* data, DWORD length) {
  Chunking plan;
  plan.command = kCmdShootData;
  plan.writeData = data;
  plan.length = length;
  plan.chunkSize = kChunkSizeWired;  // whatever the link
  // The exchanges still take the I/O lock inside Exchange and still count for IsBusy, so
  // light-frame chunks that come meanwhile are dropped.
  plan.lock = Lock::None;
  return RunChunked(plan);
}

LinkResult CDeviceLink::ReadStatus(BYTE* buffer, DWORD length, DWORD offset) {
  // One reply carries at most 56 data bytes, and the request is not split to the link's chunk
  // size. A length of 0 still sends the command and returns its status, unlike the chunked
  // operations.
  if (length > kCommandDataSize || (length > 0 && !buffer)) return kLinkNoReply;
  BYTE request[kCommandReportSize];
  BYTE reply[kCommandReportSize] = {};
  InitCommandRequest(request, kCmdReadStatus);
  SetCommandChunk(request, static_cast<BYTE>(length), offset);
  SealCommandReport(request);
  const LinkResult result = CheckCommandReply(LockedExchange(Lock::Command, false, request, reply), reply);
  if (result == kLinkSuccess && length > 0) std::memcpy(buffer, reply + kCommandDataOffset, length);
  return result;
}

LinkResult CDeviceLink::ReadLedMap(BYTE* buffer) {
  Chunking plan;
  plan.command = kCmdReadLedMap;
  plan.readData = buffer;
  // The division rounds down: 512 gives 170 bytes, which the buffer must hold.
  plan.length = m_maxBlockLength / 3;
  plan.chunkSize = m_chunkSize;
  return RunChunked(plan);
}

LinkResult CDeviceLink::WriteScreenData(const BYTE* data, DWORD length, HWND progressWnd) {
  // The progress window closes on the end message: it is posted however the transfer ended.
  if (length > kMaxScreenDataLength) {
    DebugTrace(L"WriteScreenData: " + std::to_wstring(length) + L" bytes pass the 24-bit offsets; nothing sent");
    if (progressWnd) PostMessageW(progressWnd, UWM_UPDATE_PROGRESS, 1, 0);
    return kLinkNoReply;
  }
  Chunking plan = WritePlan(kCmdScreenData, data, length);
  plan.offset24 = true;
  // Runs after the chunk's exchange has released the command lock, so the pause does not block
  // other commands. It is called only for a sent chunk, so length is not 0 in the division.
  plan.afterChunk = [length, progressWnd](DWORD position, DWORD chunk) {
    // The device needs time after the upload's first chunk before it takes more.
    if (position == 0) Sleep(kScreenFirstChunkPauseMs);
    const unsigned counter = ++g_screenChunkCounter;
    // The fraction is cut off: of 1000 bytes, a first chunk of 56 gives 5, and only the last chunk
    // gives 100.
    const int percent = static_cast<int>(static_cast<double>(position + chunk) / length * 100.0);
    // Both values carry over from earlier uploads and are shared by all links, so the every-100th
    // message does not count from this upload's first chunk.
    if (progressWnd && (percent != g_screenLastPercent.load() || counter % 100 == 0))
      PostMessageW(progressWnd, UWM_UPDATE_PROGRESS, 0, percent);
    g_screenLastPercent = percent;
  };
  const LinkResult result = RunChunked(plan);
  if (progressWnd) PostMessageW(progressWnd, UWM_UPDATE_PROGRESS, 1, 0);
  return result;
}

bool CDeviceLink::IsDeviceOnline() {
  // No exchange is made here, so a wired link gives true even while it is closed.
  if (!m_wireless) return true;
  BYTE request[kCommandReportSize];
  BYTE reply[kCommandReportSize] = {};
  InitCommandRequest(request, kCmdOnline);
  SealCommandReport(request);
  // The command byte is itself 0xAA, and MatchReply tests for an echo first, so a 0xAA reply
  // counts as success here and never as kLinkDeviceAbsent. Whether the device is there has to be
  // read from bytes 8 and 7.
  if (LockedExchange(Lock::Command, false, request, reply) != kLinkSuccess) return false;
  return reply[kCommandDataOffset] == 0xFF && reply[7] != kReplyStatusError && reply[7] != kReplyStatusBusy;
}
