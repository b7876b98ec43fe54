// CLightSide: the light side that the mouse pad and the headset share. Each of the two device
// classes holds one, built over its own light engine and command link with its own wave shape,
// and passes its operations on to it:
//   - the settings mirror (LightSettingsBlock) with its read-back and write (commands 0x05, 0x06)
//     and the light half of applying a profile;
//   - the effects of its modes 0 (wave), 6 (ring glow) and 7 (running light) over the LED pairs
//     and the 23-entry effect ring, and the ring glow trigger;
//   - the lighting thread, which renders the mirror's mode at the mirror's speed into the LED
//     frame, plays the light sequence and composes the per-LED layers;
//   - the status block read (command 0x1A) with its message to the owner window.
//
// Threads: the lighting thread runs the effects and RunPass; it reads the link's open and hold
// flags and the mirror's mode and speed (atomic), and sleeps until its next acting round or a
// change: every write of the mirror tells the engine's change notifier, as the engine's own
// setters and the link's flag setters tell theirs. Everything else runs on the user-interface
// thread: the mirror, the block read and write, ApplyProfile (it restarts the ring by asking the
// lighting thread to do so before its next pass, so a rotation is never cut in half), Start and
// Stop.
#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "device_core/device_link.h"
#include "device_core/light_engine.h"
#include "device_core/light_pacing.h"
#include "device_core/profile_data.h"
#include "devices/device_messages.h"
#include "devices/device_worker.h"
#include "devices/light_block.h"
#include "platform/dui/duistring.h"

class COstrelUSBDevice;


namespace light_side {

// The LED pairs of the pad and the headset: two mirrored strips, LEDs 1..7 and 14..8; LED 0 is in
// no pair. A pair LED at or past the device's LED count is skipped.
struct LedPair {
  BYTE first;
  BYTE second;
};
inline constexpr int kLedPairCount = 7;
inline constexpr LedPair LedPairTable[kLedPairCount] = {{1, 14}, {2, 13}, {3, 12}, {4, 11}, {5, 10}, {6, 9}, {7, 8}};

// How a device's wave runs. Multi-colour: the counter steps once per frame round the colour
// wheel; LED 0 shows the wheel one past the counter, each next LED multiColourLedStep further.
// Single colour: the counter steps singleCounterStep round the wave curve; LED 0 is
// singleStartOffset past the counter, each next LED singleLedStep further.
struct WaveShape {
  BYTE multiColourLedStep;
  BYTE singleCounterStep;
  BYTE singleStartOffset;
  BYTE singleLedStep;
};
inline constexpr WaveShape kPadWave{7, 1, 1, 7};
inline constexpr WaveShape kHeadsetWave{16, 3, 0, 10};

// Light modes of the mirror (the lighting page's numbering) and what one lighting-thread pass did.
enum class Step {
  kIdle,          // the command link is closed
  kHeld,          // the light synchronisation holds the LEDs
  kCounting,      // the mode's frame threshold is not reached yet
  kWave,          // mode 0
  kSpectrum,      // mode 1
  kBreathing,     // mode 2
  kStatic,        // mode 3
  kBlink,         // mode 4
  kRingGlow,      // mode 6
  kRunningLight,  // mode 7
  kOff,           // mode 8
  kSequence,      // mode 5, 9 and above: the light sequence, every pass
};

}  // namespace light_side

class CLightSide {
 public:
  // Ring positions the running light moves its spot over.
  static constexpr int kRunningRingPositions = 8;
  static constexpr DWORD kPassWaitMs = 1;     // the wait on the stop event that begins a pass
  static constexpr DWORD kPassPauseMs = 1;    // the pause of a pass that renders

  // engine and link are the device's (they outlive this object); threadName names the lighting
  // thread in traces. The ring starts with position 0 set.
  CLightSide(lighting::LightEngineState& engine, CDeviceLink& link, light_side::WaveShape wave,
             std::wstring threadName);
  ~CLightSide();  // stops the lighting thread
  CLightSide(const CLightSide&) = delete;
  CLightSide& operator=(const CLightSide&) = delete;

  // --- The mirror (user-interface thread; mode and speed also from the lighting thread).
  light_block::LightSettingsBlock GetMirror() const { return m_mirror; }
  void SetMirror(const light_block::LightSettingsBlock& mirror);
  BYTE GetMirrorMode() const { return m_mode.load(std::memory_order_relaxed); }
  BYTE GetMirrorSpeed() const { return m_speed.load(std::memory_order_relaxed); }

  // Reads the block back: the current profile (1 byte at offset 0), then 50 bytes of that
  // profile's block. 1 when both reads succeeded: the mirror becomes the block read, profile (may
  // be null) receives the profile. 0 when the link is closed or a read failed: the mirror and
  // profile stay as they were. No begin or end command frames the reads.
  int ReadBlock(const std::vector<int>& codes, BYTE* profile);
  // Writes the mirror to profile's block (begin, 21 bytes at profile x 64, end); the sent copy
  // carries the mode code and 4 - speed, the mirror is not changed. The first write after the
  // link was opened reads the device's own bytes (0, 4, 9 to 20) into the mirror first; when that
  // read fails nothing is sent. 1 when the device took begin, block and end; 0 when the link is
  // closed, the read failed, or one of the three failed.
  int WriteBlock(const std::vector<int>& codes, int profile);
  // The device's read-back: clears the link's hold flag, then ReadBlock. 1 with the on-device
  // profile in profileIndex (may be null); 0 when the link is closed or a read failed: the mirror
  // and profileIndex stay as they were.
  int ReadSettings(const std::vector<int>& codes, int* profileIndex);
  // ReadSettings; after a good read UWM_DEVICE_PROFILE_READ with the on-device profile goes to
  // owner (when there is one). A failed read sends nothing.
  void SyncFromDevice(const std::vector<int>& codes, HWND owner);
  // The mirror holds the device's own bytes of this connection. Forgotten when the link is
  // found closed; a connect forgets it before it reads.
  bool HasDeviceBytes() const { return m_deviceBytesRead; }
  void ForgetDeviceBytes() { m_deviceBytesRead = false; }

  // The light half of applying a profile: the light setting becomes the device's and the
  // mirror's light bytes; a changed mode restarts the ring; under the frame lock the light list
  // is replaced and its layers reset; the light configuration is loaded; under the sequence lock
  // the light sequence becomes the profile's custom effect.
  void ApplyProfile(CBasicProfiledata& profile);

  // --- Effects (lighting thread): one frame each into the LED frame.
  void EffectWave();
  void EffectRunningLight();  // mode 7
  void EffectRingGlow();      // mode 6
  // Glow 255 for every set ring position below the LED count.
  void TriggerRingGlow();
  // Clears the glow levels and the ring and sets ring position 0.
  void RestartRing();
  bool IsRingRestartPending() const { return m_ringRestart.load(); }
  BYTE GetRingDivider() const { return m_ringDivider; }

  // --- Lighting thread.
  // Stops a running thread, then starts a new one. False when it could not be started.
  bool Start();
  // Ends the thread: stop event, a wait of 1000 ms (traced when exceeded), join.
  void Stop();
  bool IsRunning() const { return m_worker.IsStarted() && !m_worker.HasEnded(); }
  // One round of the per-round lighting loop at tick count now: nothing while the link is closed
  // or held; else the round counter counts on, the mode's effect runs when the counter has
  // reached the mode's frame threshold at the mirror's speed (the counter then returns to 0), the
  // sequence runs on every round in modes 5 and 9 and above, and the layers are composed.
  light_side::Step RunPass(DWORD now);
  int GetRoundCounter() const { return m_ticks.count; }
  // Rounds run (past the link checks) since the object was made.
  unsigned GetPassCount() const { return m_passes.load(std::memory_order_relaxed); }
  // The lighting thread's loop: the rounds of RunPass, 2 ms apart and the first 1 ms after the
  // start or after the link was opened or released, run only when they change something (the
  // others counted); it sleeps on its stop and change events in between.
  lighting::PacedLoop& GetLightLoop() { return m_loop; }

 private:
  int LedCount() const { return m_engine.m_frame.GetLedCount(); }
  // Glow that holds the head of a ring effect: LED 0's forwards, the last LED's backwards.
  BYTE HeadGlow(bool forward) const;
  // Every second call: trigger the ring glow and rotate the first n ring positions.
  void StepRing(int n, bool right);
  // The next wheel colour of a multi-colour ring effect: the counter moves 12 on.
  BYTE NextRingWheelPosition();
  void ThreadBody(const CDeviceWorker::StopToken& stop);

  // The lighting thread's pacing over RunPass; it watches the engine's changes and the link's
  // flags.
  class Loop : public lighting::PacedRounds {
   public:
    explicit Loop(CLightSide& side);

   protected:
    bool Halted() override;
    int Threshold() override;
    bool RunRound(DWORD now) override;
    void Snapshot(lighting::SnapshotBytes& out) override;
    std::optional<DWORD> StepChangesAt(DWORD now) override;
    lighting::RoundChange NextRoundChange(DWORD now) override;

   private:
    CLightSide& m_side;
  };

  lighting::LightEngineState& m_engine;
  CDeviceLink& m_link;
  const light_side::WaveShape m_wave;

  light_block::LightSettingsBlock m_mirror{};
  std::atomic<BYTE> m_mode{0};
  std::atomic<BYTE> m_speed{0};
  bool m_deviceBytesRead = false;

  std::atomic<bool> m_ringRestart{false};
  BYTE m_ringDivider = 0;  // lighting thread: effect calls since the last ring step
  lighting::TickCounter m_ticks;  // the lighting thread's (RunPass's) round counter
  std::atomic<unsigned> m_passes{0};
  Loop m_loop{*this};
  CDeviceWorker m_worker;
};

// The status block of a pad or headset (command 0x1A, 6 bytes at offset 0), while the command
// link is open: on success byte 3 becomes 1 through the receiver and 0 wired, the device's power
// control (when it has one) shows the block and UWM_DEVICE_STATUS_BYTE with byte 4 goes to the owner
// window (when it has one). 1 then; 0 when the link is closed or the read failed (nothing shown
// or sent).
int ReadLightDeviceStatus(COstrelUSBDevice& device);

// The input channel of a pad or headset: the wired interface of its input link, read by one
// worker. Open does nothing while the link is open; else it stops a thread left from a failed open
// first (its stop aborts the interface's transfers, which only an open clears), opens the
// interface at path under the input link's I/O lock (marking the link open on success; no other
// lock is held then) and runs start, the device's own thread start, whether the open succeeded or
// not. Close stops the thread first, whatever the open state (a thread started after a failed
// open must not outlive the close), then closes an open link under the same lock.
void OpenInputChannel(CDeviceLink& link, CDeviceWorker& worker, LPCTSTR path, const std::function<bool()>& start);
void CloseInputChannel(CDeviceLink& link, CDeviceWorker& worker);

// The light-mode names, visible flags and codes of "default_light.json" in a default data folder
// at a device index; false (the lists untouched) when the file or its entry is missing or damaged.
bool LoadLightModeLists(const DuiLib::CDuiString& defaultDataFolder, int deviceIndex,
                        std::vector<DuiLib::CDuiString>& names, std::vector<int>& visible, std::vector<int>& codes);
