// A device's 64-byte command channel: one command report written, one reply of the same form
// read back and matched by its command byte; and the device's command set on top of it.
#pragma once

#include <atomic>

#include "device_core/change_notifier.h"
#include "device_core/command_report.h"
#include "device_core/hid_device.h"
#include "device_core/upload_progress.h"
#include "platform/win/winmsg.h"
#include "platform/win/winsync.h"
#include "platform/win/wintypes.h"

// Set by the main window while a confirmed animation upload to the keyboard's screen runs: a
// wired reply may then take 50 seconds.
extern std::atomic<int> LongUploadFlag;


// Link types for SetLinkType: the receiver; every other value selects the wired interface.
inline constexpr int kLinkTypeReceiver = 2;
inline constexpr int kLinkTypeWired = 1;
inline constexpr BYTE kChunkSizeWired = 56;
inline constexpr BYTE kChunkSizeReceiver = 24;
inline constexpr WORD kMaxBlockLength = 512;
// The most screen data one 0x21 transfer carries: its offsets are 24 bits.
inline constexpr DWORD kMaxScreenDataLength = 1u << 24;
// Bytes of the device-information block (command 0x03).
inline constexpr DWORD kDeviceInfoSize = 37;

class CDeviceLink {
 public:
  CDeviceLink() = default;
  ~CDeviceLink();
  CDeviceLink(const CDeviceLink&) = delete;
  CDeviceLink& operator=(const CDeviceLink&) = delete;

  // One exchange: the request (padded with zeros or cut to 64 bytes) is traced as "命令" and
  // written (input reports still queued on the interface are discarded first, so a late reply
  // to an earlier exchange cannot answer this one), then up to two reads look for a reply that
  // echoes its command byte; the reply
  // buffer's first bytes are traced as "返回". Results:
  //   1    a reply echoed the command byte (its status is the caller's to check)
  //   0    not sent (closed, refused in restricted mode, request under 4 or reply buffer under
  //        8 bytes) or no echoing reply in two reads; nothing is traced when not sent
  //   -1   the write failed; nothing is read or traced for the reply
  //   -101 through the receiver, a reply carried 0xAA: the wireless device is absent
  // Time-outs: write 5000 ms through the receiver, 1000 ms wired; reads 5000 ms, wired 50000 ms
  // while LongUploadFlag is set. bytesRead (may be null): bytes of the last read.
  LinkResult Transact(const BYTE* request, DWORD requestLength, BYTE* reply, DWORD replyLength, DWORD* bytesRead);
  // The same without any trace and with short time-outs (write 500 ms through the receiver,
  // 1000 ms wired; read 500 ms through the receiver, 1000 ms wired): the light-frame stream.
  LinkResult TransactQuiet(const BYTE* request, DWORD requestLength, BYTE* reply, DWORD replyLength,
                           DWORD* bytesRead);

  // 2 selects the receiver (wireless, chunks of 24 bytes); any other value the wired interface
  // (chunks of 56 bytes).
  void SetLinkType(int linkType);
  // The length of the table commands 0x07, 0x08, 0x09 and the base of 0x1B. A length above 512
  // is refused (false, the old length kept).
  bool SetMaxBlockLength(WORD length);
  WORD GetMaxBlockLength() const { return m_maxBlockLength; }
  BYTE GetChunkSize() const { return m_chunkSize; }

  // --- The command set. Every operation returns a LinkResult (1, 0, -1, -101, -102 for reply
  // status 0xFF, -103 for 0xFE, -201 for a page out of range) and stops at the first failing
  // exchange. Data travels in chunks of the link's chunk size (56 wired, 24 wireless), the offset
  // of each chunk being the running position in the caller's data plus the base offset; a length
  // of 0 sends nothing and gives 1. A null buffer with a length gives 0 without I/O. The command
  // lock is held around each exchange (not around a whole operation) unless noted.
  LinkResult BeginCommand();                                    // 0x01
  LinkResult EndCommand(int unused = 0);                        // 0x02, after a 10 ms wait
  // 0x03: the 37-byte device-information block; the buffer is written only when every chunk
  // succeeded.
  LinkResult ReadDeviceInfo(BYTE* info);
  LinkResult ReadConfig(BYTE* buffer, DWORD length, DWORD baseOffset);         // 0x05
  LinkResult WriteConfig(const BYTE* data, DWORD length, DWORD baseOffset);    // 0x06
  LinkResult ReadKeyCodes(BYTE* buffer);                  // 0x07, max block length bytes
  LinkResult ReadKeyMap(BYTE* buffer, int page);          // 0x08, max block length bytes; page 0 only
  LinkResult WriteKeyMap(const BYTE* data, int page);     // 0x09, max block length bytes; page 0 only
  LinkResult ReadKeyColors(BYTE* buffer, DWORD length, int page, int stride);         // 0x0A
  // 0x0B: under the light-stream lock, so colour writes and light frames exclude each other but
  // never wait for the command lock.
  LinkResult WriteKeyColors(const BYTE* data, DWORD length, int page, int stride);
  // 0x12: the light-frame stream. Under the light-stream lock with the quiet exchange; a chunk
  // that comes while any exchange of this link runs is dropped ("放弃灯光数据" traced) and counts
  // as sent.
  LinkResult StreamLightFrame(const BYTE* data, DWORD length);
  LinkResult ReadMacroArea(BYTE* buffer, DWORD length);          // 0x14
  LinkResult WriteMacroArea(const BYTE* data, DWORD length);     // 0x15
  // 0x17: chunks of 56 bytes on either link, no lock.
  LinkResult WriteShootData(const BYTE* data, DWORD length);
  // 0x1A: one exchange of at most 56 bytes (a longer length gives 0 without I/O).
  LinkResult ReadStatus(BYTE* buffer, DWORD length, DWORD offset);
  LinkResult ReadLedMap(BYTE* buffer);                    // 0x1B, max block length / 3 bytes
  LinkResult StartLightControl();                         // 0x1C
  // 0x21: 24-bit offsets; waits 500 ms after the first chunk; posts UWM_UPDATE_PROGRESS to the
  // progress window (may be null) when the percentage changes or every 100th chunk, and wParam 1
  // at the end, also after a failed chunk, so the window never waits for an end that does not
  // come. More than kMaxScreenDataLength bytes (past what 24-bit offsets reach) are refused with
  // 0 before anything is sent (the end is posted).
  LinkResult WriteScreenData(const BYTE* data, DWORD length, HWND progressWnd);
  LinkResult PrepareScreenUpload();                       // 0x23
  LinkResult WriteBlock29(const BYTE* data, DWORD length, DWORD baseOffset);   // 0x29, as 0x06
  // 0xAA: true at once on a wired link; through the receiver true only when the receiver answers
  // with byte 8 0xFF and a status other than 0xFF and 0xFE. Every failure is false.
  bool IsDeviceOnline();

  // --- State the owners set and read.
  // Open: 1 while the owner holds the chosen interface open; every exchange is refused while 0.
  void SetOpen(BOOL open) {
    m_open = open ? 1 : 0;
    NotifyFlagChange();
  }
  BOOL IsOpen() const { return m_open.load(); }
  // Restricted mode: only commands 0x21 to 0x23 are sent (the keyboard's screen upload).
  void SetRestrictedMode(BOOL restricted) { m_restricted = restricted ? 1 : 0; }
  BOOL IsRestrictedMode() const { return m_restricted.load(); }
  // Sync flag: not read by the link; the device's lighting threads skip their frames while set.
  void SetSyncFlag(BOOL sync) {
    m_sync = sync ? 1 : 0;
    NotifyFlagChange();
  }
  BOOL GetSyncFlag() const { return m_sync.load(); }
  // The device's lighting threads render nothing: the link is closed or its light is held.
  bool IsLightingIdle() const { return !m_open.load() || m_sync.load(); }
  // Wireless: the traffic goes through the receiver interface. SetLinkType also sets it.
  void SetWireless(BOOL wireless) {
    m_wireless = wireless ? 1 : 0;
    NotifyFlagChange();
  }
  BOOL IsWireless() const { return m_wireless.load(); }
  // Busy while at least one exchange of this link runs, refused ones included.
  BOOL IsBusy() const { return m_inFlight.load() > 0; }

  // Told after every write of the open, sync and wireless flags: the device's own lighting and
  // stream threads watch it.
  ChangeNotifier& FlagChanges() { return m_flagChanges; }
  // Told after every such write on any link: the light-sync thread watches it.
  static ChangeNotifier& AnyFlagChanges();

  CHidDevice& GetWiredInterface() { return m_wired; }
  CHidDevice& GetReceiverInterface() { return m_receiver; }
  // Guards each single transfer and the owner's (re)opening of the interfaces.
  CCriticalSection& GetIoLock() { return m_ioLock; }
  // Taken by no link operation: the keyboard and the mouse hold it while they open or close the
  // receiver interface of their input link.
  CCriticalSection& GetInputChannelLock() { return m_inputChannelLock; }
  CCriticalSection& GetCommandLock() { return m_commandLock; }
  CCriticalSection& GetLightStreamLock() { return m_lightStreamLock; }

 private:
  struct Timeouts {
    DWORD writeReceiver, writeWired, readReceiver, readWired;
  };
  enum class Lock { Command, LightStream, None };
  struct Chunking;
  LinkResult Exchange(const BYTE* request, DWORD requestLength, BYTE* reply, DWORD replyLength, DWORD* bytesRead,
                      const Timeouts& timeouts, bool traced);
  LinkResult RunChunked(const Chunking& plan);
  // Plans over the link's chunk size: a read into buffer, or a write of data, of length bytes
  // from baseOffset, under the command lock.
  Chunking ReadPlan(BYTE command, BYTE* buffer, DWORD length, DWORD baseOffset = 0) const;
  Chunking WritePlan(BYTE command, const BYTE* data, DWORD length, DWORD baseOffset = 0) const;
  LinkResult SimpleCommand(BYTE command);
  LinkResult LockedExchange(Lock lock, bool quiet, const BYTE* request, BYTE* reply);
  void NotifyFlagChange() {
    m_flagChanges.Notify();
    AnyFlagChanges().Notify();
  }

  std::atomic<WORD> m_maxBlockLength{kMaxBlockLength};
  std::atomic<int> m_inFlight{0};
  std::atomic<int> m_restricted{0};
  std::atomic<int> m_open{0};
  std::atomic<int> m_sync{0};
  CHidDevice m_wired;
  CHidDevice m_receiver;
  CCriticalSection m_ioLock;
  CCriticalSection m_inputChannelLock;
  CCriticalSection m_commandLock;
  CCriticalSection m_lightStreamLock;
  std::atomic<int> m_wireless{0};
  std::atomic<BYTE> m_chunkSize{kChunkSizeReceiver};
  ChangeNotifier m_flagChanges;
};
