#include "devices/device_worker.h"

#include <utility>

#include "device_core/trace_log.h"

CDeviceWorker::CDeviceWorker(std::wstring name, DWORD stopWaitMs) : m_name(std::move(name)), m_stopWaitMs(stopWaitMs) {}

CDeviceWorker::~CDeviceWorker() { Stop(); }

bool CDeviceWorker::Start(Body body, CHidDevice* readsFrom) {
  std::lock_guard lock(m_control);
  StopLocked();
  if (!body) return false;
  // The event exists, unsignalled, before the thread does: a Stop from now on is seen by the body
  // whenever it first looks.
  HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (event == nullptr) return false;
  HANDLE thread = StartThread([body = std::move(body), event, name = m_name]() -> unsigned {
    SetCurrentThreadName(name.c_str());
    body(StopToken(event));
    return 0;
  });
  if (thread == nullptr) {
    CloseHandle(event);
    return false;
  }
  m_stopEvent = event;
  m_thread = thread;
  m_readsFrom = readsFrom;
  return true;
}

void CDeviceWorker::Stop() {
  std::lock_guard lock(m_control);
  StopLocked();
}

void CDeviceWorker::StopLocked() {
  if (m_thread == nullptr) return;
  SetEvent(m_stopEvent);
  // A read without a time-out never looks at the event: end it, and every later one, at once.
  if (m_readsFrom != nullptr) m_readsFrom->AbortTransfers();
  if (WaitForSingleObject(m_thread, m_stopWaitMs) != WAIT_OBJECT_0) {
    DebugTrace(m_name + L": not ended " + std::to_wstring(m_stopWaitMs) + L" ms after its stop; waiting for it");
  }
  JoinThread(m_thread);
  CloseHandle(m_thread);
  CloseHandle(m_stopEvent);
  m_thread = nullptr;
  m_stopEvent = nullptr;
  m_readsFrom = nullptr;
}

bool CDeviceWorker::IsStarted() const {
  std::lock_guard lock(m_control);
  return m_thread != nullptr;
}

bool CDeviceWorker::HasEnded() const {
  std::lock_guard lock(m_control);
  return m_thread != nullptr && WaitForSingleObject(m_thread, 0) == WAIT_OBJECT_0;
}
