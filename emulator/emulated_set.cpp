#include "emulator/emulated_set.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <iterator>

#include "emulator/headset_firmware.h"
#include "emulator/keyboard_firmware.h"
#include "emulator/light_block_firmware.h"
#include "emulator/mouse_firmware.h"
#include "emulator/state_file.h"
#include "platform/conflib/control.h"
#include "platform/win/winclock.h"
#include "platform/win/winfile.h"
#include "platform/win/winshell.h"
#include "platform/win/winsync.h"
#include "platform/win/wintrace.h"

namespace emulator {

namespace {

// The frame interval of the screen's animation (ms) that the set's keyboard starts with in every
// profile's block: the program's own default, well above the 60 ms it takes at least.
constexpr std::uint16_t kScreenFrameIntervalMs = 100;
constexpr std::size_t kFrameIntervalByte = 44;  // u16, low byte first

// The state files of the set's devices, in its order; the last one is the headset's.
constexpr const wchar_t* kFileNames[] = {L"keyboard.state", L"mouse.state", L"mousepad.state", L"headset.state"};
constexpr std::size_t kHeadset = 3;

// The set's keyboard has the brand's largest screen, so that its screen page can be tried too.
KeyboardDescription ScreenKeyboard() {
  KeyboardDescription d = StandardKeyboard();
  d.screenWidth = 240;
  d.screenHeight = 135;
  d.screenCapacity = 80;
  for (KeyboardBlock& block : d.blocks) {
    block[kFrameIntervalByte] = static_cast<std::uint8_t>(kScreenFrameIntervalMs);
    block[kFrameIntervalByte + 1] = static_cast<std::uint8_t>(kScreenFrameIntervalMs >> 8);
  }
  return d;
}

void Trace(const std::wstring& text) { OutputDebugStringW((L"emulated set: " + text + L"\n").c_str()); }

// The file's bytes; nullopt with *missing when there is no such file, nullopt alone when it
// cannot be read.
std::optional<std::string> ReadWhole(const std::wstring& path, bool* missing) {
  const std::filesystem::path file(platform::ToUtf8(path));
  std::error_code error;
  const std::filesystem::file_status status = std::filesystem::status(file, error);
  *missing = status.type() == std::filesystem::file_type::not_found;
  if (*missing || !std::filesystem::is_regular_file(status)) return std::nullopt;
  std::ifstream in(file, std::ios::binary);
  if (!in.is_open()) return std::nullopt;
  std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (in.bad()) return std::nullopt;
  return bytes;
}

}  // namespace

std::vector<std::shared_ptr<VirtualDevice>> MakeEmulatedSet() {
  return {models::MakeKeyboard(ScreenKeyboard()), models::MakeMouse(StandardMouse(), true), models::MakeLightBlockDevice(),
          models::MakeHeadset()};
}

// One device and its file.
struct KeptEmulatedSet::Kept {
  std::shared_ptr<VirtualDevice> device;
  std::wstring path;              // empty: nothing kept
  bool library = false;           // the file holds the audio library's values too
  bool writable = true;           // false: a file that could not be read or kept aside stays as it is
  std::uint64_t savedChanges = 0;  // the changes the file holds
  // The file's library values while the library is not loaded, written back as they were.
  std::optional<std::string> carriedLibraryValues;
};

// What wakes the saver: a change of a device's memory or of the library's values, and the end.
struct KeptEmulatedSet::Saver {
  HANDLE changed = ::CreateEventW(nullptr, FALSE, FALSE, nullptr);
  HANDLE stop = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
  ~Saver() {
    ::CloseHandle(changed);
    ::CloseHandle(stop);
  }
  static void OnLibraryChange(void* saver) { ::SetEvent(static_cast<Saver*>(saver)->changed); }
};

KeptEmulatedSet::KeptEmulatedSet(std::wstring folder)
    : m_folder(std::move(folder)), m_devices(MakeEmulatedSet()), m_saver(std::make_shared<Saver>()) {
  if (!m_folder.empty() && m_folder.back() != L'/') m_folder += L'/';
  auto library = std::make_unique<conflib::Control>();
  if (library->Loaded()) {
    m_library = std::move(library);
  } else {
    Trace(L"the audio library is not loaded: the headset's file keeps its values as they are");
  }
  m_kept.resize(m_devices.size());
  for (std::size_t i = 0; i < m_devices.size(); ++i) {
    Kept& kept = m_kept[i];
    kept.device = m_devices[i];
    kept.path = FileOf(i);
    kept.library = i == kHeadset;
    Load(kept);
    kept.savedChanges = ChangesOf(kept);
    kept.device->SetMemoryListener([saver = m_saver] { ::SetEvent(saver->changed); });
  }
  if (m_library) m_library->AddListener(&Saver::OnLibraryChange, m_saver.get());
  m_thread = StartThread([this] { return SaverLoop(); });
}

KeptEmulatedSet::~KeptEmulatedSet() { End(); }

std::wstring KeptEmulatedSet::FileOf(std::size_t i) const {
  return m_folder.empty() || i >= std::size(kFileNames) ? std::wstring() : m_folder + kFileNames[i];
}

void KeptEmulatedSet::Load(Kept& kept) {
  if (kept.path.empty()) return;
  bool missing = false;
  const std::optional<std::string> bytes = ReadWhole(kept.path, &missing);
  if (!bytes) {
    if (missing) return;
    kept.writable = false;
    Trace(kept.path + L" cannot be read: the device starts at its factory state, and the file is left as it is");
    return;
  }
  const DeviceIdentity& id = kept.device->Identity();
  KeptState state;
  const char* trouble = DecodeStateFile(*bytes, id.vendorId, id.productId, &state);
  if (trouble == nullptr) {
    const DeviceMemory factory = kept.device->Memory();
    if (!kept.device->Restore(state.memory)) {
      trouble = "of a memory that does not fit the device";
    } else if (kept.library && m_library && !m_library->SetStateText(state.libraryValues.value_or(""))) {
      kept.device->Restore(factory);
      trouble = "of library values the library refuses";
    } else if (kept.library && !m_library) {
      kept.carriedLibraryValues = state.libraryValues;
    }
  }
  if (trouble == nullptr) return;
  const bool keptAside = platform::KeepDamagedFile(kept.path);
  kept.writable = keptAside;
  Trace(kept.path + L" is " + platform::FromUtf8(trouble) + L": the device starts at its factory state, " +
        (keptAside ? L"the file kept as \"" + kept.path + L".damaged\" (or the next free number)"
                   : std::wstring(L"and the file, which cannot be kept aside, is left as it is")));
}

std::uint64_t KeptEmulatedSet::ChangesOf(const Kept& kept) const {
  return kept.device->MemoryChanges() + (kept.library && m_library ? m_library->Changes() : 0);
}

int KeptEmulatedSet::SaveNow() {
  std::lock_guard lock(m_saveMutex);
  int written = 0;
  for (Kept& kept : m_kept) {
    if (kept.path.empty() || !kept.writable || ChangesOf(kept) == kept.savedChanges) continue;
    // The library's count is taken before its text: a change between the two is written again
    // with the next save rather than marked as written.
    std::uint64_t changes = kept.library && m_library ? m_library->Changes() : 0;
    KeptState state;
    if (kept.library && m_library) {
      state.libraryValues.emplace(m_library->StateText());
    } else if (kept.library) {
      state.libraryValues = kept.carriedLibraryValues;
    }
    std::uint64_t deviceChanges = 0;
    state.memory = kept.device->Memory(&deviceChanges);
    changes += deviceChanges;
    const DeviceIdentity& id = kept.device->Identity();
    const std::string bytes = EncodeStateFile(state, id.vendorId, id.productId);
    if (!platform::CreateFolders(m_folder) || !platform::ReplaceFileContents(kept.path, bytes)) {
      Trace(kept.path + L" cannot be written: it keeps what it held");
      continue;
    }
    kept.savedChanges = changes;
    ++written;
  }
  return written;
}

unsigned KeptEmulatedSet::SaverLoop() {
  SetCurrentThreadName(L"emulator saver");
  const HANDLE waits[2] = {m_saver->stop, m_saver->changed};
  for (;;) {
    if (WaitForMultipleObjects(2, waits, FALSE, INFINITE) != WAIT_OBJECT_0 + 1) return 0;
    // A change: write once the changes pause, or when the first one has waited long enough.
    const std::uint64_t latest = platform::Clock::NowMs() + kLongestDelayMs;
    for (;;) {
      const std::uint64_t now = platform::Clock::NowMs();
      if (now >= latest) break;
      const DWORD wait = static_cast<DWORD>(std::min<std::uint64_t>(kQuietMs, latest - now));
      const DWORD woken = WaitForMultipleObjects(2, waits, FALSE, wait);
      if (woken == WAIT_TIMEOUT) break;
      if (woken != WAIT_OBJECT_0 + 1) return 0;  // the end writes what is left
    }
    SaveNow();
  }
}

bool KeptEmulatedSet::SaverSleeps() const { return platform::SleepsOn(m_saver->changed); }

void KeptEmulatedSet::End() {
  if (m_ended) return;
  m_ended = true;
  for (Kept& kept : m_kept) {
    kept.device->Unplug();
    kept.device->SetMemoryListener({});
  }
  if (m_library) m_library->RemoveListener(&Saver::OnLibraryChange, m_saver.get());
  ::SetEvent(m_saver->stop);
  if (m_thread) {
    JoinThread(m_thread);
    ::CloseHandle(m_thread);
    m_thread = nullptr;
  }
  SaveNow();
}

std::unique_ptr<KeptEmulatedSet> PlugEmulatedSet(const std::wstring& folder) {
  const char* mode = std::getenv("PELLIX_HID");
  if (!mode || std::strcmp(mode, "emulated") != 0) return nullptr;
  auto set = std::make_unique<KeptEmulatedSet>(folder);
  for (const auto& device : set->Devices())
    if (!device->Plug()) Trace(L"a device could not be plugged");
  return set;
}

}  // namespace emulator
