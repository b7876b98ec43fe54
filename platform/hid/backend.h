// Internal: what the handle layer (hid.cpp) needs of a backend, and the interface-path format
// both backends share.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/hid/descriptor.h"

namespace platform::hid {

enum class IoStatus { Ok, Timeout, Aborted, Disconnected, Failed };

inline constexpr std::uint64_t kNoDeadline = UINT64_MAX;
inline std::uint64_t DeadlineFrom(std::uint64_t now, std::uint32_t timeoutMs) {
  return timeoutMs == INFINITE ? kNoDeadline : now + timeoutMs;
}

// An open transport to one interface (all its collections). The handle layer filters the
// reports by collection, pads them and keeps the time-out across filtered reports.
class Connection {
 public:
  virtual ~Connection() = default;
  // The clock the time-outs run on, in milliseconds.
  virtual std::uint64_t NowMs() const = 0;
  // A read call begins with this time-out (the emulated bus records it for its tests).
  virtual void ReadStarting(std::uint32_t /*timeoutMs*/) {}
  // Waits until the deadline (on NowMs's scale; kNoDeadline: no limit) for the next input report
  // of the interface and stores it with its id byte first (0 prepended when the interface
  // numbers no reports).
  virtual IoStatus Read(std::vector<std::uint8_t>* report, std::uint64_t deadline, std::string* detail) = 0;
  // Drops the input reports that have come in and not been read, without waiting for more.
  virtual IoStatus Flush(std::string* detail) = 0;
  // Sends an output report (id byte first) on the interrupt pipe, waiting until the deadline
  // for the device to take it. timeoutMs is the caller's, for the record.
  virtual IoStatus Write(const std::uint8_t* report, std::size_t length, std::uint64_t deadline,
                         std::uint32_t timeoutMs, std::string* detail) = 0;
  // Sends an output report through the control pipe.
  virtual IoStatus SetOutputReport(const std::uint8_t* report, std::size_t length, std::string* detail) = 0;
  // Any thread: ends every transfer in progress and every later one with Aborted.
  virtual void Abort() = 0;
};

// What a backend lists for one interface path.
struct InterfaceEntry {
  std::wstring path;
  HIDD_ATTRIBUTES attributes{};
  std::shared_ptr<const CollectionCaps> caps;
};

struct OpenResult {
  DWORD error = ERROR_SUCCESS;  // ERROR_SUCCESS: opened
  InterfaceEntry entry;
  std::shared_ptr<Connection> connection;  // null when opened with access 0
  std::string detail;
};

class BackendBase {
 public:
  virtual ~BackendBase() = default;
  virtual bool Enumerate(std::vector<InterfaceEntry>* entries, std::string* detail) = 0;
  virtual OpenResult Open(const std::wstring& path, DWORD access) = 0;
  // The paths of Enumerate's entries, in its order, written over *paths (its strings are reused,
  // so a listing like the last one allocates nothing). *paths is unchanged on failure.
  virtual bool EnumeratePaths(std::vector<std::wstring>* paths, std::string* detail);
  // What Open with access 0 answers for the path (ERROR_SUCCESS: present), without its result.
  virtual DWORD Probe(std::wstring_view path) { return Open(std::wstring(path), 0).error; }
};

BackendBase& HidrawBackend();
BackendBase& EmulatedBackend();

// Interface paths. interfaceNumber -1: no "&mi_"; collectionCount 1: no "&col".
std::wstring MakeInterfacePath(std::uint16_t vid, std::uint16_t pid, int interfaceNumber, std::size_t collection,
                               std::size_t collectionCount, const std::wstring& instance);
// Whether two interface paths name the same interface: equal but for case (each character as
// towlower folds it), as Windows compares device paths. Allocates nothing: the hot-plug thread
// probes every claimed interface this way ten times a second.
bool SamePath(std::wstring_view a, std::wstring_view b);
// Splits a path made by MakeInterfacePath: the instance text and the 0-based collection index.
bool SplitInterfacePath(const std::wstring& path, std::wstring* instance, std::size_t* collection);

// Parses the report descriptor of an interface. A refusal (why) or what the parser skipped goes
// to the trace, naming the interface by `who`, once per interface and text: the listing runs
// every 100 ms and would repeat it.
bool ParseInterfaceDescriptor(const std::wstring& who, const std::vector<std::uint8_t>& bytes, ReportDescriptor* out,
                              std::string* why);

// One InterfaceEntry per top-level collection of a parsed descriptor.
void AddInterfaceEntries(const HIDD_ATTRIBUTES& attributes, int interfaceNumber, const std::wstring& instance,
                         const std::shared_ptr<const ReportDescriptor>& descriptor,
                         std::vector<InterfaceEntry>* out);

}  // namespace platform::hid
