// CDeviceWorker: one worker thread of a device object (the lighting and stream threads, the
// input-report threads, the status threads of the mouse, pad and headset).
//
// Every run gets a manual-reset stop event of its own, created unsignalled before the thread
// starts and never reset by it, so a Stop that follows a Start at once always reaches the body.
// Stop sets the event, aborts the transfers of the interface the body reads from (a thread
// blocked in a read without a time-out would never look at the event), waits a bounded time for
// the thread, writes a trace line when the bound was exceeded, and then joins the thread: a
// worker is never terminated, so a body must end once its stop is requested.
//
// Threads: Start, Stop and the destructor are called by the worker's owner (the user-interface
// thread in the program); they are serialised, and a body must not call them on its own worker.
// The body runs on the worker thread and sees only its StopToken.
#pragma once

#include <functional>
#include <mutex>
#include <string>

#include "device_core/hid_device.h"
#include "platform/win/winsync.h"
#include "platform/win/wintypes.h"

class CDeviceWorker {
 public:
  // How long Stop waits before it writes its trace line: the lighting, stream and status threads,
  // and the input-report threads of the keyboard and the mouse.
  static constexpr DWORD kStopWaitMs = 1000;
  static constexpr DWORD kInputStopWaitMs = 500;

  // The stop request of one run, as its body sees it.
  class StopToken {
   public:
    explicit StopToken(HANDLE event) : m_event(event) {}
    // True once Stop (or a new Start) has asked this run to end.
    bool Requested() const { return WaitForSingleObject(m_event, 0) == WAIT_OBJECT_0; }
    // Waits up to ms of the program clock; true when the stop was requested (the body then
    // returns), false when the time passed: the 1 ms poll of the lighting threads.
    bool Wait(DWORD ms) const { return WaitForSingleObject(m_event, ms) == WAIT_OBJECT_0; }
    HANDLE Event() const { return m_event; }

   private:
    HANDLE m_event;
  };
  using Body = std::function<void(const StopToken&)>;

  // name: how the trace names the thread ("light thread"); stopWaitMs: the bound of Stop's wait.
  explicit CDeviceWorker(std::wstring name, DWORD stopWaitMs = kStopWaitMs);
  // Stops a running thread.
  ~CDeviceWorker();
  CDeviceWorker(const CDeviceWorker&) = delete;
  CDeviceWorker& operator=(const CDeviceWorker&) = delete;

  // Stops the thread of an earlier run, then runs body on a new thread with a new stop event.
  // readsFrom (may be null): the interface whose reads the body blocks in; Stop aborts its
  // transfers. It must be an interface only this worker reads (an input interface), never a
  // command interface, since the abort lasts until the interface is closed or opened again.
  // False when no thread could be started (nothing runs then).
  bool Start(Body body, CHidDevice* readsFrom = nullptr);
  // Ends the current run: stop event set, the interface's transfers aborted, a wait of at most
  // the bound (a trace line when it is exceeded), then the join. Nothing when no run is there.
  void Stop();
  // A run was started and not yet stopped (its body may have returned by itself).
  bool IsStarted() const;
  // The body of the current run has returned (false when there is no run).
  bool HasEnded() const;

  const std::wstring& GetName() const { return m_name; }
  DWORD GetStopWait() const { return m_stopWaitMs; }

 private:
  void StopLocked();

  const std::wstring m_name;
  const DWORD m_stopWaitMs;
  mutable std::mutex m_control;  // serialises Start and Stop; held over the join
  HANDLE m_thread = nullptr;
  HANDLE m_stopEvent = nullptr;
  CHidDevice* m_readsFrom = nullptr;
};
