// The hidraw backend: sysfs parsing over a fake tree, transfers over a socket pair standing in
// for the device node.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>
#include <utility>

#include "platform/hid/hid.h"
#include "platform/hid/tests/test_descriptors.h"
#include "platform/hid/hid_hidraw.h"
#include "platform/win/wintrace.h"

namespace fs = std::filesystem;
namespace hr = platform::hid::hidraw;
using platform::hid::IoStatus;
using platform::hid::kNoDeadline;

namespace {

using hid_test::kSingle;
using hid_test::kTwoCollections;

// A sysfs tree as the kernel lays it out for USB HID devices:
//   devices/usb1/1-1/{bNumInterfaces,bcdDevice}/1-1:1.<n>/bInterfaceNumber/<hid>/{uevent,report_descriptor}
//   class/hidraw/<node> -> the node's folder under <hid>/hidraw/<node>, whose "device" -> <hid>
class FakeSysfs {
 public:
  FakeSysfs() {
    m_root = fs::temp_directory_path() / ("pellix-sysfs-" + std::to_string(getpid()) + "-" + std::to_string(s_count++));
    fs::remove_all(m_root);
    fs::create_directories(m_root / "class" / "hidraw");
  }
  ~FakeSysfs() {
    hr::SetRootsForTesting("", "");
    fs::remove_all(m_root);
  }
  std::string Root() const { return m_root.string(); }

  void AddNode(const std::string& node, const std::string& usbDevice, int interfaces, const char* bcd, int number,
               const std::string& hidName, const std::string& uevent, const std::vector<std::uint8_t>& descriptor) {
    const fs::path dev = m_root / "devices" / "usb1" / usbDevice;
    const fs::path itf = dev / (usbDevice + ":1." + std::to_string(number));
    const fs::path hid = itf / hidName;
    fs::create_directories(hid / "hidraw" / node);
    Write(dev / "bNumInterfaces", " " + std::to_string(interfaces) + "\n");
    Write(dev / "bcdDevice", std::string(bcd) + "\n");
    char num[8];
    std::snprintf(num, sizeof num, "%02x\n", number);
    Write(itf / "bInterfaceNumber", num);
    Write(hid / "uevent", uevent);
    Write(hid / "report_descriptor", std::string(descriptor.begin(), descriptor.end()));
    fs::create_directory_symlink(hid, hid / "hidraw" / node / "device");
    fs::create_directory_symlink(hid / "hidraw" / node, m_root / "class" / "hidraw" / node);
  }
  void Remove(const std::string& node) { fs::remove(m_root / "class" / "hidraw" / node); }

 private:
  static void Write(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }
  fs::path m_root;
  static inline int s_count = 0;
};

std::string HidId(const char* id) { return std::string("DRIVER=hid-generic\nHID_ID=") + id + "\nHID_NAME=Test\n"; }

TEST(Hidraw, ListsNodesFromSysfsInWindowsForm) {
  FakeSysfs sys;
  // hidraw10 after hidraw2: numeric order. A node without HID_ID, and one whose descriptor does
  // not parse, are skipped.
  sys.AddNode("hidraw10", "1-1", 2, "0105", 1, "0003:7A3C:22AB.0007", HidId("0003:00007A3C:000022AB"), kTwoCollections);
  sys.AddNode("hidraw2", "1-2", 1, "0200", 0, "0003:1234:5678.0002", HidId("0003:00001234:00005678"), kSingle);
  sys.AddNode("hidraw3", "1-3", 1, "0100", 0, "0003:1111:2222.0003", "DRIVER=hid-generic\n", kSingle);
  sys.AddNode("hidraw4", "1-4", 1, "0100", 0, "0003:1111:2223.0004", HidId("0003:00001111:00002223"), {0x05});
  hr::SetRootsForTesting(sys.Root(), sys.Root() + "/dev");
  platform::hid::SelectBackend(platform::hid::Backend::Hidraw);

  std::vector<std::wstring> paths;
  ASSERT_TRUE(HidEnumerateInterfacePaths(&paths));
  ASSERT_EQ(paths.size(), 3u);
  // A single-interface device has no "&mi_", a single collection no "&col".
  EXPECT_EQ(paths[0], L"\\\\?\\hid#vid_1234&pid_5678#0003_1234_5678.0002&hidraw2#{4d1e55b2-f16f-11cf-88cb-001111000030}");
  EXPECT_EQ(paths[1].rfind(L"\\\\?\\hid#vid_7a3c&pid_22ab&mi_01&col01#0003_7a3c_22ab.0007&hidraw10#", 0), 0u);
  EXPECT_EQ(paths[2].rfind(L"\\\\?\\hid#vid_7a3c&pid_22ab&mi_01&col02#", 0), 0u);

  // Opened to ask (access 0): attributes from uevent and bcdDevice, caps of its collection.
  HIDHANDLE h = HidOpenInterface(paths[2].c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE);
  ASSERT_NE(h, nullptr);
  HIDD_ATTRIBUTES a;
  ASSERT_TRUE(HidD_GetAttributes(h, &a));
  EXPECT_EQ(a.VendorID, 0x7A3C);
  EXPECT_EQ(a.ProductID, 0x22AB);
  EXPECT_EQ(a.VersionNumber, 0x0105);
  PHIDP_PREPARSED_DATA pp;
  ASSERT_TRUE(HidD_GetPreparsedData(h, &pp));
  HIDP_CAPS caps;
  HidP_GetCaps(pp, &caps);
  EXPECT_EQ(caps.UsagePage, 0xFF1C);
  HidD_FreePreparsedData(pp);
  HidCloseInterface(h);

  // The device node is missing from the fake /dev: opening for transfers fails, not crashes.
  EXPECT_EQ(HidOpenInterface(paths[2].c_str(), GENERIC_READ | GENERIC_WRITE, 0), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);

  // With a node there (a FIFO stands in), the handle reads the reports of its collection.
  const fs::path dev = fs::path(sys.Root()) / "dev";
  fs::create_directories(dev);
  ASSERT_EQ(mkfifo((dev / "hidraw10").c_str(), 0600), 0);
  h = HidOpenInterface(paths[2].c_str(), GENERIC_READ | GENERIC_WRITE, 0);
  ASSERT_NE(h, nullptr);
  const int feed = open((dev / "hidraw10").c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(feed, 0);
  const std::uint8_t report[] = {0x04, 1, 2, 3, 4, 5, 6, 7};
  ASSERT_EQ(write(feed, report, sizeof report), static_cast<ssize_t>(sizeof report));
  BYTE buf[8] = {};
  DWORD n = 0;
  ASSERT_TRUE(HidReadReport(h, buf, sizeof buf, &n, 1000));
  EXPECT_EQ(n, 8u);
  EXPECT_EQ(buf[7], 7);
  close(feed);
  HidCloseInterface(h);

  // hidraw numbers are reused: a path names its plug-in of the device, not only the node.
  sys.Remove("hidraw10");
  sys.AddNode("hidraw10", "1-5", 2, "0105", 1, "0003:7A3C:22AB.0009", HidId("0003:00007A3C:000022AB"), kTwoCollections);
  EXPECT_EQ(HidOpenInterface(paths[2].c_str(), 0, 0), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  // Paths that are not ours, or that try to leave the node folder, open nothing.
  for (const wchar_t* bad : {L"", L"\\\\?\\hid#vid_1234&pid_5678#0003_1234_5678.0002&../hidraw2#{x}",
                             L"\\\\?\\hid#vid_1234#x&hidraw2", L"/dev/hidraw2"}) {
    EXPECT_EQ(HidOpenInterface(bad, 0, 0), nullptr) << bad;
  }
  platform::hid::SelectBackend(platform::hid::Backend::Emulated);
}

TEST(Hidraw, WhatTheParserRefusesOrSkipsIsTracedOnceNamingTheNode) {
  FakeSysfs sys;
  std::vector<std::uint8_t> trailingZero = kSingle;
  trailingZero.push_back(0x00);
  // (Names no other test uses: a line is traced once per process.)
  sys.AddNode("hidraw14", "1-4", 1, "0100", 0, "0003:1111:2233.0014", HidId("0003:00001111:00002233"), {0x05});
  sys.AddNode("hidraw15", "1-5", 1, "0100", 0, "0003:1111:2234.0015", HidId("0003:00001111:00002234"), trailingZero);
  hr::SetRootsForTesting(sys.Root(), sys.Root() + "/dev");
  platform::hid::SelectBackend(platform::hid::Backend::Hidraw);
  platform::TraceCapture trace;
  std::vector<std::wstring> paths;
  for (int pass = 0; pass < 3; ++pass) {  // the hot-plug thread lists every 100 ms
    ASSERT_TRUE(HidEnumerateInterfacePaths(&paths));
    ASSERT_EQ(paths.size(), 1u);  // the device with the trailing zero byte is usable
    EXPECT_NE(paths[0].find(L"hidraw15"), std::wstring::npos);
  }
  const std::vector<std::wstring> lines = trace.Lines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_NE(lines[0].find(L"hidraw14 (0003:1111:2233.0014): report descriptor refused: truncated item"), std::wstring::npos)
      << lines[0];
  EXPECT_NE(lines[1].find(L"hidraw15 (0003:1111:2234.0015): report descriptor: reserved main item 0x00 ignored"),
            std::wstring::npos)
      << lines[1];
  platform::hid::SelectBackend(platform::hid::Backend::Emulated);
}

// Whether a thread is blocked in poll right now, as the kernel shows it. Where the kernel does
// not show it, true: the caller then goes on without knowing.
bool BlockedInPoll(pid_t tid) {
  std::ifstream in("/proc/self/task/" + std::to_string(tid) + "/syscall");
  long number = -1;
  if (!(in >> number)) return !in.is_open();
#ifdef SYS_poll
  if (number == SYS_poll) return true;
#endif
  return number == SYS_ppoll;
}

// Starts fn on a thread and returns once that thread is blocked in poll.
std::thread StartBlocked(std::function<void()> fn) {
  std::atomic<pid_t> tid{0};
  std::thread t([&tid, fn = std::move(fn)] {
    tid = static_cast<pid_t>(syscall(SYS_gettid));
    fn();
  });
  while (tid == 0 || !BlockedInPoll(tid)) std::this_thread::yield();
  return t;
}

// The transfer code over one end of a SOCK_SEQPACKET pair: message boundaries like a hidraw node.
class HidrawIo : public ::testing::Test {
 protected:
  void SetUp() override {
    int fds[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, fds), 0);
    m_conn = hr::MakeConnection(fds[0], true);
    m_peer = fds[1];
  }
  void TearDown() override {
    if (m_peer >= 0) close(m_peer);
  }
  void Send(std::vector<std::uint8_t> bytes) { ASSERT_EQ(write(m_peer, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size())); }
  std::uint64_t In(std::uint32_t ms) { return m_conn->NowMs() + ms; }

  std::shared_ptr<platform::hid::Connection> m_conn;
  int m_peer = -1;
  std::string m_detail;
};

TEST_F(HidrawIo, ReadsWritesAndTimesOut) {
  std::vector<std::uint8_t> report;
  Send({0x04, 1, 2, 3});
  ASSERT_EQ(m_conn->Read(&report, In(1000), &m_detail), IoStatus::Ok);
  EXPECT_EQ(report, (std::vector<std::uint8_t>{0x04, 1, 2, 3}));

  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(m_conn->Read(&report, In(50), &m_detail), IoStatus::Timeout);
  const auto waited = std::chrono::steady_clock::now() - start;
  EXPECT_GE(waited, std::chrono::milliseconds(45));
  EXPECT_LT(waited, std::chrono::seconds(5));

  const std::uint8_t out[] = {0x04, 9, 9};
  ASSERT_EQ(m_conn->Write(out, sizeof out, In(1000), 1000, &m_detail), IoStatus::Ok);
  std::uint8_t got[8];
  EXPECT_EQ(read(m_peer, got, sizeof got), 3);
  EXPECT_EQ(got[1], 9);

  // A node that takes nothing (the peer reads nothing, its buffer fills): the write times out.
  IoStatus st = IoStatus::Ok;
  std::vector<std::uint8_t> big(4096, 0x04);
  for (int i = 0; i < 10000 && st == IoStatus::Ok; ++i) st = m_conn->Write(big.data(), big.size(), In(20), 20, &m_detail);
  EXPECT_EQ(st, IoStatus::Timeout);
}

TEST_F(HidrawIo, AbortWakesABlockedReadAtOnceAndStays) {
  std::atomic<int> result{-1};
  std::thread reader = StartBlocked([&] {
    std::vector<std::uint8_t> report;
    std::string detail;
    result = static_cast<int>(m_conn->Read(&report, kNoDeadline, &detail));
  });
  EXPECT_EQ(result.load(), -1);
  m_conn->Abort();  // from another thread, while the read waits without limit
  reader.join();
  EXPECT_EQ(result.load(), static_cast<int>(IoStatus::Aborted));
  // The abort wins over a report that is ready, and over later transfers.
  Send({0x04, 1});
  std::vector<std::uint8_t> report;
  EXPECT_EQ(m_conn->Read(&report, kNoDeadline, &m_detail), IoStatus::Aborted);
  const std::uint8_t out[] = {0x04};
  EXPECT_EQ(m_conn->Write(out, 1, kNoDeadline, INFINITE, &m_detail), IoStatus::Aborted);
}

TEST_F(HidrawIo, HangUpIsADisconnectNotATimeOut) {
  Send({0x04, 7});
  std::atomic<int> result{-1};
  std::thread reader = StartBlocked([&] {
    std::vector<std::uint8_t> report;
    std::string detail;
    // The queued report first, then the hang-up ends the unlimited wait.
    if (m_conn->Read(&report, kNoDeadline, &detail) == IoStatus::Ok && report[1] == 7)
      result = static_cast<int>(m_conn->Read(&report, kNoDeadline, &detail));
  });
  close(m_peer);
  m_peer = -1;
  reader.join();
  EXPECT_EQ(result.load(), static_cast<int>(IoStatus::Disconnected));
  std::vector<std::uint8_t> report;
  EXPECT_EQ(m_conn->Read(&report, In(1000), &m_detail), IoStatus::Disconnected);
  const std::uint8_t out[] = {0x04};
  EXPECT_EQ(m_conn->Write(out, 1, In(1000), 1000, &m_detail), IoStatus::Disconnected);
  EXPECT_EQ(m_conn->SetOutputReport(out, 1, &m_detail), IoStatus::Disconnected);
}

TEST_F(HidrawIo, FlushDropsWhatIsQueuedWithoutWaiting) {
  // The node (a blocking socket here) has nothing queued: the flush does not wait.
  EXPECT_EQ(m_conn->Flush(&m_detail), IoStatus::Ok);
  Send({0x04, 1});
  Send({0x04, 2});
  Send({0x04, 3});
  EXPECT_EQ(m_conn->Flush(&m_detail), IoStatus::Ok);
  std::vector<std::uint8_t> report;
  EXPECT_EQ(m_conn->Read(&report, In(0), &m_detail), IoStatus::Timeout);
  Send({0x04, 4});  // what comes afterwards is read as usual
  ASSERT_EQ(m_conn->Read(&report, In(1000), &m_detail), IoStatus::Ok);
  EXPECT_EQ(report, (std::vector<std::uint8_t>{0x04, 4}));
  close(m_peer);
  m_peer = -1;
  EXPECT_EQ(m_conn->Flush(&m_detail), IoStatus::Disconnected);
}

TEST(HidrawIoLimits, NoConnectionThatNothingCouldAbort) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  // The sanitizers' runtime opens descriptors of its own while the limit is tight.
  GTEST_SKIP() << "not under a sanitizer";
#endif
  int fds[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, fds), 0);
  // No file descriptor left for the abort eventfd: the lowest free one is past the limit.
  const int lowest = fcntl(fds[1], F_DUPFD_CLOEXEC, 0);
  ASSERT_GE(lowest, 0);
  close(lowest);
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
  rlimit tight = saved;
  tight.rlim_cur = static_cast<rlim_t>(lowest);
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &tight), 0);
  auto conn = hr::MakeConnection(fds[0], true);
  const bool nodeClosed = fcntl(fds[0], F_GETFD) == -1 && errno == EBADF;
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &saved), 0);
  EXPECT_EQ(conn, nullptr);
  EXPECT_TRUE(nodeClosed);  // the node is not left open behind the refusal
  close(fds[1]);
}

TEST(HidrawIoUnnumbered, PrependsTheZeroReportId) {
  int fds[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, fds), 0);
  auto conn = hr::MakeConnection(fds[0], false);
  const std::uint8_t bytes[] = {0x11, 0x22};
  ASSERT_EQ(write(fds[1], bytes, 2), 2);
  std::vector<std::uint8_t> report;
  std::string detail;
  ASSERT_EQ(conn->Read(&report, kNoDeadline, &detail), IoStatus::Ok);
  EXPECT_EQ(report, (std::vector<std::uint8_t>{0x00, 0x11, 0x22}));
  close(fds[1]);
}

}  // namespace

namespace {

// With news of the nodes (here a test's), a listing or a probe with no news since the last
// listing reads no sysfs: a node added or removed behind its back is seen only after news.
TEST(HidrawListingCache, ListingsAndProbesReadSysfsOnlyAfterNews) {
  FakeSysfs sys;
  sys.AddNode("hidraw2", "1-2", 1, "0200", 0, "0003:1234:5678.0002", HidId("0003:00001234:00005678"), kSingle);
  hr::SetRootsForTesting(sys.Root(), sys.Root() + "/dev");
  platform::hid::SelectBackend(platform::hid::Backend::Hidraw);
  bool news = false;
  hr::SetChangeSourceForTesting([&] { return std::exchange(news, false); });
  EXPECT_TRUE(hr::ListingMonitored());

  std::vector<std::wstring> paths;
  const std::uint64_t reads = hr::SysfsListings();
  ASSERT_TRUE(HidEnumerateInterfacePaths(&paths));
  ASSERT_EQ(paths.size(), 1u);
  EXPECT_EQ(hr::SysfsListings(), reads + 1);

  sys.AddNode("hidraw10", "1-1", 2, "0105", 1, "0003:7A3C:22AB.0007", HidId("0003:00007A3C:000022AB"), kTwoCollections);
  sys.Remove("hidraw2");
  ASSERT_TRUE(HidEnumerateInterfacePaths(&paths));
  EXPECT_EQ(paths.size(), 1u);  // no news: the last listing
  HIDHANDLE probe = HidOpenInterface(paths[0].c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE);
  ASSERT_NE(probe, nullptr);  // no news, so still there
  HIDD_ATTRIBUTES a;
  ASSERT_TRUE(HidD_GetAttributes(probe, &a));
  EXPECT_EQ(a.ProductID, 0x5678);
  HidCloseInterface(probe);
  EXPECT_TRUE(HidInterfacePresent(paths[0].c_str()));  // answered the same way, nothing read
  EXPECT_EQ(hr::SysfsListings(), reads + 1);

  news = true;
  const std::wstring gone = paths[0];
  EXPECT_FALSE(HidInterfacePresent(gone.c_str()));  // the probe brought the news in
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(HidOpenInterface(gone.c_str(), 0, 0), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  ASSERT_TRUE(HidEnumerateInterfacePaths(&paths));
  EXPECT_EQ(paths.size(), 2u);
  EXPECT_EQ(hr::SysfsListings(), reads + 2);
  // A probe of a present path with no news: found, nothing read.
  probe = HidOpenInterface(paths[1].c_str(), 0, 0);
  EXPECT_NE(probe, nullptr);
  HidCloseInterface(probe);
  EXPECT_EQ(hr::SysfsListings(), reads + 2);

  // Without a source of news a fake tree is read on every call, as before.
  hr::SetChangeSourceForTesting({});
  EXPECT_FALSE(hr::ListingMonitored());
  sys.Remove("hidraw10");
  ASSERT_TRUE(HidEnumerateInterfacePaths(&paths));
  EXPECT_TRUE(paths.empty());
  ASSERT_TRUE(HidEnumerateInterfacePaths(&paths));
  EXPECT_EQ(hr::SysfsListings(), reads + 4);
  platform::hid::SelectBackend(platform::hid::Backend::Emulated);
}

// On this machine's sysfs the udev monitor guards the listing where udev runs; two listings in a
// row with no node coming or going read sysfs once.
TEST(HidrawListingCache, TheRealTreeIsListedOnceWhileNoNodeComesOrGoes) {
  hr::SetRootsForTesting("", "");
  platform::hid::SelectBackend(platform::hid::Backend::Hidraw);
  std::vector<std::wstring> paths;
  const std::uint64_t reads = hr::SysfsListings();
  ASSERT_TRUE(HidEnumerateInterfacePaths(&paths));
  if (!hr::ListingMonitored()) {
    platform::hid::SelectBackend(platform::hid::Backend::Emulated);
    GTEST_SKIP() << "no udev monitor here: every listing reads sysfs";
  }
  ASSERT_TRUE(HidEnumerateInterfacePaths(&paths));
  ASSERT_TRUE(HidEnumerateInterfacePaths(&paths));
  // Another process may plug something meanwhile; without that, one read.
  EXPECT_LE(hr::SysfsListings(), reads + 2);
  platform::hid::SelectBackend(platform::hid::Backend::Emulated);
}

}  // namespace
