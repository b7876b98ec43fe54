#include "device_core/device_link.h"

#include <algorithm>
#include <cstring>

#include "device_core/trace_log.h"

std::atomic<int> LongUploadFlag{0};

namespace {

constexpr DWORD kLongUploadReadMs = 50000;

// The in-flight count behind IsBusy, raised for the whole of one exchange.
class BusyScope {
 public:
  explicit BusyScope(std::atomic<int>& count) : m_count(count) { ++m_count; }
  ~BusyScope() { --m_count; }
  BusyScope(const BusyScope&) = delete;
  BusyScope& operator=(const BusyScope&) = delete;

 private:
  std::atomic<int>& m_count;
};

// "命令" or "返回", then the bytes in lines of 32.
void TraceReport(const wchar_t* title, const BYTE* bytes, std::size_t count) {
  DebugTrace(title);
  for (std::size_t start = 0; start < count; start += 32)
    DebugTrace(FormatReportTraceLine(bytes + start, std::min<std::size_t>(32, count - start)));
}

}  // namespace

CDeviceLink::~CDeviceLink() { m_open = 0; }

void CDeviceLink::SetLinkType(int linkType) {
  if (linkType == kLinkTypeReceiver) {
    m_wireless = 1;
    m_chunkSize = kChunkSizeReceiver;
  } else {
    m_wireless = 0;
    m_chunkSize = kChunkSizeWired;
  }
  NotifyFlagChange();
}

ChangeNotifier& CDeviceLink::AnyFlagChanges() {
  static ChangeNotifier notifier;
  return notifier;
}

bool CDeviceLink::SetMaxBlockLength(WORD length) {
  if (length > kMaxBlockLength) return false;
  m_maxBlockLength = length;
  return true;
}

LinkResult CDeviceLink::Transact(const BYTE* request, DWORD requestLength, BYTE* reply, DWORD replyLength,
                                 DWORD* bytesRead) {
  static constexpr Timeouts kTimeouts{5000, 1000, 5000, 5000};
  return Exchange(request, requestLength, reply, replyLength, bytesRead, kTimeouts, true);
}

LinkResult CDeviceLink::TransactQuiet(const BYTE* request, DWORD requestLength, BYTE* reply, DWORD replyLength,
                                      DWORD* bytesRead) {
  static constexpr Timeouts kTimeouts{500, 1000, 500, 1000};
  return Exchange(request, requestLength, reply, replyLength, bytesRead, kTimeouts, false);
}

LinkResult CDeviceLink::Exchange(const BYTE* request, DWORD requestLength, BYTE* reply, DWORD replyLength,
                                 DWORD* bytesRead, const Timeouts& timeouts, bool traced) {
  BusyScope busy(m_inFlight);
  if (bytesRead) *bytesRead = 0;
  // Byte 3 of the request and bytes 3 and 7 of the reply are read below.
  if (!request || requestLength < 4 || !reply || replyLength < 8) return kLinkNoReply;
  if (!m_open) return kLinkNoReply;
  const BYTE command = request[3];
  if (m_restricted && (command < 0x21 || command > 0x23)) return kLinkNoReply;

  BYTE report[kCommandReportSize] = {};
  std::memcpy(report, request, std::min<DWORD>(requestLength, kCommandReportSize));
  if (traced) TraceReport(L"命令", report, kCommandReportSize);

  const bool wireless = m_wireless != 0;
  CHidDevice& device = wireless ? m_receiver : m_wired;
  {
    CSingleLock io(&m_ioLock, TRUE);
    // A reply that came after an earlier exchange gave up on it (or a report the device sent
    // unasked) is still queued: dropped here, it can never be taken for this request's reply.
    device.FlushQueue();
    if (!device.WriteReport(report, kCommandReportSize, nullptr,
                            wireless ? timeouts.writeReceiver : timeouts.writeWired))
      return kLinkWriteFailed;
  }

  LinkResult result = kLinkNoReply;
  {
    CSingleLock io(&m_ioLock, TRUE);
    DWORD readMs = wireless ? timeouts.readReceiver : timeouts.readWired;
    if (traced && !wireless && LongUploadFlag.load() != 0) readMs = kLongUploadReadMs;
    // A reply to another command (a late one, or an input the device queued) is skipped once; a
    // reply that never echoes this command is no reply, never a success.
    for (int read = 0; read < 2; ++read) {
      DWORD got = 0;
      const bool ok = device.ReadReport(reply, replyLength, &got, readMs);
      if (bytesRead) *bytesRead = got;
      if (!ok) continue;
      const ReplyMatch match = MatchReply(command, reply, wireless);
      if (match == ReplyMatch::Echo) {
        result = kLinkSuccess;
        break;
      }
      if (match == ReplyMatch::ReceiverAbsent) {
        result = kLinkDeviceAbsent;
        break;
      }
    }
  }
  if (traced) TraceReport(L"返回", reply, std::min<DWORD>(replyLength, kCommandReportSize));
  return result;
}
