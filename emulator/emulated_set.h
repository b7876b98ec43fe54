// The devices the program finds when it runs on the emulated bus (PELLIX_HID=emulated): one of
// each kind it serves, on both link kinds, with current firmware (no update is offered), so that
// every tab and page can be tried without hardware. Partner pairs (a device on its cable and its
// receiver at once) are left to tests.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "emulator/virtual_device.h"
#include "platform/win/wintypes.h"

namespace conflib {
struct Control;
}

namespace emulator {

// A wired keyboard with a 240 x 135 screen, a mouse through its receiver (the mouse online), a mouse pad and a headset
// (vendor and product 0, interface 3, as its table row knows it). Not plugged; at their factory
// state, and they keep nothing past their end (what tests use).
std::vector<std::shared_ptr<VirtualDevice>> MakeEmulatedSet();

// The set as the program makes it: the devices of MakeEmulatedSet, each with the memory it kept
// in its state file in the set's folder, and keeping it there while it runs. The files are
// "keyboard.state", "mouse.state", "mousepad.state" and "headset.state" (state_file.h); the
// headset's file holds the values of its audio library's stand-in (osconflib.h) too.
//
// A device starts from its file; it starts at its factory state when the file is missing, or is
// not a state file, damaged, of another version, of another device or of the wrong size, or holds
// a memory that does not fit the device (or values the library refuses). Such a file is first
// kept beside it as "<name>.damaged" (platform::KeepDamagedFile) and a trace line says why; one
// that cannot be kept aside, or cannot be read at all, is never written over in this run.
//
// A file is written whole (a temporary file renamed over it) a short while after its device's
// memory changed: once the changes have paused for kQuietMs, or kLongestDelayMs after the first
// change not yet written while they go on; so a program killed mid-run loses at most its last
// moments, never the file. End writes what changed since. An empty folder keeps nothing.
class KeptEmulatedSet {
 public:
  static constexpr DWORD kQuietMs = 500;
  static constexpr DWORD kLongestDelayMs = 3000;

  // Makes the devices (not plugged), gives each its kept memory, and starts the saver thread.
  explicit KeptEmulatedSet(std::wstring folder);
  // End().
  ~KeptEmulatedSet();
  KeptEmulatedSet(const KeptEmulatedSet&) = delete;
  KeptEmulatedSet& operator=(const KeptEmulatedSet&) = delete;

  // In MakeEmulatedSet's order.
  const std::vector<std::shared_ptr<VirtualDevice>>& Devices() const { return m_devices; }
  const std::wstring& Folder() const { return m_folder; }
  // The state file of the device at index i of Devices (empty without a folder).
  std::wstring FileOf(std::size_t i) const;
  // Writes now each file whose device changed since it was last written; how many were written.
  int SaveNow();
  // The end of the run: unplugs the devices, stops the saver, then writes what changed since.
  // Only the first call does anything.
  void End();
  // For tests on the stepped clock: the saver sleeps, and neither a change nor a step of the
  // clock has ended its sleep since (platform::SleepsOn).
  bool SaverSleeps() const;

 private:
  struct Kept;
  struct Saver;
  // Gives kept its memory from its file; the file's trouble as a trace line.
  void Load(Kept& kept);
  std::uint64_t ChangesOf(const Kept& kept) const;
  unsigned SaverLoop();

  std::wstring m_folder;
  std::vector<std::shared_ptr<VirtualDevice>> m_devices;
  std::vector<Kept> m_kept;
  std::unique_ptr<conflib::Control> m_library;  // null when the library is not loaded
  std::shared_ptr<Saver> m_saver;
  HANDLE m_thread = nullptr;
  std::mutex m_saveMutex;  // one save at a time, and the kept records it updates
  bool m_ended = false;
};

// When the environment variable PELLIX_HID is "emulated": the set kept in folder, plugged (End
// unplugs it); otherwise null.
std::unique_ptr<KeptEmulatedSet> PlugEmulatedSet(const std::wstring& folder);

}  // namespace emulator
