// The hidraw backend: nodes listed through libudev, described from sysfs, transfers with poll()
// on the node and an eventfd that aborts them.
#include "platform/hid/hid_hidraw.h"

#include <fcntl.h>
#include <libudev.h>
#include <linux/hidraw.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <fstream>
#include <mutex>
#include <sstream>

namespace fs = std::filesystem;

namespace platform::hid::hidraw {
namespace {

struct Roots {
  std::mutex mutex;
  std::string sys = "/sys";
  std::string dev = "/dev";
};
Roots& TheRoots() {
  static Roots* r = new Roots;
  return *r;
}
std::pair<std::string, std::string> CurrentRoots() {
  auto& r = TheRoots();
  std::lock_guard lock(r.mutex);
  return {r.sys, r.dev};
}

bool ReadFile(const fs::path& p, std::string* out) {
  std::ifstream in(p, std::ios::binary);
  if (!in) return false;
  std::ostringstream ss;
  ss << in.rdbuf();
  *out = ss.str();
  return true;
}

bool ReadHex(const fs::path& p, unsigned long* value) {
  std::string text;
  if (!ReadFile(p, &text)) return false;
  char* end = nullptr;
  *value = std::strtoul(text.c_str(), &end, 16);
  return end != text.c_str();
}

// "HID_ID=0003:00007A3C:000022AB" in the HID device's uevent.
bool ParseHidId(const std::string& uevent, std::uint16_t* bus, std::uint16_t* vendor, std::uint16_t* product) {
  std::istringstream lines(uevent);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.rfind("HID_ID=", 0) != 0) continue;
    unsigned b = 0, v = 0, p = 0;
    if (std::sscanf(line.c_str() + 7, "%x:%x:%x", &b, &v, &p) != 3) return false;
    *bus = static_cast<std::uint16_t>(b);
    *vendor = static_cast<std::uint16_t>(v);
    *product = static_cast<std::uint16_t>(p);
    return true;
  }
  return false;
}

std::uint64_t SteadyMs() {
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                        std::chrono::steady_clock::now().time_since_epoch())
                                        .count());
}

class HidrawConnection : public Connection {
 public:
  HidrawConnection(int fd, bool usesReportIds)
      : m_fd(fd), m_abort(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)), m_usesIds(usesReportIds) {}
  ~HidrawConnection() override {
    if (m_fd >= 0) close(m_fd);
    if (m_abort >= 0) close(m_abort);
  }

  std::uint64_t NowMs() const override { return SteadyMs(); }
  bool CanAbort() const { return m_abort >= 0; }

  IoStatus Read(std::vector<std::uint8_t>* report, std::uint64_t deadline, std::string* detail) override {
    for (;;) {
      IoStatus st = Wait(POLLIN, deadline, detail);
      if (st != IoStatus::Ok) return st;
      std::uint8_t buf[kMaxReportBytes + 1];
      const ssize_t n = read(m_fd, buf, sizeof buf);
      if (n > 0) {
        report->clear();
        if (!m_usesIds) report->push_back(0);
        report->insert(report->end(), buf, buf + n);
        return IoStatus::Ok;
      }
      if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
      return Failure(n == 0 ? 0 : errno, detail);
    }
  }

  IoStatus Flush(std::string* detail) override {
    // The kernel keeps at most 64 reports per reader; a device that keeps sending while this
    // drains is not followed for long.
    constexpr int kMostReports = 256;
    std::uint8_t buf[kMaxReportBytes + 1];
    for (int i = 0; i < kMostReports; ++i) {
      if (m_gone) return Gone(detail);
      pollfd fd{m_fd, POLLIN, 0};
      const int r = poll(&fd, 1, 0);
      if (r < 0) {
        if (errno == EINTR) continue;
        *detail = std::strerror(errno);
        return IoStatus::Failed;
      }
      if (r == 0) return IoStatus::Ok;  // nothing queued
      if (!(fd.revents & POLLIN)) {
        m_gone = true;
        return Gone(detail);
      }
      const ssize_t n = read(m_fd, buf, sizeof buf);
      if (n > 0 || (n < 0 && (errno == EAGAIN || errno == EINTR))) continue;
      return Failure(n == 0 ? 0 : errno, detail);
    }
    return IoStatus::Ok;
  }

  IoStatus Write(const std::uint8_t* report, std::size_t length, std::uint64_t deadline, std::uint32_t,
                 std::string* detail) override {
    for (;;) {
      IoStatus st = Wait(POLLOUT, deadline, detail);
      if (st != IoStatus::Ok) return st;
      const ssize_t n = write(m_fd, report, length);
      if (n == static_cast<ssize_t>(length)) return IoStatus::Ok;
      if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
      if (n >= 0) {
        *detail = "short write";
        return IoStatus::Failed;
      }
      return Failure(errno, detail);
    }
  }

  IoStatus SetOutputReport(const std::uint8_t* report, std::size_t length, std::string* detail) override {
    if (m_gone) return Gone(detail);
    // The request only reads the report from the buffer it is given.
    if (ioctl(m_fd, HIDIOCSOUTPUT(length), const_cast<std::uint8_t*>(report)) >= 0) return IoStatus::Ok;
    return Failure(errno, detail);
  }

  void Abort() override {
    const std::uint64_t one = 1;
    // The counter stays non-zero (nobody reads it back), so every later wait sees the abort too.
    [[maybe_unused]] ssize_t n = write(m_abort, &one, sizeof one);
  }

 private:
  IoStatus Gone(std::string* detail) {
    *detail = "device disconnected";
    return IoStatus::Disconnected;
  }

  IoStatus Failure(int error, std::string* detail) {
    // 0: end of file (the other end of a socket pair closed). ENODEV and friends: unplugged.
    if (error == 0 || error == ENODEV || error == ENXIO || error == EPIPE || error == ESHUTDOWN || error == EIO ||
        error == ECONNRESET) {
      m_gone = true;
      return Gone(detail);
    }
    *detail = std::strerror(error);
    return IoStatus::Failed;
  }

  // Polls the node for `events` and the abort eventfd until the deadline; Ok when the node is ready.
  IoStatus Wait(short events, std::uint64_t deadline, std::string* detail) {
    for (;;) {
      if (m_gone) return Gone(detail);
      int wait = -1;
      if (deadline != kNoDeadline) {
        const std::uint64_t now = SteadyMs();
        wait = now >= deadline ? 0 : static_cast<int>(std::min<std::uint64_t>(deadline - now, INT32_MAX));
      }
      pollfd fds[2] = {{m_abort, POLLIN, 0}, {m_fd, events, 0}};
      const int r = poll(fds, 2, wait);
      if (r < 0) {
        if (errno == EINTR) continue;
        *detail = std::strerror(errno);
        return IoStatus::Failed;
      }
      if (fds[0].revents & POLLIN) return IoStatus::Aborted;  // the abort wins over a ready node
      if (fds[1].revents & (POLLHUP | POLLERR | POLLNVAL)) {
        // A hang-up with data still queued: deliver the data first.
        if ((events & POLLIN) && (fds[1].revents & POLLIN)) return IoStatus::Ok;
        m_gone = true;
        return Gone(detail);
      }
      if (fds[1].revents & events) return IoStatus::Ok;
      if (r == 0) return IoStatus::Timeout;
    }
  }

  int m_fd;
  int m_abort;
  bool m_usesIds;
  std::atomic<bool> m_gone{false};
};

// News of hidraw nodes coming and going, from a udev monitor on the "hidraw" subsystem. It is
// made before the first listing it guards, so no change between the two is lost.
class UdevMonitor {
 public:
  UdevMonitor() {
    m_udev = udev_new();
    if (!m_udev) return;
    m_monitor = udev_monitor_new_from_netlink(m_udev, "udev");
    if (!m_monitor || udev_monitor_filter_add_match_subsystem_devtype(m_monitor, "hidraw", nullptr) < 0 ||
        udev_monitor_enable_receiving(m_monitor) < 0) {
      Release();
      return;
    }
    m_fd = udev_monitor_get_fd(m_monitor);
    // The socket must not block a listing: a receive with nothing queued returns at once.
    const int flags = fcntl(m_fd, F_GETFL);
    if (m_fd < 0 || flags < 0 || fcntl(m_fd, F_SETFL, flags | O_NONBLOCK) < 0) Release();
  }
  ~UdevMonitor() { Release(); }
  UdevMonitor(const UdevMonitor&) = delete;
  UdevMonitor& operator=(const UdevMonitor&) = delete;
  bool Ok() const { return m_monitor != nullptr; }

  // Drains the events queued since the last call: true when any came, or when some may have been
  // lost (an overrun of the socket, any other receive failure).
  bool Changed() {
    bool changed = false;
    for (;;) {
      pollfd fd{m_fd, POLLIN, 0};
      const int r = poll(&fd, 1, 0);
      if (r < 0 && errno == EINTR) continue;
      if (r < 0 || (fd.revents & (POLLERR | POLLHUP | POLLNVAL))) return true;
      if (r == 0) return changed;
      errno = 0;
      if (udev_device* d = udev_monitor_receive_device(m_monitor)) {
        udev_device_unref(d);
        changed = true;
        continue;
      }
      if (errno == EAGAIN || errno == EWOULDBLOCK) return changed;
      // A message that was not a hidraw device's leaves errno 0; anything else (ENOBUFS when
      // the socket overran) may have lost news.
      if (errno != 0) return true;
      changed = true;
    }
  }

 private:
  void Release() {
    if (m_monitor) udev_monitor_unref(m_monitor);
    if (m_udev) udev_unref(m_udev);
    m_monitor = nullptr;
    m_udev = nullptr;
    m_fd = -1;
  }
  udev* m_udev = nullptr;
  udev_monitor* m_monitor = nullptr;
  int m_fd = -1;
};

// The last listing, kept while no news says the nodes changed. Only with a source of news: the
// udev monitor for the real sysfs, or a test's; a fake tree without one is read on every call.
struct ListingCache {
  std::mutex mutex;
  std::function<bool()> testSource;  // set by tests; wins over the monitor
  std::unique_ptr<UdevMonitor> monitor;
  bool monitorTried = false;
  bool valid = false;
  std::string sysRoot;  // the tree the entries were read from
  std::vector<InterfaceEntry> entries;
};
ListingCache& TheCache() {
  static ListingCache* c = new ListingCache;
  return *c;
}

std::atomic<std::uint64_t> g_sysfsListings{0};

class HidrawBackendImpl : public BackendBase {
 public:
  bool Enumerate(std::vector<InterfaceEntry>* entries, std::string* detail) override {
    ListingCache& cache = TheCache();
    std::lock_guard lock(cache.mutex);
    const Freshness f = Fresh(cache, detail);
    if (f == Freshness::NoSource) return ReadListing(entries, detail);
    if (f == Freshness::Failed) return false;
    entries->insert(entries->end(), cache.entries.begin(), cache.entries.end());
    return true;
  }

  OpenResult Open(const std::wstring& path, DWORD access) override {
    if (access == 0) {
      // A probe: answered from the listing while no node has come or gone since it was read.
      ListingCache& cache = TheCache();
      std::lock_guard lock(cache.mutex);
      std::string detail;
      if (Fresh(cache, &detail) == Freshness::Ok) {
        OpenResult r;
        for (const InterfaceEntry& e : cache.entries) {
          if (!SamePath(e.path, path)) continue;
          r.entry = e;
          return r;
        }
        r.error = ERROR_FILE_NOT_FOUND;
        return r;
      }
    }
    return OpenNode(path, access);
  }

 private:
  enum class Freshness { NoSource, Ok, Failed };
  // With a source of news: the cache brought up to date (read again when news came, the tree
  // changed or it was never read); Ok when the caller may answer from it, Failed when reading
  // it again failed. NoSource: no news to trust, the caller reads sysfs itself.
  static Freshness Fresh(ListingCache& cache, std::string* detail) {
    const auto [sys, dev] = CurrentRoots();
    bool changed = false;
    if (cache.testSource) {
      changed = cache.testSource();
    } else if (sys == "/sys") {
      if (!cache.monitorTried) {
        cache.monitorTried = true;
        auto monitor = std::make_unique<UdevMonitor>();
        if (monitor->Ok()) cache.monitor = std::move(monitor);
      }
      if (!cache.monitor) return Freshness::NoSource;
      changed = cache.monitor->Changed();
    } else {
      cache.valid = false;
      return Freshness::NoSource;
    }
    if (cache.valid && !changed && cache.sysRoot == sys) return Freshness::Ok;
    std::vector<InterfaceEntry> entries;
    if (!ReadListing(&entries, detail)) {
      cache.valid = false;
      return Freshness::Failed;
    }
    cache.entries = std::move(entries);
    cache.sysRoot = sys;
    cache.valid = true;
    return Freshness::Ok;
  }

  static bool ReadListing(std::vector<InterfaceEntry>* entries, std::string* detail) {
    ++g_sysfsListings;
    const auto [sys, dev] = CurrentRoots();
    std::vector<std::string> nodes;
    if (!ListNodes(sys, &nodes, detail)) return false;
    std::sort(nodes.begin(), nodes.end(), [](const std::string& a, const std::string& b) {
      return a.size() != b.size() ? a.size() < b.size() : a < b;  // hidraw2 before hidraw10
    });
    for (const std::string& node : nodes) {
      NodeInfo info;
      std::string why;
      if (!ReadNode(sys, node, &info, &why)) continue;  // gone meanwhile, or unreadable
      auto desc = std::make_shared<ReportDescriptor>();
      if (!ParseInterfaceDescriptor(NameOf(info), info.descriptor, desc.get(), &why)) continue;
      AddInterfaceEntries(AttributesOf(info), info.interfaceNumber, InstanceOf(info), desc, entries);
    }
    return true;
  }

  static OpenResult OpenNode(const std::wstring& path, DWORD access) {
    OpenResult r;
    std::wstring instance;
    std::size_t collection = 0;
    std::string node, hidName;
    if (!SplitInterfacePath(path, &instance, &collection) || !NodeOfInstance(instance, &node, &hidName)) {
      r.error = ERROR_FILE_NOT_FOUND;
      return r;
    }
    const auto [sys, dev] = CurrentRoots();
    NodeInfo info;
    // The node must still belong to the same plug-in of the device: hidraw numbers are reused.
    if (!ReadNode(sys, node, &info, &r.detail) || !EqualNoCase(info.hidName, hidName)) {
      r.error = ERROR_FILE_NOT_FOUND;
      return r;
    }
    auto desc = std::make_shared<ReportDescriptor>();
    if (!ParseInterfaceDescriptor(NameOf(info), info.descriptor, desc.get(), &r.detail) ||
        collection >= desc->collections.size()) {
      r.error = ERROR_FILE_NOT_FOUND;
      return r;
    }
    std::vector<InterfaceEntry> entries;
    AddInterfaceEntries(AttributesOf(info), info.interfaceNumber, InstanceOf(info), desc, &entries);
    r.entry = entries[collection];
    if (!access) return r;
    const int mode = (access & GENERIC_READ) && (access & GENERIC_WRITE) ? O_RDWR
                     : (access & GENERIC_WRITE)                           ? O_WRONLY
                                                                          : O_RDONLY;
    const std::string devnode = dev + "/" + node;
    const int fd = open(devnode.c_str(), mode | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
      r.error = errno == EACCES || errno == EPERM ? ERROR_ACCESS_DENIED
                : errno == ENOENT || errno == ENODEV || errno == ENXIO ? ERROR_FILE_NOT_FOUND
                                                                       : ERROR_GEN_FAILURE;
      r.detail = devnode + ": " + std::strerror(errno);
      return r;
    }
    r.connection = MakeConnection(fd, desc->usesReportIds);
    if (!r.connection) {
      r.error = ERROR_GEN_FAILURE;
      r.detail = devnode + ": no eventfd to abort its transfers";
    }
    return r;
  }

 private:
  static HIDD_ATTRIBUTES AttributesOf(const NodeInfo& info) {
    HIDD_ATTRIBUTES a;
    a.VendorID = info.vendor;
    a.ProductID = info.product;
    a.VersionNumber = info.version;
    return a;
  }

  // "hidraw3 (0003:7A3C:22AB.0007)": the node and the plug-in it belongs to.
  static std::wstring NameOf(const NodeInfo& info) {
    const std::string name = info.node + " (" + info.hidName + ")";
    return std::wstring(name.begin(), name.end());
  }

  static bool EqualNoCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return std::tolower(x) == std::tolower(y); });
  }

  static bool ListNodes(const std::string& sys, std::vector<std::string>* nodes, std::string* detail) {
    if (sys != "/sys") {
      std::error_code ec;
      for (const auto& e : fs::directory_iterator(fs::path(sys) / "class" / "hidraw", ec))
        nodes->push_back(e.path().filename().string());
      return true;  // no hidraw class folder: no nodes
    }
    udev* u = udev_new();
    if (!u) {
      *detail = "udev_new failed";
      return false;
    }
    udev_enumerate* en = udev_enumerate_new(u);
    bool ok = en && udev_enumerate_add_match_subsystem(en, "hidraw") >= 0 && udev_enumerate_scan_devices(en) >= 0;
    if (ok) {
      for (udev_list_entry* e = udev_enumerate_get_list_entry(en); e; e = udev_list_entry_get_next(e)) {
        const char* syspath = udev_list_entry_get_name(e);
        if (syspath) nodes->push_back(fs::path(syspath).filename().string());
      }
    } else {
      *detail = "udev enumeration of hidraw failed";
    }
    if (en) udev_enumerate_unref(en);
    udev_unref(u);
    return ok;
  }
};

}  // namespace

bool ReadNode(const std::string& sysRoot, const std::string& node, NodeInfo* info, std::string* error) {
  auto fail = [&](const std::string& why) {
    if (error) *error = node + ": " + why;
    return false;
  };
  if (node.empty() || node.find('/') != std::string::npos || node == "." || node == "..") return fail("bad node name");
  std::error_code ec;
  const fs::path hid = fs::canonical(fs::path(sysRoot) / "class" / "hidraw" / node / "device", ec);
  if (ec) return fail("no HID device in sysfs");
  NodeInfo out;
  out.node = node;
  out.hidName = hid.filename().string();
  std::string text;
  if (!ReadFile(hid / "uevent", &text) || !ParseHidId(text, &out.bus, &out.vendor, &out.product))
    return fail("no HID_ID in uevent");
  if (!ReadFile(hid / "report_descriptor", &text) || text.empty()) return fail("no report descriptor");
  out.descriptor.assign(text.begin(), text.end());
  // A USB device: the interface folder above the HID device, the device folder above that.
  unsigned long number = 0, release = 0, interfaces = 0;
  const fs::path usbInterface = hid.parent_path();
  if (ReadHex(usbInterface / "bInterfaceNumber", &number)) {
    const fs::path usbDevice = usbInterface.parent_path();
    if (ReadHex(usbDevice / "bcdDevice", &release)) out.version = static_cast<std::uint16_t>(release);
    std::string count;
    if (ReadFile(usbDevice / "bNumInterfaces", &count)) interfaces = std::strtoul(count.c_str(), nullptr, 10);
    // As on Windows: only an interface of a composite device carries its number in the path.
    if (interfaces > 1) out.interfaceNumber = static_cast<int>(number & 0xFF);
  }
  *info = std::move(out);
  return true;
}

std::wstring InstanceOf(const NodeInfo& info) {
  std::wstring s;
  for (char c : info.hidName) s += static_cast<wchar_t>(c == ':' ? '_' : std::tolower(static_cast<unsigned char>(c)));
  s += L'&';
  for (char c : info.node) s += static_cast<wchar_t>(c);
  return s;
}

bool NodeOfInstance(const std::wstring& instance, std::string* node, std::string* hidName) {
  const std::size_t amp = instance.rfind(L'&');
  if (amp == std::wstring::npos) return false;
  node->clear();
  hidName->clear();
  for (wchar_t c : instance.substr(amp + 1)) {
    if (c > 0x7F) return false;
    *node += static_cast<char>(c);
  }
  for (wchar_t c : instance.substr(0, amp)) {
    if (c > 0x7F) return false;
    *hidName += static_cast<char>(c == L'_' ? ':' : c);
  }
  return node->rfind("hidraw", 0) == 0 && node->find('/') == std::string::npos;
}

void SetRootsForTesting(const std::string& sysRoot, const std::string& devRoot) {
  auto& r = TheRoots();
  std::lock_guard lock(r.mutex);
  r.sys = sysRoot.empty() ? "/sys" : sysRoot;
  r.dev = devRoot.empty() ? "/dev" : devRoot;
}

void SetChangeSourceForTesting(std::function<bool()> changed) {
  ListingCache& cache = TheCache();
  std::lock_guard lock(cache.mutex);
  cache.testSource = std::move(changed);
  cache.valid = false;
}

std::uint64_t SysfsListings() { return g_sysfsListings.load(); }

bool ListingMonitored() {
  ListingCache& cache = TheCache();
  std::lock_guard lock(cache.mutex);
  return cache.testSource || cache.monitor;
}

std::shared_ptr<Connection> MakeConnection(int fd, bool usesReportIds) {
  auto connection = std::make_shared<HidrawConnection>(fd, usesReportIds);
  // Without its eventfd nothing could end a read that waits without limit.
  if (!connection->CanAbort()) return nullptr;
  return connection;
}

}  // namespace platform::hid::hidraw

namespace platform::hid {
BackendBase& HidrawBackend() {
  static hidraw::HidrawBackendImpl* b = new hidraw::HidrawBackendImpl;
  return *b;
}
}  // namespace platform::hid
