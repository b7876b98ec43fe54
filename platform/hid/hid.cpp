// The handle layer: backend choice, the handle table, report filtering by collection, the HidD_*
// calls and the interface-path format.
#include <algorithm>
#include <array>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <cwctype>
#include <map>
#include <mutex>

#include <set>

#include "platform/hid/backend.h"
#include "platform/win/wintrace.h"
#include "platform/win/wintypes.h"

namespace platform::hid {
namespace {

// Holds 0 for Hidraw and 1 for Emulated once chosen. CurrentBackend fills it on first use and
// SelectBackend overwrites it; it is atomic because either may run on any thread.
std::atomic<int> g_backend{-1};  // -1: not chosen yet

// State of one open handle, shared by the table and by the calls in progress on it. Everything but
// the error texts is set before the object enters the table and is not changed afterwards, so only
// those texts need a mutex.
struct HandleObject {
  BackendBase* backend = nullptr;
  InterfaceEntry entry;
  DWORD access = 0;
  // May be null; each transfer call tests it along with the access bits before using it.
  std::shared_ptr<Connection> connection;
  std::mutex errorMutex;
  std::wstring readError, otherError;

  // Replaces the text of one side, reads or everything else. Bytes are widened one by one without
  // decoding, so messages should be plain ASCII. A later success does not clear the text.
  void SetError(bool forReads, const std::string& text) {
    std::lock_guard lock(errorMutex);
    (forReads ? readError : otherError).assign(text.begin(), text.end());
  }
};

// The mutex guards both the counter and the map. Numbering starts at 1 because 0 would be the null
// handle that HidOpenInterface returns on failure. Numbers only go up, so a stale handle does not
// come to mean a newer one.
struct HandleTable {
  std::mutex mutex;
  std::uintptr_t next = 1;
  std::map<std::uintptr_t, std::shared_ptr<HandleObject>> handles;
};
HandleTable& Table() {
  static HandleTable* t = new HandleTable;  // handles may outlive static destruction order
  return *t;
}

// Uses the handle value only as a map key and returns a counted reference, or null when unknown.
// The reference keeps the object alive if another thread closes the handle meanwhile, and the
// table lock is gone before the caller starts a transfer, so a blocked read holds up no other
// handle.
std::shared_ptr<HandleObject> Find(HIDHANDLE h) {
  auto& t = Table();
  std::lock_guard lock(t.mutex);
  auto it = t.handles.find(reinterpret_cast<std::uintptr_t>(h));
  return it == t.handles.end() ? nullptr : it->second;
}

// Looked up anew on each call that takes a path or lists paths. Calls on an open handle go through
// its connection instead, so a later SelectBackend does not redirect them.
BackendBase& Current() { return CurrentBackend() == Backend::Emulated ? EmulatedBackend() : HidrawBackend(); }

// Returns FALSE so that callers can set the error and leave in one statement.
BOOL Fail(DWORD code) {
  SetLastError(code);
  return FALSE;
}

// Statuses without a case of their own become ERROR_GEN_FAILURE.
DWORD ErrorOf(IoStatus s) {
  switch (s) {
    case IoStatus::Ok: return ERROR_SUCCESS;
    case IoStatus::Timeout: return ERROR_TIMEOUT;
    case IoStatus::Aborted: return ERROR_OPERATION_ABORTED;
    case IoStatus::Disconnected: return ERROR_DEVICE_NOT_CONNECTED;
    default: return ERROR_GEN_FAILURE;
  }
}

// Callers ask for this text only after a status other than Ok; Ok itself would fall into the
// default.
const char* TextOf(IoStatus s) {
  switch (s) {
    case IoStatus::Timeout: return "timed out";
    case IoStatus::Aborted: return "aborted";
    case IoStatus::Disconnected: return "device disconnected";
    default: return "failed";
  }
}

// An output report checked against the collection, at its report's length: the caller's bytes
// when they reach that length (bytes past it are not sent), else a copy padded with zeros.
class OutputReport {
 public:
  // Two lengths matter: that of the report named by byte 0, and the collection's longest output
  // report. With 9 and 17 bytes, a 17-byte buffer sends its first 9 bytes, a 5-byte buffer is sent
  // as those 5 and 4 zeros, and 18 bytes are refused. After success m_data may point into the
  // caller's buffer or into this object, so both must stay in place until the transfer returns.
  bool Prepare(const HandleObject& h, const void* buffer, DWORD length) {
    if (!buffer || length == 0) return false;
    const auto* bytes = static_cast<const std::uint8_t*>(buffer);
    const CollectionCaps& caps = *h.entry.caps;
    const auto& ids = caps.reportIds[HidP_Output];
    // The search relies on reportIds being ascending. It also keeps a handle from sending a report
    // that belongs to another collection of the same interface.
    if (!std::binary_search(ids.begin(), ids.end(), bytes[0])) return false;
    const std::uint32_t need = caps.descriptor->ReportByteLength(HidP_Output, bytes[0]);
    // Measured against the longest report, not this one, because Windows callers commonly pass a
    // buffer of OutputReportByteLength whatever the id.
    if (length > caps.caps.OutputReportByteLength) return false;
    m_size = need;
    if (length >= need) {
      m_data = bytes;
      return true;
    }
    // A short report: padded in a buffer of the stack when it fits (the usual report is short).
    std::uint8_t* padded = need <= m_small.size() ? m_small.data() : (m_large.resize(need), m_large.data());
    // Here length is below need, so the copy fits and the subtraction on the next line cannot
    // wrap.
    std::memcpy(padded, bytes, length);
    std::memset(padded + length, 0, need - length);
    m_data = padded;
    return true;
  }
  const std::uint8_t* Data() const { return m_data; }
  std::size_t Size() const { return m_size; }

 private:
  const std::uint8_t* m_data = nullptr;
  std::size_t m_size = 0;
  // Left uninitialised on purpose of use: Prepare writes all the bytes that Size covers before
  // Data points here.
  std::array<std::uint8_t, 80> m_small;
  std::vector<std::uint8_t> m_large;
};

}  // namespace

// Settles the choice on first use; after that the environment is no longer consulted.
Backend CurrentBackend() {
  int b = g_backend.load();
  if (b < 0) {
    const char* env = std::getenv("PELLIX_HID");
    const int chosen = env && std::strcmp(env, "emulated") == 0 ? 1 : 0;
    // Stores only if the value is still -1, so a SelectBackend or another first call that got in
    // between wins. The reload below then picks up whichever value stands.
    g_backend.compare_exchange_strong(b, chosen);
    b = g_backend.load();
  }
  return b == 1 ? Backend::Emulated : Backend::Hidraw;
}

void SelectBackend(Backend backend) { g_backend = backend == Backend::Emulated ? 1 : 0; }

// Builds the path that SplitInterfacePath takes apart. A negative interfaceNumber leaves out
// "&mi_", and a collectionCount of 1 leaves out "&col". The GUID at the end is the Windows device
// interface class of HID devices.
std::wstring MakeInterfacePath(std::uint16_t vid, std::uint16_t pid, int interfaceNumber, std::size_t collection,
                               std::size_t collectionCount, const std::wstring& instance) {
  wchar_t hw[64];
  std::swprintf(hw, 64, L"vid_%04x&pid_%04x", vid, pid);
  std::wstring path = L"\\\\?\\hid#";
  path += hw;
  if (interfaceNumber >= 0) {
    std::swprintf(hw, 64, L"&mi_%02x", interfaceNumber & 0xFF);
    path += hw;
  }
  if (collectionCount > 1) {
    // The index counts from 0 and the path from 1, so index 3 gives "&col04". AddInterfaceEntries
    // stops at index 254, which gives "&colff", so the mask changes nothing for its entries.
    std::swprintf(hw, 64, L"&col%02x", static_cast<unsigned>((collection + 1) & 0xFF));
    path += hw;
  }
  path += L"#" + instance + L"#{4d1e55b2-f16f-11cf-88cb-001111000030}";
  return path;
}

// Gets the paths by way of a full Enumerate and drops the rest of each entry. On failure *paths is
// left as it was; HidEnumerateInterfacePaths does the clearing.
bool BackendBase::EnumeratePaths(std::vector<std::wstring>* paths, std::string* detail) {
  std::vector<InterfaceEntry> entries;
  if (!Enumerate(&entries, detail)) return false;
  paths->resize(entries.size());
  // Swapping takes each string without copying it; the entries are discarded right after.
  for (std::size_t i = 0; i < entries.size(); ++i) (*paths)[i].swap(entries[i].path);
  return true;
}

// Compares without regard to case, as Windows paths are compared. Characters are folded only where
// they differ, which keeps the usual exact match cheap.
bool SamePath(std::wstring_view a, std::wstring_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (a[i] != b[i] && std::towlower(a[i]) != std::towlower(b[i])) return false;
  return true;
}

// Accepts any letter case but returns the instance in lower case, so compare it accordingly.
// Without a "&col" marker the collection is 0. What follows the instance is not checked. A false
// return over a bad collection number comes after both outputs have been written, so use them only
// on true.
bool SplitInterfacePath(const std::wstring& path, std::wstring* instance, std::size_t* collection) {
  std::wstring lower(path);
  std::transform(lower.begin(), lower.end(), lower.begin(), [](wchar_t c) { return std::towlower(c); });
  const std::wstring prefix = L"\\\\?\\hid#";
  if (lower.compare(0, prefix.size(), prefix) != 0) return false;
  const std::size_t idEnd = lower.find(L'#', prefix.size());
  if (idEnd == std::wstring::npos) return false;
  const std::size_t instEnd = lower.find(L'#', idEnd + 1);
  if (instEnd == std::wstring::npos) return false;
  *instance = lower.substr(idEnd + 1, instEnd - idEnd - 1);
  *collection = 0;
  // Only the part before the instance is searched, so nothing in the instance text can pass for a
  // marker.
  const std::wstring hw = lower.substr(prefix.size(), idEnd - prefix.size());
  const std::size_t col = hw.find(L"&col");
  if (col != std::wstring::npos) {
    // The digits are hexadecimal: "&col10" is 16, hence index 15. wcstoul gives 0 when no digits
    // follow, so that case is refused together with "&col00", which would otherwise wrap when 1 is
    // subtracted.
    const unsigned long n = std::wcstoul(hw.c_str() + col + 4, nullptr, 16);
    if (n == 0 || n > 0xFF) return false;
    *collection = n - 1;
  }
  return true;
}

// Parses and traces what the parser refused or skipped. The notes of an accepted descriptor go to
// the trace only, while the parser's error text also goes to *why when given.
bool ParseInterfaceDescriptor(const std::wstring& who, const std::vector<std::uint8_t>& bytes, ReportDescriptor* out,
                              std::string* why) {
  std::string error;
  const bool ok = ParseReportDescriptor(bytes.data(), bytes.size(), out, &error);
  std::vector<std::string> lines;
  if (!ok) lines.push_back("report descriptor refused: " + error);
  else
    for (const std::string& note : out->notes) lines.push_back("report descriptor: " + note);
  // Shared by all calls in the process, so parsing the same interface again does not repeat its
  // lines. The text includes who, so two interfaces with the same problem each get a line.
  static std::mutex mutex;
  static std::set<std::wstring>* traced = new std::set<std::wstring>;
  for (const std::string& line : lines) {
    const std::wstring text = L"HID interface " + who + L": " + std::wstring(line.begin(), line.end()) + L"\n";
    {
      // Held only for the set; the trace output itself happens after the lock is released.
      std::lock_guard lock(mutex);
      if (traced->size() >= 4096) traced->clear();  // bounded: an old line may come again
      if (!traced->insert(text).second) continue;
    }
    OutputDebugStringW(text.c_str());
  }
  if (why) *why = error;
  return ok;
}

// Appends one entry per top-level collection, in descriptor order, to whatever *out already holds.
// The entries' caps are all built from the one shared descriptor.
void AddInterfaceEntries(const HIDD_ATTRIBUTES& attributes, int interfaceNumber, const std::wstring& instance,
                         const std::shared_ptr<const ReportDescriptor>& descriptor,
                         std::vector<InterfaceEntry>* out) {
  const std::size_t n = descriptor->collections.size();
  // Path numbers have two hexadecimal digits and start at 01, so 255 collections can be named;
  // later ones get no entry.
  for (std::size_t c = 0; c < n && c < 0xFF; ++c) {
    InterfaceEntry e;
    e.attributes = attributes;
    e.path = MakeInterfacePath(attributes.VendorID, attributes.ProductID, interfaceNumber, c, n, instance);
    e.caps = BuildCollectionCaps(descriptor, c);
    out->push_back(std::move(e));
  }
}

}  // namespace platform::hid

using platform::hid::Find;
using platform::hid::IoStatus;

// The backend's detail text is dropped here, as there is no handle to keep it on.
BOOL HidEnumerateInterfacePaths(std::vector<std::wstring>* paths) {
  if (!paths) return platform::hid::Fail(ERROR_INVALID_PARAMETER);
  std::string detail;
  if (!platform::hid::Current().EnumeratePaths(paths, &detail)) {
    paths->clear();
    return platform::hid::Fail(ERROR_GEN_FAILURE);
  }
  return TRUE;
}

BOOL HidInterfacePresent(LPCWSTR path) {
  if (!path) return platform::hid::Fail(ERROR_INVALID_PARAMETER);
  const DWORD error = platform::hid::Current().Probe(path);
  return error == ERROR_SUCCESS ? TRUE : platform::hid::Fail(error);
}

// The object is filled in completely before it enters the table, so no other thread can find a
// half-built one.
HIDHANDLE HidOpenInterface(LPCWSTR path, DWORD access, DWORD /*shareMode*/) {
  // An access of 0 passes this test; any bit besides the two generic ones is refused.
  if (!path || (access & ~(GENERIC_READ | GENERIC_WRITE))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto& backend = platform::hid::Current();
  platform::hid::OpenResult r = backend.Open(path, access);
  if (r.error != ERROR_SUCCESS) {
    SetLastError(r.error);
    return nullptr;
  }
  auto obj = std::make_shared<platform::hid::HandleObject>();
  obj->backend = &backend;
  obj->entry = std::move(r.entry);
  obj->access = access;
  obj->connection = std::move(r.connection);
  auto& t = platform::hid::Table();
  std::lock_guard lock(t.mutex);
  const std::uintptr_t id = t.next++;
  t.handles[id] = std::move(obj);
  return reinterpret_cast<HIDHANDLE>(id);
}

// The entry leaves the table first and the abort follows, so no new call can find the handle once
// its transfers are being ended. A second close gets ERROR_INVALID_HANDLE.
BOOL HidCloseInterface(HIDHANDLE handle) {
  // Declared outside the locked block so that, if this is the last reference, the object is
  // destroyed after the table mutex is released.
  std::shared_ptr<platform::hid::HandleObject> obj;
  {
    auto& t = platform::hid::Table();
    std::lock_guard lock(t.mutex);
    auto it = t.handles.find(reinterpret_cast<std::uintptr_t>(handle));
    if (it == t.handles.end()) return platform::hid::Fail(ERROR_INVALID_HANDLE);
    obj = std::move(it->second);
    t.handles.erase(it);
  }
  // A transfer still running holds its own reference; it ends now and the connection is
  // released when the last one has returned.
  if (obj->connection) obj->connection->Abort();
  return TRUE;
}

// Leaves the handle in the table: it must still be closed.
BOOL HidAbortTransfers(HIDHANDLE handle) {
  auto obj = Find(handle);
  if (!obj) return platform::hid::Fail(ERROR_INVALID_HANDLE);
  if (obj->connection) obj->connection->Abort();
  return TRUE;
}

BOOL HidReadReport(HIDHANDLE handle, void* buffer, DWORD length, DWORD* bytesRead, DWORD timeoutMs) {
  // Cleared before any check, so every failure path reports 0 bytes.
  if (bytesRead) *bytesRead = 0;
  auto obj = Find(handle);
  if (!obj) return platform::hid::Fail(ERROR_INVALID_HANDLE);
  if (!(obj->access & GENERIC_READ) || !obj->connection) {
    obj->SetError(true, "read: handle opened without read access");
    return platform::hid::Fail(ERROR_ACCESS_DENIED);
  }
  const platform::hid::CollectionCaps& caps = *obj->entry.caps;
  const DWORD reportLength = caps.caps.InputReportByteLength;
  // reportLength is the collection's longest input report with its id byte, and 0 when it has
  // none. Demanding that much room up front lets the copy below fit whichever report arrives.
  if (!buffer || reportLength == 0 || length < reportLength) {
    obj->SetError(true, "read: buffer shorter than the input report, or no input reports");
    return platform::hid::Fail(ERROR_INVALID_PARAMETER);
  }
  auto& conn = *obj->connection;
  const auto& ids = caps.reportIds[HidP_Input];
  // The deadline is fixed before anyone hears of the read, so a stepped clock cannot move it.
  const std::uint64_t deadline = platform::hid::DeadlineFrom(conn.NowMs(), timeoutMs);
  conn.ReadStarting(timeoutMs);
  std::vector<std::uint8_t> report;
  // Reports of other collections are dropped and the wait resumes with the same deadline, so their
  // traffic cannot stretch the time-out.
  for (;;) {
    std::string detail;
    const IoStatus st = conn.Read(&report, deadline, &detail);
    if (st != IoStatus::Ok) {
      obj->SetError(true, std::string("read: ") + platform::hid::TextOf(st) + (detail.empty() ? "" : ": " + detail));
      return platform::hid::Fail(platform::hid::ErrorOf(st));
    }
    // Another collection's report: not for this handle.
    if (report.empty() || !std::binary_search(ids.begin(), ids.end(), report[0])) continue;
    // With a reportLength of 17, a 9-byte report is copied, the other 8 bytes are zeroed and
    // *bytesRead becomes 17. The minimum guards the caller's buffer against a longer report.
    const std::size_t n = std::min<std::size_t>(report.size(), reportLength);
    std::memcpy(buffer, report.data(), n);
    std::memset(static_cast<std::uint8_t*>(buffer) + n, 0, reportLength - n);
    if (bytesRead) *bytesRead = reportLength;
    return TRUE;
  }
}

// Failures are recorded on the non-read side, so they leave the text of a reading thread alone.
BOOL HidWriteReport(HIDHANDLE handle, const void* buffer, DWORD length, DWORD* bytesWritten, DWORD timeoutMs) {
  if (bytesWritten) *bytesWritten = 0;
  auto obj = Find(handle);
  if (!obj) return platform::hid::Fail(ERROR_INVALID_HANDLE);
  if (!(obj->access & GENERIC_WRITE) || !obj->connection) {
    obj->SetError(false, "write: handle opened without write access");
    return platform::hid::Fail(ERROR_ACCESS_DENIED);
  }
  platform::hid::OutputReport report;
  if (!report.Prepare(*obj, buffer, length)) {
    obj->SetError(false, "write: not an output report of this collection");
    return platform::hid::Fail(ERROR_INVALID_PARAMETER);
  }
  std::string detail;
  const std::uint64_t deadline = platform::hid::DeadlineFrom(obj->connection->NowMs(), timeoutMs);
  const IoStatus st = obj->connection->Write(report.Data(), report.Size(), deadline, timeoutMs, &detail);
  if (st != IoStatus::Ok) {
    obj->SetError(false, std::string("write: ") + platform::hid::TextOf(st) + (detail.empty() ? "" : ": " + detail));
    return platform::hid::Fail(platform::hid::ErrorOf(st));
  }
  // This is the collection's longest report length, as Windows callers expect, even when the
  // report sent was shorter.
  if (bytesWritten) *bytesWritten = obj->entry.caps->caps.OutputReportByteLength;
  return TRUE;
}

// Returns a copy made under the lock, since another thread may be replacing the text.
std::wstring HidGetLastErrorText(HIDHANDLE handle, BOOL forReads) {
  auto obj = Find(handle);
  if (!obj) return {};
  std::lock_guard lock(obj->errorMutex);
  return forReads ? obj->readError : obj->otherError;
}

BOOLEAN HidD_GetAttributes(HIDHANDLE handle, PHIDD_ATTRIBUTES attributes) {
  auto obj = Find(handle);
  if (!obj) return static_cast<BOOLEAN>(platform::hid::Fail(ERROR_INVALID_HANDLE));
  if (!attributes) return static_cast<BOOLEAN>(platform::hid::Fail(ERROR_INVALID_PARAMETER));
  *attributes = obj->entry.attributes;
  // Set after the copy so that the caller gets the structure's real size; the Size passed in is
  // not checked.
  attributes->Size = sizeof(HIDD_ATTRIBUTES);
  return TRUE;
}

// The block gets its own share in the caps, which is why it outlives the handle.
BOOLEAN HidD_GetPreparsedData(HIDHANDLE handle, PHIDP_PREPARSED_DATA* preparsedData) {
  auto obj = Find(handle);
  if (!obj) return static_cast<BOOLEAN>(platform::hid::Fail(ERROR_INVALID_HANDLE));
  if (!preparsedData) return static_cast<BOOLEAN>(platform::hid::Fail(ERROR_INVALID_PARAMETER));
  *preparsedData = platform::hid::NewPreparsedData(obj->entry.caps);
  return TRUE;
}

// Takes no time-out, unlike HidWriteReport, but uses the same Prepare and so has the same id,
// padding and length rules.
BOOLEAN HidD_SetOutputReport(HIDHANDLE handle, PVOID reportBuffer, ULONG reportBufferLength) {
  auto obj = Find(handle);
  if (!obj) return static_cast<BOOLEAN>(platform::hid::Fail(ERROR_INVALID_HANDLE));
  if (!(obj->access & GENERIC_WRITE) || !obj->connection) return static_cast<BOOLEAN>(platform::hid::Fail(ERROR_ACCESS_DENIED));
  platform::hid::OutputReport report;
  if (!report.Prepare(*obj, reportBuffer, reportBufferLength)) {
    obj->SetError(false, "set output report: not an output report of this collection");
    return static_cast<BOOLEAN>(platform::hid::Fail(ERROR_INVALID_PARAMETER));
  }
  std::string detail;
  const IoStatus st = obj->connection->SetOutputReport(report.Data(), report.Size(), &detail);
  if (st != IoStatus::Ok) {
    obj->SetError(false, std::string("set output report: ") + platform::hid::TextOf(st) +
                             (detail.empty() ? "" : ": " + detail));
    return static_cast<BOOLEAN>(platform::hid::Fail(platform::hid::ErrorOf(st)));
  }
  return TRUE;
}

// Needs read access because it acts on the input queue, yet its errors go to the non-read text, so
// a thread blocked in a read keeps its own.
BOOLEAN HidD_FlushQueue(HIDHANDLE handle) {
  auto obj = Find(handle);
  if (!obj) return static_cast<BOOLEAN>(platform::hid::Fail(ERROR_INVALID_HANDLE));
  if (!(obj->access & GENERIC_READ) || !obj->connection) {
    obj->SetError(false, "flush: handle opened without read access");
    return static_cast<BOOLEAN>(platform::hid::Fail(ERROR_ACCESS_DENIED));
  }
  std::string detail;
  const IoStatus st = obj->connection->Flush(&detail);
  if (st != IoStatus::Ok) {
    obj->SetError(false, std::string("flush: ") + platform::hid::TextOf(st) + (detail.empty() ? "" : ": " + detail));
    return static_cast<BOOLEAN>(platform::hid::Fail(platform::hid::ErrorOf(st)));
  }
  return TRUE;
}
