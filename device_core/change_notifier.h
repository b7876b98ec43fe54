// ChangeNotifier: wakes the threads that work from a set of inputs when one of the inputs
// changes. A consumer attaches an auto-reset event of its own and waits on it beside its stop
// event; every writer of an input calls Notify after the write, so a consumer that sleeps until
// its next due moment learns of the change at once.
//
// Threads: Attach, Detach and Notify from any thread. Notify sets the events under the
// notifier's lock, so once Detach has returned the event is set no more and may be closed. The
// lock is taken last (only the event's own wake follows it).
#pragma once

#include <algorithm>
#include <array>
#include <mutex>
#include <vector>

#include "platform/win/winsync.h"

class ChangeNotifier {
 public:
  ChangeNotifier() = default;
  ChangeNotifier(const ChangeNotifier&) = delete;
  ChangeNotifier& operator=(const ChangeNotifier&) = delete;

  void Attach(HANDLE event) {
    if (event == nullptr) return;
    std::lock_guard lock(m_lock);
    m_events.push_back(event);
  }
  void Detach(HANDLE event) {
    std::lock_guard lock(m_lock);
    m_events.erase(std::remove(m_events.begin(), m_events.end(), event), m_events.end());
  }
  void Notify() const {
    std::lock_guard lock(m_lock);
    for (HANDLE event : m_events) SetEvent(event);
  }

 private:
  mutable std::mutex m_lock;
  std::vector<HANDLE> m_events;
};

// An auto-reset change event, attached to the notifiers it watches for as long as it lives. The
// notifiers must outlive it.
class ChangeEvent {
 public:
  ChangeEvent() : m_event(CreateEventW(nullptr, FALSE, FALSE, nullptr)) {}
  ~ChangeEvent() {
    for (ChangeNotifier* n : m_watched) n->Detach(m_event);
    if (m_event != nullptr) CloseHandle(m_event);
  }
  ChangeEvent(const ChangeEvent&) = delete;
  ChangeEvent& operator=(const ChangeEvent&) = delete;

  void Watch(ChangeNotifier& notifier) {
    notifier.Attach(m_event);
    m_watched.push_back(&notifier);
  }
  HANDLE Get() const { return m_event; }
  void Set() const { SetEvent(m_event); }

 private:
  HANDLE m_event;
  std::vector<ChangeNotifier*> m_watched;
};
