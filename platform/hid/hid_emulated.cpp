// The emulated backend: a process-wide bus of plugged devices. Waits run on the program clock
// (platform_win events), so a test in manual-clock mode steps time instead of sleeping.
#include "platform/hid/hid_emulated.h"

#include <algorithm>
#include <atomic>
#include <deque>
#include <map>
#include <mutex>

#include "platform/hid/backend.h"
#include "platform/win/winclock.h"
#include "platform/win/src/hub.h"

namespace platform::hid {
namespace {

namespace core = platform::detail;

using emulated::Device;
using emulated::DeviceSpec;
using emulated::Take;
using emulated::Target;

// Like a hidraw reader's buffer: the oldest report is dropped when a reader falls behind.
constexpr std::size_t kQueueLimit = 64;

class EmulatedConnection;

struct PluggedInterface {
  int number = 0;
  std::shared_ptr<const ReportDescriptor> descriptor;
};

struct PluggedDevice {
  std::uint64_t id = 0;
  DeviceSpec spec;
  std::shared_ptr<Device> device;
  std::vector<PluggedInterface> interfaces;
  std::vector<InterfaceEntry> entries;          // one per collection of every interface
  std::vector<std::pair<int, std::size_t>> entryTargets;  // interface number, collection
  std::vector<std::weak_ptr<EmulatedConnection>> connections;
  bool accessDenied = false;  // opening with an access fails as a node the user may not open
};

// State is guarded by the platform core's hub mutex, and waits go through the core's
// WaitUntil with an absolute deadline on the program clock: a manual step of the clock ends a
// wait exactly when it passes the deadline, however the step and the wait interleave. A change
// wakes only the waits on this connection.
class EmulatedConnection : public Connection {
 public:
  EmulatedConnection(std::shared_ptr<Device> device, Target target) : m_device(std::move(device)), m_target(target) {}

  std::uint64_t NowMs() const override { return Clock::NowMs(); }
  int InterfaceNumber() const { return m_target.interfaceNumber; }

  void ReadStarting(std::uint32_t timeoutMs) override { m_device->OnReadStarted(m_target, timeoutMs); }

  IoStatus Read(std::vector<std::uint8_t>* report, std::uint64_t deadline, std::string* detail) override {
    auto& hub = core::hub();
    std::unique_lock lock(hub.mutex);
    for (;;) {
      if (m_aborted) return IoStatus::Aborted;
      if (m_disconnected) return Unplugged(detail);
      const std::uint64_t now = Clock::NowMs();
      std::uint64_t wakeAt = deadline;
      if (!m_queue.empty()) {
        if (m_queue.front().due <= now) {
          *report = std::move(m_queue.front().bytes);
          m_queue.pop_front();
          return IoStatus::Ok;
        }
        wakeAt = std::min(wakeAt, m_queue.front().due);  // a delayed report becomes due
      }
      if (now >= deadline) return IoStatus::Timeout;
      const std::uint64_t delivered = m_delivered;
      core::WaitUntil(lock, wakeAt, {&m_waiters}, [&] { return m_aborted || m_disconnected || m_delivered != delivered; });
    }
  }

  IoStatus Flush(std::string* detail) override {
    std::lock_guard lock(core::hub().mutex);
    if (m_aborted) return IoStatus::Aborted;
    if (m_disconnected) return Unplugged(detail);
    // A delayed report that is not due yet has not arrived: it stays.
    const std::uint64_t now = Clock::NowMs();
    std::erase_if(m_queue, [now](const Queued& q) { return q.due <= now; });
    return IoStatus::Ok;
  }

  IoStatus Write(const std::uint8_t* report, std::size_t length, std::uint64_t deadline, std::uint32_t timeoutMs,
                 std::string* detail) override {
    return Send(report, length, deadline, timeoutMs, false, detail);
  }

  IoStatus SetOutputReport(const std::uint8_t* report, std::size_t length, std::string* detail) override {
    // The control pipe has its own time-out on a real bus; a device that holds the report fails it.
    return Send(report, length, Clock::NowMs(), 0, true, detail);
  }

  void Abort() override { Change([&] { m_aborted = true; }); }
  void Disconnect() { Change([&] { m_disconnected = true; }); }

  void Deliver(const std::vector<std::uint8_t>& report, std::uint64_t due) {
    Change([&] {
      if (m_queue.size() >= kQueueLimit) m_queue.pop_front();
      m_queue.push_back({report, due});
      ++m_delivered;
    });
  }

 private:
  struct Queued {
    std::vector<std::uint8_t> bytes;
    std::uint64_t due = 0;
  };

  template <class F>
  void Change(F change) {
    std::lock_guard lock(core::hub().mutex);
    change();
    m_waiters.WakeAll();
  }

  static IoStatus Unplugged(std::string* detail) {
    *detail = "unplugged";
    return IoStatus::Disconnected;
  }

  // Read without the hub mutex: the flags only ever go from false to true.
  IoStatus Check(std::string* detail) {
    if (m_aborted.load()) return IoStatus::Aborted;
    if (m_disconnected.load()) return Unplugged(detail);
    return IoStatus::Ok;
  }

  // The bytes of a report handed to the device, kept by the thread from one report to the next
  // (reports are sent one at a time and of the same few lengths: no allocation per report). A
  // report sent while another is handed over gets a buffer of its own.
  class ReportBytes {
   public:
    ReportBytes(const std::uint8_t* report, std::size_t length) : m_bytes(std::move(Kept())) {
      m_bytes.assign(report, report + length);
    }
    ~ReportBytes() { Kept() = std::move(m_bytes); }
    ReportBytes(const ReportBytes&) = delete;
    ReportBytes& operator=(const ReportBytes&) = delete;
    const std::vector<std::uint8_t>& Get() const { return m_bytes; }

   private:
    static std::vector<std::uint8_t>& Kept() {
      thread_local std::vector<std::uint8_t> kept;
      return kept;
    }
    std::vector<std::uint8_t> m_bytes;
  };

  IoStatus Send(const std::uint8_t* report, std::size_t length, std::uint64_t deadline, std::uint32_t timeoutMs,
                bool control, std::string* detail) {
    IoStatus st = Check(detail);
    if (st != IoStatus::Ok) return st;
    Take taken;
    {
      const ReportBytes bytes(report, length);
      taken = m_device->OnOutputReport(m_target, bytes.Get(), timeoutMs, control);
    }
    switch (taken) {
      case Take::Taken: return IoStatus::Ok;
      case Take::Failed:
        // A device that went away while taking the report reports the unplug, not a refusal.
        if (Check(detail) == IoStatus::Disconnected) return IoStatus::Disconnected;
        *detail = "the device refused the report";
        return IoStatus::Failed;
      case Take::Held: break;
    }
    if (control) {
      *detail = "the device did not take the report";
      return IoStatus::Failed;
    }
    // The device does not take the report: wait for the time-out, an abort or an unplug.
    std::unique_lock lock(core::hub().mutex);
    if (core::WaitUntil(lock, deadline, {&m_waiters}, [&] { return m_aborted || m_disconnected; }))
      return m_aborted ? IoStatus::Aborted : Unplugged(detail);
    return IoStatus::Timeout;
  }

  std::shared_ptr<Device> m_device;
  Target m_target;
  // Set under the hub mutex (the waits read them in their conditions); abort and unplug are for
  // good.
  std::atomic<bool> m_aborted{false};
  std::atomic<bool> m_disconnected{false};
  std::deque<Queued> m_queue;
  std::uint64_t m_delivered = 0;
  core::WaitList m_waiters;  // the reads and held writes waiting on this connection
};

struct Bus {
  std::mutex mutex;
  std::uint64_t nextId = 1;
  std::map<std::uint64_t, std::shared_ptr<PluggedDevice>> devices;
  int failListings = 0;        // the next listings fail
  std::uint64_t listings = 0;  // listings asked for
};
Bus& TheBus() {
  static Bus* b = new Bus;
  return *b;
}

std::wstring InstanceOf(std::uint64_t plug, std::size_t interfaceIndex) {
  return L"emu_" + std::to_wstring(plug) + L"_" + std::to_wstring(interfaceIndex);
}

class EmulatedBackendImpl : public BackendBase {
 public:
  bool Enumerate(std::vector<InterfaceEntry>* entries, std::string* detail) override {
    auto& bus = TheBus();
    std::lock_guard lock(bus.mutex);
    if (!StartListing(bus, detail)) return false;
    for (const auto& [id, dev] : bus.devices) entries->insert(entries->end(), dev->entries.begin(), dev->entries.end());
    return true;
  }

  bool EnumeratePaths(std::vector<std::wstring>* paths, std::string* detail) override {
    auto& bus = TheBus();
    std::lock_guard lock(bus.mutex);
    if (!StartListing(bus, detail)) return false;
    std::size_t n = 0;
    for (const auto& [id, dev] : bus.devices) n += dev->entries.size();
    paths->resize(n);
    std::size_t i = 0;
    for (const auto& [id, dev] : bus.devices)
      for (const InterfaceEntry& e : dev->entries) (*paths)[i++].assign(e.path);
    return true;
  }

  DWORD Probe(std::wstring_view path) override {
    auto& bus = TheBus();
    std::lock_guard lock(bus.mutex);
    for (const auto& [id, dev] : bus.devices)
      for (const InterfaceEntry& e : dev->entries)
        if (SamePath(e.path, path)) return ERROR_SUCCESS;
    return ERROR_FILE_NOT_FOUND;
  }

  OpenResult Open(const std::wstring& path, DWORD access) override {
    OpenResult r;
    auto& bus = TheBus();
    std::lock_guard lock(bus.mutex);
    for (const auto& [id, dev] : bus.devices) {
      for (std::size_t i = 0; i < dev->entries.size(); ++i) {
        if (!SamePath(dev->entries[i].path, path)) continue;
        r.entry = dev->entries[i];
        if (access && dev->accessDenied) {
          r.error = ERROR_ACCESS_DENIED;
          r.detail = "access denied (injected)";
          return r;
        }
        if (access) {
          const auto [number, collection] = dev->entryTargets[i];
          auto conn = std::make_shared<EmulatedConnection>(dev->device, Target{number, collection});
          dev->connections.erase(std::remove_if(dev->connections.begin(), dev->connections.end(),
                                                [](const auto& w) { return w.expired(); }),
                                 dev->connections.end());
          dev->connections.push_back(conn);
          r.connection = conn;
        }
        return r;
      }
    }
    r.error = ERROR_FILE_NOT_FOUND;
    return r;
  }

 private:
  // A listing asked for (counted, under the bus's lock); false when an injected failure takes it.
  static bool StartListing(Bus& bus, std::string* detail) {
    ++bus.listings;
    if (bus.failListings <= 0) return true;
    --bus.failListings;
    *detail = "listing failure injected";
    return false;
  }
};

}  // namespace

BackendBase& EmulatedBackend() {
  static EmulatedBackendImpl* b = new EmulatedBackendImpl;
  return *b;
}

namespace emulated {

std::uint64_t Plug(const DeviceSpec& spec, std::shared_ptr<Device> device) {
  if (!device) return 0;
  auto dev = std::make_shared<PluggedDevice>();
  dev->spec = spec;
  dev->device = std::move(device);
  auto& bus = TheBus();
  std::lock_guard lock(bus.mutex);
  dev->id = bus.nextId;
  for (std::size_t i = 0; i < spec.interfaces.size(); ++i) {
    const auto& itf = spec.interfaces[i];
    auto desc = std::make_shared<ReportDescriptor>();
    if (!ParseInterfaceDescriptor(InstanceOf(dev->id, i), itf.descriptor, desc.get(), nullptr)) return 0;
    const std::size_t before = dev->entries.size();
    AddInterfaceEntries(spec.attributes, spec.composite ? itf.number : -1, InstanceOf(dev->id, i), desc, &dev->entries);
    for (std::size_t c = 0; c < dev->entries.size() - before; ++c) dev->entryTargets.emplace_back(itf.number, c);
    dev->interfaces.push_back({itf.number, std::move(desc)});
  }
  ++bus.nextId;
  bus.devices[dev->id] = dev;
  return dev->id;
}

void Unplug(std::uint64_t plugId) {
  std::shared_ptr<PluggedDevice> dev;
  {
    auto& bus = TheBus();
    std::lock_guard lock(bus.mutex);
    auto it = bus.devices.find(plugId);
    if (it == bus.devices.end()) return;
    dev = std::move(it->second);
    bus.devices.erase(it);
  }
  for (auto& w : dev->connections)
    if (auto c = w.lock()) c->Disconnect();
}

bool SendInputReport(std::uint64_t plugId, int interfaceNumber, std::vector<std::uint8_t> report,
                     std::uint32_t delayMs) {
  std::vector<std::shared_ptr<EmulatedConnection>> targets;
  {
    auto& bus = TheBus();
    std::lock_guard lock(bus.mutex);
    auto it = bus.devices.find(plugId);
    if (it == bus.devices.end() || report.empty()) return false;
    const auto& itfs = it->second->interfaces;
    if (std::none_of(itfs.begin(), itfs.end(), [&](const auto& i) { return i.number == interfaceNumber; }))
      return false;
    for (auto& w : it->second->connections)
      if (auto c = w.lock(); c && c->InterfaceNumber() == interfaceNumber) targets.push_back(std::move(c));
  }
  const std::uint64_t due = Clock::NowMs() + delayMs;
  for (auto& c : targets) c->Deliver(report, due);
  return true;
}

std::wstring PathOf(std::uint64_t plugId, int interfaceNumber, std::size_t collection) {
  auto& bus = TheBus();
  std::lock_guard lock(bus.mutex);
  auto it = bus.devices.find(plugId);
  if (it == bus.devices.end()) return {};
  const auto& dev = *it->second;
  for (std::size_t i = 0; i < dev.entries.size(); ++i)
    if (dev.entryTargets[i] == std::make_pair(interfaceNumber, collection)) return dev.entries[i].path;
  return {};
}

std::size_t PluggedCount() {
  auto& bus = TheBus();
  std::lock_guard lock(bus.mutex);
  return bus.devices.size();
}

void FailNextListings(int count) {
  auto& bus = TheBus();
  std::lock_guard lock(bus.mutex);
  bus.failListings = count > 0 ? count : 0;
}

std::uint64_t ListingCount() {
  auto& bus = TheBus();
  std::lock_guard lock(bus.mutex);
  return bus.listings;
}

void SetAccessDenied(std::uint64_t plugId, bool denied) {
  auto& bus = TheBus();
  std::lock_guard lock(bus.mutex);
  if (auto it = bus.devices.find(plugId); it != bus.devices.end()) it->second->accessDenied = denied;
}

}  // namespace emulated
}  // namespace platform::hid
