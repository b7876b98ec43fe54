/*
 * Emulates a HID device by turning output reports from the bus into firmware calls and the
 * firmware's answers into input reports. Create builds the device, and Plug describes it to the
 * bus and keeps the returned id, which is nonzero while the device is plugged. Each write arrives
 * in OnOutputReport, which records it, applies the injected write failures, runs the firmware and
 * passes the answers through Shape. One mutex guards the plug id, the records, the injections and
 * the firmware. Plug calls the bus with it held, whereas unplugging, sending and the memory
 * listener wait until it is released.
 */
#include "emulator/virtual_device.h"

#include <algorithm>

#include "emulator/report_descriptors.h"
#include "platform/hid/descriptor.h"

namespace emulator {

namespace emu = platform::hid::emulated;

namespace {

// Collects the firmware's answers while the device's lock is held; they are sent after it.
class CollectingPort : public FirmwarePort {
 public:
  void SendInputReport(int interfaceNumber, Report report) override {
    out.push_back({interfaceNumber, std::move(report)});
  }
  struct Item {
    int interfaceNumber;
    Report report;
  };
  std::vector<Item> out;
};

}  // namespace

VirtualDevice::VirtualDevice(DeviceIdentity identity, std::vector<InterfaceDescription> interfaces,
                             std::unique_ptr<Firmware> firmware)
    : m_identity(identity), m_interfaces(std::move(interfaces)), m_firmware(std::move(firmware)) {}

std::shared_ptr<VirtualDevice> VirtualDevice::Create(DeviceIdentity identity,
                                                     std::vector<InterfaceDescription> interfaces,
                                                     std::unique_ptr<Firmware> firmware) {
  if (!firmware) firmware = std::make_unique<GenericFirmware>();
  // The constructor is private, so std::make_shared cannot reach it. Shared ownership is required,
  // because Plug hands the bus a pointer from shared_from_this.
  return std::shared_ptr<VirtualDevice>(new VirtualDevice(identity, std::move(interfaces), std::move(firmware)));
}

VirtualDevice::~VirtualDevice() = default;  // the bus holds the device while it is plugged

bool VirtualDevice::Plug() {
  std::lock_guard lock(m_mutex);
  if (m_plugId) return false;
  emu::DeviceSpec spec;
  spec.attributes.VendorID = m_identity.vendorId;
  spec.attributes.ProductID = m_identity.productId;
  spec.attributes.VersionNumber = m_identity.version;
  spec.composite = m_identity.composite;
  for (const auto& i : m_interfaces) spec.interfaces.push_back({i.number, i.descriptor});
  // An id of 0 means that the bus refused the device. m_plugId then still says unplugged, and Plug
  // can be called again.
  m_plugId = emu::Plug(spec, shared_from_this());
  return m_plugId != 0;
}

void VirtualDevice::Unplug() {
  std::uint64_t id;
  {
    std::lock_guard lock(m_mutex);
    // Taking the id and clearing it in one locked step lets only one of several concurrent callers
    // get the real id.
    id = m_plugId;
    m_plugId = 0;
  }
  emu::Unplug(id);
}

void VirtualDevice::SetAccessDenied(bool denied) {
  std::uint64_t id;
  {
    std::lock_guard lock(m_mutex);
    id = m_plugId;
  }
  emu::SetAccessDenied(id, denied);
}

bool VirtualDevice::IsPlugged() const {
  std::lock_guard lock(m_mutex);
  return m_plugId != 0;
}

// Collection 0 stands for an interface whose path has no "&col" part, and gives an empty path when
// the interface has numbered collections. Positive numbers are turned into the bus's index from 0,
// so 4 asks for index 3. Negative numbers and an unplugged device give an empty path.
std::wstring VirtualDevice::PathOf(int interfaceNumber, int collection) const {
  std::uint64_t id;
  {
    std::lock_guard lock(m_mutex);
    id = m_plugId;
  }
  if (!id) return {};
  const std::wstring single = emu::PathOf(id, interfaceNumber, 0);
  if (collection == 0) return single.find(L"&col") == std::wstring::npos ? single : std::wstring();
  return collection > 0 ? emu::PathOf(id, interfaceNumber, static_cast<std::size_t>(collection - 1)) : std::wstring();
}

// Parses the descriptors on each call and skips an interface whose descriptor does not parse. It
// must be called without the lock, because PathOf takes it; m_interfaces needs none, as it is not
// changed after construction.
std::wstring VirtualDevice::PathOfUsage(std::uint16_t usagePage, std::uint16_t usage) const {
  for (const auto& itf : m_interfaces) {
    platform::hid::ReportDescriptor d;
    if (!platform::hid::ParseReportDescriptor(itf.descriptor.data(), itf.descriptor.size(), &d, nullptr)) continue;
    for (std::size_t c = 0; c < d.collections.size(); ++c)
      if (d.collections[c].usagePage == usagePage && d.collections[c].usage == usage)
        return PathOf(itf.number, d.collections.size() == 1 ? 0 : static_cast<int>(c + 1));
  }
  return {};
}

// Reports sent this way go past Shape, so dropped, delayed or altered replies do not affect them.
// False when the device is not plugged.
bool VirtualDevice::SendInputReport(int interfaceNumber, Report report, std::uint32_t delayMs) {
  std::uint64_t id;
  {
    std::lock_guard lock(m_mutex);
    id = m_plugId;
  }
  return id && emu::SendInputReport(id, interfaceNumber, std::move(report), delayMs);
}

// The usage follows the report id low byte first: 0x1123 is sent as 0x23, 0x11.
bool VirtualDevice::SendConsumerUsage(std::uint16_t usage) {
  return SendInputReport(1, {descriptors::kConsumerReportId, static_cast<std::uint8_t>(usage),
                             static_cast<std::uint8_t>(usage >> 8)});
}

// The count replaces what was left of an earlier one and is not added to it; 0 cancels the
// injection. The same holds for the other counted injections.
void VirtualDevice::FailNextWrites(int count) {
  std::lock_guard lock(m_mutex);
  m_failWrites = count;
}
void VirtualDevice::DropNextReplies(int count) {
  std::lock_guard lock(m_mutex);
  m_dropReplies = count;
}
void VirtualDevice::DelayReplies(std::uint32_t ms) {
  std::lock_guard lock(m_mutex);
  m_delayMs = ms;
}
void VirtualDevice::AnswerWithCommandByte(std::uint8_t commandByte, int count) {
  std::lock_guard lock(m_mutex);
  m_otherCommand = commandByte;
  m_otherCommandCount = count;
}
void VirtualDevice::SetWirelessDeviceAbsent(bool absent) {
  std::lock_guard lock(m_mutex);
  m_wirelessAbsent = absent;
}
void VirtualDevice::HoldWrites(bool hold) {
  std::lock_guard lock(m_mutex);
  m_holdWrites = hold;
}
void VirtualDevice::UnplugOnNextWrite() {
  std::lock_guard lock(m_mutex);
  m_unplugOnWrite = true;
}

DeviceMemory VirtualDevice::Memory(std::uint64_t* changes) const {
  std::lock_guard lock(m_mutex);
  if (changes) *changes = m_firmware->MemoryChanges();
  return m_firmware->Memory();
}

// Does not call the memory listener; only a report taken in OnOutputReport does.
bool VirtualDevice::Restore(const DeviceMemory& memory) {
  std::lock_guard lock(m_mutex);
  return m_firmware->Restore(memory);
}

std::uint64_t VirtualDevice::MemoryChanges() const {
  std::lock_guard lock(m_mutex);
  return m_firmware->MemoryChanges();
}

void VirtualDevice::SetMemoryListener(std::function<void()> listener) {
  std::lock_guard lock(m_mutex);
  m_memoryListener = std::move(listener);
}

std::vector<VirtualDevice::WriteRecord> VirtualDevice::Writes() const {
  std::lock_guard lock(m_mutex);
  return m_writes;
}
std::vector<VirtualDevice::ReadRecord> VirtualDevice::Reads() const {
  std::lock_guard lock(m_mutex);
  return m_reads;
}
void VirtualDevice::ClearRecords() {
  std::lock_guard lock(m_mutex);
  m_writes.clear();
  m_reads.clear();
}

// Called with m_mutex held. A drop comes first and does not use up the count of altered replies,
// and neither does an absent wireless device, which takes precedence over the other command byte.
bool VirtualDevice::Shape(Report& report, std::uint32_t* delayMs) {
  *delayMs = m_delayMs;
  if (m_dropReplies > 0) {
    --m_dropReplies;
    return false;
  }
  // Answers that are not command reports keep their bytes, but can be dropped or delayed like the
  // rest.
  if (!command::IsCommandReport(report)) return true;
  if (m_wirelessAbsent) {
    // Clears the firmware's answer from the length on, then seals it again, so that the reader
    // gets a well-formed report and not a checksum error.
    std::fill(report.begin() + command::kLength, report.end(), 0);
    report[command::kCommand] = command::kAbsentDevice;
    command::Seal(report);
  } else if (m_otherCommandCount > 0) {
    --m_otherCommandCount;
    report[command::kCommand] = m_otherCommand;
    command::Seal(report);
  }
  return true;
}

// Everything is decided under the lock and carried out after it. The write is recorded first, so
// failed and held ones appear in the records too. Of the injections, unplugging goes before
// failing and failing before holding: with one failure and a hold both set, the first write fails
// and the next is held.
emu::Take VirtualDevice::OnOutputReport(const Target& target, const std::vector<std::uint8_t>& report,
                                        DWORD timeoutMs, bool controlPipe) {
  CollectingPort port;
  std::uint64_t id;
  bool unplugNow = false;
  std::vector<std::pair<CollectingPort::Item, std::uint32_t>> outgoing;
  std::function<void()> memoryChanged;
  {
    std::lock_guard lock(m_mutex);
    // At 4096 records the oldest 2048 go in one step, so the remaining ones are not moved on every
    // write. The next 2048 writes use up the spare buffers before another trim can add more, which
    // keeps that list bounded.
    if (m_writes.size() >= kRecordLimit) {
      // The dropped records' buffers hold the next records' bytes.
      for (auto it = m_writes.begin(); it != m_writes.begin() + kRecordLimit / 2; ++it)
        m_spareReports.push_back(std::move(it->report));
      m_writes.erase(m_writes.begin(), m_writes.begin() + kRecordLimit / 2);
    }
    Report bytes;
    if (!m_spareReports.empty()) {
      bytes = std::move(m_spareReports.back());
      m_spareReports.pop_back();
    }
    // assign reuses the capacity of a spare buffer; without a spare it allocates.
    bytes.assign(report.begin(), report.end());
    m_writes.push_back({target, std::move(bytes), timeoutMs, controlPipe});
    // Copied before the unplug branch clears m_plugId, because the bus calls after the lock still
    // need it.
    id = m_plugId;
    if (m_unplugOnWrite) {
      m_unplugOnWrite = false;
      m_plugId = 0;
      unplugNow = true;
    } else if (m_failWrites > 0) {
      --m_failWrites;
      return emu::Take::Failed;
    } else if (m_holdWrites) {
      return emu::Take::Held;
    } else {
      const bool watched = static_cast<bool>(m_memoryListener);
      const std::uint64_t changesBefore = watched ? m_firmware->MemoryChanges() : 0;
      m_firmware->OnOutputReport(target, report, controlPipe, port);
      // The listener is copied here and called later, so it can read Memory() without waiting on
      // the mutex that this thread holds.
      if (watched && m_firmware->MemoryChanges() != changesBefore) memoryChanged = m_memoryListener;
      for (auto& item : port.out) {
        std::uint32_t delay = 0;
        // A dropped answer is just not queued; the write itself still counts as taken.
        if (Shape(item.report, &delay)) outgoing.push_back({std::move(item), delay});
      }
    }
  }
  if (unplugNow) {  // the device goes away in the middle of the transfer
    emu::Unplug(id);
    return emu::Take::Failed;
  }
  for (auto& [item, delay] : outgoing) emu::SendInputReport(id, item.interfaceNumber, std::move(item.report), delay);
  if (memoryChanged) memoryChanged();
  return emu::Take::Taken;
}

// Trims like the write records, but a read record holds no report, so there are no buffers to
// keep.
void VirtualDevice::OnReadStarted(const Target& target, DWORD timeoutMs) {
  std::lock_guard lock(m_mutex);
  if (m_reads.size() >= kRecordLimit) m_reads.erase(m_reads.begin(), m_reads.begin() + kRecordLimit / 2);
  m_reads.push_back({target, timeoutMs});
}

namespace models {

// Product ids other than the two keyboard ones get the mouse layout, unknown ones included. The
// device comes back unplugged, and a null firmware is replaced in Create.
std::shared_ptr<VirtualDevice> Make(std::uint16_t productId, std::unique_ptr<Firmware> firmware,
                                    std::uint16_t release) {
  DeviceIdentity id;
  id.vendorId = kVendor;
  id.productId = productId;
  id.version = release;
  const bool keyboard = productId == kKeyboard || productId == kKeyboardReceiver;
  std::vector<InterfaceDescription> itfs = {
      {0, keyboard ? descriptors::BootKeyboard() : descriptors::Mouse()},
      {1, descriptors::VendorInterface()},
  };
  return VirtualDevice::Create(id, std::move(itfs), std::move(firmware));
}

}  // namespace models
}  // namespace emulator
